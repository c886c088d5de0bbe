#pragma once

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include <memory>

class MPBrush;
struct MPSurface;

// The natural-media brush engine behind one object: one libmypaint brush painting onto one tiled
// surface. The caller feeds stroke points in surface pixels and asks for the picture of everything
// painted since the last clearSurface(). GUI thread only.
class MPHandler : public QObject
{
    Q_OBJECT

public:
    // A default brush painting opaque black onto a transparent surface of size.
    explicit MPHandler(QSize size);
    ~MPHandler() override;

    // Hue, saturation and value become the brush's colour; the alpha is left to the caller.
    void setBrushColor(const QColor& color);

    // Base value of a libmypaint brush setting, by the engine's setting number (3 is the
    // logarithmic radius). Unknown numbers are ignored and read as 0.
    void setBrushValue(int setting, float value);
    float getBrushValue(int setting) const;

    // Lays the surface out for size; what has been painted stays.
    void setSurfaceSize(QSize size);
    void clearSurface();

    // The brush forgets its previous stroke; the next point starts a new one.
    void startStroke();
    // Paints the stroke on to (x, y) in surface pixels and returns the surface pixels that
    // changed (empty when none did). The first point a handler is given starts a stroke when
    // startStroke() has not been called. A point with a coordinate that is not finite or of
    // magnitude 1e8 or more is dropped: nothing is painted and the stroke goes on from the point
    // before it.
    QRect strokeTo(float x, float y);
    // The same for a point the input device took at `timestamp`, in milliseconds of the device's
    // clock (QInputEvent::timestamp()): the engine's time step is the time since the stroke's
    // previous point by that clock, so the brush follows the pointer as it moved, however late or
    // bunched its events are handled. A clock that stands still or goes back counts as 0 ms. The
    // points of one stroke come all with or all without timestamps.
    QRect strokeTo(float x, float y, ulong timestamp);
    // Brings the brush to rest on the stroke's last point and returns the surface pixels that
    // changed. The brush's smoothing keeps it behind a moving pointer, the farther the faster the
    // pointer: without this a stroke would end short of the point where it was lifted.
    QRect endStroke();

    // The surface as a picture of its size, QImage::Format_ARGB32_Premultiplied.
    QImage renderImage() const;

    // The tiles and layout, for inspection.
    const MPSurface& surface() const { return *m_surface; }

public slots:
    // Loads a MyPaint brush file's contents. Contents the engine rejects are logged and leave
    // libmypaint's default brush, still in the current colour.
    void loadBrush(const QByteArray& content);

private:
    QRect paintTo(float x, float y, double timeStep);
    // The brush's distance in surface pixels from the stroke's last point.
    float distanceToLastPoint() const;

    std::unique_ptr<MPBrush> m_brush;
    // The handler holds one reference of the surface's engine reference count.
    MPSurface* m_surface;
    // Time since the previous stroke point; invalid until the first point.
    QElapsedTimer m_strokeTimer;
    // The device time of the previous point, for points given with timestamps.
    ulong m_lastTimestamp = 0;
    bool m_firstPoint = false;
    // The last point given since startStroke(), if any: where endStroke() brings the brush.
    bool m_hasLastPoint = false;
    float m_lastX = 0;
    float m_lastY = 0;
    // Whether any stroke has been started on this handler.
    bool m_strokeStarted = false;
};
