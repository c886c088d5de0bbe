/*
 * Prepares one finger's stroke with a transparent canvas-sized picture and a timer that reports a
 * 500 ms hold through the canvas.
 */
#include "touchstroke.h"

#include "mphandler.h"
#include "paintcanvas.h"

static const int kHoldMs = 500;

TouchStroke::TouchStroke(QSize canvasSize, PaintCanvas* canvas)
    : image(canvasSize, QImage::Format_ARGB32_Premultiplied), engine(QSharedPointer<MPHandler>::create(canvasSize))
{
    image.fill(Qt::transparent);
    holdTimer.setSingleShot(true);
    holdTimer.setInterval(kHoldMs);
    // The handler keeps a plain pointer, so the canvas must outlive the timer.
    connect(&holdTimer, &QTimer::timeout, this, [this, canvas] {
        emit canvas->touchHold(QPointF(lastPoint));
        holdFired = true;
    });
}

TouchStroke::~TouchStroke() = default;
