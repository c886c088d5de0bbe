#include "canvasqml.h"

#include "paintcanvas.h"
#include "screenshotvideofilter.h"

#include <QtQml>

void registerCanvasQmlTypes()
{
    qmlRegisterType<PaintCanvas>("PaintCanvas", 1, 0, "PaintCanvas");
    qmlRegisterType<ScreenshotVideoFilter>("svfltr.uri", 1, 0, "ScreenshotVideoFilter");
}
