// The canvas's real repaint path, in a QQuickView (run under Xvfb): 50 layers of 1920x1080 pictures
// fitted into 1148x646 rectangles, some turned and mirrored. Prints medians of
//   paint_ms               one full paint() of the canvas
//   ref_paint_ms           plain drawImage of the same pictures pre-scaled to their rectangles
//   move_to_frame_ms       a mouse move delivered through the window until the next frameSwapped
//   empty_move_to_frame_ms the same on an empty spread
//   idle_cpu_percent       CPU used over 10 s with the 50 layers shown and nothing happening
// and last "ratio:" move_to_frame_ms / empty_move_to_frame_ms.

#include "canvasqml.h"
#include "imagelayer.h"
#include "paintcanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QSize kPage(1148, 811);
const QSize kPicture(1920, 1080);
const QSizeF kFitted(1148, 646);
const int kLayers = 50;
const int kPaintRuns = 15;
const int kMoves = 120;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A photo-like picture: a gradient, a few shapes, a transparent corner.
QImage picture(int i)
{
    QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
    QLinearGradient gradient(0, 0, kPicture.width(), kPicture.height());
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 180, 230));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 120));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 12; ++k) {
        painter.setBrush(QColor::fromHsv((i * 53 + k * 29) % 360, 220, 240, 200));
        painter.drawEllipse(QPointF((k * 163 + i * 41) % 1920, (k * 97 + i * 23) % 1080), 120, 90);
    }
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(QRect(0, 0, 300, 200), Qt::transparent);
    return image;
}

struct Placement
{
    QRectF rect;
    double rotation;
    bool mirrored;
};

Placement placement(int i)
{
    // Every fifth layer turned, every seventh mirrored.
    return {QRectF(QPointF((i * 13) % 120 - 60, (i * 29) % 200 - 20), kFitted), i % 5 == 0 ? 15.0 + i : 0.0, i % 7 == 0};
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Sends a mouse move through the window and waits for the next swapped frame.
double moveToFrame(QQuickView& view, QPoint p)
{
    QEventLoop loop;
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseMove(&view, p);
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    return ms;
}

std::vector<double> strokeTimes(QQuickView& view, PaintCanvas* canvas, int y)
{
    canvas->setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
    canvas->setActiveTool(QStringLiteral("brush"));
    canvas->setColor(QColor(200, 30, 30));
    canvas->setBrushSize(30);
    QTest::qWait(200);
    const QPoint start(60, y);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start);
    std::vector<double> times;
    for (int i = 1; i <= kMoves; ++i)
        times.push_back(moveToFrame(view, start + QPoint(i * 8, (i % 10) * 3)));
    // The stroke must be on screen: the grab shows the brush colour along it.
    const QImage shown = view.grabWindow();
    const QColor c = shown.pixelColor(start + QPoint(kMoves * 4, 0));
    if (!(c.red() > 150 && c.green() < 100))
        std::fprintf(stderr, "stroke not visible at the probe (%s)\n", qPrintable(c.name()));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, start + QPoint(kMoves * 8, 0));
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    registerCanvasQmlTypes();

    QQuickView view;
    QQmlComponent component(view.engine());
    component.setData("import QtQuick 2.15\nimport PaintCanvas 1.0\nPaintCanvas {}\n", QUrl());
    auto* canvas = qobject_cast<PaintCanvas*>(component.beginCreate(view.rootContext()));
    canvas->setSize(kPage);
    component.completeCreate();
    view.setContent(QUrl(), nullptr, canvas);
    view.resize(kPage);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }

    // Empty spread first.
    QList<QPointer<ImageLayer>> none;
    canvas->loadSlide(none, QUrl(), 2, 4);
    QTest::qWait(300);
    const std::vector<double> emptyMoves = strokeTimes(view, canvas, 300);

    QList<QImage> pictures;
    QList<QPointer<ImageLayer>> layers;
    QList<QImage> prescaled;
    for (int i = 0; i < kLayers; ++i) {
        pictures << picture(i);
        const Placement place = placement(i);
        auto* layer = new ImageLayer(pictures.last());
        layer->setRect(place.rect);
        layer->addRotation(place.rotation);
        if (place.mirrored)
            layer->toggleMirrored();
        layers << layer;
        prescaled << pictures.last().scaled(place.rect.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    canvas->loadSlide(layers, QUrl(), 2, 4);
    QTest::qWait(500);

    QImage target(kPage, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ours, reference;
    for (int run = 0; run < kPaintRuns; ++run) {
        target.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        {
            QPainter painter(&target);
            canvas->paint(&painter);
        }
        ours.push_back(timer.nsecsElapsed() / 1e6);

        target.fill(Qt::transparent);
        timer.restart();
        {
            QPainter painter(&target);
            for (int i = 0; i < kLayers; ++i)
                painter.drawImage(placement(i).rect.topLeft(), prescaled.at(i));
        }
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }

    // Idle: the 50 layers shown, nothing happening.
    QTest::qWait(500);
    const double cpuBefore = processCpuSeconds();
    int idleFrames = 0;
    const auto counting = QObject::connect(&view, &QQuickWindow::frameSwapped, [&idleFrames] { ++idleFrames; });
    QElapsedTimer idle;
    idle.start();
    {
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(counting);
    // Nothing changed, so nothing may have been drawn.
    std::fprintf(stderr, "frames while idle: %d\n", idleFrames);
    const double idlePercent = (processCpuSeconds() - cpuBefore) / (idle.nsecsElapsed() / 1e9) * 100.0;

    const std::vector<double> fullMoves = strokeTimes(view, canvas, 500);

    const double moveMs = median(fullMoves);
    const double emptyMs = median(emptyMoves);
    std::printf("paint_ms: %.3f\n", median(ours));
    std::printf("ref_paint_ms: %.3f\n", median(reference));
    std::printf("move_to_frame_ms: %.3f\n", moveMs);
    std::printf("empty_move_to_frame_ms: %.3f\n", emptyMs);
    std::printf("idle_cpu_percent: %.3f\n", idlePercent);
    std::printf("ratio: %.3f\n", moveMs / emptyMs);
    return 0;
}
