// The 3-D reader over a book of three spreads on the X display: the process's CPU use while the
// reader stands open and nothing moves, and the time between rendered frames while pages turn,
// against an empty Scene3D of the same size in the same run.
// Prints "name: value" lines (medians) and ends with "ratio: X" (turning frame / empty frame).

#include "benchbook.h"
#include "canvasqml.h"
#include "imagelayer.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "projectqml.h"
#include "slidemodel.h"
#include "startup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times between frames shown while `counting` holds, taken on the thread that swaps the buffers.
class FrameClock : public QObject
{
public:
    explicit FrameClock(QQuickWindow* window)
    {
        clock.start();
        connect(
            window, &QQuickWindow::frameSwapped, this, [this] { swapped(); }, Qt::DirectConnection);
    }

    std::atomic<bool> counting{false};

    std::vector<double> take()
    {
        QMutexLocker lock(&mutex);
        std::vector<double> out;
        out.swap(intervals);
        last = -1;
        return out;
    }

private:
    void swapped()
    {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        QMutexLocker lock(&mutex);
        if (!counting) {
            last = -1;
            return;
        }
        if (last >= 0)
            intervals.push_back(now - last);
        last = now;
    }

    QElapsedTimer clock;
    QMutex mutex;
    std::vector<double> intervals;
    double last = -1;
};

} // namespace

int main(int argc, char** argv)
{
    Startup::applyQt3DSettings();
    QGuiApplication app(argc, argv);
    registerCanvasQmlTypes();
    registerProjectQmlTypes();

    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
    view.rootContext()->setContextProperty(QStringLiteral("initialFileToOpen"), QUrl());
    view.setSource(QUrl(QStringLiteral("qrc:/ReaderScene.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;

    QQuickItem* root = view.rootObject();
    auto* panel = root->findChild<QQuickItem*>(QStringLiteral("leftMenu"));
    auto* canvas = root->findChild<PaintCanvas*>(QStringLiteral("canvas"));
    auto* reader = root->findChild<QQuickItem*>(QStringLiteral("reader"));
    auto* model = qobject_cast<SlideModel*>(panel->property("slideModel").value<QObject*>());
    const int spreads = 3;
    for (int row = 1; row < spreads; ++row)
        QMetaObject::invokeMethod(panel, "addNewSlide");
    const QSize size(int(canvas->width()), int(canvas->height()));
    for (int row = 0; row < spreads; ++row) {
        QMetaObject::invokeMethod(panel, "setActiveSlide", Q_ARG(QVariant, row));
        auto* layer = new ImageLayer(size);
        layer->image() = benchbook::photo(size, row);
        layer->setRect(QRectF(QPointF(0, 0), size));
        layer->finish(false);
        QList<QPointer<ImageLayer>> list{layer};
        const Slide& slide = model->slideList().at(row);
        canvas->loadSlide(list, slide.backgroundUrl, slide.id, slide.backgroundId);
    }
    QMetaObject::invokeMethod(reader, "open");
    QTest::qWait(1500);

    // Standing open: five windows of two seconds.
    std::vector<double> idle;

    for (int i = 0; i < 5; ++i) {
        const double before = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(2000);
        idle.push_back(100.0 * (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9));
    }

    // Turning: forward through the book and back again, several times.
    FrameClock flipClock(&view);
    int page = 0;
    for (int turn = 0; turn < 24; ++turn) {
        const int next = (turn / spreads) % 2 == 0 ? page + 1 : page - 1;
        QMetaObject::invokeMethod(reader, "startAutoAnimation", Q_ARG(QVariant, next));
        flipClock.counting = true;
        QElapsedTimer guard;
        guard.start();
        while (reader->property("sidesMoving").toBool() && guard.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        flipClock.counting = false;
        while (reader->property("isLock").toBool() && guard.elapsed() < 5000)
            QTest::qWait(10);
        page = reader->property("currentPage").toInt();
        if (page != next) {
            std::fprintf(stderr, "turn %d did not reach page %d (at %d)\n", turn, next, page);
            return 1;
        }
    }
    const std::vector<double> flipFrames = flipClock.take();
    view.hide();

    // The empty scene of the same size.
    QQuickView empty;
    empty.setSource(QUrl(QStringLiteral("qrc:/EmptyScene3D.qml")));
    empty.show();
    if (!QTest::qWaitForWindowExposed(&empty))
        return 1;
    QTest::qWait(500);
    FrameClock emptyClock(&empty);
    emptyClock.counting = true;
    QTest::qWait(3000);
    emptyClock.counting = false;
    const std::vector<double> emptyFrames = emptyClock.take();

    if (flipFrames.empty() || emptyFrames.empty()) {
        std::fprintf(stderr, "no frames were counted\n");
        return 1;
    }
    const double idleCpu = benchbook::median(idle);
    const double flip = benchbook::median(flipFrames);
    const double reference = benchbook::median(emptyFrames);
    std::printf("idle_cpu_percent: %.2f\n", idleCpu);
    std::printf("flip_frames: %zu\n", flipFrames.size());
    std::printf("flip_frame_ms: %.2f\n", flip);
    std::printf("empty_frames: %zu\n", emptyFrames.size());
    std::printf("empty_frame_ms: %.2f\n", reference);
    std::printf("ratio: %.2f\n", reference > 0 ? flip / reference : 0.0);
    return 0;
}
