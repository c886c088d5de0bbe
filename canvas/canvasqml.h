#pragma once

// Registers the QML types of the page canvas (all version 1.0).
void registerCanvasQmlTypes();
