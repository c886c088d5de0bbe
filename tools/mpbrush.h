#pragma once

#include <QByteArray>
#include <QColor>

#include <mypaint-brush.h>

// One libmypaint brush and the colour it paints with. Used only through MPHandler.
class MPBrush
{
public:
    // libmypaint's default brush, painting opaque black.
    MPBrush();
    ~MPBrush();
    MPBrush(const MPBrush&) = delete;
    MPBrush& operator=(const MPBrush&) = delete;

    // Replaces the settings with those of a MyPaint brush file (its JSON text). Contents the
    // engine rejects are logged and leave the default brush. Either way the colour is kept.
    void load(const QByteArray& content);

    // Hue, saturation and value go to the brush; the alpha does not (the caller composites with it).
    void setColor(const QColor& color);

    // Base values by the engine's setting number. Numbers the engine does not know are ignored
    // (and read as 0): the engine would write outside its table.
    void setValue(int setting, float value);
    float getValue(int setting) const;

    MyPaintBrush* engineBrush() const { return m_brush; }

private:
    MyPaintBrush* m_brush;
    QColor m_color;
};
