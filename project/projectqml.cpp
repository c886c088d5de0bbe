#include "projectqml.h"

#include "localurlqml.h"
#include "slidemodel.h"
#include "pagegeometry.h"
#include "readerpagetexture.h"

#include <QtQml>

void registerProjectQmlTypes()
{
    qmlRegisterSingletonType<LocalUrlQml>("LocalUrl", 1, 0, "LocalUrl",
                                          [](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                              return new LocalUrlQml(engine);
                                          });
    qmlRegisterType<SlideModel>("SlideModel", 1, 0, "SlideModel");
    qmlRegisterType<PageGeometry>("Vesk", 1, 0, "PageGeometry");
    qmlRegisterType<ReaderPageTexture>("Vesk", 1, 0, "ReaderPageTexture");
    // The reader hides its Scene3D between page turns; a hidden Scene3D must stop preparing frames,
    // or Qt 3D waits for a render that never comes. Read once, before the first 3-D frame.
    qputenv("QT3D_SCENE3D_STOP_RENDER_HIDDEN", "1");
}
