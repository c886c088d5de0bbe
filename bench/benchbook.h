#pragma once

// What the benchmarks share: the test book of the save and export benchmarks (spreads of full-HD
// drawing-like layers, put into a book model through a window-less canvas as the page panel would),
// photograph-like pictures, and the median of a run's figures.

#include "imagelayer.h"
#include "paintcanvas.h"
#include "slidemodel.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <random>

namespace benchbook {

const QSize kFullHd(1920, 1080);

// A window-less canvas of full-HD size.
class Canvas : public PaintCanvas
{
public:
    Canvas()
    {
        setSize(kFullHd);
        componentComplete();
    }
};

// Strokes of a drawing: curves of several widths and colours on a transparent page, each wandering
// over a part of the page as a hand does. Translucent strokes draw an alpha per stroke as well.
inline QImage drawing(std::mt19937& random, int strokes, bool translucent)
{
    QImage picture(kFullHd, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    std::uniform_real_distribution<double> x(0, kFullHd.width());
    std::uniform_real_distribution<double> y(0, kFullHd.height());
    std::uniform_int_distribution<int> channel(0, 255);
    std::uniform_real_distribution<double> width(2, 14);
    std::uniform_real_distribution<double> step(-220, 220);
    for (int stroke = 0; stroke < strokes; ++stroke) {
        QPainterPath path(QPointF(x(random), y(random)));
        QPointF at = path.currentPosition();
        for (int segment = 0; segment < 5; ++segment) {
            const QPointF c1 = at + QPointF(step(random), step(random));
            const QPointF c2 = at + QPointF(step(random), step(random));
            at += QPointF(step(random), step(random));
            path.cubicTo(c1, c2, at);
        }
        const int r = channel(random);
        const int g = channel(random);
        const int b = channel(random);
        const int a = translucent ? 160 + channel(random) % 96 : 255;
        painter.setPen(QPen(QColor(r, g, b, a), width(random), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    return picture;
}

// Fills the model with `spreads` spreads of `layersPerSpread` full-page layers, picture(row, i)
// giving each layer's picture; afterSpread(row) runs while the spread is on the canvas. Leaves the
// last spread active.
inline void buildBook(SlideModel& model, PaintCanvas& canvas, int spreads, int layersPerSpread,
                      const std::function<QImage(int, int)>& picture,
                      const std::function<void(int)>& afterSpread = nullptr)
{
    model.setCanvas(&canvas);
    model.append(1, true, true);
    for (int id = 2; id <= spreads; ++id)
        model.append(id, false, false);
    for (int row = 0; row < spreads; ++row) {
        for (int r = 0; r < spreads; ++r)
            model.setActive(r, false);
        model.setActive(row, true);
        QList<QPointer<ImageLayer>> layers;
        for (int i = 0; i < layersPerSpread; ++i) {
            auto* layer = new ImageLayer(QImage());
            layer->image() = picture(row, i);
            layer->setRect(QRectF(QPointF(0, 0), QSizeF(kFullHd)));
            layers.append(layer);
        }
        canvas.loadSlide(layers, QUrl(), model.slideList().at(row).id, 32);
        if (afterSpread)
            afterSpread(row);
    }
}

// The middle figure (the upper of the two middle ones for an even count); 0 for none.
template <typename Values>
double median(Values values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A photograph-like opaque picture: a diagonal gradient between two hues `seed` picks, under light
// rings spread over the picture.
inline QImage photo(QSize size, int seed)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(seed * 70 % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 70 + 160) % 360, 160, 100));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(Qt::white, std::max(2, size.width() / 330)));
    const QSize ring(size.width() * 3 / 40, size.height() / 15);
    for (int i = 0; i < 40; ++i)
        painter.drawEllipse(QPoint((i * 397 + seed * 53) % size.width(), (i * 211 + seed * 31) % size.height()),
                            ring.width(), ring.height());
    return picture;
}

inline double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace benchbook
