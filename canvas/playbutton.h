#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// The play button that gallery, video and link layers carry in the middle of their rectangle. It is
// drawn upright and unmirrored whatever the layer's rotation, at 80 % while pressed, and only while
// shown (the canvas hides it while its layer is selected).
class PlayButton
{
public:
    PlayButton() = default;
    explicit PlayButton(const QString& picturePath) { setPicture(picturePath); }

    void setPicture(const QString& picturePath);
    const QImage& picture() const { return m_picture; }

    bool isShown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }
    double scale() const { return m_scale; }
    void setPressed(bool pressed) { m_scale = pressed ? 0.8 : 1.0; }
    // Only for layers whose state sets the scale outright.
    void setScale(double scale) { m_scale = scale; }

    // A whole-pixel rectangle of the picture's size centred on the layer rectangle's rounded centre.
    QRectF rectIn(const QRectF& layerRect) const;
    // Shown, and the point lies in rectIn() with its right and bottom edges excluded.
    bool hit(const QRectF& layerRect, int x, int y) const;
    void paint(QPainter* painter, const QRectF& layerRect) const;
    // Changes whenever what paint() draws changes.
    size_t appearanceKey() const;

private:
    QImage m_picture;
    bool m_shown = true;
    double m_scale = 1.0;
};
