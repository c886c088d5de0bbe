/*
 * Builds the native helper objects, publishes them to QML by name through the engine's root
 * context, and then calls the registration functions for types and providers. The root context
 * does not own what it is given, so lifetimes come from the parent handed to each constructor,
 * with the camera monitor handled apart. QML looks these names up at run time, so the whole
 * function has to finish before a document that uses them is loaded, and a changed name fails only
 * there, not at compile time.
 */
#include "qmlsetup.h"

#include "browserfavorites.h"
#include "browsersmanager.h"
#include "cameramonitor.h"
#include "canvasqml.h"
#include "clipboardobserver.h"
#include "extramath.h"
#include "gallery.h"
#include "librarythumbnails.h"
#include "pathsingleton.h"
#include "picturefileprovider.h"
#include "projectqml.h"
#include "screenrecorder.h"
#include "toolsqml.h"
#include "updater.h"
#include "utils.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

void setupQmlEngine(QQmlEngine& engine, const QUrl& initialFileToOpen, const QStringList& appFonts)
{
    auto* utils = new Utils(&engine);
    auto* gallery = new Gallery(&engine);
    // The camera monitor has no parent: it lives until the process ends and is stopped at quit.
    auto* camMonitor = new CameraMonitor(&engine, nullptr);
    auto* browserFavorites = new BrowserFavorites(&engine);
    auto* screenRecorder = new ScreenRecorder(&engine);
    auto* updater = new Updater(&engine);
    auto* extraMath = new ExtraMath(&engine);
    auto* clipboardObserver = new ClipboardObserver(&engine);
    auto* browserManager = new BrowsersManager(&engine);
    // This object is fetched rather than created here, and its version is filled in before it is
    // published, so the first binding to read it finds the value.
    PathSingleton* paths = PathSingleton::instance();
    paths->appVersion = Updater::appVersion();

    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("RELEASE_BUILD"), true);
    context->setContextProperty(QStringLiteral("utils"), utils);
    context->setContextProperty(QStringLiteral("gallery"), gallery);
    context->setContextProperty(QStringLiteral("camMonitor"), camMonitor);
    context->setContextProperty(QStringLiteral("browserFavorites"), browserFavorites);
    context->setContextProperty(QStringLiteral("screenRecorder"), screenRecorder);
    context->setContextProperty(QStringLiteral("updater"), updater);
    // The URL and the font list are stored as values, so later changes to the caller's variables
    // do not reach QML.
    context->setContextProperty(QStringLiteral("initialFileToOpen"), initialFileToOpen);
    context->setContextProperty(QStringLiteral("appFonts"), appFonts);
    context->setContextProperty(QStringLiteral("extraMath"), extraMath);
    context->setContextProperty(QStringLiteral("clipboardObserver"), clipboardObserver);
    context->setContextProperty(QStringLiteral("browserManager"), browserManager);
    context->setContextProperty(QStringLiteral("pathSingleton"), paths);

    // Each library registers its own types: canvas, then tools, then the book model's.
    registerCanvasQmlTypes();
    registerToolsQmlTypes();
    registerProjectQmlTypes();
    addLibraryThumbnails(&engine);
    addPictureFileProvider(&engine);
}
