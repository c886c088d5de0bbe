/*
 * Makes three canvas classes creatable from QML; it has to run before QML importing their modules
 * is loaded.
 */
#include "canvasqml.h"

#include "paintcanvas.h"
#include "desktopsnapshot.h"
#include "screenshotvideofilter.h"

#include <QtQml>

void registerCanvasQmlTypes()
{
    qmlRegisterType<PaintCanvas>("PaintCanvas", 1, 0, "PaintCanvas");
    qmlRegisterType<DesktopSnapshot>("DesktopSnapshot", 1, 0, "DesktopSnapshot");
    qmlRegisterType<ScreenshotVideoFilter>("svfltr.uri", 1, 0, "ScreenshotVideoFilter");
}
