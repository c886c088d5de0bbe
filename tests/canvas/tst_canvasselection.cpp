// Selection and grouping on the canvas: rubber band, clicks and locking, group stacks, the frame and
// its smallest size, and the refresh that every change of the selection runs.

#include "animatedlayer.h"
#include "canvasfixture.h"
#include "gallerylayer.h"
#include "playbutton.h"
#include "shapelayer.h"
#include "textlayer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <functional>

using namespace fixture;

namespace {

// Holds the Control key for as long as it lives, as the application's keyboard state reports it.
class ControlHeld
{
public:
    // The key event goes to a bare window that is never shown. It is sent only for its side effect
    // on QGuiApplication::keyboardModifiers(), which the canvas's selection depends on.
    ControlHeld() { QTest::keyPress(&window, Qt::Key_Control, Qt::ControlModifier); }
    // Releasing with no modifier clears the state again; otherwise the later rows would run with
    // Control held.
    ~ControlHeld() { QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier); }

private:
    // A member, because the press and the release must both have a living window to go to.
    QWindow window;
};

// Bottom to top: A and B overlap; H's left half is transparent and lies over A's top-left corner; L
// is locked.
void loadScene(PaintCanvas& canvas)
{
    // Columns 0 to 74 become clear. With H at x = 50 the clear part covers x from 50 to 124 and
    // the opaque part starts at 125, which the click rows below rely on.
    QImage halfClear = solid(QSize(150, 100));
    for (int y = 0; y < halfClear.height(); ++y)
        for (int x = 0; x < 75; ++x)
            halfClear.setPixel(x, y, 0);
    ImageLayer* locked = opaque("L", QRectF(700, 100, 150, 150));
    // Locked before it is loaded, so the canvas knows this layer only as locked.
    locked->setLocking(true);
    load(canvas, {opaque("A", QRectF(100, 100, 200, 200)), opaque("B", QRectF(250, 250, 200, 200)),
                  placed(new ImageLayer(QSize(1, 1)), "H", QRectF(50, 50, 150, 100), halfClear), locked});
}

// A rectangle without size, which selectLayersByRect() takes as a click at that point.
QRectF at(double x, double y)
{
    return QRectF(x, y, 0, 0);
}

} // namespace

// Each test builds a canvas of its own, so neither layers nor selection carry over. Layers are
// told apart by name, and the expected lists give those names from bottom to top.
class TestCanvasSelection : public QObject
{
    Q_OBJECT

private slots:
    void selectByRect_data();
    void selectByRect();
    void groupsAreSelectedWhole();
    void ungroupingUndoesOnlyTheLastGrouping();
    void lockingFollowsTheGroupingState();
    void frameAndMinimumSize_data();
    void frameAndMinimumSize();
    void kindQuestions_data();
    void kindQuestions();
    void layersAboveSelection_data();
    void layersAboveSelection();
    void everyEmptyingPathRefreshes_data();
    void everyEmptyingPathRefreshes();
    void turningSelectionModeOnClosesTheDrawingLayer();
};

void TestCanvasSelection::selectByRect_data()
{
    // Layers clicked one after another before the call under test. They have to be listed from
    // bottom to top, since the selection is compared with this list in that order.
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    // The point lies in A (100 to 300) and in B (250 to 450), and B is drawn above A.
    QTest::newRow("click picks the topmost opaque layer") << none << at(280, 280) << false << false << QStringList{"B"};
    // H lies on top here, but x = 110 is in its clear half, so the click falls through to A.
    QTest::newRow("click passes a transparent part") << none << at(110, 110) << false << false << QStringList{"A"};
    // x = 150 is past 125, where H becomes opaque, so H stops the click.
    QTest::newRow("click on an opaque part of the upper layer")
        << none << at(150, 120) << false << false << QStringList{"H"};
    // 99.6 becomes 100, the first column and row of A.
    QTest::newRow("click point is rounded to the nearest pixel")
        << none << at(99.6, 99.6) << false << false << QStringList{"A"};
    // 99.4 becomes 99, one pixel short of A. H's rectangle does cover this point, but with its
    // clear half, so nothing is hit.
    QTest::newRow("click just outside every layer") << QStringList{"A"} << at(99.4, 99.4) << false << false << none;
    QTest::newRow("click on nothing empties") << QStringList{"A"} << at(1000, 700) << false << false << none;
    QTest::newRow("click replaces the selection")
        << QStringList{"A"} << at(400, 400) << false << false << QStringList{"B"};
    // B was selected first, yet A comes first in the result: the order follows the drawing and not
    // the clicks.
    QTest::newRow("multi click adds, in drawing order")
        << QStringList{"B"} << at(150, 200) << true << false << QStringList{"A", "B"};
    // An adding click does not toggle, so a layer that is already selected stays selected.
    QTest::newRow("multi click on a selected layer keeps the selection")
        << QStringList{"A", "B"} << at(150, 200) << true << false << QStringList{"A", "B"};
    QTest::newRow("multi click on nothing keeps the selection")
        << QStringList{"A"} << at(1000, 700) << true << false << QStringList{"A"};
    // The multi flag is false here; the held Control key alone makes the click an adding one.
    QTest::newRow("control click adds") << QStringList{"A"} << at(400, 400) << false << true << QStringList{"A", "B"};
    // As a band from 280 to 380 it would hold no layer whole. As a click at (280, 280) it hits B,
    // which joins A.
    QTest::newRow("multi band acts as a click at its corner")
        << QStringList{"A"} << QRectF(280, 280, 100, 100) << true << false << QStringList{"A", "B"};
    // The band spans 90 to 460, and both A and B end by 450. H starts at y = 50, above the band,
    // and L, selected before, is replaced.
    QTest::newRow("band takes the layers wholly inside")
        << QStringList{"L"} << QRectF(90, 90, 370, 370) << false << false << QStringList{"A", "B"};
    // The band starts at x = 90, to the right of H's rectangle at 50, but H's opaque box from 125
    // to 200 is wholly inside. A reaches to 300 and is left out.
    QTest::newRow("band judges the opaque box, not the rectangle")
        << none << QRectF(90, 45, 120, 110) << false << false << QStringList{"H"};
    // The band ends at 340. A ends at 300 and is taken, B ends at 450 and is not.
    QTest::newRow("band leaves a layer reaching outside")
        << none << QRectF(90, 90, 250, 250) << false << false << QStringList{"A"};
    // L lies inside this band as well and is left out only because it is locked.
    QTest::newRow("band never takes a locked layer")
        << none << QRectF(0, 0, 1100, 800) << false << false << QStringList{"A", "B", "H"};
    // One side of zero is enough to make it a click at the corner (280, 280); the width of 300 is
    // ignored.
    QTest::newRow("band without height is a click")
        << none << QRectF(280, 280, 300, 0) << false << false << QStringList{"B"};
    // A default rectangle is a click at (0, 0), where there is no layer.
    QTest::newRow("empty rectangle at the origin empties") << QStringList{"A"} << QRectF() << false << false << none;
    // Locked layers escape the band but not a click, as otherwise they could never be selected to
    // be unlocked.
    QTest::newRow("click picks a locked layer into an empty selection")
        << none << at(775, 175) << false << false << QStringList{"L"};
    QTest::newRow("locked layer does not join a selection")
        << QStringList{"A"} << at(775, 175) << true << false << QStringList{"A"};
    // The rule works both ways: a locked layer cannot join others, and others cannot join a locked
    // one.
    QTest::newRow("nothing joins a selection led by a locked layer")
        << QStringList{"L"} << at(150, 200) << true << false << QStringList{"L"};
}

void TestCanvasSelection::selectByRect()
{
    QFETCH(QStringList, start);
    QFETCH(QRectF, rect);
    QFETCH(bool, multi);
    QFETCH(bool, control);
    QFETCH(QStringList, expected);

    Canvas canvas;
    canvas.setSelectionMode(true);
    loadScene(canvas);
    // The first click replaces and the later ones add. The check that follows makes sure the row
    // really starts from the selection it names.
    for (int i = 0; i < start.size(); ++i)
        click(canvas, start.at(i), i > 0);
    QCOMPARE(names(canvas.selection()), start);

    const int states = canvas.actionHistory().stateCount();
    // Created after the starting clicks, so it counts only the call under test.
    QSignalSpy size(&canvas, &PaintCanvas::selectedLayersSizeChanged);
    {
        // The block releases Control before the results are compared. Without the flag the pointer
        // is null and no key is touched.
        std::unique_ptr<ControlHeld> held(control ? new ControlHeld : nullptr);
        // Makes sure the simulated key has reached the application, so that a broken simulation is
        // not taken for a wrong selection.
        if (control)
            QVERIFY(QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
        canvas.selectLayersByRect(rect, multi);
    }
    QCOMPARE(names(canvas.selection()), expected);
    QCOMPARE(canvas.selectedLayersSize(), expected.size());
    // Exactly one signal is expected in each row, also where the selection stays the same.
    QCOMPARE(size.count(), 1);
    // Selecting is no edit of the spread.
    QCOMPARE(canvas.actionHistory().stateCount(), states);
}

// Two pairs are grouped and then clicked in turns, to check which layers a click brings along and
// which grouping state the result has.
void TestCanvasSelection::groupsAreSelectedWhole()
{
    Canvas canvas;
    canvas.setSelectionMode(true);
    load(canvas, {opaque("A", QRectF(0, 0, 100, 100)), opaque("B", QRectF(200, 0, 100, 100)),
                  opaque("C", QRectF(400, 0, 100, 100)), opaque("D", QRectF(600, 0, 100, 100))});

    click(canvas, "A");
    click(canvas, "B", true);
    // Several layers that do not form one group count as ungrouped.
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupUngrouped));
    const QUuid before = layerNamed(canvas, "A")->uuid();
    const int states = canvas.actionHistory().stateCount();
    canvas.setLayerGroupState(PaintCanvas::LayerGroupGrouped);
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupGrouped));
    QCOMPARE(canvas.actionHistory().stateCount(), states + 1);
    // Grouping is an edit of the layers themselves, which shows in a new uuid for the member as
    // well as in the undo state counted above.
    QVERIFY(layerNamed(canvas, "A")->uuid() != before);

    click(canvas, "C");
    click(canvas, "D", true);
    canvas.setLayerGroupState(PaintCanvas::LayerGroupGrouped);

    // A click on one member brings the whole group, also when added to another selection.
    click(canvas, "B");
    QCOMPARE(names(canvas.selection()), (QStringList{"A", "B"}));
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupGrouped));
    click(canvas, "D", true);
    QCOMPARE(names(canvas.selection()), (QStringList{"A", "B", "C", "D"}));
    // Two whole groups are selected together, but they share no common group, so the state is
    // ungrouped again.
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupUngrouped));

    click(canvas, "C");
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupGrouped));
    click(canvas, "A", true);
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupUngrouped));

    // A grouping request that changes nothing is no undo step.
    canvas.selectLayersByRect(QRectF(1000, 700, 0, 0), false);
    QCOMPARE(canvas.selectedLayersSize(), 0);
    const int unchanged = canvas.actionHistory().stateCount();
    canvas.setLayerGroupState(PaintCanvas::LayerGroupGrouped);
    canvas.setLayerGroupState(PaintCanvas::LayerGroupUngrouped);
    QCOMPARE(canvas.actionHistory().stateCount(), unchanged);
}

// Groups can be nested. A and B are grouped first, then that group together with C. Ungrouping
// takes off only the outer group, so C stands alone again while A and B still belong together.
void TestCanvasSelection::ungroupingUndoesOnlyTheLastGrouping()
{
    Canvas canvas;
    canvas.setSelectionMode(true);
    load(canvas, {opaque("A", QRectF(0, 0, 100, 100)), opaque("B", QRectF(200, 0, 100, 100)),
                  opaque("C", QRectF(400, 0, 100, 100))});

    click(canvas, "A");
    click(canvas, "B", true);
    canvas.setLayerGroupState(PaintCanvas::LayerGroupGrouped);
    // This click brings B along from the first group, so adding C gives three layers.
    click(canvas, "A");
    click(canvas, "C", true);
    QCOMPARE(names(canvas.selection()), (QStringList{"A", "B", "C"}));
    canvas.setLayerGroupState(PaintCanvas::LayerGroupGrouped);
    click(canvas, "C");
    QCOMPARE(names(canvas.selection()), (QStringList{"A", "B", "C"}));
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupGrouped));

    canvas.setLayerGroupState(PaintCanvas::LayerGroupUngrouped);
    click(canvas, "C");
    QCOMPARE(names(canvas.selection()), QStringList{"C"});
    // A single layer outside any group can be neither grouped nor ungrouped, hence the disabled
    // state.
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupDisabled));
    click(canvas, "B");
    QCOMPARE(names(canvas.selection()), (QStringList{"A", "B"}));
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupGrouped));
}

// Several layers can be locked only as a group. The test tries it first without a group, then with
// one, and uses the band to see what the lock does.
void TestCanvasSelection::lockingFollowsTheGroupingState()
{
    Canvas canvas;
    canvas.setSelectionMode(true);
    load(canvas, {opaque("A", QRectF(0, 0, 100, 100)), opaque("B", QRectF(200, 0, 100, 100)),
                  opaque("C", QRectF(400, 0, 100, 100))});
    const int states = canvas.actionHistory().stateCount();

    click(canvas, "A");
    click(canvas, "B", true);
    QVERIFY(!canvas.selectedLayersIsLock());
    // Has to be announced before the call. QtTest fails the test if the message does not come, so
    // this line also checks that the refusal is logged.
    QTest::ignoreMessage(QtInfoMsg, "Попытка заблокировать не группу");
    canvas.lockingSelectedLayers(true);
    QVERIFY(!layerNamed(canvas, "A")->locking());
    QVERIFY(!layerNamed(canvas, "B")->locking());

    canvas.setLayerGroupState(PaintCanvas::LayerGroupGrouped);
    canvas.lockingSelectedLayers(true);
    QVERIFY(layerNamed(canvas, "A")->locking());
    QVERIFY(layerNamed(canvas, "B")->locking());
    QVERIFY(!layerNamed(canvas, "C")->locking());
    QVERIFY(canvas.selectedLayersIsLock());
    // Grouping is an undo step; locking is not.
    QCOMPARE(canvas.actionHistory().stateCount(), states + 1);

    // The band runs from -10 to 590 and covers all three layers, but the locked A and B are passed
    // over.
    canvas.selectLayersByRect(QRectF(-10, -10, 600, 200), false);
    QCOMPARE(names(canvas.selection()), QStringList{"C"});
    // A click still reaches the locked group and selects it whole, which is the way to unlock it.
    click(canvas, "A");
    QCOMPARE(names(canvas.selection()), (QStringList{"A", "B"}));
    QVERIFY(canvas.selectedLayersIsLock());

    canvas.lockingSelectedLayers(false);
    QVERIFY(!canvas.selectedLayersIsLock());
    // The same band as before now takes the three layers, so the unlocking has reached both
    // members.
    canvas.selectLayersByRect(QRectF(-10, -10, 600, 200), false);
    QCOMPARE(names(canvas.selection()), (QStringList{"A", "B", "C"}));
}

void TestCanvasSelection::frameAndMinimumSize_data()
{
    QTest::addColumn<QList<QRectF>>("rects");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QRectF>("selectionRect");
    // Expected as 100 times the side of the covered box, divided by the smallest such side among
    // the layers, so that the smallest layer does not shrink below 100. For the layer turned by 90
    // degrees the box is 100 x 200 and the layer 200 x 100, which gives 100 * 100 / 200 = 50 and
    // 100 * 200 / 100 = 200.
    QTest::addColumn<QSizeF>("minimum");

    // With nothing selected the frame is empty, but the minimum keeps its default of 100 x 100.
    QTest::newRow("nothing selected") << QList<QRectF>{} << 0.0 << QRectF(0, 0, 0, 0) << 0.0 << QRectF()
                                      << QSizeF(100, 100);
    // The frame is the layer's own rectangle, while the selection's rectangle is one pixel larger
    // each way, since it counts the corner pixels on both sides: 201 x 101.
    QTest::newRow("one layer") << QList<QRectF>{{100, 100, 200, 100}} << 0.0 << QRectF(100, 100, 200, 100) << 0.0
                               << QRectF(100, 100, 201, 101) << QSizeF(100, 100);
    // The frame turns with a single layer; the selection's own rectangle is the box it covers.
    QTest::newRow("one rotated layer") << QList<QRectF>{{100, 100, 200, 100}} << 90.0 << QRectF(100, 100, 200, 100)
                                       << 90.0 << QRectF(150, 50, 101, 201) << QSizeF(50, 200);
    // The layers reach from 100 to 600, so 500 wide. The narrower one is 150, and 100 * 500 / 150
    // = 333.33. With several layers the frame is the selection's rectangle, extra pixel included.
    QTest::newRow("300 and 150 wide spanning 500")
        << QList<QRectF>{{100, 100, 300, 100}, {450, 100, 150, 100}} << 0.0 << QRectF(100, 100, 501, 101) << 0.0
        << QRectF(100, 100, 501, 101) << QSizeF(333.3333333333333, 100);
    // The narrower layer is 1500 wide, more than the canvas, so the canvas width takes its place
    // in the division. The height is not capped: 100 * 600 / 200 = 300.
    QTest::newRow("smallest side capped by the item")
        << QList<QRectF>{{0, 0, 2000, 300}, {0, 400, 1500, 200}} << 0.0 << QRectF(0, 0, 2001, 601) << 0.0
        << QRectF(0, 0, 2001, 601) << QSizeF(100.0 * 2000 / kCanvasSize.width(), 100.0 * 600 / 200);
}

void TestCanvasSelection::frameAndMinimumSize()
{
    QFETCH(QList<QRectF>, rects);
    QFETCH(double, rotation);
    QFETCH(QRectF, frame);
    QFETCH(double, angle);
    QFETCH(QRectF, selectionRect);
    QFETCH(QSizeF, minimum);

    Canvas canvas;
    canvas.setSelectionMode(true);
    QList<ImageLayer*> layers;
    for (int i = 0; i < rects.size(); ++i) {
        layers.append(opaque(QString::number(i), rects.at(i)));
        // Turned before loading, so the canvas never sees the layer upright.
        layers.last()->addRotation(rotation);
    }
    load(canvas, layers);
    // Set up after loading, so that only the signals of the one selection are counted.
    QSignalSpy selected(&canvas, &PaintCanvas::layersSelected);
    QSignalSpy minimumChanged(&canvas, &PaintCanvas::minSelectionSizeChanged);
    // Large enough to hold the biggest row, which reaches 2000 x 600. In the empty row it selects
    // nothing but must still send the signals.
    canvas.selectLayersByRect(QRectF(-1, -1, 2200, 900), false);

    QCOMPARE(canvas.selectedLayersSize(), rects.size());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.last().at(0).toRectF(), frame);
    QCOMPARE(selected.last().at(1).toDouble(), angle);
    QCOMPARE(canvas.selectionFrame(), selectionRect);
    QCOMPARE(minimumChanged.count(), 1);
    QCOMPARE(canvas.minSelectionSize().width(), minimum.width());
    QCOMPARE(canvas.minSelectionSize().height(), minimum.height());
    // Read once more as a property, the way QML sees it.
    QCOMPARE(canvas.property("minSelectionSize").toSizeF(), minimum);
}

void TestCanvasSelection::kindQuestions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("looped");
    QTest::addColumn<bool>("gallery");
    QTest::addColumn<bool>("square");

    // Kinds: 0 plain, 1 text, 2 looping animation, 3 animation on press, 4 gallery, 5 "squad",
    // 6 "circle", 7 "squad_3d", 8 "Circle", 9 "ellipse".
    QTest::newRow("plain") << 0 << 1 << false << false << false << false << false;
    QTest::newRow("text") << 1 << 1 << true << false << false << false << false;
    QTest::newRow("looping animation") << 2 << 1 << false << true << true << false << false;
    QTest::newRow("animation on press") << 3 << 1 << false << true << false << false << false;
    QTest::newRow("gallery") << 4 << 1 << false << false << false << true << false;
    QTest::newRow("squad") << 5 << 1 << false << false << false << false << true;
    QTest::newRow("circle") << 6 << 1 << false << false << false << false << true;
    QTest::newRow("squad_3d") << 7 << 1 << false << false << false << false << true;
    // The shape's name is compared with its case, so "Circle" is not taken for "circle".
    QTest::newRow("kind compared exactly") << 8 << 1 << false << false << false << false << false;
    QTest::newRow("ellipse") << 9 << 1 << false << false << false << false << false;
    // The questions are about a single selected layer; with two the answer is no, even if both are
    // of the same kind.
    QTest::newRow("two texts") << 1 << 2 << false << false << false << false << false;
    QTest::newRow("two circles") << 6 << 2 << false << false << false << false << false;
}

void TestCanvasSelection::kindQuestions()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(bool, text);
    QFETCH(bool, animated);
    QFETCH(bool, looped);
    QFETCH(bool, gallery);
    QFETCH(bool, square);

    // Indexed by kind - 5, so the order must match the kinds 5 to 9 in the data.
    const QStringList shapes{"squad", "circle", "squad_3d", "Circle", "ellipse"};
    // The return type is written out because the branches return pointers to different classes.
    auto make = [&]() -> ImageLayer* {
        switch (kind) {
        case 1:
            return new TextLayer(QStringLiteral("<p>t</p>"), QSize(10, 10));
        // Kinds 2 and 3 build the same animation and differ only in the last argument, the loop
        // flag.
        case 2:
        case 3:
            return new AnimatedLayer(QStringLiteral("moving.gif"), QSize(10, 10), false, kind == 2);
        case 4:
            return new GalleryLayer(QStringList{}, QSize(100, 100));
        case 0:
            return new ImageLayer(QSize(1, 1));
        default:
            return new ShapeLayer(shapes.at(kind - 5), QColor(Qt::red), true, QRect(0, 0, 100, 100), QPolygonF(), 2);
        }
    };
    Canvas canvas;
    canvas.setSelectionMode(true);
    QList<ImageLayer*> layers;
    // Layers stand 200 apart and are 100 wide, so two of them end at 300, inside the band that
    // selects them.
    for (int i = 0; i < count; ++i) {
        const QString name = QString::number(i);
        layers.append(placed(make(), name, QRectF(200 * i, 0, 100, 100), solid(QSize(100, 100))));
    }
    load(canvas, layers);
    QSignalSpy kindSignal(&canvas, &PaintCanvas::selectedLayerChanged);
    QSignalSpy loopSignal(&canvas, &PaintCanvas::selectedLayerLoopedChanged);
    canvas.selectLayersByRect(QRectF(-1, -1, 600, 200), false);
    QCOMPARE(canvas.selectedLayersSize(), count);
    // Each signal comes once for the whole selection and not once for each layer.
    QCOMPARE(kindSignal.count(), 1);
    QCOMPARE(loopSignal.count(), 1);

    // The first three answers are read as properties, as QML reads them; the other two are called
    // directly.
    QCOMPARE(canvas.property("isSelectedTextLayer").toBool(), text);
    QCOMPARE(canvas.property("isSelectedAnimatedLayer").toBool(), animated);
    QCOMPARE(canvas.property("isSelectedAnimatedLayerLooped").toBool(), looped);
    QCOMPARE(canvas.isSelectedGalleryLayer(), gallery);
    QCOMPARE(canvas.isSelectedSquareShape(), square);
}

void TestCanvasSelection::layersAboveSelection_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("above");

    // A and B both cover the point, and the unselected B is drawn above A.
    QTest::newRow("unselected layer over the selection") << "A" << QPointF(280, 280) << true;
    QTest::newRow("selected layer on top") << "B" << QPointF(280, 280) << false;
    // H lies above A here too, but its clear half does not count as covering the selection.
    QTest::newRow("transparent part over the selection") << "A" << QPointF(110, 110) << false;
    QTest::newRow("opaque part over the selection") << "A" << QPointF(150, 120) << true;
    // 124.4 becomes 124, the last clear column of H. At 125 the answer would be true.
    QTest::newRow("point is rounded") << "A" << QPointF(124.4, 120) << false;
    // The topmost selected layer ends the walk, opaque at the point or not.
    QTest::newRow("selected layer higher up decides") << "L" << QPointF(280, 280) << false;
    QTest::newRow("no layer at the point") << "A" << QPointF(1000, 700) << false;
}

// Asks whether something unselected covers the selection at a point. The selection is checked
// first, since a click that picked another layer would make the answer meaningless.
void TestCanvasSelection::layersAboveSelection()
{
    QFETCH(QString, selected);
    QFETCH(QPointF, point);
    QFETCH(bool, above);

    Canvas canvas;
    canvas.setSelectionMode(true);
    loadScene(canvas);
    click(canvas, selected);
    QCOMPARE(names(canvas.selection()), QStringList{selected});
    QCOMPARE(canvas.hasLayersAboveSelection(point), above);
}

void TestCanvasSelection::everyEmptyingPathRefreshes_data()
{
    QTest::addColumn<int>("path");
    // The number is the index into the array of calls in the test, so both lists must keep the
    // same order.
    QTest::newRow("selection mode off") << 0;
    QTest::newRow("drawing tool chosen") << 1;
    QTest::newRow("colour chosen") << 2;
    QTest::newRow("spread cleared") << 3;
    QTest::newRow("spread loaded") << 4;
}

void TestCanvasSelection::everyEmptyingPathRefreshes()
{
    QFETCH(int, path);
    // Five different calls that each leave the selection empty. Whichever is used, the same
    // refresh must follow.
    const std::function<void(PaintCanvas&)> paths[] = {
        [](PaintCanvas& c) { c.setSelectionMode(false); },
        [](PaintCanvas& c) { c.setActiveTool(QStringLiteral("brush")); },
        [](PaintCanvas& c) { c.setColor(QColor(Qt::green)); },
        [](PaintCanvas& c) { c.clearSlide(); },
        [](PaintCanvas& c) {
            QList<QPointer<ImageLayer>> other;
            c.loadSlide(other, QUrl(), 3, 4);
        },
    };

    Canvas canvas;
    canvas.setSelectionMode(true);
    // A gallery layer has a play button, which is hidden while the layer is selected. That makes
    // it visible from outside whether the refresh has reached the layers.
    auto* gallery =
        placed(new GalleryLayer(QStringList{}, QSize(200, 200)), "G", QRectF(0, 0, 200, 200), solid(QSize(200, 200)));
    // Some of the calls may delete the layer, so it is looked at afterwards only through this
    // pointer.
    QPointer<GalleryLayer> guard(gallery);
    load(canvas, {gallery, opaque("A", QRectF(300, 0, 200, 200)), opaque("B", QRectF(600, 0, 200, 200))});
    canvas.selectLayersByRect(QRectF(-1, -1, 1000, 300), false);
    QCOMPARE(canvas.selectedLayersSize(), 3);
    QVERIFY(!gallery->playButton()->isShown());

    // Set up after the selection was made, so the counts belong to the emptying alone.
    QSignalSpy selected(&canvas, &PaintCanvas::layersSelected);
    QSignalSpy size(&canvas, &PaintCanvas::selectedLayersSizeChanged);
    QSignalSpy state(&canvas, &PaintCanvas::layerGroupStateChanged);
    QSignalSpy minimum(&canvas, &PaintCanvas::minSelectionSizeChanged);
    paths[path](canvas);

    QCOMPARE(canvas.selectedLayersSize(), 0);
    QCOMPARE(size.count(), 1);
    QCOMPARE(state.count(), 1);
    QCOMPARE(minimum.count(), 1);
    QCOMPARE(canvas.minSelectionSize(), QSizeF(100, 100));
    QCOMPARE(canvas.layerGroupState(), int(PaintCanvas::LayerGroupDisabled));
    // This signal may come more than once; what counts is that the last one carries an empty
    // frame.
    QVERIFY(!selected.isEmpty());
    QCOMPARE(selected.last().at(0).toRectF(), QRectF(0, 0, 0, 0));
    if (guard)
        QVERIFY(guard->playButton()->isShown());
    if (path == 4) {
        // The outgoing spread's layers are the book model's again.
        qDeleteAll(QList<ImageLayer*>{gallery, layerNamed(canvas, "A"), layerNamed(canvas, "B")});
    }
}

// Switching the mode on has two effects, the signal and the closing of an open drawing layer. The
// second must happen even when the mode is already on and no signal is sent.
void TestCanvasSelection::turningSelectionModeOnClosesTheDrawingLayer()
{
    Canvas canvas;
    QSignalSpy mode(&canvas, &PaintCanvas::selectionModeChanged);
    canvas.setSelectionMode(true);
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.last().at(0).toBool(), true);
    QVERIFY(canvas.property("selectionMode").toBool());

    // An open drawing layer, as the brush leaves it, with one dot drawn.
    auto* drawing = new ImageLayer(kCanvasSize);
    drawing->image().setPixel(500, 400, qRgb(0, 0, 0));
    QList<QPointer<ImageLayer>> layers{drawing};
    canvas.loadSlide(layers, QUrl(), 2, 4);
    // Loading must leave the drawing open, otherwise the next step would prove nothing.
    QVERIFY(!drawing->isFinished());

    // Already on: no signal, but the drawing layer is closed and cropped to its dot.
    canvas.setSelectionMode(true);
    QCOMPARE(mode.count(), 1);
    QVERIFY(drawing->isFinished());
    // The dot at (500, 400) gets 50 pixels on each side: from 450 to 550 and from 350 to 450,
    // which is 101 x 101 with the dot's own pixel.
    QCOMPARE(drawing->rect().toRect(), QRect(450, 350, 101, 101));

    // Switched off through the property this time, which must send the signal just like the
    // setter.
    QVERIFY(canvas.setProperty("selectionMode", false));
    QCOMPARE(mode.count(), 2);
    QCOMPARE(mode.last().at(0).toBool(), false);
    QVERIFY(!canvas.property("selectionMode").toBool());
}

// Written out instead of using QTEST_MAIN so that the organization name is set before the tests
// run. QSettings and QStandardPaths build their locations from it. The result of qExec() becomes
// the exit code, which is not zero when a test fails.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestCanvasSelection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvasselection.moc"
