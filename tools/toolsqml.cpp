#include "toolsqml.h"

#include "documenthandler.h"
#include "ruler.h"
#include "shapeai.h"
#include "colorwheel.h"
#include "veskimage.h"

#include <QtQml>

void registerToolsQmlTypes()
{
    qmlRegisterType<ShapeAI>("ShapeAI", 1, 0, "ShapeAI");
    qmlRegisterType<Ruler>("PageRuler", 1, 0, "PageRuler");
    qmlRegisterType<ColorWheel>("ColorWheel", 1, 0, "ColorWheel");
    qmlRegisterType<VeskImage>("Vesk", 1, 0, "VImg");
    qmlRegisterType<DocumentHandler>("TextFormatting", 1, 0, "DocumentHandler");
}
