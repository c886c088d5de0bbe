#pragma once

// Registers the QML types of the book model and the reader (all version 1.0).
void registerProjectQmlTypes();
