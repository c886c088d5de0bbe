// The canvas item without a window: spread hand-over, backgrounds, painting with its decoration,
// brush strokes with mouse and touch, and the eraser. The canvas is painted into a QImage.

#include "canvasdriver.h"
#include "imagelayer.h"
#include "mphandler.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "ruler.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>

namespace {

const QSize kCanvas = CanvasDriver::kCanvasSize;
using CanvasDriver::opaquePixels;
using CanvasDriver::solid;

using CanvasDriver::touchPoint;
using Canvas = CanvasDriver::InputCanvas;

} // namespace

class TestPaintCanvas : public QObject
{
    Q_OBJECT

private slots:
    void customBackgroundIsFittedOnWhite_data();
    void customBackgroundIsFittedOnWhite();
    void unreadableBackgroundChangesNothing();
    void builtInBackgroundIsAnnounced();
    void memorizedBackgroundSkipsTheCover();
    void loadSlideLeavesNothingToUndo();
    void propertySetters();
    void coverMarkAndPageNumbers();

    void mouseStrokesCollectInOneDrawingLayer();
    void touchStrokesPaintAtOnce();
    void strokesFollowTheRuler();
    void fastStrokeEndsWhereItIsLifted_data();
    void fastStrokeEndsWhereItIsLifted();
    void strokeDoesNotDependOnHandlingPace_data();
    void strokeDoesNotDependOnHandlingPace();
    void pencilLoadsOnceAndRadiusFollowsSize();
    void rightClickAsksForTheColourSelector();

    void eraserStampShape();
    void eraserRemovesPaint_data();
    void eraserRemovesPaint();
    void eraserOutsideEveryLayerRecordsNothing();

private:
    enum Pointer
    {
        Mouse,
        Finger
    };
    // A stroke timed by its device's clock: pressed at the first point at 1000 ms, moved through the
    // others `stepMs` apart and lifted at the last one a millisecond after reaching it. `handled` runs
    // after every event, for a machine that hands the events on at a pace of its own.
    static void timedStroke(
        Canvas& canvas, Pointer pointer, const QList<QPoint>& points, ulong stepMs,
        const std::function<void()>& handled = [] {})
    {
        ulong time = 1000;
        for (int i = 0; i < points.size(); ++i) {
            const QPoint p = points.at(i);
            if (i == 0 && pointer == Mouse)
                canvas.press(p, Qt::LeftButton, time);
            else if (i == 0)
                canvas.touch(QEvent::TouchBegin, {touchPoint(1, p, Qt::TouchPointPressed)}, time);
            else if (pointer == Mouse)
                canvas.move(p, time);
            else
                canvas.touch(QEvent::TouchUpdate, {touchPoint(1, p, Qt::TouchPointMoved)}, time);
            handled();
            time += stepMs;
        }
        time = time - stepMs + 1;
        if (pointer == Mouse)
            canvas.release(points.last(), time);
        else
            canvas.touch(QEvent::TouchEnd, {touchPoint(1, points.last(), Qt::TouchPointReleased)}, time);
        handled();
    }
    // From `from` to `to` in `steps` even steps, both ends included.
    static QList<QPoint> line(QPoint from, QPoint to, int steps)
    {
        QList<QPoint> points;
        for (int i = 0; i <= steps; ++i)
            points << from + (to - from) * i / steps;
        return points;
    }

    // A canvas on an empty spread whose ruler, found among its descendants by its object name, has
    // its edge along y 400 from x 50 to 1000.
    struct RulerCanvas
    {
        explicit RulerCanvas(bool enabled)
        {
            ruler.setObjectName(QStringLiteral("pageruler"));
            ruler.setRulerStart(QPointF(50, 400));
            ruler.setRulerEnd(QPointF(1000, 400));
            ruler.setRulerEnabled(enabled);
            canvas.componentComplete();
            QList<QPointer<ImageLayer>> none;
            canvas.loadSlide(none, QUrl(), 2, 4);
        }
        Canvas canvas;
        QQuickItem holder{&canvas};
        Ruler ruler{&holder};
    };

    void loadBrush(Canvas& canvas)
    {
        canvas.setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
        canvas.setActiveTool(QStringLiteral("brush"));
        canvas.setColor(QColor(Qt::red));
        canvas.setBrushSize(60);
    }
};

void TestPaintCanvas::customBackgroundIsFittedOnWhite_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("band");
    // 200 x 100 is wider in proportion than the page: full width, white bands above and below.
    QTest::newRow("wide") << QSize(200, 100) << QPoint(574, 405) << QPoint(574, 60);
    // 100 x 200 is taller: full height, white bands left and right.
    QTest::newRow("tall") << QSize(100, 200) << QPoint(574, 405) << QPoint(60, 405);
}

void TestPaintCanvas::customBackgroundIsFittedOnWhite()
{
    QFETCH(QSize, picture);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, band);
    QTemporaryDir dir;
    const QString file = dir.filePath("picture.png");
    QVERIFY(solid(picture, QColor(0, 0, 255)).save(file));

    Canvas canvas;
    QList<QPointer<ImageLayer>> none;
    canvas.loadSlide(none, QUrl(), 5, 4);
    QSignalSpy announced(&canvas, &PaintCanvas::backgroundImageSet);
    canvas.setBackground(QUrl::fromLocalFile(file), -1);

    QCOMPARE(announced.count(), 1);
    const QString saved = PathSingleton::instance()->getTmpCoverDirUrl().toString() + "/background_5.jpg";
    QCOMPARE(announced.at(0).at(0).toUrl(), QUrl::fromLocalFile(saved));
    QCOMPARE(announced.at(0).at(1).toInt(), -1);
    QVERIFY(QFileInfo::exists(saved));

    const QImage shown = canvas.render();
    const QColor centre = shown.pixelColor(inside);
    QVERIFY2(centre.blue() > 200 && centre.red() < 50, qPrintable(centre.name()));
    QCOMPARE(shown.pixelColor(band), QColor(Qt::white));
    QVERIFY(canvas.isMemorizedCustomBackground());
}

void TestPaintCanvas::unreadableBackgroundChangesNothing()
{
    Canvas canvas;
    QList<QPointer<ImageLayer>> none;
    canvas.loadSlide(none, QUrl(), 7, 4);
    const QImage before = canvas.backgroundImage();
    const QUrl beforeUrl = canvas.backgroundUrl();
    QSignalSpy announced(&canvas, &PaintCanvas::backgroundImageSet);
    QSignalSpy errored(&canvas, &PaintCanvas::backgroundErrored);

    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    canvas.setBackground(QUrl::fromLocalFile(junk.fileName()), -1);
    canvas.setBackground(QUrl::fromLocalFile(dir.filePath("missing.png")), -1);

    QCOMPARE(announced.count(), 0);
    QCOMPARE(errored.count(), 2);
    QCOMPARE(canvas.backgroundImage(), before);
    QCOMPARE(canvas.backgroundUrl(), beforeUrl);
    QVERIFY(!QFileInfo::exists(PathSingleton::instance()->getTmpCoverDirUrl().toString() + "/background_7.jpg"));
    QVERIFY(!canvas.isMemorizedCustomBackground());

    // A picture that can be read but not saved (the covers folder is gone, a file stands in its place).
    const QString covers = PathSingleton::instance()->getTmpCoverDirUrl().toString();
    QVERIFY(QDir(covers).removeRecursively());
    QFile blocker(covers);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString good = dir.filePath("good.png");
    QVERIFY(solid(QSize(20, 20), Qt::green).save(good));
    canvas.setBackground(QUrl::fromLocalFile(good), -1);
    QFile::remove(covers);
    QVERIFY(QDir().mkpath(covers));
    QCOMPARE(announced.count(), 0);
    QCOMPARE(errored.count(), 3);
    QCOMPARE(canvas.backgroundImage(), before);
    QCOMPARE(canvas.backgroundUrl(), beforeUrl);
    QVERIFY(!canvas.isMemorizedCustomBackground());
}

void TestPaintCanvas::builtInBackgroundIsAnnounced()
{
    Canvas canvas;
    QSignalSpy announced(&canvas, &PaintCanvas::backgroundImageSet);
    canvas.setBackground(QUrl(), 4);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toUrl().toString(), QStringLiteral("qrc:/files/backgrounds/cover4.jpg"));
    QCOMPARE(announced.at(0).at(1).toInt(), 4);
    // Scaled once, to the item, keeping the aspect ratio.
    QVERIFY(!canvas.backgroundImage().isNull());
    QVERIFY(canvas.backgroundImage().width() <= kCanvas.width());
    QVERIFY(canvas.backgroundImage().height() <= kCanvas.height());

    canvas.setBackground(QUrl(), 37);
    QCOMPARE(announced.at(1).at(0).toUrl().toString(), QStringLiteral("qrc:/files/backgrounds/ff0000.jpg"));
    const QColor red = canvas.render().pixelColor(574, 405);
    QVERIFY2(red.red() > 240 && red.green() < 20, qPrintable(red.name()));
}

void TestPaintCanvas::memorizedBackgroundSkipsTheCover()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("green.png");
    QVERIFY(solid(QSize(50, 50), Qt::green).save(file));

    Canvas canvas;
    QList<QPointer<ImageLayer>> none;
    QSignalSpy memorized(&canvas, &PaintCanvas::isMemorizedCustomBackgroundChanged);
    canvas.loadSlide(none, QUrl(), 1, 0);
    canvas.setBackground(QUrl::fromLocalFile(file), -1);
    QVERIFY(!canvas.isMemorizedCustomBackground());
    QCOMPARE(memorized.count(), 0);

    QSignalSpy announced(&canvas, &PaintCanvas::backgroundImageSet);
    canvas.installMemorizedCustomBackground();
    QCOMPARE(announced.count(), 0);

    canvas.loadSlide(none, QUrl(), 2, 4);
    canvas.setBackground(QUrl::fromLocalFile(file), -1);
    QVERIFY(canvas.isMemorizedCustomBackground());
    canvas.loadSlide(none, QUrl(), 3, 4);
    canvas.installMemorizedCustomBackground();
    QCOMPARE(announced.last().at(0).toUrl(),
             QUrl::fromLocalFile(PathSingleton::instance()->getTmpCoverDirUrl().toString() + "/background_3.jpg"));
    QCOMPARE(announced.last().at(1).toInt(), -1);
    canvas.resetMemorizedCustomBackground();
    QVERIFY(!canvas.isMemorizedCustomBackground());
}

void TestPaintCanvas::loadSlideLeavesNothingToUndo()
{
    Canvas canvas;
    QList<QPointer<ImageLayer>> layers{new ImageLayer(solid(QSize(50, 50), Qt::black))};
    canvas.loadSlide(layers, QUrl(), 2, 4);
    QVERIFY(!canvas.isHistoryBack());
    QVERIFY(!canvas.isHistoryForward());
    QCOMPARE(canvas.layers().size(), 1);
    QCOMPARE(canvas.layers().first().data(), layers.first().data());

    canvas.clearSlide(false);
    QVERIFY(!canvas.isHistoryBack());
    QVERIFY(canvas.layers().isEmpty());
    QVERIFY(layers.first().isNull()); // the canvas deleted its layer

    QList<QPointer<ImageLayer>> more{new ImageLayer(solid(QSize(50, 50), Qt::black))};
    canvas.loadSlide(more, QUrl(), 2, 4);
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    canvas.clearSlide();
    QVERIFY(canvas.isHistoryBack());
    QVERIFY(history.count() >= 1);
}

void TestPaintCanvas::propertySetters()
{
    Canvas canvas;
    QSignalSpy grid(&canvas, &PaintCanvas::gridEnabledChanged);
    canvas.setGridEnabled(false);
    QCOMPARE(grid.count(), 0);
    canvas.setGridEnabled(true);
    canvas.setGridEnabled(true);
    QCOMPARE(grid.count(), 1);

    QSignalSpy numbering(&canvas, &PaintCanvas::numberingDisplayChanged);
    canvas.setNumberingDisplay(true);
    canvas.setNumberingDisplay(true);
    QCOMPARE(numbering.count(), 2);

    QSignalSpy gallery(&canvas, &PaintCanvas::galleryDirChanged);
    canvas.setGalleryDir(QUrl("file:///a"));
    canvas.setGalleryDir(QUrl("file:///a"));
    QCOMPARE(gallery.count(), 1);
    QCOMPARE(canvas.maxSelectionSize(), QSizeF(1.5 * 1148, 1.5 * 811));
}

void TestPaintCanvas::coverMarkAndPageNumbers()
{
    Canvas canvas;
    // Spread 0: the mark sits on the middle of the back cover, its top 1.5 heights above the bottom.
    canvas.setCurrentIndex(0);
    const QImage cover = canvas.render();
    const QRect markArea(287 - 100, 811 - 150, 200, 100);
    QVERIFY(opaquePixels(cover, markArea) > 200);
    QCOMPARE(opaquePixels(cover, QRect(0, 0, 1148, 811)), opaquePixels(cover, markArea));

    // Page numbers "6" and "7" of spread 3, baseline 12 px above the bottom, only in reader mode.
    const QRect left(287 - 2, 811 - 12 - 20, 20, 22);
    const QRect right(861 - 2, 811 - 12 - 20, 20, 22);
    canvas.setCurrentIndex(3);
    QCOMPARE(opaquePixels(canvas.render(), QRect(0, 0, 1148, 811)), 0);
    canvas.setReaderMode(true);
    const QImage numbered = canvas.render();
    QVERIFY(opaquePixels(numbered, left) > 20);
    QVERIFY(opaquePixels(numbered, right) > 20);
    QCOMPARE(opaquePixels(numbered, QRect(0, 0, 1148, 811)),
             opaquePixels(numbered, left) + opaquePixels(numbered, right));
    // The fill is "#737373".
    bool grey = false;
    for (int y = left.top(); y <= left.bottom() && !grey; ++y)
        for (int x = left.left(); x <= left.right() && !grey; ++x)
            grey = numbered.pixelColor(x, y) == QColor("#737373");
    QVERIFY(grey);

    canvas.setNumberingDisplay(false);
    QCOMPARE(opaquePixels(canvas.render(), QRect(0, 0, 1148, 811)), 0);
}

void TestPaintCanvas::mouseStrokesCollectInOneDrawingLayer()
{
    Canvas canvas;
    QList<QPointer<ImageLayer>> none;
    canvas.loadSlide(none, QUrl(), 2, 4);
    loadBrush(canvas);

    canvas.drag(QPoint(300, 300), QPoint(600, 320));
    QCOMPARE(canvas.layers().size(), 1);
    ImageLayer* layer = canvas.layers().first();
    QVERIFY(!layer->isFinished());
    QCOMPARE(layer->image().size(), kCanvas);
    const QColor painted = layer->image().pixelColor(450, 310);
    QVERIFY2(painted.alpha() > 0 && painted.red() > painted.blue(), qPrintable(painted.name(QColor::HexArgb)));
    QVERIFY(canvas.isHistoryBack()); // the stroke is one undo state

    canvas.drag(QPoint(300, 500), QPoint(600, 520));
    QCOMPARE(canvas.layers().size(), 1);
    QVERIFY(qAlpha(layer->image().pixel(450, 510)) > 0);

    // Another colour closes the layer, which is cropped to what was drawn.
    canvas.setColor(QColor(Qt::blue));
    QVERIFY(layer->isFinished());
    QVERIFY(layer->rect().width() < 600 && layer->rect().height() < 450);
    QVERIFY(layer->rect().contains(QPointF(450, 310)));
    QVERIFY(layer->rect().contains(QPointF(450, 510)));

    // The same colour again keeps a new open layer open.
    canvas.drag(QPoint(700, 600), QPoint(900, 620));
    QCOMPARE(canvas.layers().size(), 2);
    canvas.setColor(QColor(Qt::blue));
    QVERIFY(!canvas.layers().last()->isFinished());
}

void TestPaintCanvas::touchStrokesPaintAtOnce()
{
    Canvas canvas;
    QList<QPointer<ImageLayer>> none;
    canvas.loadSlide(none, QUrl(), 2, 4);
    loadBrush(canvas);
    QSignalSpy count(&canvas, &PaintCanvas::touchNumChanged);

    canvas.touch(QEvent::TouchBegin, {touchPoint(7, {200, 200}, Qt::TouchPointPressed)});
    canvas.touch(QEvent::TouchUpdate, {touchPoint(7, {200, 200}, Qt::TouchPointStationary),
                                       touchPoint(3, {200, 600}, Qt::TouchPointPressed)});
    QCOMPARE(canvas.touchNum(), 2);
    QCOMPARE(canvas.touchIdFromIndex(0), 3);
    QCOMPARE(canvas.touchIdFromIndex(1), 7);
    QCOMPARE(canvas.touchIdFromIndex(2), -1);
    for (int i = 1; i <= 30; ++i) {
        canvas.touch(QEvent::TouchUpdate, {touchPoint(7, {200.0 + 10 * i, 200}, Qt::TouchPointMoved),
                                           touchPoint(3, {200.0 + 10 * i, 600}, Qt::TouchPointMoved)});
    }
    // Both fingers show live while drawing.
    const QImage live = canvas.render();
    QVERIFY(opaquePixels(live, QRect(300, 180, 100, 40)) > 0);
    QVERIFY(opaquePixels(live, QRect(300, 580, 100, 40)) > 0);
    QVERIFY(canvas.layers().isEmpty());

    canvas.touch(QEvent::TouchUpdate, {touchPoint(7, {500, 200}, Qt::TouchPointReleased),
                                       touchPoint(3, {500, 600}, Qt::TouchPointStationary)});
    QCOMPARE(canvas.layers().size(), 1);
    ImageLayer* layer = canvas.layers().first();
    QVERIFY(qAlpha(layer->image().pixel(350, 200)) > 0);
    QCOMPARE(qAlpha(layer->image().pixel(350, 600)), 0); // the second finger is not committed yet
    canvas.touch(QEvent::TouchEnd, {touchPoint(3, {500, 600}, Qt::TouchPointReleased)});
    QCOMPARE(canvas.layers().size(), 1);
    QVERIFY(qAlpha(layer->image().pixel(350, 600)) > 0);

    QList<int> counts;
    for (const auto& args : count)
        counts << args.at(0).toInt();
    QCOMPARE(counts, QList<int>({1, 2, 1, 0}));

    // A tap is committed like a stroke when it leaves a dot, which depends on the brush; a tap that
    // leaves none changes nothing and records nothing.
    QSignalSpy history(&canvas, &PaintCanvas::historyChanged);
    canvas.touch(QEvent::TouchBegin, {touchPoint(1, {900, 400}, Qt::TouchPointPressed)});
    canvas.touch(QEvent::TouchEnd, {touchPoint(1, {900, 400}, Qt::TouchPointReleased)});
    const bool dot = opaquePixels(layer->image(), QRect(880, 380, 40, 40)) > 0;
    QCOMPARE(history.count(), dot ? 1 : 0);
    QCOMPARE(canvas.touchNum(), 0);
}

// The ruler is found among the canvas's descendants by its object name; a stroke that starts near
// its edge follows the edge, one that starts away from it does not.
void TestPaintCanvas::strokesFollowTheRuler()
{
    RulerCanvas fixture(true);
    Canvas& canvas = fixture.canvas;
    loadBrush(canvas);
    canvas.setBrushSize(1);

    canvas.drag(QPoint(200, 403), QPoint(800, 430));
    const QImage& snapped = canvas.layers().last()->image();
    QVERIFY(opaquePixels(snapped, QRect(700, 390, 40, 20)) > 0);
    QCOMPARE(opaquePixels(snapped, QRect(700, 424, 120, 30)), 0);

    canvas.setColor(QColor(Qt::blue)); // a new drawing layer for the next stroke
    canvas.drag(QPoint(200, 600), QPoint(800, 640));
    const QImage& free = canvas.layers().last()->image();
    QVERIFY(opaquePixels(free, QRect(760, 620, 60, 40)) > 0);
}

// The brush's smoothing keeps it behind a fast pointer (the classic brush: a tenth of a second at
// 5,000 pixels a second is hundreds of pixels); the committed stroke still runs from the press to
// the point where it was lifted, and no farther than the brush's reach (a dab of about 40 pixels'
// radius at this size).
void TestPaintCanvas::fastStrokeEndsWhereItIsLifted_data()
{
    QTest::addColumn<int>("pointer");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("stepMs");
    QTest::newRow("mouse, 10 px every 2 ms") << int(Mouse) << 50 << 2;
    QTest::newRow("finger, 10 px every 2 ms") << int(Finger) << 50 << 2;
    // The engine paints nothing for the first point it is given: the mouse's press must be that point.
    QTest::newRow("mouse, first move 250 px from the press") << int(Mouse) << 2 << 8;
    QTest::newRow("finger, first move 250 px from the press") << int(Finger) << 2 << 8;
}

void TestPaintCanvas::fastStrokeEndsWhereItIsLifted()
{
    QFETCH(int, pointer);
    QFETCH(int, steps);
    QFETCH(int, stepMs);
    Canvas canvas;
    QList<QPointer<ImageLayer>> none;
    canvas.loadSlide(none, QUrl(), 2, 4);
    loadBrush(canvas);
    canvas.setBrushSize(30);

    const QPoint from(100, 200), to(600, 200);
    timedStroke(canvas, Pointer(pointer), line(from, to, steps), ulong(stepMs));

    QCOMPARE(canvas.layers().size(), 1);
    const QImage drawing = canvas.layers().first()->image();
    for (int x = from.x(); x <= to.x(); x += 10)
        QVERIFY2(qAlpha(drawing.pixel(x, 200)) > 0, qPrintable(QStringLiteral("not committed at %1,200").arg(x)));
    QCOMPARE(qAlpha(drawing.pixel(to + QPoint(60, 0))), 0);
    QCOMPARE(qAlpha(drawing.pixel(from - QPoint(60, 0))), 0);
    QVERIFY(canvas.render().pixelColor(to).red() > 150);
}

// The same input paints the same stroke whether the machine hands the events on at once or late:
// the brush takes its time from the events, not from when they are handled.
void TestPaintCanvas::strokeDoesNotDependOnHandlingPace_data()
{
    QTest::addColumn<int>("pointer");
    QTest::addColumn<bool>("alongTheRuler");
    QTest::newRow("mouse") << int(Mouse) << false;
    QTest::newRow("finger") << int(Finger) << false;
    QTest::newRow("mouse along the ruler") << int(Mouse) << true;
}

void TestPaintCanvas::strokeDoesNotDependOnHandlingPace()
{
    QFETCH(int, pointer);
    QFETCH(bool, alongTheRuler);
    // Started 3 px off the ruler's edge at y 400, the stroke is snapped to it all the way.
    const QList<QPoint> points = line(QPoint(100, 403), QPoint(700, 430), 40);
    QList<QImage> drawings;
    for (int lateMs : {0, 4}) {
        RulerCanvas fixture(alongTheRuler);
        Canvas& canvas = fixture.canvas;
        loadBrush(canvas);
        canvas.setBrushSize(30);
        timedStroke(canvas, Pointer(pointer), points, 3, [lateMs] { QThread::msleep(ulong(lateMs)); });
        QCOMPARE(canvas.layers().size(), 1);
        drawings << canvas.layers().first()->image();
    }
    QVERIFY(opaquePixels(drawings.first(), QRect(350, 400, 100, 15)) > 0);
    if (alongTheRuler)
        QCOMPARE(opaquePixels(drawings.first(), QRect(0, 460, 1148, 30)), 0);
    QVERIFY(drawings.first() == drawings.last());
}

void TestPaintCanvas::pencilLoadsOnceAndRadiusFollowsSize()
{
    Canvas canvas;
    canvas.setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
    MPHandler* engine = canvas.mouseBrushEngine();
    const struct
    {
        double size;
        double radius;
    } cases[] = {{1, 2}, {100, 12}, {50.5, 7}};
    for (const auto& c : cases) {
        canvas.setBrushSize(c.size);
        QCOMPARE(qRound(engine->getBrushValue(3) * 1000), qRound(std::log(c.radius) * 1000));
    }
    canvas.setBrushSize(100);
    canvas.setActiveTool(QStringLiteral("pencil"));
    QCOMPARE(qRound(engine->getBrushValue(3) * 1000), qRound(std::log(2.0) * 1000));
    // A second "pencil" keeps the range the user may have changed since.
    canvas.setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
    canvas.setActiveTool(QStringLiteral("pencil"));
    QCOMPARE(qRound(engine->getBrushValue(3) * 1000), qRound(std::log(12.0) * 1000));

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("error load.*nothing.myb"));
    canvas.setBrushFromFile(QStringLiteral(":/brushes/nothing.myb"), 1, 3);
    QCOMPARE(qRound(engine->getBrushValue(3) * 1000), qRound(std::log(12.0) * 1000));
}

void TestPaintCanvas::rightClickAsksForTheColourSelector()
{
    Canvas canvas;
    QSignalSpy hold(&canvas, &PaintCanvas::touchHold);
    canvas.press(QPoint(40, 50), Qt::RightButton);
    QCOMPARE(hold.count(), 1);
    QCOMPARE(hold.at(0).at(0).toPointF(), QPointF(40, 50));
}

void TestPaintCanvas::eraserStampShape()
{
    Canvas canvas;
    canvas.setBrushSize(40);
    // Chosen after the size was set: the stamp is there all the same.
    canvas.setActiveTool(QStringLiteral("eraser"));
    const QImage stamp = canvas.eraserStampImage();
    QCOMPARE(stamp.size(), QSize(40, 40));
    QCOMPARE(qAlpha(stamp.pixel(20, 20)), 255);
    QCOMPARE(qAlpha(stamp.pixel(24, 20)), 255); // within s / 8 = 5
    QVERIFY(qAlpha(stamp.pixel(32, 20)) < 255); // the soft ring
    QVERIFY(qAlpha(stamp.pixel(32, 20)) > 0);
    QCOMPARE(qAlpha(stamp.pixel(0, 0)), 0); // beyond s / 2

    canvas.setBrushSize(1);
    QCOMPARE(canvas.eraserStampImage().size(), QSize(1, 1));
    QCOMPARE(qAlpha(canvas.eraserStampImage().pixel(0, 0)), 255);
}

void TestPaintCanvas::eraserRemovesPaint_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<double>("rotation");
    QTest::newRow("plain") << false << 0.0;
    QTest::newRow("mirrored") << true << 0.0;
    QTest::newRow("rotated") << false << 30.0;
    QTest::newRow("mirrored and rotated") << true << 30.0;
}

void TestPaintCanvas::eraserRemovesPaint()
{
    QFETCH(bool, mirrored);
    QFETCH(double, rotation);
    Canvas canvas;
    // A layer whose left half is black and right half transparent, so a mirror matters.
    QImage picture(400, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(0, 0, 200, 200, Qt::black);
    auto* layer = new ImageLayer(picture);
    layer->setRect(QRectF(300, 300, 400, 200));
    layer->addRotation(rotation);
    if (mirrored)
        layer->toggleMirrored();
    QList<QPointer<ImageLayer>> layers{layer};
    canvas.loadSlide(layers, QUrl(), 2, 4);

    // Where on screen is the black half? Ask the layer's own hit test, which follows rotation and mirror.
    QList<QPoint> opaque;
    for (int y = 250; y <= 550; y += 20)
        for (int x = 250; x <= 750; x += 20)
            if (layer->isOpaqueAt(QPoint(x, y)))
                opaque << QPoint(x, y);
    QVERIFY(opaque.size() > 10);
    const QPoint target = opaque.at(opaque.size() / 2);
    QPoint control;
    for (const QPoint& p : opaque)
        if ((p - target).manhattanLength() > 90)
            control = p;
    QVERIFY(!control.isNull());
    const QUuid uuid = layer->uuid();

    canvas.setActiveTool(QStringLiteral("eraser"));
    canvas.setBrushSize(40);
    canvas.drag(target - QPoint(10, 0), target + QPoint(10, 0), 10);

    QVERIFY(!layer->isOpaqueAt(target));
    QVERIFY(layer->isOpaqueAt(control)); // outside the stroke
    QVERIFY(layer->uuid() != uuid);
    QVERIFY(canvas.isHistoryBack());
}

void TestPaintCanvas::eraserOutsideEveryLayerRecordsNothing()
{
    Canvas canvas;
    auto* layer = new ImageLayer(solid(QSize(100, 100), Qt::black));
    layer->setRect(QRectF(0, 0, 100, 100));
    QList<QPointer<ImageLayer>> layers{layer};
    canvas.loadSlide(layers, QUrl(), 2, 4);
    canvas.setActiveTool(QStringLiteral("eraser"));
    canvas.setBrushSize(30);
    canvas.drag(QPoint(800, 600), QPoint(900, 600));
    QVERIFY(!canvas.isHistoryBack());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestPaintCanvas test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_paintcanvas.moc"
