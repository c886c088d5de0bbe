/*
 * Hands three C++ classes to QML in separate modules; it must run before QML importing them loads.
 */
#include "toolsqml.h"

#include "documenthandler.h"
#include "ruler.h"
#include "shapeai.h"

#include <QtQml>

void registerToolsQmlTypes()
{
    qmlRegisterType<ShapeAI>("ShapeAI", 1, 0, "ShapeAI");
    qmlRegisterType<Ruler>("PageRuler", 1, 0, "PageRuler");
    qmlRegisterType<DocumentHandler>("TextFormatting", 1, 0, "DocumentHandler");
}
