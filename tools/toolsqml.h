#pragma once

// Registers the QML types of the drawing tools (all version 1.0).
void registerToolsQmlTypes();
