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

    // The surface as a picture of its size, QImage::Format_ARGB32_Premultiplied.
    QImage renderImage() const;

    // The tiles and layout, for inspection.
    const MPSurface& surface() const { return *m_surface; }

public slots:
    // Loads a MyPaint brush file's contents. Contents the engine rejects are logged and leave
    // libmypaint's default brush, still in the current colour.
    void loadBrush(const QByteArray& content);

private:
    std::unique_ptr<MPBrush> m_brush;
    // The handler holds one reference of the surface's engine reference count.
    MPSurface* m_surface;
    // Time since the previous stroke point; invalid until the first point.
    QElapsedTimer m_strokeTimer;
    bool m_firstPoint = false;
    // Whether any stroke has been started on this handler.
    bool m_strokeStarted = false;
};
