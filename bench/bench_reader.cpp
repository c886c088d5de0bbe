// The 3-D reader over a book of three spreads on the X display: the process's CPU use while the
// reader stands open and nothing moves, and the time between rendered frames while pages turn,
// against two references of the same size in the same run: the book standing still in 3-D (the
// reader's space with its two pages and the sheet's two sides lying flat) and an empty Scene3D, each
// shown for a second after every six turns. Prints "name: value" lines (medians, the frames a second
// over all turns, the longest frame of the turns against their median, the first turn after opening
// apart, and the time from asking for a turn to the sheet showing) and ends with "ratio: X" (turning
// frame / empty frame).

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
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>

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

// Times between frames shown between start() and stop(), taken on the thread that swaps the
// buffers, and the process's CPU time over those spans (every thread: the software rasteriser's
// too), which a busy machine stretches less than the times between frames.
class FrameClock : public QObject
{
public:
    explicit FrameClock(QQuickWindow* window)
    {
        clock.start();
        connect(
            window, &QQuickWindow::frameSwapped, this, [this] { swapped(); }, Qt::DirectConnection);
    }

    void start()
    {
        cpuAtStart = cpuSeconds();
        counting = true;
    }
    void stop()
    {
        counting = false;
        cpuSpent += cpuSeconds() - cpuAtStart;
    }
    double cpuMsPerFrame(std::size_t frames) const { return frames > 0 ? 1000.0 * cpuSpent / double(frames) : 0.0; }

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

    std::atomic<bool> counting{false};
    double cpuAtStart = 0;
    double cpuSpent = 0;
    QElapsedTimer clock;
    QMutex mutex;
    std::vector<double> intervals;
    double last = -1;
};

// Runs the event loop for `ms` without spinning or sleeping between events.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the property holds `wanted`, for at most `timeoutMs`.
bool waitForProperty(QObject* object, const char* name, const QVariant& wanted, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const QQmlProperty property(object, QString::fromLatin1(name));
    while (property.read() != wanted) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            return false;
        QEventLoop loop;
        property.connectNotifySignal(&loop, SLOT(quit()));
        QTimer::singleShot(left, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A reference scene in a window of its own, shown for a while at a time between the reader's turns,
// so that both see the machine as it is at that moment; it keeps every frame interval it was shown.
class ReferenceWindow
{
public:
    bool load(const QString& source)
    {
        view.setSource(QUrl(source));
        if (view.status() == QQuickView::Ready)
            return true;
        for (const QQmlError& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }

    bool showFor(int ms)
    {
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        runFor(300);
        clock.start();
        runFor(ms);
        clock.stop();
        const std::vector<double> shown = clock.take();
        frames.insert(frames.end(), shown.begin(), shown.end());
        view.hide();
        return true;
    }

    double cpuMsPerFrame() const { return clock.cpuMsPerFrame(frames.size()); }

    QQuickView view;
    FrameClock clock{&view};
    std::vector<double> frames;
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
    runFor(1500);

    // Standing open: five windows of two seconds.
    std::vector<double> idle;

    for (int i = 0; i < 5; ++i) {
        const double before = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(2000);
        idle.push_back(100.0 * (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9));
    }

    view.hide();
    ReferenceWindow staticBook;
    staticBook.view.rootContext()->setContextProperty(QStringLiteral("bookCanvas"), canvas);
    ReferenceWindow empty;
    if (!staticBook.load(QStringLiteral("qrc:/StaticBook3D.qml")) ||
        !empty.load(QStringLiteral("qrc:/EmptyScene3D.qml")))
        return 1;

    // Turning: forward through the book and back again, several times; the references are shown
    // for a second each after every six turns.
    FrameClock flipClock(&view);
    int page = 0;
    std::vector<double> flipFrames;
    // The longest frame of each turn against that turn's median; the first turn after opening apart.
    std::vector<double> turnWorstRatios;
    double firstTurnWorst = 0;
    double firstTurnMedian = 0;
    // From asking for a turn to the sheet showing.
    std::vector<double> startTimes;
    for (int turn = 0; turn < 24; ++turn) {
        if (turn % 6 == 0) {
            view.show();
            if (!QTest::qWaitForWindowExposed(&view))
                return 1;
            runFor(300);
        }
        const int next = (turn / spreads) % 2 == 0 ? page + 1 : page - 1;
        QElapsedTimer started;
        started.start();
        QMetaObject::invokeMethod(reader, "startAutoAnimation", Q_ARG(QVariant, next));
        // The sheet shows once the 3-D scene has drawn it; from then on it moves until it lands.
        const bool shown = waitForProperty(reader, "sheetShown", true, 10000);
        startTimes.push_back(double(started.nsecsElapsed()) / 1e6);
        flipClock.start();
        const bool landed = shown && waitForProperty(reader, "sheetMoving", false, 10000);
        flipClock.stop();
        const std::vector<double> turnFrames = flipClock.take();
        if (!turnFrames.empty()) {
            const double worst = *std::max_element(turnFrames.begin(), turnFrames.end());
            const double middle = benchbook::median(turnFrames);
            turnWorstRatios.push_back(middle > 0 ? worst / middle : 0.0);
            if (turn == 0) {
                firstTurnWorst = worst;
                firstTurnMedian = middle;
            }
        }
        flipFrames.insert(flipFrames.end(), turnFrames.begin(), turnFrames.end());
        page = reader->property("currentPage").toInt();
        if (!landed || !waitForProperty(reader, "isLock", false, 10000) || page != next) {
            std::fprintf(stderr, "turn %d did not reach page %d (at %d)\n", turn, next, page);
            return 1;
        }
        if (turn % 6 == 5) {
            view.hide();
            if (!staticBook.showFor(1000) || !empty.showFor(1000))
                return 1;
        }
    }
    const std::vector<double>& staticFrames = staticBook.frames;
    const std::vector<double>& emptyFrames = empty.frames;
    const double staticCpu = staticBook.cpuMsPerFrame();
    const double emptyCpu = empty.cpuMsPerFrame();

    if (flipFrames.empty() || staticFrames.empty() || emptyFrames.empty()) {
        std::fprintf(stderr, "no frames were counted\n");
        return 1;
    }
    const double idleCpu = benchbook::median(idle);
    const double flip = benchbook::median(flipFrames);
    double flipTime = 0;
    for (double interval : flipFrames)
        flipTime += interval;
    const double still = benchbook::median(staticFrames);
    const double reference = benchbook::median(emptyFrames);
    std::printf("idle_cpu_percent: %.2f\n", idleCpu);
    std::printf("flip_frames: %zu\n", flipFrames.size());
    std::printf("flip_frame_ms: %.2f\n", flip);
    std::printf("flip_cpu_ms_per_frame: %.2f\n", flipClock.cpuMsPerFrame(flipFrames.size()));
    std::printf("fps: %.1f\n", 1000.0 * double(flipFrames.size()) / flipTime);
    const double longest = *std::max_element(flipFrames.begin(), flipFrames.end());
    std::printf("flip_frame_longest_ms: %.2f\n", longest);
    std::printf("flip_frame_longest_over_median: %.2f\n", flip > 0 ? longest / flip : 0.0);
    std::printf("turns_with_a_frame_over_twice_their_median: %d of %zu\n",
                int(std::count_if(turnWorstRatios.begin(), turnWorstRatios.end(), [](double r) { return r > 2; })),
                turnWorstRatios.size());
    std::printf("turn_start_ms: %.2f\n", benchbook::median(startTimes));
    std::printf("first_turn_start_ms: %.2f\n", startTimes.front());
    std::printf("first_turn_frame_median_ms: %.2f\n", firstTurnMedian);
    std::printf("first_turn_frame_longest_ms: %.2f\n", firstTurnWorst);
    std::printf("static_book_frames: %zu\n", staticFrames.size());
    std::printf("static_book_frame_ms: %.2f\n", still);
    std::printf("static_book_cpu_ms_per_frame: %.2f\n", staticCpu);
    std::printf("empty_frames: %zu\n", emptyFrames.size());
    std::printf("empty_frame_ms: %.2f\n", reference);
    std::printf("empty_cpu_ms_per_frame: %.2f\n", emptyCpu);
    std::printf("static_book_ratio: %.2f\n", still > 0 ? flip / still : 0.0);
    std::printf("ratio: %.2f\n", reference > 0 ? flip / reference : 0.0);
    return 0;
}
