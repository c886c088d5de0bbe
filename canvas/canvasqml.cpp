#include "canvasqml.h"

#include <QtQml>

void registerCanvasQmlTypes() {}
