/*
 * Checks that shape layers draw in the right place and size after creation, moves, resizes,
 * copying and restoring, and that text layers start, hide and rescale as expected. A shape's
 * reference picture comes from giving the layer's own rectangle or points to ShapeDrawer on an
 * empty canvas; the layer is painted on a second one and the boxes of visible pixels are compared.
 * Tests that resize a layer paint it before they examine the result. Each test builds its own
 * layers and shares no state, so their order is free.
 */
#include "shapedrawer.h"
#include "shapelayer.h"
#include "textlayer.h"

#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

const QSize canvasSize(1000, 800);

QImage transparentCanvas()
{
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    return canvas;
}

// The box of the pixels above half alpha: the visible strokes, not the outline shapes' nearly
// transparent inside.
QRect visibleBox(const QImage& picture)
{
    // Starts as a null rectangle, which the first visible pixel's 1 x 1 box replaces, so a picture
    // without visible pixels returns QRect().
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Counts any trace of colour, including antialiased edges and an outline shape's faint inside, so
// the box can be larger than the one visibleBox() gives. A wholly transparent picture gives
// QRect().
QRect opaqueBox(const QImage& picture)
{
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage paintOnCanvas(ImageLayer& layer)
{
    QImage canvas = transparentCanvas();
    QPainter painter(&canvas);
    layer.paint(&painter);
    return canvas;
}

// What the shape drawer paints for the description directly on the canvas.
QImage drawnDirectly(const QString& kind, const QRectF& shapeRect, const QPolygonF& points, int lineWidth)
{
    QImage canvas = transparentCanvas();
    QPainter painter(&canvas);
    ShapeDrawer drawer;
    // An empty polygon means a kind described by its rectangle alone. Colour and missing fill are
    // fixed, so a layer compared with this picture has to be built with Qt::blue and false as
    // well.
    if (points.isEmpty())
        drawer.draw(&painter, kind, shapeRect, Qt::blue, false, lineWidth);
    else
        drawer.drawPath(&painter, kind, points, Qt::blue, false, lineWidth);
    return canvas;
}

// Compares the four edges one by one, so a shift and a change of size are both noticed; a
// tolerance of 1 allows for rounding and antialiasing.
bool near(const QRect& a, const QRect& b, int tolerance)
{
    return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.top() - b.top()) <= tolerance &&
           qAbs(a.right() - b.right()) <= tolerance && qAbs(a.bottom() - b.bottom()) <= tolerance;
}

QString describe(const QRect& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The width of the first run of visible pixels from the left on the middle row.
int leftStrokeWidth(const QImage& picture)
{
    // The middle row meets a rectangle's left side away from its corners. A row with no visible
    // pixel gives 0. The loops test the bound before calling pixel(), since reading outside the
    // picture is invalid.
    const int y = picture.height() / 2;
    int x = 0;
    while (x < picture.width() && qAlpha(picture.pixel(x, y)) <= 128)
        ++x;
    int width = 0;
    while (x < picture.width() && qAlpha(picture.pixel(x, y)) > 128) {
        ++x;
        ++width;
    }
    return width;
}

} // namespace

class TestShapeTextLayers : public QObject
{
    Q_OBJECT

private slots:
    void creationRendersWhereDragged_data();
    void creationRendersWhereDragged();
    void creationLayerSizeFollowsDrawnBox_data();
    void creationLayerSizeFollowsDrawnBox();
    void squareKindsAreMadeSquare();
    void lineKindsKeepEndPoints();
    void moveDoesNotRender();
    void resizeRendersAtSameLineWidth();
    void frozenShapeIsScaledAsPicture();
    void copyAfterMoveDrawsInMovedPlace_data();
    void copyAfterMoveDrawsInMovedPlace();
    void restoredShapeAfterResizeStaysInItsLayer();
    void snapPointOnlyForLivePointKinds();

    void textLayerStartsOpenAndTransparent();
    void hiddenTextDrawsNothing();
    void rescaleFontSizes_data();
    void rescaleFontSizes();
};

void TestShapeTextLayers::creationRendersWhereDragged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("dragged");
    QTest::addColumn<int>("lineWidth");

    QTest::newRow("rectangle") << "rect1" << QRect(200, 150, 300, 120) << 3;
    // Negative sides describe a drag towards the upper left: it begins at (600, 500) and reaches
    // 350 across and 320 down.
    QTest::newRow("ellipse dragged up and left") << "ellipse" << QRect(600, 500, -250, -180) << 1;
    QTest::newRow("small star") << "star" << QRect(50, 60, 40, 40) << 2;
    QTest::newRow("line") << "line" << QRect(100, 400, 500, 200) << 5;
    QTest::newRow("arrow") << "arrow1" << QRect(700, 100, -300, 250) << 2;
}

void TestShapeTextLayers::creationRendersWhereDragged()
{
    QFETCH(QString, kind);
    QFETCH(QRect, dragged);
    QFETCH(int, lineWidth);

    ShapeLayer layer(kind, Qt::blue, false, dragged, canvasSize, lineWidth);
    QCOMPARE(layer.type(), int(ImageLayer::ImageLayerShape));
    QVERIFY(layer.isFinished());
    QVERIFY(!layer.image().isNull());

    // The layer draws the shape exactly where the drawer paints its description on the canvas.
    const QRect expected = visibleBox(drawnDirectly(kind, layer.shapeRect(), layer.points(), lineWidth));
    QVERIFY(!expected.isEmpty());
    const QRect drawn = visibleBox(paintOnCanvas(layer));
    QVERIFY2(near(drawn, expected, 1), qPrintable(describe(drawn) + " vs " + describe(expected)));
    QVERIFY(layer.rect().contains(QRectF(drawn)));
}

void TestShapeTextLayers::creationLayerSizeFollowsDrawnBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("dragged");
    QTest::addColumn<int>("lineWidth");

    QTest::newRow("small shape: 100 x 100, no border") << "rect1" << QRect(300, 300, 30, 30) << 1;
    QTest::newRow("wide shape, line width 1") << "rect1" << QRect(300, 300, 150, 60) << 1;
    QTest::newRow("wide shape, line width 5") << "rect1" << QRect(300, 300, 150, 60) << 5;
    QTest::newRow("tall ellipse, line width 3") << "ellipse" << QRect(100, 100, 80, 400) << 3;
}

void TestShapeTextLayers::creationLayerSizeFollowsDrawnBox()
{
    QFETCH(QString, kind);
    QFETCH(QRect, dragged);
    QFETCH(int, lineWidth);

    // The drawn box, grown to 100 on its smaller side; widened by the difference of the shape
    // centre's distances to its edges; then given a border of u = round(lw / 2) % on each side when
    // it is larger than 100.
    const QRect drawn = opaqueBox(drawnDirectly(kind, QRectF(dragged), QPolygonF(), lineWidth));
    QRectF expected(drawn);
    if (expected.width() < 100 || expected.height() < 100) {
        // The smaller side sets one margin for all four sides, so a long shape grows in length
        // too: a drawn box of 152 x 62 gets round(38 / 2) = 19 and becomes 190 x 100.
        const int margin = qRound((100 - qMin(expected.width(), expected.height())) * 0.5);
        expected.adjust(-margin, -margin, margin, margin);
    }
    const QPointF centre = QRectF(dragged).center();
    // The box need not be centred on the shape. With distances of 76 and 75 to the left and right
    // edges growX is 1, and 0.5 is added on each side, so the box widens about its own centre.
    const double growX = qAbs(qAbs(centre.x() - expected.left()) - qAbs(expected.right() - centre.x()));
    const double growY = qAbs(qAbs(centre.y() - expected.top()) - qAbs(expected.bottom() - centre.y()));
    expected.adjust(-growX / 2, -growY / 2, growX / 2, growY / 2);
    if (expected.width() > 100 || expected.height() > 100) {
        // u is the share of the final size that each border takes, hence the division by 1 - 2u.
        // For a width of 200 and line width 5, u is 0.03: 200 / 0.94 = 212.8, rounded to 213, and
        // c = round(13 / 2) = 7. One side above 100 is enough for borders in both directions.
        const double u = qRound(lineWidth * 0.5) * 0.01;
        const int c = qRound((qRound(expected.width() / (1 - 2 * u)) - expected.width()) * 0.5);
        const int b = qRound((qRound(expected.height() / (1 - 2 * u)) - expected.height()) * 0.5);
        expected.adjust(-c, -b, c, b);
    }

    ShapeLayer layer(kind, Qt::blue, false, dragged, canvasSize, lineWidth);
    QCOMPARE(layer.rect(), expected);
    QCOMPARE(layer.imageSize(), QSize(int(expected.width()), int(expected.height())));
}

void TestShapeTextLayers::squareKindsAreMadeSquare()
{
    // The shorter side wins and each side keeps its sign: 200 x -80 becomes 80 x -80, so the
    // square still extends upwards from the start of the drag.
    ShapeLayer square("squad", Qt::red, true, QRect(100, 300, 200, -80), canvasSize, 1);
    QCOMPARE(square.shapeRect(), QRectF(100, 300, 80, -80));

    ShapeLayer flat("circle", Qt::red, true, QRect(100, 300, 0, 50), canvasSize, 1);
    QCOMPARE(flat.shapeRect(), QRectF(100, 300, 0, 0));

    // Other kinds keep the dragged proportions.
    ShapeLayer rectangle("rect1", Qt::red, true, QRect(100, 300, 200, -80), canvasSize, 1);
    QCOMPARE(rectangle.shapeRect(), QRectF(100, 300, 200, -80));
}

void TestShapeTextLayers::lineKindsKeepEndPoints()
{
    ShapeLayer line("line", Qt::black, false, QRect(10, 10, 100, 50), canvasSize, 1);
    QVERIFY(line.isPointKind());
    // The end points are the corner pixels of the QRect, whose right and bottom are one less than
    // position plus size: 10 + 100 - 1 = 109 and 10 + 50 - 1 = 59.
    QCOMPARE(line.points(), QPolygonF(QVector<QPointF>{QPointF(10, 10), QPointF(109, 59)}));

    ShapeLayer dotted("dot_line", Qt::black, false, QRect(10, 10, 100, 50), canvasSize, 1);
    QVERIFY(dotted.isPointKind());

    ShapeLayer box("rect1", Qt::black, false, QRect(10, 10, 100, 50), canvasSize, 1);
    QVERIFY(!box.isPointKind());
    QVERIFY(box.points().isEmpty());
}

void TestShapeTextLayers::moveDoesNotRender()
{
    ShapeLayer layer("ellipse", Qt::blue, false, QRect(200, 200, 300, 150), canvasSize, 2);
    // The cache key changes when a picture's data is replaced or modified, so an equal key later
    // shows that the same rendering is still in use.
    const qint64 renderedKey = layer.image().cacheKey();
    const QUuid uuid = layer.uuid();

    layer.setRect(layer.rect().translated(123.5, -40));
    // Painted before the keys are compared, so a rendering put off until paint() would be noticed
    // too.
    paintOnCanvas(layer);
    QCOMPARE(layer.image().cacheKey(), renderedKey);
    QCOMPARE(layer.uuid(), uuid);
}

void TestShapeTextLayers::resizeRendersAtSameLineWidth()
{
    ShapeLayer layer("rect1", Qt::blue, false, QRect(200, 200, 200, 150), canvasSize, 4);
    const int strokeBefore = leftStrokeWidth(layer.image());
    // Keeps the comparison below meaningful: a stroke of 3 scaled to 6 differs by more than the 1
    // pixel allowed, while a stroke of 1 scaled to 2 would pass.
    QVERIFY(strokeBefore >= 3);

    const QRectF doubled(layer.rect().topLeft(), layer.rect().size() * 2);
    layer.setRect(doubled);
    const QImage canvas = paintOnCanvas(layer);

    // Rendered anew at the new size: the picture has the rectangle's size and its outline keeps
    // its width instead of being scaled up with the picture.
    QCOMPARE(layer.imageSize(), doubled.toRect().size());
    QVERIFY(qAbs(leftStrokeWidth(layer.image()) - strokeBefore) <= 1);
    // The outline lies where the drawer paints the resized description.
    const QRect expected = visibleBox(drawnDirectly("rect1", layer.shapeRect(), QPolygonF(), 4));
    QVERIFY2(near(visibleBox(canvas), expected, 1),
             qPrintable(describe(visibleBox(canvas)) + " vs " + describe(expected)));
    // The reference is drawn from the layer's own shapeRect(), so it would also agree with a shape
    // that had not grown. This check uses the dragged width instead: 200 doubled is 400, less some
    // room for rounding and borders.
    QVERIFY(expected.width() > 380);
}

void TestShapeTextLayers::frozenShapeIsScaledAsPicture()
{
    ShapeLayer layer("rect1", Qt::blue, false, QRect(200, 200, 200, 150), canvasSize, 4);
    layer.freeze();
    const QImage picture = layer.image();
    const int strokeBefore = leftStrokeWidth(picture);

    layer.setRect(QRectF(layer.rect().topLeft(), layer.rect().size() * 2));
    const QImage canvas = paintOnCanvas(layer);
    QCOMPARE(layer.image(), picture);
    // Scaled as a picture, its outline doubles in width.
    const int strokeAfter = leftStrokeWidth(canvas.copy(layer.rect().toRect()));
    QVERIFY2(qAbs(strokeAfter - 2 * strokeBefore) <= 2, qPrintable(QString::number(strokeAfter)));

    // The copy of a frozen shape is frozen too.
    std::unique_ptr<ImageLayer> copy(layer.makeCopy(ImageLayer::CopyPurpose::Live, canvasSize));
    QVERIFY(static_cast<ShapeLayer*>(copy.get())->isFrozen());
}

void TestShapeTextLayers::copyAfterMoveDrawsInMovedPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("dragged");

    QTest::newRow("rectangle") << "rect1" << QRect(100, 100, 200, 120);
    QTest::newRow("line") << "line" << QRect(100, 100, 250, 150);
    QTest::newRow("arrow") << "arrow2" << QRect(350, 250, -250, -150);
}

void TestShapeTextLayers::copyAfterMoveDrawsInMovedPlace()
{
    QFETCH(QString, kind);
    QFETCH(QRect, dragged);

    ShapeLayer layer(kind, Qt::blue, false, dragged, canvasSize, 3);
    const QRectF shapeBefore = layer.shapeRect();
    const QPolygonF pointsBefore = layer.points();

    const QPointF offset(420, 310);
    layer.setRect(layer.rect().translated(offset));

    // The description follows the move before anything is painted.
    QCOMPARE(layer.shapeRect(), shapeBefore.translated(offset));
    QCOMPARE(layer.points(), pointsBefore.translated(offset));

    // A copy (as the clipboard, the history and the project file make them) resized afterwards
    // re-renders its shape inside its own, moved rectangle.
    std::unique_ptr<ImageLayer> copy(layer.makeCopy(ImageLayer::CopyPurpose::Live, canvasSize));
    copy->finish(false);
    const QRectF moved = copy->rect();
    const QPointF centre = moved.center();
    // 0.6 of the size on each side of the centre gives a rectangle 1.2 times as large around the
    // same centre, which the last two comparisons count on. A copy that kept the old place in its
    // description would draw outside it.
    copy->setRect(QRectF(centre.x() - moved.width() * 0.6, centre.y() - moved.height() * 0.6, moved.width() * 1.2,
                         moved.height() * 1.2));
    const QRect drawn = visibleBox(paintOnCanvas(*copy));
    QVERIFY(!drawn.isEmpty());
    QVERIFY2(copy->rect().contains(QRectF(drawn)), qPrintable(describe(drawn)));

    const QRectF copiedShape = static_cast<ShapeLayer*>(copy.get())->shapeRect();
    QVERIFY(qAbs(copiedShape.center().x() - (shapeBefore.center().x() + offset.x())) < 1.5);
    QVERIFY(qAbs(copiedShape.center().y() - (shapeBefore.center().y() + offset.y())) < 1.5);
}

void TestShapeTextLayers::restoredShapeAfterResizeStaysInItsLayer()
{
    // As the project reader and the undo steps restore a shape: restoring constructor, picture,
    // rectangle, relative geometry; then a new canvas size gives it a new rectangle.
    ShapeLayer source("ellipse", Qt::blue, false, QRect(300, 200, 240, 160), canvasSize, 2);
    ShapeLayer restored(source.kind(), source.color(), source.isFilled(), source.shapeRect().toRect(), source.points(),
                        source.lineWidth());
    restored.image() = source.image().copy();
    restored.setRect(source.rect());
    // Must follow setRect(), as the shape's place is saved relative to the layer's current
    // rectangle, and must precede the next setRect(), which has to carry the shape along.
    restored.saveRelativeGeometry();

    const QRectF fitted(source.rect().x() * 1.5, source.rect().y() * 1.5, source.rect().width() * 1.5,
                        source.rect().height() * 1.5);
    restored.setRect(fitted);
    const QRect drawn = visibleBox(paintOnCanvas(restored));
    QVERIFY(fitted.contains(QRectF(drawn)));
    // The fitted rectangle is at least 360 wide, since the source layer encloses an ellipse 240
    // wide. An ellipse left at its former width would cover about two thirds of it and fail.
    QVERIFY(drawn.width() > fitted.width() * 0.8);
}

void TestShapeTextLayers::snapPointOnlyForLivePointKinds()
{
    ShapeLayer line("line", Qt::black, false, QRect(100, 100, 200, 100), canvasSize, 1);
    QPointF snapped;
    // (105, 103) lies about 5.8 pixels from the first end point and snaps; (110, 100) further down
    // lies 10 away and doesn't. The second end point is (299, 199), the last pixel of the dragged
    // QRect.
    QVERIFY(line.snapPoint(QVector2D(105, 103), &snapped));
    QCOMPARE(snapped, QPointF(100, 100));
    QVERIFY(line.snapPoint(QVector2D(295, 195), &snapped));
    QCOMPARE(snapped, QPointF(299, 199));
    QVERIFY(!line.snapPoint(QVector2D(110, 100), &snapped));

    // After a move the anchors are where the line is now.
    line.setRect(line.rect().translated(50, 0));
    QVERIFY(line.snapPoint(QVector2D(152, 100), &snapped));
    QCOMPARE(snapped, QPointF(150, 100));

    line.freeze();
    QVERIFY(!line.snapPoint(QVector2D(150, 100), &snapped));

    ShapeLayer box("rect1", Qt::black, false, QRect(100, 100, 200, 100), canvasSize, 1);
    QVERIFY(!box.snapPoint(QVector2D(100, 100), &snapped));
}

void TestShapeTextLayers::textLayerStartsOpenAndTransparent()
{
    TextLayer layer("<p>Привет</p>", QSize(300, 120));
    QCOMPARE(layer.type(), int(ImageLayer::ImageLayerText));
    QVERIFY(!layer.isFinished());
    QVERIFY(layer.isShown());
    QCOMPARE(layer.contentY(), 0.0);
    QCOMPARE(layer.imageSize(), QSize(300, 120));
    QCOMPARE(layer.html(), QStringLiteral("<p>Привет</p>"));
    QCOMPARE(opaqueBox(layer.image()), QRect());
}

void TestShapeTextLayers::hiddenTextDrawsNothing()
{
    TextLayer layer("<p>x</p>", QSize(100, 50));
    layer.image().fill(Qt::black);
    layer.finish(false);
    // The rectangle has the picture's own size, so painting doesn't scale it and the opaque box
    // comes out as exactly (10, 10, 100 x 50).
    layer.setRect(QRectF(10, 10, 100, 50));

    layer.setShown(false);
    QCOMPARE(opaqueBox(paintOnCanvas(layer)), QRect());
    // Hiding leaves the picture in place: it is drawn again without being filled anew.
    layer.setShown(true);
    QCOMPARE(opaqueBox(paintOnCanvas(layer)), QRect(10, 10, 100, 50));
}

void TestShapeTextLayers::rescaleFontSizes_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QString>("expected");

    // The factor is the new width over the old: 1920 / 1280 = 1.5 from narrow to wide, 2 / 3 the
    // other way.
    const QSize narrow(1280, 720), wide(1920, 1080);
    QTest::newRow("whole points") << "<span style=\" font-size:12pt;\">a</span>" << narrow << wide
                                  << "<span style=\" font-size:18pt;\">a</span>";
    QTest::newRow("fraction truncated") << "<p style=\"font-size:8.25pt;\">b</p>" << narrow << wide
                                        << "<p style=\"font-size:12pt;\">b</p>";
    // 20 * 2 / 3 = 13.3 gives 13px and 11 * 2 / 3 = 7.3 gives 7pt; both sizes on the line change
    // and each keeps its unit.
    QTest::newRow("two on one line, other unit")
        << "<b style=\"font-size:20px;\">c</b><i style=\"font-size:11pt;\">d</i>" << wide << narrow
        << "<b style=\"font-size:13px;\">c</b><i style=\"font-size:7pt;\">d</i>";
    // Both canvas sizes are equal, so the factor is 1 and the one change is the removal of the
    // line breaks, with or without a carriage return.
    QTest::newRow("lines joined without breaks") << "<p style=\"font-size:10pt;\">e</p>\n<p>f</p>\r\n<p>g</p>" << narrow
                                                 << narrow << "<p style=\"font-size:10pt;\">e</p><p>f</p><p>g</p>";
    QTest::newRow("no size to change") << "<p>plain</p>" << narrow << wide << "<p>plain</p>";
    // A source width of 0 gives no usable factor, so the size has to stay 10pt.
    QTest::newRow("zero source width leaves the text")
        << "<p style=\"font-size:10pt;\">e</p>" << QSize(0, 0) << wide << "<p style=\"font-size:10pt;\">e</p>";
}

void TestShapeTextLayers::rescaleFontSizes()
{
    QFETCH(QString, html);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QString, expected);

    // The layer's own 10 x 10 size plays no part; the factor comes from the two sizes passed in
    // below.
    TextLayer layer(html, QSize(10, 10));
    layer.rescaleFontSizes(from, to);
    QCOMPARE(layer.html(), expected);
}

QTEST_MAIN(TestShapeTextLayers)
#include "tst_shapetextlayers.moc"
