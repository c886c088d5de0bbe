// One paint() of a 1920x1080 canvas holding 50 full-size layers, against plain QPainter drawing of
// the same 50 pictures into the same target; and the time from a mouse-move event to the updated
// live stroke picture.

#include "imagelayer.h"
#include "paintcanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QSize kSize(1920, 1080);
const int kLayers = 50;
const int kRuns = 15;

class Canvas : public PaintCanvas
{
public:
    using PaintCanvas::mouseMoveEvent;
    using PaintCanvas::mousePressEvent;
    using PaintCanvas::mouseReleaseEvent;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QImage layerPicture(int i)
{
    QImage picture(kSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(i * 30, i * 15, 400, 300), QColor::fromHsv((i * 37) % 360, 200, 220, 200));
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    Canvas canvas;
    canvas.setSize(kSize);
    canvas.componentComplete();
    QList<QPointer<ImageLayer>> layers;
    QList<QImage> pictures;
    for (int i = 0; i < kLayers; ++i) {
        pictures << layerPicture(i);
        layers << QPointer<ImageLayer>(new ImageLayer(pictures.last()));
    }
    canvas.loadSlide(layers, QUrl(), 2, 4);
    canvas.setCurrentIndex(1);

    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ours, plain;
    for (int run = 0; run < kRuns; ++run) {
        target.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        {
            QPainter painter(&target);
            canvas.paint(&painter);
        }
        ours.push_back(timer.nsecsElapsed() / 1e6);

        target.fill(Qt::transparent);
        timer.restart();
        {
            QPainter painter(&target);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            for (const QImage& picture : qAsConst(pictures))
                painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kSize)), picture);
        }
        plain.push_back(timer.nsecsElapsed() / 1e6);
    }

    canvas.setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
    canvas.setActiveTool(QStringLiteral("brush"));
    canvas.setBrushSize(50);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 500), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    canvas.mousePressEvent(&press);
    std::vector<double> strokeUpdate;
    for (int i = 1; i <= 200; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(100 + i * 8, 500 + (i % 20)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        canvas.mouseMoveEvent(&move);
        strokeUpdate.push_back(timer.nsecsElapsed() / 1e6);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1700, 500), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    canvas.mouseReleaseEvent(&release);

    const double oursMs = median(ours);
    const double plainMs = median(plain);
    std::printf("canvas_paint_ms: %.3f\n", oursMs);
    std::printf("plain_paint_ms: %.3f\n", plainMs);
    std::printf("stroke_update_ms: %.3f\n", median(strokeUpdate));
    std::printf("ratio: %.3f\n", oursMs / plainMs);
    return 0;
}
