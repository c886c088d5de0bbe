#include "mphandler.h"

#include "mpbrush.h"
#include "mpstroketime.h"
#include "mpsurface.h"

#include <cmath>

namespace {

// libmypaint 1.6 takes a non-finite point as (0, 0), so the next point paints a line from the
// surface's corner, and it fails an assertion, ending the process, for coordinates from about 1e8
// on. No point of a real surface comes near either.
constexpr float maxCoordinate = 1e8f;

bool isUsablePoint(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < maxCoordinate && std::fabs(y) < maxCoordinate;
}

} // namespace

MPHandler::MPHandler(QSize size)
    : QObject(nullptr), m_brush(std::make_unique<MPBrush>()), m_surface(MPSurface::create(size))
{
}

MPHandler::~MPHandler()
{
    mypaint_surface_unref(m_surface->engineSurface());
}

void MPHandler::loadBrush(const QByteArray& content)
{
    m_brush->load(content);
}

void MPHandler::setBrushColor(const QColor& color)
{
    m_brush->setColor(color);
}

void MPHandler::setBrushValue(int setting, float value)
{
    m_brush->setValue(setting, value);
}

float MPHandler::getBrushValue(int setting) const
{
    return m_brush->getValue(setting);
}

void MPHandler::setSurfaceSize(QSize size)
{
    m_surface->setSize(size);
}

void MPHandler::clearSurface()
{
    m_surface->clear();
}

void MPHandler::startStroke()
{
    mypaint_brush_reset(m_brush->engineBrush());
    mypaint_brush_new_stroke(m_brush->engineBrush());
    m_firstPoint = true;
    m_strokeStarted = true;
    m_hasLastPoint = false;
}

QRect MPHandler::strokeTo(float x, float y)
{
    if (!isUsablePoint(x, y))
        return QRect();
    double timeStep;
    if (!m_strokeTimer.isValid()) {
        m_strokeTimer.start();
        timeStep = firstStrokeTimeStep;
    } else {
        timeStep = strokeTimeStep(m_strokeTimer.restart());
    }
    return paintTo(x, y, timeStep);
}

QRect MPHandler::strokeTo(float x, float y, ulong timestamp)
{
    if (!isUsablePoint(x, y))
        return QRect();
    const ulong previous = m_lastTimestamp;
    m_lastTimestamp = timestamp;
    return paintTo(x, y, strokeTimeStep(timestamp > previous ? qint64(timestamp - previous) : 0));
}

float MPHandler::distanceToLastPoint() const
{
    MyPaintBrush* brush = m_brush->engineBrush();
    return std::hypot(mypaint_brush_get_state(brush, MYPAINT_BRUSH_STATE_X) - m_lastX,
                      mypaint_brush_get_state(brush, MYPAINT_BRUSH_STATE_Y) - m_lastY);
}

QRect MPHandler::endStroke()
{
    if (!m_hasLastPoint)
        return QRect();
    QRect changed;
    for (int step = 0; step < maxSettleSteps; ++step) {
        const float distance = distanceToLastPoint();
        if (!(distance > settledDistance))
            break;
        const float slowTracking = m_brush->getValue(MYPAINT_BRUSH_SETTING_SLOW_TRACKING);
        changed |= paintTo(m_lastX, m_lastY, settleTimeStep(slowTracking, distance));
    }
    return changed;
}

QRect MPHandler::paintTo(float x, float y, double timeStep)
{
    // The brush's hidden warm-up stroke left the engine elsewhere: a first point must not join it.
    if (!m_strokeStarted)
        startStroke();
    if (m_firstPoint) {
        timeStep = firstStrokeTimeStep;
        m_firstPoint = false;
    }
    m_hasLastPoint = true;
    m_lastX = x;
    m_lastY = y;

    MyPaintSurface* engineSurface = m_surface->engineSurface();
    if (engineSurface->begin_atomic)
        engineSurface->begin_atomic(engineSurface);
    mypaint_brush_stroke_to_2_linearsRGB(m_brush->engineBrush(), m_surface->engineSurface2(), x, y, 1.0f, 0.0f, 0.0f,
                                         timeStep, 1.0f, 0.0f, 0.0f);

    // The engine lowers the count to the rectangles it filled (0 when nothing was painted), so the
    // capacity is given afresh on every call.
    MyPaintRectangle rectangles[4] = {};
    MyPaintRectangles changed{4, rectangles};
    mypaint_surface2_end_atomic(m_surface->engineSurface2(), &changed);

    QRect result;
    for (int i = 0; i < qMin(changed.num_rectangles, 4); ++i) {
        const MyPaintRectangle& r = rectangles[i];
        result |= QRect(r.x, r.y, r.width, r.height);
    }
    m_surface->refreshWrittenTiles(result);
    return result;
}

QImage MPHandler::renderImage() const
{
    return m_surface->render();
}
