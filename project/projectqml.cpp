/*
 * Makes the C++ types available to QML under their module names; it has to run before any QML that
 * imports those modules is loaded.
 */
#include "projectqml.h"

#include "flipsound.h"
#include "librarylisting.h"
#include "localurlqml.h"
#include "pagegeometry.h"
#include "pagesurfacegeometry.h"
#include "readerpagetexture.h"
#include "scenepause.h"
#include "slidemodel.h"

#include <QtQml>

void registerProjectQmlTypes()
{
    // The callback builds the singleton when an engine first needs it, one for each engine, and
    // that engine then owns it.
    qmlRegisterSingletonType<LocalUrlQml>("LocalUrl", 1, 0, "LocalUrl", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
        return new LocalUrlQml(engine);
    });
    qmlRegisterType<SlideModel>("SlideModel", 1, 0, "SlideModel");
    qmlRegisterType<LibraryListing>("LibraryListing", 1, 0, "LibraryListing");
    qmlRegisterType<PageGeometry>("Vesk", 1, 0, "PageGeometry");
    qmlRegisterType<PageSurfaceGeometry>("Vesk", 1, 0, "PageSurfaceGeometry");
    qmlRegisterType<ReaderPageTexture>("Vesk", 1, 0, "ReaderPageTexture");
    qmlRegisterType<ScenePause>("Vesk", 1, 0, "ScenePause");
    qmlRegisterType<FlipSound>("Vesk", 1, 0, "FlipSound");
}
