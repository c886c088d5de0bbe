/*
 * Draws a hue ring around a turned saturation and value square and lets the mouse pick a colour
 * from either. The ring is painted once when the component is complete, the square again when the
 * hue changes, and paint() combines both with two markers in a pixmap. A press decides whether
 * ring or square is being dragged; moves then go through the setters, which emit colorChanged, and
 * the release emits colorSelected. The square is stored upright and turned by 45 degrees only when
 * drawn, so mouse points are turned back before they are compared with it.
 */
#include "colorwheel.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
// The wheel's proportions are those of a 320-pixel wheel with a 40-pixel ring.
const double kReferenceWidth = 320;
// Together with the width this makes the ring an eighth of the item: 160 pixels wide gives 160 /
// 320 * 40 = 20.
const double kReferenceRing = 40;

// Turns p by `degrees` about `centre`.
QPointF turned(QPointF p, QPointF centre, double degrees)
{
    // QTransform applies the last added step first: the centre moves to the origin, the point
    // turns, and the centre moves back.
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees);
    turn.translate(-centre.x(), -centre.y());
    return turn.map(p);
}

int toByte(double fraction)
{
    return std::clamp(int(std::lround(fraction * 255)), 0, 255);
}

} // namespace

ColorWheel::ColorWheel(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // An item accepts no mouse buttons by default and would get no presses at all.
    setAcceptedMouseButtons(Qt::AllButtons);
}

void ColorWheel::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    const QSize size = QSizeF(width(), height()).toSize();
    // The ring width and the composite must exist before the two build calls, which take their
    // measures from them. The composite is at least 1x1, so an item without a size still has a
    // pixmap that can be painted on.
    m_ringWidth = int(std::lround(size.width() / kReferenceWidth * kReferenceRing));
    m_composite = QPixmap(size.expandedTo(QSize(1, 1)));
    m_composite.fill(Qt::transparent);
    buildRing();
    buildSquare(m_color.hsvHue());
    update();
}

void ColorWheel::buildRing()
{
    const QSize size = m_composite.size();
    const int m = std::min(size.width(), size.height());
    m_ring = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_ring.fill(Qt::transparent);
    {
        QPainter painter(&m_ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2, height() / 2);
        painter.setPen(Qt::NoPen);
        // A conical gradient starts at three o'clock and runs counter-clockwise, the same
        // direction that hueAt() and the hue marker use; changing one alone would make the marker
        // point at a wrong colour.
        QConicalGradient hues(0, 0, 0);
        for (int i = 0; i < 360; ++i)
            hues.setColorAt(i / 360.0, QColor::fromHsv(i, 255, 255, 255));
        painter.setBrush(hues);
        painter.drawEllipse(QPointF(0, 0), m / 2, m / 2);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(0, 0), m / 2 - m_ringWidth, m / 2 - m_ringWidth);
    }
    const double half = (m - m_ringWidth) / std::sqrt(2.0);
    const QPointF centre(size.width() / 2, size.height() / 2);
    m_wheelRect = QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half).toAlignedRect();
}

void ColorWheel::buildSquare(int hue)
{
    // At 320x320 the radius inside the ring is 160 - 40 = 120 and half is 120 / 1.449 = 82.8. The
    // corners then lie 117 from the centre, so the turned square stays within the ring.
    const int r = int(std::min(width(), height())) / 2 - m_ringWidth;
    const double half = r / std::sqrt(2.1);
    m_squareRect = QRectF(width() / 2 - half, height() / 2 - half, 2 * half, 2 * half).toAlignedRect();

    QImage picture(255, 255, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QLinearGradient saturation(0, 0, 255, 0);
        saturation.setColorAt(0, QColor(255, 255, 255, 255));
        // A hue of -1 (no hue yet) gives white here: the square then runs from white to black only.
        saturation.setColorAt(1, QColor::fromHsv(hue, 255, 255));
        painter.setBrush(saturation);
        painter.drawRoundedRect(picture.rect(), 25, 25);
        // The first layer runs from white to the pure hue at full value; this black layer, clear
        // at the top and opaque at the bottom, lowers the value downwards.
        QLinearGradient value(0, 0, 0, 255);
        value.setColorAt(0, QColor(0, 0, 0, 0));
        value.setColorAt(1, QColor(0, 0, 0, 255));
        painter.setBrush(value);
        painter.drawRoundedRect(picture.rect(), 25, 25);
    }
    m_square = picture.scaled(m_squareRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ColorWheel::paint(QPainter* painter)
{
    if (m_composite.isNull())
        return;
    {
        QPainter composer(&m_composite);
        // The pixmap keeps the last frame, so the old markers have to be erased. Drawing
        // transparent in the normal mode would change nothing; Source mode replaces the pixels.
        composer.setCompositionMode(QPainter::CompositionMode_Source);
        composer.fillRect(m_wheelRect, Qt::transparent);
        composer.setCompositionMode(QPainter::CompositionMode_SourceOver);
        composer.setRenderHint(QPainter::SmoothPixmapTransform);
        composer.drawImage(0, 0, m_ring);

        const QPointF squareCentre = QRectF(m_squareRect).center();
        composer.save();
        composer.translate(squareCentre);
        composer.rotate(45);
        composer.translate(-squareCentre);
        composer.drawImage(m_squareRect.topLeft(), m_square);
        composer.restore();

        composer.setRenderHint(QPainter::Antialiasing);
        composer.setBrush(Qt::NoBrush);
        const int hue = m_color.hsvHue();
        const bool darkHueMarker = hue >= 21 && hue <= 199;
        composer.setPen(QPen(darkHueMarker ? Qt::black : Qt::white, 3));
        // The middle of the ring: at 320 pixels 160 - 20 = 140, halfway between 120 and 160.
        const double distance = std::min(width(), height()) / 2 - m_ringWidth / 2;
        // A colour without a hue reports -1 and gets its marker at 0 degrees.
        const double angle = std::max(hue, 0) * kPi / 180;
        const QPointF hueCentre(width() / 2 + distance * std::cos(angle), height() / 2 - distance * std::sin(angle));
        composer.drawEllipse(hueCentre, 7, 7);

        const bool lightSquareMarker = m_color.hsvSaturation() > 30 || m_color.value() < 50;
        composer.setPen(QPen(lightSquareMarker ? Qt::white : Qt::black, 1));
        const double s = m_color.hsvSaturationF();
        const double v = m_color.valueF();
        const int w = m_squareRect.width();
        const int h = m_squareRect.height();
        // The offset of 4 centres the 9-pixel circle: saturation 0 puts its middle on the square's
        // left column, saturation 1 on the right one.
        const int x = m_squareRect.left() - 4 + int(s * (w - 1));
        const int y = m_squareRect.top() - 5 + int(h - (v * h - 1));
        composer.translate(squareCentre);
        composer.rotate(45);
        composer.translate(-squareCentre);
        composer.drawEllipse(QRect(x, y, 9, 9));
    }
    painter->drawPixmap(int(width()) / 2 - m_composite.width() / 2, int(height()) / 2 - m_composite.height() / 2,
                        m_composite);
}

void ColorWheel::setColor(QColor color)
{
    QColor hsv = color.toHsv();
    if (hsv == m_color)
        return;
    // Grey, black and white have no hue. The previous one is kept, so the square does not lose its
    // colour when such a colour is set.
    if (hsv.hsvHue() < 0)
        hsv.setHsv(m_color.hsvHue(), hsv.hsvSaturation(), hsv.value(), hsv.alpha());
    m_color = hsv;
    buildSquare(m_color.hsvHue());
    update();
}

QPoint ColorWheel::toSquareFrame(QPointF p) const
{
    return turned(p, QRectF(m_squareRect).center(), -45).toPoint();
}

int ColorWheel::hueAt(QPointF p) const
{
    double angle = std::atan2(double(int(height() / 2)) - p.y(), p.x() - int(width() / 2)) * 180 / kPi;
    // atan2 gives -180 to 180, so straight down is -90 and becomes 270 here. Angles above 359 are
    // held at 359, the highest hue that setHue() takes.
    angle = std::fmod(angle + 360, 360);
    return int(std::clamp(angle, 0.0, 359.0));
}

void ColorWheel::takeSquarePoint(QPoint q)
{
    const double saturation = double(q.x() - m_squareRect.left()) / (m_squareRect.width() - 1);
    const double value = 1 - double(q.y() - m_squareRect.top()) / (m_squareRect.height() - 1);
    // One point emits colorChanged twice, first with the new saturation and the old value, then
    // with both new.
    setSaturation(toByte(saturation));
    setValue(toByte(value));
}

void ColorWheel::setHue(int hue)
{
    if (hue < 0 || hue > 359)
        return;
    m_color.setHsv(hue, m_color.hsvSaturation(), m_color.value(), m_color.alpha());
    if (isVisible())
        buildSquare(hue);
    update();
    emit colorChanged(m_color);
}

void ColorWheel::setSaturation(int saturation)
{
    m_color.setHsv(m_color.hsvHue(), saturation, m_color.value(), m_color.alpha());
    update();
    emit colorChanged(m_color);
}

void ColorWheel::setValue(int value)
{
    m_color.setHsv(m_color.hsvHue(), m_color.hsvSaturation(), value, m_color.alpha());
    update();
    emit colorChanged(m_color);
}

void ColorWheel::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->localPos();
    const QPoint q = toSquareFrame(p);
    // The square is tested first because the circle below covers it too. That circle also takes in
    // the white area between square and ring, where a press sets the hue.
    if (m_squareRect.contains(q)) {
        m_squareDrag = true;
        m_ringDrag = false;
        takeSquarePoint(q);
        return;
    }
    const QPointF offset = p - QPointF(m_wheelRect.center());
    if (std::hypot(offset.x(), offset.y()) <= width() / 2 + 2) {
        m_ringDrag = true;
        m_squareDrag = false;
        setHue(hueAt(p));
        return;
    }
    event->ignore();
}

void ColorWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPointF p = event->localPos();
    if (m_squareDrag) {
        QPoint q = toSquareFrame(p);
        // A drag that leaves the square holds at its edge, so saturation and value stay within 0
        // to 255.
        q.setX(std::clamp(q.x(), m_squareRect.left(), m_squareRect.right()));
        q.setY(std::clamp(q.y(), m_squareRect.top(), m_squareRect.bottom()));
        takeSquarePoint(q);
    } else if (m_ringDrag) {
        setHue(hueAt(p));
    }
}

void ColorWheel::mouseReleaseEvent(QMouseEvent*)
{
    m_ringDrag = false;
    m_squareDrag = false;
    emit colorSelected(m_color);
}
