// The canvas tools that paint no brush strokes: shapes with corner snapping and joining, shapes from
// the recogniser, flood fill (the page fill in a real window, since it grabs the item), the colour
// picker and the compass.

#include "canvasdriver.h"
#include "gallerylayer.h"
#include "imagelayer.h"
#include "mphandler.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "shapelayer.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

using CanvasDriver::kCanvasSize;
using CanvasDriver::solid;

// The shared input canvas with the tools' own helpers; its drags take ten steps.
class Canvas : public CanvasDriver::InputCanvas
{
public:
    // This name hides the base class's drag, so the call has to be qualified to reach the version
    // that takes a step count.
    void drag(QPoint from, QPoint to) { InputCanvas::drag(from, to, 10); }
    // Draws a shape of `kind` with the shape tool; returns the new layer.
    ShapeLayer* shape(const QString& kind, QPoint from, QPoint to)
    {
        setActiveTool(QStringLiteral("shape"));
        setSelectedShape(QStringLiteral("qrc:/files/palette/shapes/") + kind + QStringLiteral(".svg"));
        drag(from, to);
        // A new layer goes on top, so the last one is the shape just drawn. The cast gives null if
        // the top layer is no ShapeLayer, and last() needs at least one layer.
        return qobject_cast<ShapeLayer*>(layers().last().data());
    }
    // Goes through the recogniser's entry with type 0 and the origin (0, 0), so the corners are
    // canvas coordinates as they stand and neither tool nor selected shape changes.
    ShapeLayer* triangle(QVariantList corners)
    {
        createShapeFromAI(0, corners, QPoint(0, 0));
        return qobject_cast<ShapeLayer*>(layers().last().data());
    }
    // Counts the state that load() leaves as well: 1 after loading, 2 after the first change.
    int states() const { return actionHistory().stateCount(); }
};

QList<ImageLayer*> members(ImageLayer* layer)
{
    QList<ImageLayer*> out;
    for (const QPointer<ImageLayer>& member : layer->groupMembers())
        out << member.data();
    // Sorted by address, so two lists with the same layers compare equal in whatever order the
    // group keeps them. Expected lists with more than one entry must go through sorted() to match.
    std::sort(out.begin(), out.end());
    return out;
}

QList<ImageLayer*> sorted(QList<ImageLayer*> layers)
{
    std::sort(layers.begin(), layers.end());
    return layers;
}

QPointF endOf(ShapeLayer* line)
{
    return line->points().last();
}

// The layer alone on the canvas at (100, 100, 200, 100), the fill tool chosen with red.
void fillOver(CanvasDriver::Canvas& canvas, ImageLayer* layer)
{
    // With a picture of 200 x 100 one picture pixel covers one canvas pixel, so a press at (150,
    // 150) lands on picture pixel (50, 50).
    layer->setRect(QRectF(100, 100, 200, 100));
    canvas.load({layer});
    canvas.setColor(Qt::red);
    canvas.setActiveTool(QStringLiteral("fill"));
}

// One quarter arc of radius 100 about (500, 400), counter-clockwise from `fromDegrees`, in red steps
// of 10 degrees. The first arc on an empty canvas sets the canvas up.
void compassArc(CanvasDriver::Canvas& canvas, double fromDegrees)
{
    // A later call finds a layer and skips the setup. It must, because loading again would drop
    // the arc already drawn.
    if (canvas.layers().isEmpty()) {
        canvas.load({});
        canvas.setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
        canvas.setColor(Qt::red);
        canvas.setBrushSize(20);
    }
    const QPointF centre(500, 400);
    // The y part is negated because y grows downwards on the canvas. 45 degrees gives (500 + 70.7,
    // 400 - 70.7), the pixel (571, 329) that the tests look at.
    auto onCircle = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return centre + QPointF(100 * std::cos(a), -100 * std::sin(a));
    };
    QPointF previous = onCircle(fromDegrees);
    // The first call passes the same point as new and previous position, so the arc starts with a
    // piece of no length.
    canvas.compassPaint(centre, previous, previous);
    // Nine steps of 10 degrees make the quarter. Each call gets the new point first and the
    // previous one second, and the pieces join because the previous point is carried on.
    for (int step = 1; step <= 9; ++step) {
        const QPointF next = onCircle(fromDegrees + step * 10);
        canvas.compassPaint(centre, next, previous);
        previous = next;
    }
    // Ends this arc and so completes its undo state. The compass layer stays open for the next arc
    // until compassPaintEnd().
    canvas.compassPaintStop();
}

// Takes a range instead of the exact colour, because painted, blended or scaled pixels can be a
// little off pure red.
bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200;
}

// A canvas in a real window on a white page: the page fill grabs the item.
struct WindowCanvas
{
    // The canvas is put into the window and given its background before the window is shown. Tests
    // must still wait for the window to be exposed before they press.
    WindowCanvas()
    {
        window.resize(kCanvasSize);
        canvas = new Canvas;
        canvas->setParentItem(window.contentItem());
        // An inner spread: no cover mark on the page.
        canvas->setCurrentIndex(1);
        canvas->setColor(Qt::red);
        const QString white = dir.filePath(QStringLiteral("white.png"));
        solid(QSize(100, 70), Qt::white).save(white);
        canvas->load({});
        canvas->setBackground(QUrl::fromLocalFile(white), -1);
        window.show();
    }

    // Black bars on two layers: x 300..305 over the full height and y 400..405 over the full width.
    void addBars()
    {
        // Both pictures are as large as the page, and neither bar alone closes off the top-left
        // corner. A fill stops there only if it looks at all visible layers together.
        QImage vertical(kCanvasSize, QImage::Format_ARGB32_Premultiplied);
        vertical.fill(Qt::transparent);
        // The painter is a temporary that ends with the statement, so it has let go of the image
        // before the image is passed to a layer.
        QPainter(&vertical).fillRect(300, 0, 6, kCanvasSize.height(), Qt::black);
        QImage horizontal(kCanvasSize, QImage::Format_ARGB32_Premultiplied);
        horizontal.fill(Qt::transparent);
        QPainter(&horizontal).fillRect(0, 400, kCanvasSize.width(), 6, Qt::black);
        QList<QPointer<ImageLayer>> layers;
        layers << new ImageLayer(vertical) << new ImageLayer(horizontal);
        // Replaces the layers of the canvas and starts the history again, so the state count is
        // back at 1 after this call.
        canvas->load(layers);
        const QString white = dir.filePath(QStringLiteral("white.png"));
        canvas->setBackground(QUrl::fromLocalFile(white), -1);
    }

    // Declared before the window so that it is destroyed after it: the directory, and the
    // background file in it, last as long as the window does.
    QTemporaryDir dir;
    QQuickWindow window;
    Canvas* canvas;
};

} // namespace

class TestCanvasTools : public QObject
{
    Q_OBJECT

private slots:
    void selectedShapeIsTheIconsBaseName_data();
    void selectedShapeIsTheIconsBaseName();
    void lineWidthAnnouncesChanges();
    void stepsOf45Degrees_data();
    void stepsOf45Degrees();
    void shapeDraggedUpAndLeft();

    void lineEndsSnapToLineEnds_data();
    void lineEndsSnapToLineEnds();
    void cornersAreOfferedWhereTheyAreSeen_data();
    void cornersAreOfferedWhereTheyAreSeen();
    void joiningTrianglesGroupsTheirGroups();

    void fingersUseTheToolsToo();

    void recognisedShapes_data();
    void recognisedShapes();

    void fillStopsAtOutlines();
    void fillFreezesAShape();
    void fillLeavesGalleriesAlone();
    void pageFillFollowsTheVisibleOutlines();
    void pageFillsLandWhereTheyWerePressed();
    void pageFillIsDroppedWhenItsLayerIsGone_data();
    void pageFillIsDroppedWhenItsLayerIsGone();

    void pickerTakesTheColourUnderThePointer();
    void pickedColourIsWhatTheNextStrokePaints();

    void compassArcsShareOneLayer();
    void compassArcUnderAnotherLayerSurvivesUndo();
};

void TestCanvasTools::selectedShapeIsTheIconsBaseName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("kind");
    QTest::newRow("icon URL") << "qrc:/files/palette/shapes/arrow1.svg"
                              << "arrow1";
    // Only the final suffix is cut, so a name that itself ends in .svg keeps that part.
    QTest::newRow("last .svg only") << "a.svg.svg"
                                    << "a.svg";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no suffix") << "dir/line"
                               << "line";
}

void TestCanvasTools::selectedShapeIsTheIconsBaseName()
{
    QFETCH(QString, id);
    QFETCH(QString, kind);
    Canvas canvas;
    // Starts from another value, so a setter that ignored the new id would be noticed, above all
    // in the row with the empty id.
    canvas.setProperty("selectedShape", QStringLiteral("previous"));
    // setProperty() returns true only for a property declared on the class, so this also checks
    // that QML can reach it under this name.
    QVERIFY(canvas.setProperty("selectedShape", id));
    QCOMPARE(canvas.property("selectedShape").toString(), kind);
}

void TestCanvasTools::lineWidthAnnouncesChanges()
{
    Canvas canvas;
    QCOMPARE(canvas.property("lineWidth").toInt(), 1);
    QCOMPARE(canvas.property("filledShape").toBool(), false);
    QSignalSpy changed(&canvas, &PaintCanvas::lineWidthChanged);
    canvas.setProperty("lineWidth", 3);
    // Setting the same width again must stay silent; the count of 1 below covers both calls.
    canvas.setProperty("lineWidth", 3);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 3);
}

void TestCanvasTools::stepsOf45Degrees_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<QPoint>("end");
    // From (100, 100). 19.9 degrees below the horizontal: horizontal, length 99.96.
    QTest::newRow("near horizontal") << QPoint(194, 134) << QPoint(200, 100);
    // 29.9 degrees: 15.1 from the diagonal, 29.9 from the horizontal: the diagonal, length 100.34.
    QTest::newRow("30 degrees goes diagonal") << QPoint(187, 150) << QPoint(171, 171);
    // Already on one of the eight directions, so the point comes back unchanged with its length of
    // 60.
    QTest::newRow("straight up stays") << QPoint(100, 40) << QPoint(100, 40);
    // Exactly between two directions: the lower k (0 before 7) wins.
    QTest::newRow("tie") << QPoint(200, 100 - 41) << QPoint(208, 100);
    // From (100, 100) the offset is (-70, -80), 106.3 long. Along the diagonal that is 75.2 on
    // each axis, which rounds to (25, 25).
    QTest::newRow("up and left") << QPoint(30, 20) << QPoint(25, 25);
}

void TestCanvasTools::stepsOf45Degrees()
{
    QFETCH(QPoint, p);
    QFETCH(QPoint, end);
    // The distance from the start is kept and only the direction changes. In the first row
    // dropping the y offset would give x 194, but the length of 99.96 gives 200.
    QCOMPARE(PaintCanvas::snapTo45(QPoint(100, 100), p), end);
}

void TestCanvasTools::shapeDraggedUpAndLeft()
{
    Canvas canvas;
    canvas.load({});
    ShapeLayer* rect = canvas.shape(QStringLiteral("rect1"), QPoint(400, 300), QPoint(300, 200));
    QVERIFY(rect);
    QCOMPARE(rect->kind(), QStringLiteral("rect1"));
    // QRect((400, 300), (300, 200)): width 300 - 400 + 1, height 200 - 300 + 1.
    QCOMPARE(rect->shapeRect(), QRectF(400, 300, -99, -99));
    // The state from load() plus one for the whole drag, however many steps the pointer took.
    QCOMPARE(canvas.states(), 2);
}

void TestCanvasTools::lineEndsSnapToLineEnds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QPointF>("expectedEnd");
    QTest::addColumn<bool>("grouped");
    // The first line runs from (100, 100) to (300, 100).
    QTest::newRow("7 px away snaps") << "line" << QPoint(300, 107) << false << QPointF(300, 100) << true;
    // (295, 95) is 5 px off on both axes, 7.07 px in a straight line. Together with the 10 px row
    // this places the snapping limit between 7.07 and 10 px.
    QTest::newRow("arrow snaps too") << "arrow2" << QPoint(295, 95) << false << QPointF(300, 100) << true;
    QTest::newRow("10 px away does not") << "line" << QPoint(300, 110) << false << QPointF(300, 110) << false;
    // A frozen layer no longer offers its ends, so the second line stays where it was released and
    // no group is formed.
    QTest::newRow("onto a frozen line does not") << "line" << QPoint(300, 107) << true << QPointF(300, 107)
                                                 << false;
}

void TestCanvasTools::lineEndsSnapToLineEnds()
{
    QFETCH(QString, kind);
    QFETCH(QPoint, end);
    QFETCH(bool, frozen);
    QFETCH(QPointF, expectedEnd);
    QFETCH(bool, grouped);
    Canvas canvas;
    canvas.load({});
    ShapeLayer* first = canvas.shape(QStringLiteral("line"), QPoint(100, 100), QPoint(300, 100));
    QCOMPARE(first->points(), QPolygonF(QVector<QPointF>{QPointF(100, 100), QPointF(300, 100)}));
    if (frozen)
        first->freeze();

    // The start at (400, 300) is far from both ends of the first line, so only the released end
    // can snap.
    ShapeLayer* second = canvas.shape(kind, QPoint(400, 300), end);
    QCOMPARE(canvas.layers().size(), 2);
    QCOMPARE(endOf(second), expectedEnd);
    if (grouped) {
        // Membership runs both ways, and a layer does not list itself among its members.
        QCOMPARE(members(first), QList<ImageLayer*>{second});
        QCOMPARE(members(second), QList<ImageLayer*>{first});
    } else {
        QVERIFY(members(first).isEmpty());
        QVERIFY(members(second).isEmpty());
    }
    // One state for loading and one for each line. Snapping and grouping belong to the state of
    // the second line, so a single undo takes back the line with its join.
    QCOMPARE(canvas.states(), 3);
}

void TestCanvasTools::cornersAreOfferedWhereTheyAreSeen_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<QPointF>("seen");
    // The line (100, 100)-(300, 100) lies in a layer centred on its shape rectangle's centre
    // (200.5, 100.5): moved by (200, 0) its end is seen at (500, 100); turned by 90 degrees about
    // that centre, at (201, 200).
    QTest::newRow("moved") << "move" << QPoint(507, 100) << QPointF(500, 100);
    // The end is (99.5, -0.5) from the centre. Turned by 90 degrees that becomes (0.5, 99.5),
    // which seen from (200.5, 100.5) is (201, 200). The release point is 6 and 3 px off, within
    // snapping range.
    QTest::newRow("rotated") << "rotate" << QPoint(207, 203) << QPointF(201, 200);
    QTest::newRow("unchanged with rect1") << "rect1" << QPoint(307, 100) << QPointF(307, 100);
}

void TestCanvasTools::cornersAreOfferedWhereTheyAreSeen()
{
    QFETCH(QString, change);
    QFETCH(QPoint, end);
    QFETCH(QPointF, seen);
    Canvas canvas;
    canvas.load({});
    ShapeLayer* first = canvas.shape(QStringLiteral("line"), QPoint(100, 100), QPoint(300, 100));
    canvas.setSelectionMode(true);
    // The rectangle encloses the line completely, and the line is the only layer, so the transform
    // below acts on it alone.
    canvas.selectLayersByRect(QRectF(50, 0, 350, 250), false);
    QCOMPARE(canvas.selection().size(), 1);
    if (change == QLatin1String("move"))
        canvas.updateSelectedLayersRect(canvas.selectionFrame().translated(200, 0));
    else if (change == QLatin1String("rotate"))
        canvas.rotateSelectedLayersRect(90, first->rect().center());
    // Finishes the transform before selection mode is left; the next drag then draws with the
    // shape tool instead of moving the selection.
    canvas.endTransform();
    canvas.setSelectionMode(false);

    const QString kind = change == QLatin1String("rect1") ? change : QStringLiteral("line");
    // Starts at (600, 600), away from every corner in all rows, so a join can only come from the
    // released end.
    ShapeLayer* second = canvas.shape(kind, QPoint(600, 600), end);
    if (kind == QLatin1String("rect1")) {
        // A rectangle neither snaps nor joins.
        QCOMPARE(second->shapeRect(), QRectF(QRect(QPoint(600, 600), end)));
        QVERIFY(members(first).isEmpty());
        return;
    }
    // Within the half pixel the layer's rectangle is rounded by when it is moved.
    QVERIFY2((endOf(second) - seen).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1, %2").arg(endOf(second).x()).arg(endOf(second).y())));
    QCOMPARE(members(first), QList<ImageLayer*>{second});
}

void TestCanvasTools::joiningTrianglesGroupsTheirGroups()
{
    Canvas canvas;
    canvas.load({});
    ShapeLayer* a = canvas.triangle({QPoint(100, 300), QPoint(200, 300), QPoint(150, 200)});
    ShapeLayer* b = canvas.triangle({QPoint(300, 300), QPoint(400, 300), QPoint(350, 200)});
    ShapeLayer* c = canvas.triangle({QPoint(700, 300), QPoint(800, 300), QPoint(750, 200)});
    canvas.setSelectionMode(true);
    // Reaches from x 50 to 450, which takes in the first two triangles and leaves out the third,
    // starting at x 700.
    canvas.selectLayersByRect(QRectF(50, 150, 400, 200), false);
    QCOMPARE(canvas.selection().size(), 2);
    canvas.setLayerGroupState(PaintCanvas::LayerGroupGrouped);
    canvas.setSelectionMode(false);
    QCOMPARE(members(a), QList<ImageLayer*>{b});

    // From A's top corner to C's left corner, both pressed and released a few pixels off.
    canvas.setActiveTool(QStringLiteral("shape"));
    canvas.setSelectedShape(QStringLiteral("line"));
    // The press is 5 px from (150, 200) and the release about 4.5 px from (700, 300), so both ends
    // have to snap.
    canvas.drag(QPoint(153, 204), QPoint(696, 302));
    auto* line = qobject_cast<ShapeLayer*>(canvas.layers().last().data());
    QCOMPARE(line->points(), QPolygonF(QVector<QPointF>{QPointF(150, 200), QPointF(700, 300)}));

    // The line touches only a and c, but b is grouped with a. All four must end up in one group,
    // each listing the other three.
    const QList<ImageLayer*> all = {a, b, c, line};
    for (ImageLayer* layer : all) {
        QList<ImageLayer*> others = all;
        others.removeAll(layer);
        QCOMPARE(members(layer), sorted(others));
    }
}

void TestCanvasTools::fingersUseTheToolsToo()
{
    auto* blue = new ImageLayer(solid(QSize(100, 100), Qt::blue));
    blue->setRect(QRectF(0, 0, 100, 100));
    Canvas canvas;
    canvas.load({blue});
    canvas.setColor(Qt::red);

    canvas.setActiveTool(QStringLiteral("color_picker"));
    QSignalSpy picked(&canvas, &PaintCanvas::colorChanged);
    canvas.fingerDrag(QPoint(50, 50), QPoint(60, 60));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(canvas.color(), QColor(Qt::blue));
    // Lifting the finger has to bring the count back to zero, or the next touch would be taken as
    // a second finger.
    QCOMPARE(canvas.touchNum(), 0);

    // The picker has just made the colour blue, and a blue fill on the blue layer would not show.
    canvas.setColor(Qt::red);
    canvas.setActiveTool(QStringLiteral("fill"));
    canvas.fingerDrag(QPoint(50, 50), QPoint(60, 60));
    // Looks away from the pressed point (50, 50), so the fill must have spread over the area. The
    // two states that follow are loading and this fill; picking a colour records none.
    QCOMPARE(blue->image().pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(canvas.states(), 2);

    // A line dragged by a finger, started 5 pixels off the end of another: both ends snap where
    // they are pressed and lifted, and the lines are grouped.
    ShapeLayer* first = canvas.shape(QStringLiteral("line"), QPoint(200, 300), QPoint(400, 300));
    // The shape tool and the line are still chosen from the call above. The start is 5 px from
    // (400, 300) and snaps; nothing lies near (600, 500), so that end stays.
    canvas.fingerDrag(QPoint(404, 303), QPoint(600, 500));
    auto* second = qobject_cast<ShapeLayer*>(canvas.layers().last().data());
    QVERIFY(second && second != first);
    QCOMPARE(second->points(), QPolygonF(QVector<QPointF>{QPointF(400, 300), QPointF(600, 500)}));
    QCOMPARE(members(second), QList<ImageLayer*>{first});
    // Loading, the fill and the two lines.
    QCOMPARE(canvas.states(), 4);
}

void TestCanvasTools::recognisedShapes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("shape");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRectF>("shapeRect");
    // The canvas lies at (100, 50) in the recogniser's coordinates.
    QTest::newRow("triangle") << 0 << QVariantList{QPoint(400, 300), QPoint(600, 300), QPoint(500, 150)}
                              << "triangle" << QRectF(300, 100, 200, 150);
    // The origin is subtracted from the position and the size stays: (200, 200) less (100, 50) is
    // (100, 150), still 100 x 80.
    QTest::newRow("rectangle") << 1 << QVariantList{QRectF(200, 200, 100, 80)} << "rect1"
                               << QRectF(100, 150, 100, 80);
    QTest::newRow("ellipse") << 2 << QVariantList{QRectF(300, 250, 50, 120)} << "ellipse"
                             << QRectF(200, 200, 50, 120);
    // An empty kind marks input that must be refused. A rectangle is described by exactly one
    // element, so a list of two is turned down instead of using the first.
    QTest::newRow("rectangle of two elements") << 1 << QVariantList{QRectF(0, 0, 5, 5), QRectF(1, 1, 5, 5)} << ""
                                               << QRectF();
    QTest::newRow("unknown type") << 7 << QVariantList{QRectF(200, 200, 100, 80)} << "" << QRectF();
    QTest::newRow("triangle without corners") << 0 << QVariantList{} << "" << QRectF();
}

void TestCanvasTools::recognisedShapes()
{
    QFETCH(int, type);
    QFETCH(QVariantList, shape);
    QFETCH(QString, kind);
    QFETCH(QRectF, shapeRect);
    Canvas canvas;
    canvas.load({});
    canvas.setColor(Qt::blue);
    canvas.setProperty("lineWidth", 4);
    canvas.createShapeFromAI(type, shape, QPoint(100, 50));
    // Refused input leaves no trace: no layer and no undo state beyond the one from loading.
    if (kind.isEmpty()) {
        QVERIFY(canvas.layers().isEmpty());
        QCOMPARE(canvas.states(), 1);
        return;
    }
    QCOMPARE(canvas.layers().size(), 1);
    QCOMPARE(canvas.states(), 2);
    auto* layer = qobject_cast<ShapeLayer*>(canvas.layers().first().data());
    QVERIFY(layer);
    QCOMPARE(layer->kind(), kind);
    QCOMPARE(layer->shapeRect(), shapeRect);
    // Colour and line width come from the canvas settings at the time of the call, since the
    // recogniser passes only the geometry.
    QCOMPARE(layer->color(), QColor(Qt::blue));
    QCOMPARE(layer->lineWidth(), 4);
    if (type == 0)
        QCOMPARE(layer->points(), QPolygonF({QPointF(300, 250), QPointF(500, 250), QPointF(400, 100)}));
    // The outline is drawn where the shape is: the middle of its left edge (the triangle's left
    // corner) shows blue.
    const QImage shown = canvas.render();
    // For the rectangle this is one pixel right of x 100 at half height, (101, 190). The line is 4
    // px wide, so the point lies on it even with a little smoothing at the edge.
    const QPoint edge = type == 0 ? QPoint(302, 249) : QPoint(int(shapeRect.left()) + 1, int(shapeRect.center().y()));
    QVERIFY2(shown.pixelColor(edge).blue() > 150, qPrintable(shown.pixelColor(edge).name()));
}

void TestCanvasTools::fillStopsAtOutlines()
{
    // A white layer split by a black line, x 100 and 101 of its 200 x 100 picture.
    QImage picture = solid(QSize(200, 100), Qt::white);
    QPainter(&picture).fillRect(100, 0, 2, 100, Qt::black);
    auto* layer = new ImageLayer(picture);
    Canvas canvas;
    fillOver(canvas, layer);
    const QUuid before = layer->uuid();

    // Lands on picture pixel (50, 50), left of the black line, so only the left half may turn red.
    canvas.press(QPoint(150, 150));
    QCOMPARE(canvas.layers().size(), 1);
    QCOMPARE(canvas.states(), 2);
    // A changed picture gives the layer a new id; the refused fill in fillLeavesGalleriesAlone
    // keeps the old one.
    QVERIFY(layer->uuid() != before);
    QCOMPARE(layer->image().pixelColor(10, 10), QColor(Qt::red));
    // Column 99 is the last before the line and 102 the first behind it. Together they show that
    // the fill reaches the outline but neither covers nor crosses it.
    QCOMPARE(layer->image().pixelColor(99, 99), QColor(Qt::red));
    QCOMPARE(layer->image().pixelColor(100, 50), QColor(Qt::black));
    QCOMPARE(layer->image().pixelColor(102, 50), QColor(Qt::white));
    QCOMPARE(layer->image().pixelColor(199, 0), QColor(Qt::white));
}

void TestCanvasTools::fillFreezesAShape()
{
    Canvas canvas;
    canvas.load({});
    canvas.setColor(Qt::black);
    // A filled shape is opaque in the middle, so the press at its centre hits the shape itself and
    // not the page behind it.
    canvas.setFilledShape(true);
    ShapeLayer* rect = canvas.shape(QStringLiteral("rect1"), QPoint(200, 200), QPoint(399, 299));
    QVERIFY(!rect->isFrozen());
    canvas.setColor(Qt::red);
    canvas.setActiveTool(QStringLiteral("fill"));
    canvas.press(QPoint(300, 250));
    // The fill exists only as pixels, which the shape's description knows nothing of. Freezing
    // makes the picture the thing that counts from here on.
    QVERIFY(rect->isFrozen());
    QVERIFY(isRed(canvas.render().pixelColor(300, 250)));

    // Twice the size: a live shape would be drawn black again from its description.
    canvas.setSelectionMode(true);
    canvas.selectLayersByRect(QRectF(150, 150, 300, 200), false);
    const QRectF frame = canvas.selectionFrame();
    canvas.updateSelectedLayersRect(QRectF(frame.topLeft(), frame.size() * 2));
    canvas.endTransform();
    const QRectF grown = rect->rect();
    // Allows for rounding, but makes sure the layer has really grown; otherwise the colour checks
    // below would prove nothing about scaling.
    QVERIFY(grown.width() > 1.9 * frame.width());
    QVERIFY(isRed(canvas.render().pixelColor(grown.center().toPoint())));
    // The enlarged shape reaches about 200 px sideways and 100 px up and down from its centre, so
    // this point is near a corner and still inside.
    QVERIFY(isRed(canvas.render().pixelColor((grown.center() + QPointF(150, 80)).toPoint())));
}

void TestCanvasTools::fillLeavesGalleriesAlone()
{
    auto* gallery = new GalleryLayer(QStringList{QStringLiteral("a.png")}, QSize(200, 100));
    // Gives the gallery a plain white picture that a fill could colour, so the unchanged pixel
    // below means the fill was refused.
    gallery->image() = solid(QSize(200, 100), Qt::white);
    Canvas canvas;
    fillOver(canvas, gallery);
    const QUuid before = gallery->uuid();
    canvas.press(QPoint(150, 150));
    QCOMPARE(canvas.layers().size(), 1);
    // Still only the state from loading: a refused fill must not leave an undo step that changes
    // nothing.
    QCOMPARE(canvas.states(), 1);
    QCOMPARE(gallery->uuid(), before);
    QCOMPARE(gallery->image().pixelColor(50, 50), QColor(Qt::white));
}

void TestCanvasTools::pageFillFollowsTheVisibleOutlines()
{
    WindowCanvas w;
    // The page is grabbed from the window's rendering, which needs an exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    Canvas& canvas = *w.canvas;
    // The empty page: one new layer covering the whole page, one undo state.
    canvas.setActiveTool(QStringLiteral("fill"));
    canvas.press(QPoint(100, 100));
    // The layer is there as soon as the press returns, but its picture follows when the grab
    // arrives. The undo state is recorded only then, hence the waiting comparison below.
    QCOMPARE(canvas.layers().size(), 1);
    QTRY_COMPARE(canvas.states(), 2);
    ImageLayer* whole = canvas.layers().first();
    QVERIFY(whole->isFinished());
    QCOMPARE(whole->rect(), QRectF(QPointF(0, 0), QSizeF(kCanvasSize)));
    QVERIFY(isRed(whole->image().pixelColor(0, 0)));
    QVERIFY(isRed(whole->image().pixelColor(1147, 810)));

    // Bars on two layers enclose the top-left region: the new layer is cropped to it.
    w.addBars();
    canvas.press(QPoint(100, 100));
    QCOMPARE(canvas.layers().size(), 3);
    // addBars() loaded the page anew and set the count back to 1, so 2 again stands for one
    // finished fill.
    QTRY_COMPARE(canvas.states(), 2);
    ImageLayer* region = canvas.layers().last();
    // The bars begin at x 300 and y 400, so the region is columns 0 to 299 and rows 0 to 399. The
    // layer is cut to it instead of covering the page.
    QCOMPARE(region->rect(), QRectF(0, 0, 300, 400));
    QVERIFY(isRed(region->image().pixelColor(299, 399)));
    const QImage shown = canvas.render();
    QVERIFY(isRed(shown.pixelColor(10, 10)));
    // One point inside the vertical bar, one to the right of it and one below the horizontal bar:
    // the bar stays black and the other regions stay white.
    QCOMPARE(shown.pixelColor(303, 100), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(320, 100), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(100, 420), QColor(Qt::white));
    // Keeps a picture of the window for looking at by eye. It goes to the directory named by the
    // environment variable, or to the current one if that is not set.
    w.window.grabWindow().save(qEnvironmentVariable("PAGEMOOR_BIN_DIR", QStringLiteral(".")) +
                               QStringLiteral("/canvastools_pagefill.png"));
}

void TestCanvasTools::pageFillsLandWhereTheyWerePressed()
{
    WindowCanvas w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.addBars();
    Canvas& canvas = *w.canvas;
    canvas.setActiveTool(QStringLiteral("fill"));
    // Both presses before either grab arrives.
    canvas.press(QPoint(100, 100));
    // Changes the colour while the first fill is still waiting. That fill must come out red, so
    // each one has to remember the colour of its own press.
    canvas.setColor(Qt::blue);
    canvas.press(QPoint(600, 600));
    // Two bars and two layers still waiting for their pictures. They are placed in the order of
    // the presses, which is why indexes 2 and 3 can be told apart below.
    QCOMPARE(canvas.layers().size(), 4);
    QTRY_COMPARE(canvas.states(), 3);
    ImageLayer* first = canvas.layers().at(2);
    ImageLayer* second = canvas.layers().at(3);
    QCOMPARE(first->rect(), QRectF(0, 0, 300, 400));
    // The bars are 6 px thick, so the region behind them starts at (306, 406) and runs to the far
    // edges of the page.
    QCOMPARE(second->rect(), QRectF(306, 406, kCanvasSize.width() - 306, kCanvasSize.height() - 406));
    QVERIFY(isRed(first->image().pixelColor(150, 200)));
    QCOMPARE(second->image().pixelColor(100, 100), QColor(Qt::blue));
}

void TestCanvasTools::pageFillIsDroppedWhenItsLayerIsGone_data()
{
    QTest::addColumn<QString>("after");
    // The two ways a waiting layer can leave the page: the slide is emptied, or another list of
    // layers is loaded in its place.
    QTest::newRow("cleared") << "clear";
    QTest::newRow("another spread") << "spread";
}

void TestCanvasTools::pageFillIsDroppedWhenItsLayerIsGone()
{
    QFETCH(QString, after);
    WindowCanvas w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    Canvas& canvas = *w.canvas;
    canvas.setActiveTool(QStringLiteral("fill"));
    canvas.press(QPoint(100, 100));
    // A guarded pointer, which turns null if the layer is deleted, so the check further down can
    // tell whether there is still a picture to look at.
    QPointer<ImageLayer> pending = canvas.layers().last();
    QList<QPointer<ImageLayer>> leftBehind;
    if (after == QLatin1String("clear")) {
        canvas.clearSlide(false);
    } else {
        // Loading another spread takes the layers off the canvas without deleting them. The list
        // is copied first so the test still holds them and can delete them at the end.
        leftBehind = canvas.layers();
        canvas.load({});
    }
    // Read after the layer is gone, so a state added by clearing itself is not mistaken for one
    // added by the late fill.
    const int states = canvas.states();
    // There is no event to wait for when nothing should happen, so the test allows time for the
    // grab to arrive and then checks that it changed nothing.
    QTest::qWait(500);
    QCOMPARE(canvas.states(), states);
    QVERIFY(canvas.layers().isEmpty());
    if (pending) {
        // The spread that keeps the layer keeps it empty.
        const QImage picture = pending->image().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QCOMPARE(qAlpha(picture.pixel(x, y)), 0);
    }
    qDeleteAll(leftBehind);
}

void TestCanvasTools::pickerTakesTheColourUnderThePointer()
{
    QImage picture(100, 100, QImage::Format_ARGB32_Premultiplied);
    // fill() writes the raw value into a premultiplied image. Red 128 at alpha 128 therefore
    // stands for full red at half opacity.
    picture.fill(qRgba(128, 0, 0, 128));
    auto* layer = new ImageLayer(picture);
    layer->setRect(QRectF(100, 100, 100, 100));
    Canvas canvas;
    canvas.load({layer});
    canvas.setColor(Qt::green);
    canvas.setActiveTool(QStringLiteral("color_picker"));
    QSignalSpy picked(&canvas, &PaintCanvas::colorChanged);

    canvas.press(QPoint(500, 500));
    // A press on the empty page picks nothing: the colour stays and no change is announced.
    QCOMPARE(picked.count(), 0);
    QCOMPARE(canvas.color(), QColor(Qt::green));

    canvas.press(QPoint(150, 150));
    QCOMPARE(picked.count(), 1);
    // The premultiplied red is divided by the alpha again, 128 * 255 / 128 = 255, and the opacity
    // of 128 is kept as part of the colour.
    QCOMPARE(picked.at(0).at(0).value<QColor>(), QColor(255, 0, 0, 128));
    QCOMPARE(canvas.color(), QColor(255, 0, 0, 128));
    QCOMPARE(canvas.states(), 1);
}

void TestCanvasTools::pickedColourIsWhatTheNextStrokePaints()
{
    auto* blue = new ImageLayer(solid(QSize(100, 100), Qt::blue));
    blue->setRect(QRectF(0, 0, 100, 100));
    Canvas canvas;
    canvas.load({blue});
    canvas.setBrushFromFile(QStringLiteral(":/brushes/classic/brush.myb"), 2, 12);
    canvas.setActiveTool(QStringLiteral("brush"));
    canvas.setColor(Qt::black);
    canvas.setBrushSize(60);

    canvas.setActiveTool(QStringLiteral("color_picker"));
    canvas.press(QPoint(50, 50));
    // The palette hands the colour back at its own opacity (1): the same colour.
    canvas.setColor(QColor(Qt::blue));
    canvas.setActiveTool(QStringLiteral("brush"));
    // The stroke runs well clear of the blue layer in the corner, so any blue at its middle has
    // been painted by the brush.
    canvas.drag(QPoint(300, 400), QPoint(700, 400));

    ImageLayer* stroke = canvas.layers().last();
    QVERIFY(stroke != blue);
    const QImage shown = canvas.render();
    const QColor middle = shown.pixelColor(500, 400);
    // Black, the brush's colour before the pick, would fail the bound on blue. The bounds leave
    // room for a brush that doesn't cover fully.
    QVERIFY2(middle.blue() > 180 && middle.red() < 60 && middle.green() < 60, qPrintable(middle.name()));
}

void TestCanvasTools::compassArcsShareOneLayer()
{
    Canvas canvas;
    compassArc(canvas, 0);
    QCOMPARE(canvas.layers().size(), 1);
    QCOMPARE(canvas.states(), 2);
    // The second arc goes into the layer of the first but gets an undo state of its own, so the
    // layer count stays at 1 while the states go from 2 to 3.
    compassArc(canvas, 180);
    QCOMPARE(canvas.layers().size(), 1);
    QCOMPARE(canvas.states(), 3);
    // Ends the use of the compass. Only after this is the shared layer checked as finished and
    // cropped to what was drawn.
    canvas.compassPaintEnd();

    ImageLayer* layer = canvas.layers().first();
    QVERIFY(layer->isFinished());
    // Cropped to the two quarters: a box about the centre (500, 400), 200 wide and high plus the
    // stroke's width, far from the whole page.
    const QRectF box = layer->rect();
    QVERIFY2(std::abs(box.center().x() - 500) <= 2 && std::abs(box.center().y() - 400) <= 2 && box.width() > 200 &&
                 box.width() < 300 && box.height() > 200 && box.height() < 300,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom())));
    const QImage shown = canvas.render();
    QVERIFY(isRed(shown.pixelColor(571, 329)));  // 45 degrees, on the first arc
    QVERIFY(isRed(shown.pixelColor(429, 471)));  // 225 degrees, on the second
    QVERIFY(!isRed(shown.pixelColor(571, 471))); // 315 degrees: never drawn
    QVERIFY(!isRed(shown.pixelColor(429, 329))); // 135 degrees: never drawn
}

void TestCanvasTools::compassArcUnderAnotherLayerSurvivesUndo()
{
    Canvas canvas;
    compassArc(canvas, 0);
    // Another layer on top before the second arc: the arc still goes into the compass layer.
    canvas.createShapeFromAI(1, {QRectF(50, 50, 60, 60)}, QPoint(0, 0));
    // The canvas has layers by now, so the helper skips its setup and only draws.
    compassArc(canvas, 180);
    QVERIFY(isRed(canvas.render().pixelColor(429, 471)));

    // Takes back just the second arc, although it was painted into a layer that lies below a newer
    // one. The first arc in the same layer has to stay.
    canvas.historyAction(true);
    QVERIFY(!isRed(canvas.render().pixelColor(429, 471)));
    QVERIFY(isRed(canvas.render().pixelColor(571, 329)));
    // Redo must bring the second arc back without losing the first, so both points are checked
    // again.
    canvas.historyAction(false);
    QVERIFY(isRed(canvas.render().pixelColor(429, 471)));
    QVERIFY(isRed(canvas.render().pixelColor(571, 329)));
}

QTEST_MAIN(TestCanvasTools)
#include "tst_canvastools.moc"
