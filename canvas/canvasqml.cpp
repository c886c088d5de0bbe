#include "canvasqml.h"

#include "paintcanvas.h"

#include <QtQml>

void registerCanvasQmlTypes()
{
    qmlRegisterType<PaintCanvas>("PaintCanvas", 1, 0, "PaintCanvas");
}
