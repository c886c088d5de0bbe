/*
 * Fills the engine's root context with helper objects and start-up values, then registers the
 * program's QML types. It has to run before QML that uses these names or types is loaded.
 */
#include "qmlsetup.h"

#include "canvasqml.h"
#include "clipboardobserver.h"
#include "extramath.h"
#include "pathsingleton.h"
#include "projectqml.h"
#include "toolsqml.h"
#include "utils.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

void setupQmlEngine(QQmlEngine& engine, const QUrl& initialFileToOpen, const QStringList& appFonts)
{
    // The engine is the parent of these three helpers and deletes them with itself;
    // setContextProperty takes no ownership.
    auto* utils = new Utils(&engine);
    auto* extraMath = new ExtraMath(&engine);
    auto* clipboardObserver = new ClipboardObserver(&engine);
    // A static object, so unlike the helpers it gets no parent and outlives a single engine.
    PathSingleton* paths = PathSingleton::instance();
    // Copied at this moment, so the application version has to be set before this call.
    paths->appVersion = QCoreApplication::applicationVersion();

    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("RELEASE_BUILD"), true);
    context->setContextProperty(QStringLiteral("utils"), utils);
    context->setContextProperty(QStringLiteral("initialFileToOpen"), initialFileToOpen);
    context->setContextProperty(QStringLiteral("appFonts"), appFonts);
    context->setContextProperty(QStringLiteral("extraMath"), extraMath);
    context->setContextProperty(QStringLiteral("clipboardObserver"), clipboardObserver);
    context->setContextProperty(QStringLiteral("pathSingleton"), paths);

    // PaintCanvas, then ShapeAI and PageRuler: the order of the start-up table for what each library
    // registers today.
    registerCanvasQmlTypes();
    registerToolsQmlTypes();
    registerProjectQmlTypes();
}
