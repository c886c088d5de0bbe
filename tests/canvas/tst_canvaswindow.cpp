// The canvas in a real window: strokes from the mouse and from fingers delivered through the window,
// cancelled input, a canvas that grows, the eraser on turned and mirrored layers, finger taps with
// every brush, and the built-in colour backgrounds, all read back from grabs of the window.

#include "animatedlayer.h"
#include "canvasdriver.h"
#include "canvaswindow.h"
#include "gallerylayer.h"
#include "imagelayer.h"
#include "paintcanvas.h"
#include "pathsingleton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace CanvasWindow;

namespace {

// A point of the path that lies at least `margin` pixels from both ends, for probing a stroke
// without meeting its soft ends.
QList<QPoint> inner(const QList<QPoint>& points, int margin = 3)
{
    return points.mid(margin, points.size() - 2 * margin);
}

QImage solidPicture(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

// Screen position of the point at offset (u, v) from the centre `c` of a layer turned by
// `degrees` (clockwise on screen, as the painter turns).
QPoint turned(QPointF c, double degrees, double u, double v)
{
    const double a = degrees * M_PI / 180.0;
    return QPointF(c.x() + u * std::cos(a) - v * std::sin(a), c.y() + u * std::sin(a) + v * std::cos(a)).toPoint();
}

} // namespace

class TestCanvasWindow : public QObject
{
    Q_OBJECT

private slots:
    void fingerTapDuringMouseDragLosesNothing();
    void touchCancelCommitsAndClearsTheLivePicture();
    void ungrabbedMouseCommitsTheDrawnPart();
    void twoFingersAndTheMouseGiveThreeStrokes();
    void grownCanvasPaintsBeyondItsOldSize();
    void eraserFollowsTheLayerOnScreen_data();
    void eraserFollowsTheLayerOnScreen();
    void eraserOnGalleriesOnlyRecordsNothing();
    void fingerTapLeavesADot_data();
    void fingerTapLeavesADot();
    void colourBackgroundCoversThePage_data();
    void colourBackgroundCoversThePage();
    void customBackgroundOverAColourIsComposedOnWhite();
    void hugeLayerRectangleIsDrawnWithinThePage();
    void repaintsOnlyWhatChanged();
    void destroyedCanvasReleasesItsMedia();

private:
    // A machine too busy to deliver a finger's first move within the hold time turns the stroke into
    // a press and hold, which draws nothing: such a run proves nothing, sets `held` and is repeated.
    void repeatUnlessHeld(void (TestCanvasWindow::*scenario)(bool& held));
    void touchCancelScenario(bool& held);
    void threeStrokesScenario(bool& held);
};

void TestCanvasWindow::repeatUnlessHeld(void (TestCanvasWindow::*scenario)(bool& held))
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool held = false;
        (this->*scenario)(held);
        if (QTest::currentTestFailed() || !held)
            return;
    }
    QFAIL("every run was taken for a press and hold");
}

// A finger lifted during a mouse drag ends only its own stroke: the mouse stroke goes on and is
// committed whole at its release, and nothing of it leaks into the next stroke.
void TestCanvasWindow::fingerTapDuringMouseDragLosesNothing()
{
    Window w;
    QVERIFY(w.ready());
    w.emptySpreadWithBrush();

    const QPoint from(100, 200), middle(350, 200), to(600, 200);
    w.press(from);
    const QList<QPoint> first = Window::path(from, middle);
    for (const QPoint& p : first)
        w.move(p);
    w.fingers().press(1, QPoint(900, 650), &w.view);
    w.fingers().release(1, QPoint(900, 650), &w.view);
    const QList<QPoint> second = Window::path(middle, to);
    for (const QPoint& p : second)
        w.move(p);
    w.release(to);

    QCOMPARE(w.canvas->layers().size(), 1);
    const QImage drawing = w.canvas->layers().first()->image();
    const QImage shown = w.grab();
    for (const QPoint& p : inner(first + second)) {
        QVERIFY2(qAlpha(drawing.pixel(p)) > 0,
                 qPrintable(QStringLiteral("not committed at %1,%2").arg(p.x()).arg(p.y())));
        QVERIFY2(redNear(shown, p), qPrintable(QStringLiteral("not shown at %1,%2").arg(p.x()).arg(p.y())));
    }

    // Another colour closes the layer; the next stroke holds only its own pixels.
    w.canvas->setColor(QColor(0, 0, 255));
    w.drag(QPoint(100, 500), QPoint(600, 500));
    QCOMPARE(w.canvas->layers().size(), 2);
    const QImage next = w.canvas->layers().last()->image();
    QVERIFY(opaquePixels(next, QRect(200, 480, 300, 40)) > 0);
    QCOMPARE(opaquePixels(next, QRect(0, 150, 1148, 100)), 0);
    const QColor stillRed = w.grab().pixelColor(350, 200);
    QVERIFY2(stillRed.red() > 150 && stillRed.blue() < 100, qPrintable(stillRed.name()));
}

// A platform touch cancel mid-stroke: the drawn part is committed, the finger is no longer counted
// and its live picture is gone (undoing the commit leaves nothing of the stroke on screen).
void TestCanvasWindow::touchCancelCommitsAndClearsTheLivePicture()
{
    repeatUnlessHeld(&TestCanvasWindow::touchCancelScenario);
}

void TestCanvasWindow::touchCancelScenario(bool& held)
{
    Window w;
    QVERIFY(w.ready());
    w.emptySpreadWithBrush();
    QSignalSpy counted(w.canvas, &PaintCanvas::touchNumChanged);
    QSignalSpy holds(w.canvas, &PaintCanvas::touchHold);
    QSignalSpy moved(w.canvas, &PaintCanvas::touchPosChanged);

    const QPoint from(200, 300), to(600, 300);
    w.fingers().press(5, from, &w.view);
    const QList<QPoint> points = Window::path(from, to);
    // A finger's moves come at the panel's pace, about 120 a second; the brush's smoothing follows
    // moves given that time, while moves a microsecond apart leave it well behind the finger.
    for (const QPoint& p : points) {
        w.fingers().move(5, p, &w.view);
        QTest::qWait(8);
    }
    if (!holds.isEmpty()) {
        held = true;
        return;
    }
    QCOMPARE(w.canvas->touchNum(), 1);
    // The window hands touch moves on with its next frame.
    QTRY_VERIFY(redNear(w.grab(), QPoint(400, 300))); // the live picture
    // Once the last move is in, the live picture is what the cancel commits, with the line finished
    // on to the finger's last point: the brush's smoothing leaves it behind a moving finger.
    QTRY_VERIFY(!moved.isEmpty() && moved.last().at(1).toPointF() == QPointF(to));
    const QImage live = w.grab();
    w.cancelTouch();
    QTRY_COMPARE(w.canvas->touchNum(), 0);
    QCOMPARE(counted.last().at(0).toInt(), 0);

    QCOMPARE(w.canvas->layers().size(), 1);
    const QImage drawing = w.canvas->layers().first()->image();
    for (const QPoint& p : inner(points))
        QVERIFY(qAlpha(drawing.pixel(p)) > 0);
    const QImage committed = w.grab();
    for (int x = from.x(); x <= to.x() + 40; ++x)
        QVERIFY2(!redNear(live, QPoint(x, 300), 0) || redNear(committed, QPoint(x, 300), 0),
                 qPrintable(QStringLiteral("shown live but not committed at %1,300").arg(x)));
    QVERIFY(redNear(committed, to, 0));
    // Nothing beyond the last point but the brush's own reach (a dab of about 40 pixels' radius).
    QVERIFY(!redNear(committed, to + QPoint(60, 0), 0));

    w.canvas->historyAction(true);
    QVERIFY(w.canvas->layers().isEmpty());
    const QImage afterUndo = w.grab();
    for (const QPoint& p : inner(points))
        QVERIFY2(!redNear(afterUndo, p, 1), "the cancelled finger's live picture is still shown");
    // A later stroke shows only itself.
    w.drag(QPoint(200, 600), QPoint(600, 600));
    QVERIFY(!redNear(w.grab(), QPoint(400, 300), 1));
}

// The mouse grab taken away mid-drag: the stroke so far is committed; the rest of the drag, which
// the canvas no longer receives, adds nothing.
void TestCanvasWindow::ungrabbedMouseCommitsTheDrawnPart()
{
    Window w;
    QVERIFY(w.ready());
    w.emptySpreadWithBrush();

    const QPoint from(150, 400), middle(450, 400);
    w.press(from);
    const QList<QPoint> drawn = Window::path(from, middle);
    for (const QPoint& p : drawn)
        w.move(p);
    w.canvas->ungrabMouse();
    QVERIFY(w.canvas->isHistoryBack());
    QCOMPARE(w.canvas->layers().size(), 1);
    for (const QPoint& p : Window::path(middle, QPoint(800, 400)))
        w.move(p);
    w.release(QPoint(800, 400));

    QCOMPARE(w.canvas->layers().size(), 1);
    const QImage drawing = w.canvas->layers().first()->image();
    for (const QPoint& p : inner(drawn))
        QVERIFY(qAlpha(drawing.pixel(p)) > 0);
    QCOMPARE(opaquePixels(drawing, QRect(560, 380, 300, 40)), 0);
    const QImage shown = w.grab();
    QVERIFY(redNear(shown, QPoint(300, 400)));
    QVERIFY(!redNear(shown, QPoint(700, 400), 2));
}

// Two fingers and the mouse draw at once: three strokes, each committed by its own release, each
// one undo step.
void TestCanvasWindow::twoFingersAndTheMouseGiveThreeStrokes()
{
    repeatUnlessHeld(&TestCanvasWindow::threeStrokesScenario);
}

void TestCanvasWindow::threeStrokesScenario(bool& held)
{
    Window w;
    QVERIFY(w.ready());
    w.emptySpreadWithBrush();
    QSignalSpy holds(w.canvas, &PaintCanvas::touchHold);

    const int steps = 25;
    const QPoint mouseFrom(100, 150), mouseTo(600, 150);
    const QPoint oneFrom(100, 400), oneTo(600, 400);
    const QPoint twoFrom(100, 650), twoTo(600, 650);
    w.press(mouseFrom);
    w.fingers().press(1, oneFrom, &w.view);
    w.fingers().stationary(1).press(2, twoFrom, &w.view);
    for (int i = 1; i <= steps; ++i) {
        w.move(mouseFrom + (mouseTo - mouseFrom) * i / steps);
        w.fingers()
            .move(1, oneFrom + (oneTo - oneFrom) * i / steps, &w.view)
            .move(2, twoFrom + (twoTo - twoFrom) * i / steps, &w.view);
    }
    if (!holds.isEmpty()) {
        w.release(mouseTo);
        held = true;
        return;
    }
    QCOMPARE(w.canvas->touchNum(), 2);
    // The window hands touch moves on with its next frame.
    for (int y : {150, 400, 650})
        QTRY_VERIFY2(redNear(w.grab(), QPoint(350, y)), qPrintable(QStringLiteral("no live stroke at y %1").arg(y)));
    QVERIFY(w.canvas->layers().isEmpty());

    // Released in the order finger 1, mouse, finger 2.
    w.fingers().release(1, oneTo, &w.view).stationary(2);
    w.release(mouseTo);
    w.fingers().release(2, twoTo, &w.view);
    QCOMPARE(w.canvas->touchNum(), 0);
    QCOMPARE(w.canvas->layers().size(), 1);
    const QImage all = w.grab();
    for (int y : {150, 400, 650})
        QVERIFY(redNear(all, QPoint(350, y)));

    // Each undo takes back the last stroke released, and only that one.
    const struct
    {
        int gone;
        QList<int> kept;
    } undos[] = {{650, {150, 400}}, {150, {400}}, {400, {}}};
    for (const auto& undo : undos) {
        QVERIFY(w.canvas->isHistoryBack());
        w.canvas->historyAction(true);
        const QImage shown = w.grab();
        QVERIFY2(!redNear(shown, QPoint(350, undo.gone), 1), qPrintable(QString::number(undo.gone)));
        for (int y : undo.kept)
            QVERIFY(redNear(shown, QPoint(350, y)));
    }
    QVERIFY(!w.canvas->isHistoryBack());
}

void TestCanvasWindow::grownCanvasPaintsBeyondItsOldSize()
{
    Window w;
    QVERIFY(w.ready());
    w.emptySpreadWithBrush();
    const QSize grown(1600, 1000);
    w.canvas->setSize(grown);
    QTRY_COMPARE(w.view.size(), grown);

    const QPoint from(1200, 900), to(1550, 950);
    w.drag(from, to);
    QCOMPARE(w.canvas->layers().size(), 1);
    QCOMPARE(w.canvas->layers().first()->image().size(), grown);
    const QImage shown = w.grab();
    QCOMPARE(shown.size(), grown);
    for (const QPoint& p : inner(Window::path(from, to)))
        QVERIFY2(redNear(shown, p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
}

void TestCanvasWindow::eraserFollowsTheLayerOnScreen_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<double>("rotation");
    QTest::newRow("mirrored") << true << 0.0;
    QTest::newRow("rotated") << false << 30.0;
    QTest::newRow("mirrored and rotated") << true << 30.0;
}

// A black 400 x 200 layer centred at (500, 400), turned and mirrored; the eraser runs along a line
// at offsets u = 80 … 140, v = −40 from the centre in the layer's turned frame. The grab must show
// the yellow background under that line, and black where a mapping that forgot the turn (the
// unturned line) or the mirror (the line at −u) would have erased instead.
void TestCanvasWindow::eraserFollowsTheLayerOnScreen()
{
    QFETCH(bool, mirrored);
    QFETCH(double, rotation);
    Window w;
    QVERIFY(w.ready());
    auto* layer = new ImageLayer(solidPicture(QSize(400, 200), Qt::black));
    layer->setRect(QRectF(300, 300, 400, 200));
    layer->addRotation(rotation);
    if (mirrored)
        layer->toggleMirrored();
    QList<QPointer<ImageLayer>> layers{layer};
    w.canvas->loadSlide(layers, QUrl(), 2, 4);
    w.canvas->setBackground(QUrl(), 35); // "#ffff00"
    w.canvas->setActiveTool(QStringLiteral("eraser"));
    w.canvas->setColor(QColor(0, 0, 0, 255));
    w.canvas->setBrushSize(40);

    const QPointF c(500, 400);
    w.drag(turned(c, rotation, 80, -40), turned(c, rotation, 140, -40));
    QVERIFY(w.canvas->isHistoryBack());

    const QImage shown = w.grab();
    const QColor yellow(255, 255, 0);
    for (double u : {90.0, 110.0, 130.0}) {
        const QPoint erased = turned(c, rotation, u, -40);
        QVERIFY2(near(shown.pixelColor(erased), yellow, 40),
                 qPrintable(QStringLiteral("u %1: %2").arg(u).arg(shown.pixelColor(erased).name())));
        const QPoint mirror = turned(c, rotation, -u, -40);
        QVERIFY2(near(shown.pixelColor(mirror), Qt::black),
                 qPrintable(QStringLiteral("-u %1: %2").arg(u).arg(shown.pixelColor(mirror).name())));
        if (rotation != 0) {
            const QPoint unturned = (c + QPointF(u, -40)).toPoint();
            QVERIFY2(near(shown.pixelColor(unturned), Qt::black),
                     qPrintable(QStringLiteral("unturned %1: %2").arg(u).arg(shown.pixelColor(unturned).name())));
        }
    }
}

void TestCanvasWindow::eraserOnGalleriesOnlyRecordsNothing()
{
    Window w;
    QVERIFY(w.ready());
    auto* gallery = new GalleryLayer(QStringList{QStringLiteral("missing.png")}, QSize(400, 300));
    gallery->setRect(QRectF(200, 200, 400, 300));
    QList<QPointer<ImageLayer>> layers{gallery};
    w.canvas->loadSlide(layers, QUrl(), 2, 4);
    const QUuid before = gallery->uuid();
    const QImage picture = gallery->image();
    QSignalSpy history(w.canvas, &PaintCanvas::historyChanged);
    w.canvas->setActiveTool(QStringLiteral("eraser"));
    w.canvas->setBrushSize(40);
    w.drag(QPoint(250, 350), QPoint(550, 350));
    QCOMPARE(history.count(), 0);
    QVERIFY(!w.canvas->isHistoryBack());
    QCOMPARE(gallery->uuid(), before);
    QCOMPARE(gallery->image(), picture);
}

// The brushes that paint a dab at rest: a finger tap (press, release on the spot) leaves a dot
// under the finger, committed into a drawing layer. The others (the classic brush, charcoal,
// calligraphy, the 2B pencil and the rest) need more than the two dabs a tap gives the engine
// before their pressure-driven opacity shows anything, so they leave none.
void TestCanvasWindow::fingerTapLeavesADot_data()
{
    QTest::addColumn<QString>("brush");
    // Particules leaves a dot for most taps but not all (its dabs fall at random).
    for (const char* brush :
         {":/brushes/morvish/Sketch_1.myb", ":/brushes/quorvel/spray.myb", ":/brushes/quorvel/watercolor_glazing.myb",
          ":/brushes/skellan/oil-01-paint.myb", ":/brushes/skellan/texture-03.myb",
          ":/brushes/Tembrik/Tail_Feathers.myb", ":/brushes/Tembrik/Fountain_SF#1.myb"})
        QTest::newRow(brush) << QString::fromLatin1(brush);
}

void TestCanvasWindow::fingerTapLeavesADot()
{
    QFETCH(QString, brush);
    Window w;
    QVERIFY(w.ready());
    QList<QPointer<ImageLayer>> none;
    w.canvas->loadSlide(none, QUrl(), 2, 4);
    w.canvas->setBrushFromFile(brush, 2, 12);
    w.canvas->setActiveTool(QStringLiteral("brush"));
    w.canvas->setColor(QColor(255, 0, 0));
    w.canvas->setBrushSize(50);

    const QPoint at(500, 400);
    // Held for 500 ms on a busy machine, the press would be a hold, not a tap: tapped again then.
    QSignalSpy holds(w.canvas, &PaintCanvas::touchHold);
    for (int attempt = 0; attempt < 3; ++attempt) {
        holds.clear();
        w.fingers().press(3, at, &w.view);
        QTest::qWait(100);
        w.fingers().release(3, at, &w.view);
        if (holds.isEmpty())
            break;
    }
    QVERIFY(holds.isEmpty());
    QCOMPARE(w.canvas->touchNum(), 0);
    QCOMPARE(w.canvas->layers().size(), 1);
    QVERIFY(w.canvas->isHistoryBack());
    const QImage drawing = w.canvas->layers().first()->image();
    // Scattering brushes (spray, textures, feathers) throw their dabs several radii away.
    const QRect around(at - QPoint(250, 250), QSize(501, 501));
    QVERIFY(opaquePixels(drawing, around) > 0);
    QCOMPARE(opaquePixels(drawing, QRect(QPoint(0, 0), kPage)), opaquePixels(drawing, around));
    // Shown in the window: something other than the window's colour under the finger.
    const QImage shown = w.grab();
    bool painted = false;
    for (int y = around.top(); y <= around.bottom() && !painted; ++y)
        for (int x = around.left(); x <= around.right() && !painted; ++x)
            painted = shown.pixelColor(x, y) != kWindowColour;
    QVERIFY(painted);
}

void TestCanvasWindow::colourBackgroundCoversThePage_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QColor>("colour");
    const char* colours[] = {"#ffffff", "#070267", "#ffc000", "#ffff00", "#225e0c", "#ff0000",
                             "#000000", "#c351d0", "#059e8f", "#00b0f0", "#604014", "#9e2525"};
    for (int i = 0; i < 12; ++i)
        QTest::newRow(colours[i]) << 32 + i << QColor(colours[i]);
}

// Corners and centre of the page show the colour: no band of the window shows through.
void TestCanvasWindow::colourBackgroundCoversThePage()
{
    QFETCH(int, id);
    QFETCH(QColor, colour);
    Window w;
    QVERIFY(w.ready());
    QList<QPointer<ImageLayer>> none;
    w.canvas->loadSlide(none, QUrl(), 2, id);
    const QImage shown = w.grab();
    for (const QPoint& p : {QPoint(0, 0), QPoint(1147, 0), QPoint(0, 810), QPoint(1147, 810), QPoint(574, 405)})
        QVERIFY2(near(shown.pixelColor(p), colour),
                 qPrintable(QStringLiteral("%1,%2: %3").arg(p.x()).arg(p.y()).arg(shown.pixelColor(p).name())));
}

// A custom picture wider in proportion than the page, chosen over a red background: full width,
// white above and below, at every corner.
void TestCanvasWindow::customBackgroundOverAColourIsComposedOnWhite()
{
    Window w;
    QVERIFY(w.ready());
    QList<QPointer<ImageLayer>> none;
    w.canvas->loadSlide(none, QUrl(), 2, 37);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.png"));
    QVERIFY(solidPicture(QSize(400, 100), QColor(0, 0, 255)).save(file));
    w.canvas->setBackground(QUrl::fromLocalFile(file), -1);

    const QImage shown = w.grab();
    // 400 x 100 fitted to 1148 x 811 is 1148 x 287, from y = (811 − 287) / 2 = 262.
    const struct
    {
        QPoint at;
        QColor colour;
    } probes[] = {{{0, 0}, Qt::white},      {{1147, 0}, Qt::white}, {{0, 810}, Qt::white},
                  {{1147, 810}, Qt::white}, {{574, 405}, Qt::blue}, {{574, 255}, Qt::white},
                  {{574, 270}, Qt::blue},   {{574, 540}, Qt::blue}, {{574, 556}, Qt::white}};
    for (const auto& probe : probes)
        QVERIFY2(near(shown.pixelColor(probe.at), probe.colour, 30),
                 qPrintable(QStringLiteral("%1,%2: %3")
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(shown.pixelColor(probe.at).name())));
}

// A 4 x 4 picture in a rectangle of 16000 x 16000 centred on the page covers the whole page.
void TestCanvasWindow::hugeLayerRectangleIsDrawnWithinThePage()
{
    Window w;
    QVERIFY(w.ready());
    auto* layer = new ImageLayer(solidPicture(QSize(4, 4), QColor(0, 128, 0)));
    layer->setRect(QRectF(574 - 8000, 405 - 8000, 16000, 16000));
    QList<QPointer<ImageLayer>> layers{layer};
    w.canvas->loadSlide(layers, QUrl(), 2, 4);
    const QImage shown = w.grab();
    for (const QPoint& p : {QPoint(0, 0), QPoint(1147, 0), QPoint(0, 810), QPoint(1147, 810), QPoint(574, 405)})
        QVERIFY(near(shown.pixelColor(p), QColor(0, 128, 0)));
}

// Nothing changes: no frame is drawn. Each change that comes without an edit of the canvas (the
// spread's index, a layer moved by its holder, an animation's next frame) shows in the next frames.
void TestCanvasWindow::repaintsOnlyWhatChanged()
{
    Window w;
    QVERIFY(w.ready());
    QVERIFY(CanvasDriver::installGifs());
    auto* green = new ImageLayer(solidPicture(QSize(200, 100), QColor(0, 160, 0)));
    green->setRect(QRectF(100, 100, 200, 100));
    QList<QPointer<ImageLayer>> layers{green};
    w.canvas->loadSlide(layers, QUrl(), 2, 35); // "#ffff00"
    QSignalSpy frames(&w.view, &QQuickWindow::frameSwapped);
    // The frames the load asked for may come late on a busy machine: let them end first.
    for (int i = 0; i < 20; ++i) {
        frames.clear();
        QTest::qWait(300);
        if (frames.isEmpty())
            break;
    }
    frames.clear();
    QTest::qWait(500);
    QCOMPARE(frames.count(), 0);

    // Spread 0 carries the cover mark on the middle of the left page; spread 1 does not.
    const QRect mark(287 - 40, 811 - 150, 80, 100);
    auto markShown = [&] {
        const QImage shown = w.grab();
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                if (!near(shown.pixelColor(x, y), QColor(255, 255, 0), 40))
                    return true;
        return false;
    };
    QVERIFY(markShown());
    w.canvas->setCurrentIndex(1);
    QTRY_VERIFY(frames.count() > 0);
    QVERIFY(!markShown());

    // A layer changed by someone other than the canvas (the book model drawing a text anew), which
    // tells so: the canvas shows it, and is at rest again afterwards.
    green->setRect(QRectF(600, 500, 200, 100));
    green->announceAppearance();
    QTRY_VERIFY(near(w.grab().pixelColor(700, 550), QColor(0, 160, 0)));
    QVERIFY(near(w.grab().pixelColor(200, 150), QColor(255, 255, 0)));
    // Hiding the page numbers changes what is shown too.
    frames.clear();
    w.canvas->setNumberingDisplay(false);
    QTRY_VERIFY(frames.count() > 0);

    // A looping animation: red, lime, blue, yellow frames, 50 ms each, reach the screen one by one.
    auto* animated = new AnimatedLayer(QStringLiteral("anim_endless.gif"), QSize(), false, true);
    animated->setRect(QRectF(100, 300, 160, 120));
    QList<QPointer<ImageLayer>> moving{animated};
    w.canvas->loadSlide(moving, QUrl(), 2, 35);
    QSet<QRgb> seen;
    QElapsedTimer clock;
    clock.start();
    while (seen.size() < 4 && clock.elapsed() < 5000) {
        QTest::qWait(10);
        seen.insert(w.grab().pixel(180, 360));
    }
    for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)})
        QVERIFY2(seen.contains(colour.rgb()), qPrintable(colour.name()));
}

// The canvas owns its layers and its clipboard's clones: once it is gone, no live layer names the
// animated picture any more.
void TestCanvasWindow::destroyedCanvasReleasesItsMedia()
{
    QVERIFY(CanvasDriver::installGifs());
    QStringList& registered = PathSingleton::instance()->usedMediaFiles();
    registered.clear();
    {
        Window w;
        QVERIFY(w.ready());
        auto* animated = new AnimatedLayer(QStringLiteral("anim_once.gif"), QSize(), false, true);
        animated->setRect(QRectF(100, 100, 160, 120));
        QList<QPointer<ImageLayer>> layers{animated};
        w.canvas->loadSlide(layers, QUrl(), 2, 4);
        w.canvas->setSelectionMode(true);
        w.canvas->selectLayersByRect(QRectF(180, 160, 0, 0), false);
        w.canvas->copyLayers();
        QCOMPARE(registered.count(QStringLiteral("anim_once.gif")), 2);
    }
    QCOMPARE(registered, QStringList());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestCanvasWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvaswindow.moc"
