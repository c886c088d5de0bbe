#pragma once

// A canvas item without a window, of a fixed size, driven the way the layer frame and the layer menu
// drive it: layers are picked by clicks at points where they are the topmost opaque layer.

#include "imagelayer.h"
#include "paintcanvas.h"
#include "pathsingleton.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QtTest>

namespace CanvasDriver {

const QSize kCanvasSize(1148, 811);

// The GIF fixtures: four 16 x 12 frames, red, lime, blue, yellow, 50 ms each; one loops endlessly,
// the other plays once. Animated layers read them from the temporary video folder.
inline bool installGifs()
{
    const QString folder = PathSingleton::instance()->getTmpVideoDirUrl().toString();
    for (const char* name : {"anim_endless.gif", "anim_once.gif"}) {
        const QString target = folder + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::exists(target) &&
            !QFile::copy(QStringLiteral(PAGEMOOR_TEST_DATA_DIR "/canvas/") + QLatin1String(name), target))
            return false;
    }
    return true;
}

inline QImage solid(QSize size, QColor colour = Qt::black)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The number of pixels of `area` whose alpha is not 0.
inline int opaquePixels(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++count;
    return count;
}

// A plain picture layer filled with one colour, placed at `rect`.
inline ImageLayer* pictureLayer(QRectF rect, QColor colour)
{
    auto* layer = new ImageLayer(solid(rect.size().toSize(), colour));
    layer->setRect(rect);
    return layer;
}

class Canvas : public PaintCanvas
{
public:
    Canvas()
    {
        setSize(kCanvasSize);
        componentComplete();
    }

    void load(QList<QPointer<ImageLayer>> layers, int slideId = 2) { loadSlide(layers, QUrl(), slideId, 4); }

    // A point where `layer` is the topmost layer that is opaque, or (-1, -1).
    QPoint pointOf(const ImageLayer* layer) const
    {
        const QList<QPointer<ImageLayer>>& list = const_cast<Canvas*>(this)->layers();
        const QRect area = layer->rotatedBounds().intersected(QRect(QPoint(0, 0), kCanvasSize));
        for (int y = area.top() + 2; y <= area.bottom(); y += 3) {
            for (int x = area.left() + 2; x <= area.right(); x += 3) {
                const QPoint p(x, y);
                for (int i = list.size() - 1; i >= 0; --i) {
                    if (list.at(i) && list.at(i)->isOpaqueAt(p)) {
                        if (list.at(i) == layer)
                            return p;
                        break;
                    }
                }
            }
        }
        return QPoint(-1, -1);
    }

    // Clicks the layers in order, the first one alone and the others added to the selection.
    void select(const QList<ImageLayer*>& picked)
    {
        for (int i = 0; i < picked.size(); ++i) {
            const QPoint p = pointOf(picked.at(i));
            QVERIFY2(p.x() >= 0, "no point shows the layer to be selected");
            selectLayersByRect(QRectF(p, QSizeF(0, 0)), i > 0);
        }
        for (ImageLayer* layer : picked)
            QVERIFY(selection().contains(layer));
    }

    void selectAt(const QList<int>& indexes)
    {
        QList<ImageLayer*> picked;
        for (int index : indexes)
            picked << layers().at(index).data();
        select(picked);
    }

    QImage render()
    {
        QImage out(kCanvasSize, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter);
        return out;
    }
};

// One touch point at `pos`, in item, scene and screen coordinates alike.
inline QTouchEvent::TouchPoint touchPoint(int id, QPointF pos, Qt::TouchPointState state)
{
    QTouchEvent::TouchPoint point(id);
    point.setPos(pos);
    point.setScenePos(pos);
    point.setScreenPos(pos);
    point.setState(state);
    return point;
}

// The canvas with its input handlers open to the test: mouse and touch events go straight to the item.
class InputCanvas : public Canvas
{
public:
    using PaintCanvas::mouseMoveEvent;
    using PaintCanvas::mousePressEvent;
    using PaintCanvas::mouseReleaseEvent;
    using PaintCanvas::touchEvent;

    // `timestamp` is the event's time by the device's clock, in milliseconds.
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton, ulong timestamp = 0)
    {
        QMouseEvent event(QEvent::MouseButtonPress, p, button, button, Qt::NoModifier);
        event.setTimestamp(timestamp);
        mousePressEvent(&event);
    }
    void move(QPoint p, ulong timestamp = 0)
    {
        QMouseEvent event(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(timestamp);
        mouseMoveEvent(&event);
    }
    void release(QPoint p, ulong timestamp = 0)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(timestamp);
        mouseReleaseEvent(&event);
    }
    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    // Pressed at `from`, moved to `to` in `steps` even steps, released there.
    void drag(QPoint from, QPoint to, int steps = 30)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to);
    }

    void touch(QEvent::Type type, const QList<QTouchEvent::TouchPoint>& points, ulong timestamp = 0)
    {
        static QTouchDevice* device = [] {
            auto* d = new QTouchDevice;
            d->setType(QTouchDevice::TouchScreen);
            return d;
        }();
        Qt::TouchPointStates states;
        for (const auto& p : points)
            states |= p.state();
        QTouchEvent event(type, device, Qt::NoModifier, states, points);
        event.setTimestamp(timestamp);
        touchEvent(&event);
    }
    // One finger: pressed at `from`, moved to `to` in ten steps, lifted there.
    void fingerDrag(QPoint from, QPoint to)
    {
        touch(QEvent::TouchBegin, {touchPoint(1, from, Qt::TouchPointPressed)});
        for (int i = 1; i <= 10; ++i)
            touch(QEvent::TouchUpdate, {touchPoint(1, from + (to - from) * i / 10, Qt::TouchPointMoved)});
        touch(QEvent::TouchEnd, {touchPoint(1, to, Qt::TouchPointReleased)});
    }
};

} // namespace CanvasDriver
