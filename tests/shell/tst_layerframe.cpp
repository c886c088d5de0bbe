// The layer frame, rubber band and layer menu on the real canvas of the editor screen, driven by
// mouse events sent to the window.

#include "../canvas/canvasfixture.h"
#include "animatedlayer.h"
#include "gallerylayer.h"
#include "shapelayer.h"
#include "shellwindow.h"
#include "textlayer.h"

#include <QtMath>

using namespace fixture;

namespace {

// Layer arrangements that setUp() can load. They travel through the data tables as int and are
// cast back by comparison. Squad, Circle and Squad3d share the default branch of setUp(), where
// whatever is neither Squad nor Circle becomes a "squad_3d" shape, so a new value needs a case of
// its own there.
enum Setup
{
    Picture,
    Text,
    Gallery,
    AnimatedLooped,
    AnimatedOnce,
    TwoUngrouped,
    TwoGrouped,
    Squad,
    Circle,
    Squad3d
};

// Rotates a vector about the origin. With y pointing down, positive degrees turn clockwise on the
// screen: (0, 150) turned by 30 becomes (-75, 129.9).
QPointF turned(QPointF v, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPointF(v.x() * qCos(a) - v.y() * qSin(a), v.x() * qSin(a) + v.y() * qCos(a));
}

// Where a corner of a rotated layer lies on the canvas.
QPointF layerPoint(const ImageLayer* layer, QPointF fraction)
{
    // rect() is the layer's unrotated rectangle, and the layer turns about its centre. So the
    // point is taken relative to the centre, turned, and moved back. For the rectangle 300, 150,
    // 400 x 300 at 30 degrees, the corner (0, 0) is (-200, -150) from the centre and ends up at
    // about (401.8, 70.1).
    const QRectF r = layer->rect();
    const QPointF local(r.width() * fraction.x(), r.height() * fraction.y());
    return r.center() + turned(local - QPointF(r.width() / 2, r.height() / 2), layer->rotation());
}

} // namespace

// All tests share one window, made in initTestCase() and destroyed in cleanupTestCase(). What a
// test changes besides the layers and the menu button (grid, gallery folder, toast) it has to put
// back itself, because init() resets only those two. Functions ending in _data fill the rows for
// the test of the same name.
class TestLayerFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void clickSelectsLayer();
    void resize_data();
    void resize();
    void gridSnapsMovesNotResizes();
    void menuRows_data();
    void menuRows();
    void groupingKeepsMenuOpen();
    void menuOpensAwayFromTheEdge_data();
    void menuOpensAwayFromTheEdge();
    void pressOnLayerAboveSelectionPicksIt();
    void handles_data();
    void handles();
    void lockAndUnlock();
    void saveReportsTheResult_data();
    void saveReportsTheResult();
    void clipboardButtons();
    void rotationHandleTurnsTheLayer();
    void pressAndHoldAddsToTheSelection();
    void pinch_data();
    void pinch();

private:
    // Items are looked up on each call and not kept, so the helpers below work only while the
    // shell exists.
    PaintCanvas* canvas() { return qobject_cast<PaintCanvas*>(shell->item("paintCanvas")); }
    QQuickItem* frame() { return shell->item("layerTransform"); }
    QQuickItem* frameChild(const QString& name) { return ShellWindow::findItem(frame(), name); }
    // Tests write positions in the canvas's coordinates, while clicks and drags go to the window
    // in scene coordinates. A plain QPoint passed to click() is therefore a window position, which
    // is how the tests reach a spot outside the page.
    QPoint onCanvas(QPointF p) { return ShellWindow::scenePoint(canvas(), p); }
    void setUp(int setup);
    void openMenu();
    QStringList visibleRows();

    std::unique_ptr<ShellWindow> shell;
};

void TestLayerFrame::initTestCase()
{
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitReady());
    // The menu starts expanded and locked, so presses on the page go to the canvas.
    QTRY_VERIFY(shell->eval("right_menu.isShow && right_menu.isLocked").toBool());
    // The animated setups name anim_endless.gif and anim_once.gif without a folder, so the files
    // have to be in place before setUp() runs.
    QVERIFY(CanvasDriver::installGifs());
}

void TestLayerFrame::cleanupTestCase()
{
    // The window goes first, so that warnings raised while it is torn down are counted too.
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

// Runs before each test and each data row. The button is unchecked because its state outlives the
// layers. The wait for opacity 0 matters as well: a frame left over from the previous test would
// satisfy the next test's wait for opacity 1 before its own click had any effect.
void TestLayerFrame::init()
{
    load(*canvas(), {});
    frameChild("menuButton")->setProperty("checked", false);
    QTRY_COMPARE(frame()->opacity(), 0.0);
}

// Loads the layers of a setup and selects them with the mouse.
void TestLayerFrame::setUp(int setup)
{
    // Other tests write out numbers taken from this rectangle: the size 400 x 300 in pinch() and
    // clipboardButtons(), the centre (500, 300) in lockAndUnlock(), pinch() and
    // rotationHandleTurnsTheLayer(). Change them together.
    const QRectF rect(300, 150, 400, 300);
    const QSize size = rect.size().toSize();
    QList<ImageLayer*> layers;
    switch (setup) {
    case Picture: layers = {opaque("P", rect)}; break;
    case Text: layers = {placed(new TextLayer("<p>t</p>", size), "T", rect, solid(size))}; break;
    case Gallery: layers = {placed(new GalleryLayer({}, size), "G", rect, solid(size))}; break;
    case AnimatedLooped:
        layers = {placed(new AnimatedLayer("anim_endless.gif", size, false, true), "A", rect, solid(size))};
        break;
    case AnimatedOnce:
        layers = {placed(new AnimatedLayer("anim_once.gif", size, false, false), "A", rect, solid(size))};
        break;
    case TwoUngrouped:
    case TwoGrouped:
        layers = {opaque("L", QRectF(300, 150, 200, 150)), opaque("R", QRectF(600, 150, 200, 150))};
        break;
    // The three shape kinds differ only in the name handed to ShapeLayer.
    default: {
        const QString kind = setup == Squad ? "squad" : setup == Circle ? "circle" : "squad_3d";
        layers = {placed(new ShapeLayer(kind, Qt::red, true, QRect(QPoint(0, 0), size), QPolygonF(), 2), "S", rect,
                         solid(size))};
    }
    }
    load(*canvas(), layers);
    if (setup == TwoUngrouped || setup == TwoGrouped) {
        // The band from (250, 100) to (850, 350) encloses both layers, which span 300 to 500 and
        // 600 to 800 across and 150 to 300 down.
        shell->drag(onCanvas(QPointF(250, 100)), onCanvas(QPointF(850, 350)));
        QTRY_COMPARE(canvas()->selectedLayersSize(), 2);
        // Grouping is set on the canvas directly, so the grouped setup doesn't depend on the menu
        // row that groupingKeepsMenuOpen() tests. It has to follow the wait above, as the state
        // applies to the selected layers.
        if (setup == TwoGrouped)
            canvas()->setLayerGroupState(PaintCanvas::LayerGroupGrouped);
    } else {
        // Off the centre, where a gallery layer has its play button.
        shell->click(onCanvas(rect.topLeft() + QPointF(30, 30)));
        QTRY_COMPARE(canvas()->selectedLayersSize(), 1);
    }
    // Waits for the frame to be fully opaque, so that callers can use its handles straight away.
    QTRY_COMPARE(frame()->opacity(), 1.0);
}

// Clicks only while the button is unchecked, so calling this with the menu already open leaves it
// open. It then waits for the menu's full opacity as well as the button's state, because callers
// go on to click rows and measure the menu.
void TestLayerFrame::openMenu()
{
    QQuickItem* button = frameChild("menuButton");
    if (!button->property("checked").toBool())
        shell->click(ShellWindow::scenePoint(button));
    QTRY_VERIFY(button->property("checked").toBool());
    QTRY_COMPARE(frameChild("layerMenu")->opacity(), 1.0);
}

// Names of the rows on show, from top to bottom, without the "menu_" prefix: "menu_delete" gives
// "delete". The walk covers the whole item tree below the menu, and the name filter drops
// everything that isn't a row. y() is relative to an item's parent, so the order is meaningful for
// rows that share one parent.
QStringList TestLayerFrame::visibleRows()
{
    QStringList rows;
    QQuickItem* menu = frameChild("layerMenu");
    QList<QQuickItem*> items;
    QList<QQuickItem*> queue{menu};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        items.append(item);
        queue.append(item->childItems());
    }
    std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    for (QQuickItem* item : items) {
        if (item->objectName().startsWith("menu_") && item->isVisible())
            rows.append(item->objectName().mid(5));
    }
    return rows;
}

void TestLayerFrame::clickSelectsLayer()
{
    load(*canvas(), {opaque("P", QRectF(300, 150, 400, 300)), opaque("Q", QRectF(800, 500, 100, 80))});
    shell->click(onCanvas(QPointF(850, 540)));
    QTRY_COMPARE(frame()->opacity(), 1.0);
    // The frame's position is compared with the layer's rectangle without any mapping: both are in
    // the canvas's coordinates.
    QCOMPARE(QRectF(frame()->position(), frame()->size()), QRectF(800, 500, 100, 80));
    QCOMPARE(names(canvas()->selection()), QStringList{"Q"});

    // A click on an empty part of the page selects nothing and hides the frame.
    shell->click(onCanvas(QPointF(100, 700)));
    QTRY_COMPARE(frame()->opacity(), 0.0);
    QCOMPARE(canvas()->selectedLayersSize(), 0);

    // A band around the first layer selects it.
    shell->drag(onCanvas(QPointF(250, 100)), onCanvas(QPointF(750, 500)));
    QTRY_COMPARE(names(canvas()->selection()), QStringList{"P"});
    QCOMPARE(QRectF(frame()->position(), frame()->size()), QRectF(300, 150, 400, 300));

    // A click outside the page hides the frame and keeps the selection.
    shell->click(QPoint(100, 100));
    QTRY_COMPARE(frame()->opacity(), 0.0);
    QCOMPARE(canvas()->selectedLayersSize(), 1);
}

// Each row starts from a 400 x 300 layer. Corner handles keep the 4:3 proportion, side handles
// change one dimension, and the fixed point is the opposite corner or the middle of the opposite
// side.
void TestLayerFrame::resize_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QPointF>("move"); // in the frame's own axes
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("fixed"); // the point that stays, as fractions of the frame

    // The height grows to 300 + 150 = 450 and the width follows the proportion: 450 * 4 / 3 = 600.
    QTest::newRow("lower right down 150") << "lowerRight" << 0.0 << QPointF(0, 150) << QSizeF(600, 450) << QPointF(0, 0);
    // Moving the top edge down by 250 would leave a height of 50, but the frame stops at 100, and
    // the proportion then gives a width of 400 / 3. The lower right corner must hold still even
    // when this limit cuts the drag short.
    QTest::newRow("upper left down 250") << "upperLeft" << 0.0 << QPointF(0, 250) << QSizeF(400.0 / 3, 100)
                                         << QPointF(1, 1);
    QTest::newRow("right side +50") << "rightSide" << 0.0 << QPointF(50, 0) << QSizeF(450, 300) << QPointF(0, 0.5);
    QTest::newRow("lower left down 60") << "lowerLeft" << 0.0 << QPointF(0, 60) << QSizeF(480, 360) << QPointF(1, 0);
    QTest::newRow("lower side down 40") << "lowerSide" << 0.0 << QPointF(0, 40) << QSizeF(400, 340) << QPointF(0.5, 0);
    // The same drag and result as in the first row, only with the frame turned: resizing has to
    // work in the frame's own axes.
    QTest::newRow("lower right, turned 30") << "lowerRight" << 30.0 << QPointF(0, 150) << QSizeF(600, 450)
                                            << QPointF(0, 0);
    QTest::newRow("upper right, turned 30") << "upperRight" << 30.0 << QPointF(0, -60) << QSizeF(480, 360)
                                            << QPointF(0, 1);
    QTest::newRow("left side, turned 30") << "leftSide" << 30.0 << QPointF(-50, 0) << QSizeF(450, 300)
                                          << QPointF(1, 0.5);
}

// Drags one handle of a layer that may be turned, then checks the frame, the layer and the undo
// history in turn. The frame and the layer are checked separately because the frame can hold
// fractions while the layer is kept in whole pixels.
void TestLayerFrame::resize()
{
    QFETCH(QString, handle);
    QFETCH(double, rotation);
    QFETCH(QPointF, move);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, fixed);

    const QRectF start(300, 150, 400, 300);
    ImageLayer* layer = opaque("P", start);
    layer->addRotation(rotation);
    load(*canvas(), {layer});
    shell->click(onCanvas(start.center()));
    QTRY_COMPARE(frame()->opacity(), 1.0);
    QCOMPARE(frame()->rotation(), rotation);

    const QPointF fixedLocal(fixed.x() * frame()->width(), fixed.y() * frame()->height());
    // Both fixed points are recorded before the drag. mapToScene() takes the frame's rotation into
    // account, and layerPoint() does the same for the layer.
    const QPointF fixedBefore = frame()->mapToScene(fixedLocal);
    const QPointF layerFixedBefore = layerPoint(layer, fixed);
    QQuickItem* grip = frameChild(handle);
    QVERIFY(grip && grip->isVisible());
    const QPoint from = ShellWindow::scenePoint(grip);
    // The move is given in the frame's axes, so it is turned into the window's. At 30 degrees (0,
    // 150) becomes (-75, 129.9) and is rounded to (-75, 130). Seen from the frame that is about
    // 150.08 down, which gives a height near 450.08 and stays within the 0.5 tolerance below.
    shell->drag(from, from + turned(move, rotation).toPoint());

    // A turned pointer path lands on whole pixels, off the frame's axes by a fraction.
    const double tolerance = rotation == 0 ? 0.02 : 0.5;
    QVERIFY2(qAbs(frame()->width() - size.width()) < tolerance && qAbs(frame()->height() - size.height()) < tolerance,
             qPrintable(QString("%1 x %2").arg(frame()->width()).arg(frame()->height())));
    // The fraction is applied to the new size, since the same corner or side middle has other
    // local coordinates after the resize.
    const QPointF fixedAfter = frame()->mapToScene(QPointF(fixed.x() * frame()->width(), fixed.y() * frame()->height()));
    QVERIFY2(QLineF(fixedBefore, fixedAfter).length() < 1.0,
             qPrintable(QString("moved by %1").arg(QLineF(fixedBefore, fixedAfter).length())));
    // The frame must turn about its centre once the drag is over, as the layer does in
    // layerPoint(). With another origin, the same position and rotation would put the two in
    // different places.
    QCOMPARE(frame()->transformOrigin(), QQuickItem::Center);

    // The layer took the frame's size in whole pixels, its fixed point where it was.
    layer = canvas()->layers().first();
    // Whole pixels allow a difference of up to 1: a frame 133.33 wide can't be matched exactly by
    // the layer.
    QVERIFY(qAbs(layer->rect().width() - size.width()) <= 1 && qAbs(layer->rect().height() - size.height()) <= 1);
    QCOMPARE(layer->rotation(), rotation);
    QVERIFY2(QLineF(layerPoint(layer, fixed), layerFixedBefore).length() < 1.5,
             qPrintable(QString("layer moved by %1").arg(QLineF(layerPoint(layer, fixed), layerFixedBefore).length())));

    // The whole drag is one undo state.
    QVERIFY(canvas()->isHistoryBack());
    // Passing true steps back. Had the drag recorded states on its way, one step would land on a
    // size in between, and a further step back would still be on offer.
    canvas()->historyAction(true);
    QCOMPARE(canvas()->layers().first()->rect(), start);
    QVERIFY(!canvas()->isHistoryBack());
}

void TestLayerFrame::gridSnapsMovesNotResizes()
{
    canvas()->setGridEnabled(true);
    // The left edge starts off the grid on purpose: lines lie at 35 + 12n, and 301 - 35 = 266 is 2
    // past a multiple of 12. A resize that snapped the position would therefore show in the
    // comparison below.
    load(*canvas(), {opaque("P", QRectF(301, 203, 400, 300))});
    shell->click(onCanvas(QPointF(500, 350)));
    QTRY_COMPARE(frame()->opacity(), 1.0);

    const QPoint from = ShellWindow::scenePoint(frameChild("lowerRight"));
    shell->drag(from, from + QPoint(0, 60));
    // 60 down makes the height 360 and, by the proportion, the width 480, while x stays at 301,
    // off the grid.
    QCOMPARE(canvas()->layers().first()->rect(), QRectF(301, 203, 480, 360));

    const QPoint inside = onCanvas(QPointF(350, 250));
    shell->drag(inside, inside + QPoint(50, 40));
    const QRectF moved = canvas()->layers().first()->rect();
    const int inset = shell->eval("getScaledValue(35)").toInt();
    // Pins the interface scale at which this test is valid: the grid step of 12 below is written
    // unscaled.
    QCOMPARE(inset, 35);
    QVERIFY2(int(moved.x() - inset) % 12 == 0 && int(moved.y() - inset) % 12 == 0,
             qPrintable(QString("%1, %2").arg(moved.x()).arg(moved.y())));
    // Without the grid the move would end at (351, 243). The nearest lines are 347 and 359 across,
    // 239 and 251 down. The bounds accept either neighbour, so the test doesn't fix the direction
    // of rounding, but they do demand that the layer moved.
    QVERIFY(moved.x() > 301 && moved.x() < 301 + 50 + 12 && moved.y() > 203 && moved.y() < 203 + 40 + 12);
    QCOMPARE(moved.size(), QSizeF(480, 360));
    QCOMPARE(frame()->position(), moved.topLeft());
    // init() doesn't touch the grid, and later tests compare positions that a snapped drag would
    // change.
    canvas()->setGridEnabled(false);
}

// The rows are listed in their order on screen. "edit" shows for pictures and galleries, "save" is
// absent for a gallery, and "locking" is absent for two layers that aren't grouped. The loop row
// names the state it switches to, so a looping animation offers "unlooped".
void TestLayerFrame::menuRows_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("picture") << int(Picture)
                             << QStringList{"duplicate", "edit", "foreground", "background", "locking", "save", "delete"};
    QTest::newRow("text") << int(Text)
                          << QStringList{"duplicate", "foreground", "background", "locking", "save", "delete"};
    QTest::newRow("gallery") << int(Gallery)
                             << QStringList{"duplicate", "edit", "foreground", "background", "locking", "delete"};
    QTest::newRow("animated, looping") << int(AnimatedLooped)
                                       << QStringList{"duplicate", "unlooped", "foreground", "background", "locking",
                                                      "save", "delete"};
    QTest::newRow("animated, on press") << int(AnimatedOnce)
                                        << QStringList{"duplicate", "looped", "foreground", "background", "locking",
                                                       "save", "delete"};
    QTest::newRow("two, ungrouped") << int(TwoUngrouped)
                                    << QStringList{"duplicate", "group", "foreground", "background", "save", "delete"};
    QTest::newRow("two, grouped") << int(TwoGrouped)
                                  << QStringList{"duplicate", "ungroup", "foreground", "background", "locking", "save",
                                                 "delete"};
}

void TestLayerFrame::menuRows()
{
    QFETCH(int, setup);
    QFETCH(QStringList, rows);
    setUp(setup);
    openMenu();
    QCOMPARE(visibleRows(), rows);
}

void TestLayerFrame::groupingKeepsMenuOpen()
{
    setUp(TwoUngrouped);
    openMenu();
    shell->click(ShellWindow::scenePoint(frameChild("menu_group")));
    QTRY_COMPARE(canvas()->layerGroupState(), int(PaintCanvas::LayerGroupGrouped));
    // Checked at once, without waiting: the group row must leave the button checked, so that the
    // rows are exchanged in the open menu.
    QVERIFY(frameChild("menuButton")->property("checked").toBool());
    QTRY_VERIFY(visibleRows().contains("ungroup"));
    QVERIFY(!visibleRows().contains("group"));

    // Any other row closes the menu.
    shell->click(ShellWindow::scenePoint(frameChild("menu_foreground")));
    QTRY_VERIFY(!frameChild("menuButton")->property("checked").toBool());
}

void TestLayerFrame::menuOpensAwayFromTheEdge_data()
{
    QTest::addColumn<QRectF>("layer");
    QTest::addColumn<bool>("upward");
    QTest::newRow("upper half") << QRectF(300, 100, 200, 150) << false;
    QTest::newRow("lower half") << QRectF(300, 500, 200, 150) << true;
}

// The menu hangs on the horizontal line through the button's centre, with its top edge there when
// it opens downward and its bottom edge when it opens upward. Its left edge must clear the
// button's right edge.
void TestLayerFrame::menuOpensAwayFromTheEdge()
{
    QFETCH(QRectF, layer);
    QFETCH(bool, upward);
    load(*canvas(), {opaque("P", layer)});
    shell->click(onCanvas(layer.center()));
    QTRY_COMPARE(frame()->opacity(), 1.0);
    openMenu();
    QQuickItem* button = frameChild("menuButton");
    QQuickItem* menu = frameChild("layerMenu");
    const double centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).y();
    const QRectF menuRect(menu->mapToScene(QPointF(0, 0)), menu->size());
    if (upward)
        QCOMPARE(menuRect.bottom(), centre);
    else
        QCOMPARE(menuRect.top(), centre);
    QVERIFY(menuRect.left() > button->mapToScene(QPointF(button->width(), 0)).x());
    // The pixel read below lies 4 inside the menu's right edge at half its height. Scene
    // coordinates index the image directly, which holds while one scene unit is one pixel of the
    // grab.
    const QImage grab = shell->window->grabWindow();
    grab.save(grabPath(upward ? "layer_menu_up.png" : "layer_menu_down.png"));
    // The menu's white body with its grey labels is drawn where it says it is.
    QCOMPARE(QColor(grab.pixel((menuRect.center() + QPointF(menuRect.width() / 2 - 4, 0)).toPoint())),
             QColor(Qt::white));
}

void TestLayerFrame::pressOnLayerAboveSelectionPicksIt()
{
    load(*canvas(), {opaque("A", QRectF(200, 150, 500, 400)), opaque("B", QRectF(300, 250, 200, 200))});
    // (650, 500) belongs to A alone, since B ends at 500 across and 450 down.
    shell->click(onCanvas(QPointF(650, 500)));
    QTRY_COMPARE(names(canvas()->selection()), QStringList{"A"});
    QCOMPARE(QRectF(frame()->position(), frame()->size()), QRectF(200, 150, 500, 400));

    // This point is inside both A's frame and B. The frame of the selected layer mustn't swallow
    // the press: the layer lying above gets it.
    shell->click(onCanvas(QPointF(350, 300)));
    QTRY_COMPARE(names(canvas()->selection()), QStringList{"B"});
    QCOMPARE(QRectF(frame()->position(), frame()->size()), QRectF(300, 250, 200, 200));

    // Pressing on the selection itself, between the handles, drags it.
    const QPoint inside = onCanvas(QPointF(400, 262));
    shell->drag(inside, inside + QPoint(60, 0));
    // The pointer travels 60, from x = 300. Asking for more than 330 leaves room for the part of
    // the way that is used up before a drag is recognised.
    QTRY_VERIFY(canvas()->layers().last()->rect().x() > 330);
    QCOMPARE(names(canvas()->selection()), QStringList{"B"});
}

// Of the kinds listed, only a single picture can be stretched by its sides. A text layer has
// neither resize handles nor a rotation handle.
void TestLayerFrame::handles_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<bool>("corners");
    QTest::addColumn<bool>("sides");
    QTest::addColumn<bool>("rotate");
    QTest::newRow("picture") << int(Picture) << true << true << true;
    QTest::newRow("two layers") << int(TwoUngrouped) << true << false << true;
    QTest::newRow("gallery") << int(Gallery) << true << false << true;
    QTest::newRow("squad") << int(Squad) << true << false << true;
    QTest::newRow("circle") << int(Circle) << true << false << true;
    QTest::newRow("squad_3d") << int(Squad3d) << true << false << true;
    QTest::newRow("text") << int(Text) << false << false << false;
}

void TestLayerFrame::handles()
{
    QFETCH(int, setup);
    QFETCH(bool, corners);
    QFETCH(bool, sides);
    QFETCH(bool, rotate);
    setUp(setup);
    for (const char* name : {"lowerLeft", "lowerRight", "upperLeft", "upperRight"})
        QCOMPARE(frameChild(name)->isVisible(), corners);
    for (const char* name : {"lowerSide", "rightSide", "leftSide"})
        QCOMPARE(frameChild(name)->isVisible(), sides);
    QCOMPARE(frameChild("rotateHandle")->isVisible(), rotate);
    // The menu button shows for every kind.
    QVERIFY(frameChild("menuButton")->isVisible());
}

// Locking replaces the menu button and the handles by the badge, and the badge is then the way
// back. The test drops the selection in between, to show that the lock belongs to the layer and
// not to the frame's current state.
void TestLayerFrame::lockAndUnlock()
{
    setUp(Picture);
    openMenu();
    shell->click(ShellWindow::scenePoint(frameChild("menu_locking")));
    QTRY_VERIFY(canvas()->selectedLayersIsLock());
    QVERIFY(frameChild("unlockBadge")->isVisible());
    QVERIFY(!frameChild("menuButton")->isVisible());
    QVERIFY(!frameChild("lowerRight")->isVisible());
    QVERIFY(!frameChild("rotateHandle")->isVisible());

    // Selected again, the frame still shows the lock.
    shell->click(QPoint(100, 100));
    // The click outside the page only hides the frame and keeps the selection. This one, on an
    // empty part of the page, clears it, so that the next click really selects anew.
    shell->click(onCanvas(QPointF(100, 700)));
    QTRY_COMPARE(frame()->opacity(), 0.0);
    shell->click(onCanvas(QPointF(500, 300)));
    QTRY_COMPARE(frame()->opacity(), 1.0);
    QVERIFY(frameChild("unlockBadge")->isVisible());

    shell->click(ShellWindow::scenePoint(frameChild("unlockBadge")));
    QTRY_VERIFY(!canvas()->selectedLayersIsLock());
    QVERIFY(!frameChild("unlockBadge")->isVisible());
    QVERIFY(frameChild("lowerRight")->isVisible());
}

void TestLayerFrame::saveReportsTheResult_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("toast");
    QTest::newRow("saved") << true << "Изображение сохранено в библиотеку";
    QTest::newRow("folder cannot be made") << false << "Ошибка при сохранении!";
}

void TestLayerFrame::saveReportsTheResult()
{
    QFETCH(bool, writable);
    QFETCH(QString, toast);
    // Kept for putting the folder back at the end, and for counting files in the real library even
    // while the canvas points elsewhere.
    const QUrl library = canvas()->galleryDir();
    // /dev/null is not a directory, so no folder can be made beneath it, whatever rights the test
    // runs with.
    if (!writable)
        canvas()->setGalleryDir(QUrl::fromLocalFile("/dev/null/library"));
    setUp(Picture);
    openMenu();
    const QDir saved(library.toLocalFile() + "/Сохраненное");
    // A folder that doesn't exist yet lists no files, so the count starts at 0 before the first
    // save.
    const int before = saved.entryList(QDir::Files).size();
    shell->click(ShellWindow::scenePoint(frameChild("menu_save")));
    QObject* notification = shell->byId("notification");
    QTRY_VERIFY(notification->property("opened").toBool());
    QCOMPARE(notification->property("text").toString(), toast);
    QCOMPARE(saved.entryList(QDir::Files).size(), before + (writable ? 1 : 0));
    canvas()->setGalleryDir(library);
    // cleanupTestCase() demands an empty list of warnings, so the one expected from the failed
    // save is taken out here. A successful save must produce none.
    QCOMPARE(takeWarnings(QStringLiteral("Cannot create a picture in")), writable ? 0 : 1);
    // The next row waits for the toast to be "opened", and one left open from this row would
    // satisfy that wait too early.
    QMetaObject::invokeMethod(notification, "close");
}

void TestLayerFrame::clipboardButtons()
{
    QQuickItem* copy = shell->item("copyButton");
    QQuickItem* paste = shell->item("pasteButton");
    // Starts with nothing copied, whatever ran before, so that the paste icon is expected to be
    // passive.
    canvas()->clearCopiedLayers();
    QVERIFY(copy->isVisible() && paste->isVisible());
    // Reads a button's icon by its index in the menu, passed as text: "0" is copy and "1" is
    // paste.
    const auto source = [this](const char* name) {
        return shell->eval(QString("copy_paste_layers_menu.children[%1].button_body.icon.source").arg(name)).toString();
    };
    QVERIFY(source("0").endsWith("btn_copy_layer_passive.svg"));
    QVERIFY(source("1").endsWith("btn_paste_layer_passive.svg"));

    setUp(Picture);
    QVERIFY(source("0").endsWith("btn_copy_layer_active.svg"));
    shell->click(ShellWindow::scenePoint(copy->childItems().first()));
    QTRY_COMPARE(canvas()->layersCopied(), 1);
    QVERIFY(source("1").endsWith("btn_paste_layer_active.svg"));
    shell->click(ShellWindow::scenePoint(paste->childItems().first()));
    QTRY_COMPARE(canvas()->layers().size(), 2);
    // The copy goes to the end of the list, above the original, and at exactly the same place,
    // without an offset.
    QCOMPARE(canvas()->layers().last()->rect(), QRectF(300, 150, 400, 300));
}

void TestLayerFrame::rotationHandleTurnsTheLayer()
{
    setUp(Picture);
    const QPointF centre = frame()->mapToScene(QPointF(frame()->width() / 2, frame()->height() / 2));
    QQuickItem* grip = frameChild("rotateHandle");
    const QPoint from = ShellWindow::scenePoint(grip);
    // The handle sits straight above the centre of the unturned frame, so the vertical distance
    // alone is the radius of the pointer's path.
    const double radius = centre.y() - from.y();
    QTest::mousePress(shell->window, Qt::LeftButton, Qt::NoModifier, from);
    // A quarter turn clockwise around the frame's centre, ending straight right of it.
    for (int step = 1; step <= 18; ++step) {
        // The angle is measured clockwise from straight up, hence (sin, -cos) with y pointing
        // down. 18 steps of 5 degrees make 90, where the offset is (radius, 0). The small steps
        // give the handle a continuous path to follow.
        const double a = qDegreesToRadians(5.0 * step);
        QTest::mouseMove(shell->window, (centre + QPointF(radius * qSin(a), -radius * qCos(a))).toPoint(), 5);
    }
    QTest::mouseRelease(shell->window, Qt::LeftButton, Qt::NoModifier,
                        (centre + QPointF(radius, 0)).toPoint(), 20);
    // The path is rounded to whole pixels, so the angle may miss 90 by a fraction of a degree.
    QVERIFY2(qAbs(frame()->rotation() - 90) < 1, qPrintable(QString::number(frame()->rotation())));
    ImageLayer* layer = canvas()->layers().first();
    QVERIFY2(qAbs(layer->rotation() - 90) < 1, qPrintable(QString::number(layer->rotation())));
    // Turned about its own centre, which stays where it was.
    QVERIFY(QLineF(layer->rect().center(), QPointF(500, 300)).length() < 1.5);
    canvas()->historyAction(true);
    QCOMPARE(canvas()->layers().first()->rotation(), 0.0);
    QVERIFY(!canvas()->isHistoryBack());
}

// Holding the button on an unselected layer adds it to the selection, where a plain click would
// replace the selection.
void TestLayerFrame::pressAndHoldAddsToTheSelection()
{
    load(*canvas(), {opaque("A", QRectF(100, 100, 200, 150)), opaque("B", QRectF(600, 400, 200, 150))});
    shell->click(onCanvas(QPointF(200, 175)));
    QTRY_COMPARE(names(canvas()->selection()), QStringList{"A"});
    const QPoint onB = onCanvas(QPointF(700, 475));
    QTest::mousePress(shell->window, Qt::LeftButton, Qt::NoModifier, onB);
    // The waiting happens with the button still down, since the hold itself must do the adding.
    // The same check after the release shows that letting go doesn't reduce the selection to B.
    QTRY_COMPARE_WITH_TIMEOUT(names(canvas()->selection()), (QStringList{"A", "B"}), 5000);
    QTest::mouseRelease(shell->window, Qt::LeftButton, Qt::NoModifier, onB);
    QTRY_COMPARE(names(canvas()->selection()), (QStringList{"A", "B"}));
    QCOMPARE(canvas()->layerGroupState(), int(PaintCanvas::LayerGroupUngrouped));
}

void TestLayerFrame::pinch_data()
{
    QTest::addColumn<double>("spread"); // finger distance at the end, from 100
    QTest::addColumn<double>("turn");   // degrees the fingers turn about the centre
    // The pinch starts once the fingers have moved past the drag threshold, and measures scale and
    // angle from there (touch moves may be merged when the machine is busy): the frame follows part
    // of the gesture, never more than the whole.
    QTest::newRow("spread to 150") << 150.0 << 0.0;
    QTest::newRow("spread to 130, turn by 30") << 130.0 << 30.0;
}

void TestLayerFrame::pinch()
{
    QFETCH(double, spread);
    QFETCH(double, turn);
    setUp(Picture);
    // Static, so that both rows share one device and no second one is registered.
    static QTouchDevice* device = QTest::createTouchDevice();
    QWindow* window = shell->window;
    const QPointF centre = frame()->mapToScene(QPointF(frame()->width() / 2, frame()->height() / 2));
    // Position of a finger at a step from 0 to 1. The two sit on opposite sides of the centre,
    // finger 0 half a turn from finger 1, each at half the distance. Spreading to 150 takes each
    // from 50 to 75 pixels away, so the midpoint stays on the frame's centre.
    const auto finger = [&](int id, double step) {
        const double distance = (100 + (spread - 100) * step) / 2;
        const double a = qDegreesToRadians(turn * step) + (id == 0 ? M_PI : 0);
        return (centre + QPointF(distance * qCos(a), distance * qSin(a))).toPoint();
    };
    // Both presses are in one event, sent when the temporary object is destroyed at the end of the
    // statement.
    QTest::touchEvent(window, device).press(0, finger(0, 0), window).press(1, finger(1, 0), window);
    for (int i = 1; i <= 20; ++i) {
        // Runs the event loop between moves, so the gesture is handled step by step.
        QTest::qWait(10);
        QTest::touchEvent(window, device).move(0, finger(0, i / 20.0), window).move(1, finger(1, i / 20.0), window);
    }
    QTest::touchEvent(window, device).release(0, finger(0, 1), window).release(1, finger(1, 1), window);

    const double scale = frame()->width() / 400;
    // 400 is the width from setUp(). For a spread to 150 the scale may lie between 1.05 and 1.51,
    // the lower bound proving that the pinch was taken up at all.
    QVERIFY2(scale > 1.05 && scale <= spread / 100 + 0.01, qPrintable(QString::number(scale)));
    QVERIFY(qAbs(frame()->height() - 300 * scale) < 0.5);
    // For a turn of 30 this accepts from 7.49 to 30.5 degrees, and for no turn from -0.01 to 0.5.
    QVERIFY2(frame()->rotation() > turn / 4 - 0.01 && frame()->rotation() <= turn + 0.5,
             qPrintable(QString::number(frame()->rotation())));
    // The layer took the frame's geometry about the same centre.
    ImageLayer* layer = canvas()->layers().first();
    QVERIFY(qAbs(layer->rect().width() - frame()->width()) <= 1);
    QVERIFY(qAbs(layer->rect().height() - frame()->height()) <= 1);
    // The angle is compared far more tightly than the size, because the layer stores its rotation
    // without rounding to whole units.
    QVERIFY(qAbs(layer->rotation() - frame()->rotation()) < 0.01);
    QVERIFY(QLineF(layer->rect().center(), QPointF(500, 300)).length() < 1.5);
    // One undo state for the whole gesture.
    canvas()->historyAction(true);
    QCOMPARE(canvas()->layers().first()->rect(), QRectF(300, 150, 400, 300));
    QVERIFY(!canvas()->isHistoryBack());
}

int main(int argc, char** argv)
{
    return runShellTest<TestLayerFrame>(argc, argv);
}

#include "tst_layerframe.moc"
