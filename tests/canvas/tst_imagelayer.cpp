#include "imagelayer.h"
#include "poolhold.h"

#include <QPainter>
#include <QTransform>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr QRgb red = 0xffff0000;
constexpr QRgb blue = 0xff0000ff;

QImage transparentPicture(QSize size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}

QImage pictureWithBox(QSize size, QRect box, QRgb colour = red)
{
    QImage picture = transparentPicture(size);
    QPainter painter(&picture);
    painter.fillRect(box, QColor::fromRgba(colour));
    return picture;
}

// Where the drawing puts the canvas point `q` of the unturned rectangle: c + R(rotation)·M·(q − c).
QPointF screenPosition(const ImageLayer& layer, QPointF q)
{
    const QPointF c = layer.rect().center();
    QTransform drawing;
    drawing.translate(c.x(), c.y());
    drawing.rotate(layer.rotation());
    if (layer.isMirrored())
        drawing.scale(-1, 1);
    drawing.translate(-c.x(), -c.y());
    return drawing.map(q);
}

QImage paintLayer(ImageLayer& layer, QSize canvasSize)
{
    QImage canvas = transparentPicture(canvasSize);
    QPainter painter(&canvas);
    layer.paint(&painter);
    return canvas;
}

} // namespace

class TestImageLayer : public QObject
{
    Q_OBJECT

private slots:
    void constructorsSetGeometryAndState();
    void cropToContent_data();
    void cropToContent();
    void finishCropsOnlyOpenLayers();
    void rotatedBounds_data();
    void rotatedBounds();
    void hitTestFollowsDrawing_data();
    void hitTestFollowsDrawing();
    void pointsOutsidePictureAreNoHit();
    void pictureFillsRectangleWhateverItsAspect();
    void largePictureIsShrunkOffThePagesThread_data();
    void largePictureIsShrunkOffThePagesThread();
    void replaceImageKeepsOnScreenScale();
    void rubberBandUsesVisibleContent_data();
    void rubberBandUsesVisibleContent();
    void groupStack();
    void copyCarriesPictureAndGeometryButNotIdentity();
};

void TestImageLayer::constructorsSetGeometryAndState()
{
    const QImage rgb(30, 20, QImage::Format_RGB32);
    ImageLayer picture(rgb, nullptr);
    QCOMPARE(picture.rect(), QRectF(0, 0, 30, 20));
    QCOMPARE(picture.image().format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY(picture.isFinished());
    QCOMPARE(picture.type(), int(ImageLayer::ImageLayerGeneral));

    ImageLayer shown(rgb, QSize(90, 40));
    QCOMPARE(shown.rect(), QRectF(0, 0, 90, 40));
    QCOMPARE(shown.imageSize(), QSize(30, 20));

    ImageLayer drawing(QSize(64, 48), nullptr);
    QVERIFY(!drawing.isFinished());
    QCOMPARE(drawing.imageSize(), QSize(64, 48));
    QCOMPARE(qAlpha(drawing.image().pixel(10, 10)), 0);

    // The picture is a copy: painting into the source later does not reach the layer.
    QImage source = pictureWithBox(QSize(10, 10), QRect(0, 0, 10, 10));
    ImageLayer copied(source, nullptr);
    source.fill(Qt::transparent);
    QCOMPARE(copied.image().pixel(5, 5), red);
}

void TestImageLayer::cropToContent_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QRectF>("expectedRect");
    QTest::addColumn<QRect>("boxInPicture");

    QTest::newRow("narrow tall box grows by 30")
        << QRect(200, 100, 40, 300) << QRectF(170, 70, 100, 360) << QRect(30, 30, 40, 300);
    QTest::newRow("small box grows by 45")
        << QRect(300, 300, 10, 10) << QRectF(255, 255, 100, 100) << QRect(45, 45, 10, 10);
    QTest::newRow("odd difference rounds the margin up")
        << QRect(50, 60, 41, 200) << QRectF(20, 30, 101, 260) << QRect(30, 30, 41, 200);
    QTest::newRow("large box is kept") << QRect(10, 20, 150, 120) << QRectF(10, 20, 150, 120) << QRect(0, 0, 150, 120);
    QTest::newRow("box at the corner reaches outside the picture")
        << QRect(0, 0, 10, 10) << QRectF(-45, -45, 100, 100) << QRect(45, 45, 10, 10);
    QTest::newRow("empty picture") << QRect() << QRectF(-50, -50, 100, 100) << QRect();
}

void TestImageLayer::cropToContent()
{
    QFETCH(QRect, box);
    QFETCH(QRectF, expectedRect);
    QFETCH(QRect, boxInPicture);

    ImageLayer layer(pictureWithBox(QSize(640, 480), box), nullptr);
    const QUuid before = layer.uuid();
    layer.cropToContent();

    QCOMPARE(layer.rect(), expectedRect);
    QCOMPARE(layer.imageSize(), expectedRect.toRect().size());
    QVERIFY(layer.uuid() != before);

    // Exactly the box is opaque inside the cut picture; the rest, including what lay outside the
    // source picture, is transparent.
    const QImage& picture = layer.image();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (boxInPicture.contains(x, y) != (qAlpha(picture.pixel(x, y)) == 255))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 wrong").arg(x).arg(y)));
}

void TestImageLayer::finishCropsOnlyOpenLayers()
{
    ImageLayer drawing(QSize(400, 300), nullptr);
    {
        QPainter painter(&drawing.image());
        painter.fillRect(QRect(100, 100, 20, 20), Qt::red);
    }
    drawing.finish(true);
    QVERIFY(drawing.isFinished());
    QCOMPARE(drawing.rect(), QRectF(60, 60, 100, 100));

    // Finishing again, even with cropping asked for, changes nothing, not even the identity.
    const QUuid uuid = drawing.uuid();
    drawing.rect() = QRectF(0, 0, 300, 300);
    drawing.finish(true);
    QCOMPARE(drawing.rect(), QRectF(0, 0, 300, 300));
    QCOMPARE(drawing.uuid(), uuid);

    ImageLayer uncropped(QSize(400, 300), nullptr);
    uncropped.finish(false);
    QVERIFY(uncropped.isFinished());
    QCOMPARE(uncropped.rect(), QRectF(0, 0, 400, 300));
}

void TestImageLayer::rotatedBounds_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<QRect>("expected");

    // The polygon of a QRect's corners reaches x + width, and its bounding QRect includes that
    // column: an unturned rectangle gives one pixel more each way.
    QTest::newRow("0 degrees") << QRectF(10, 20, 100, 50) << 0.0 << false << QRect(10, 20, 101, 51);
    QTest::newRow("90 degrees about the centre") << QRectF(10, 20, 100, 50) << 90.0 << false << QRect(35, -5, 51, 101);
    QTest::newRow("mirroring changes nothing") << QRectF(10, 20, 100, 50) << 90.0 << true << QRect(35, -5, 51, 101);
    QTest::newRow("180 degrees") << QRectF(0, 0, 40, 20) << 180.0 << false << QRect(0, 0, 41, 21);
}

void TestImageLayer::rotatedBounds()
{
    QFETCH(QRectF, rect);
    QFETCH(double, rotation);
    QFETCH(bool, mirrored);
    QFETCH(QRect, expected);

    ImageLayer layer(transparentPicture(rect.size().toSize()), nullptr);
    layer.setRect(rect);
    layer.addRotation(rotation);
    if (mirrored)
        layer.toggleMirrored();
    QCOMPARE(layer.rotatedBounds(), expected);
}

void TestImageLayer::hitTestFollowsDrawing_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("mirrored");

    QTest::newRow("plain") << 0.0 << false;
    QTest::newRow("mirrored") << 0.0 << true;
    QTest::newRow("30 degrees") << 30.0 << false;
    QTest::newRow("30 degrees mirrored") << 30.0 << true;
    QTest::newRow("200 degrees mirrored") << 200.0 << true;
}

void TestImageLayer::hitTestFollowsDrawing()
{
    QFETCH(double, rotation);
    QFETCH(bool, mirrored);

    // An asymmetric picture: a red block near the top-left corner and a blue one lower right, so
    // a mirror or a turn applied the wrong way round moves them to transparent places.
    QImage picture = transparentPicture(QSize(200, 100));
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(20, 10, 30, 30), QColor(red));
        painter.fillRect(QRect(140, 55, 40, 30), QColor(blue));
    }
    ImageLayer layer(picture, nullptr);
    layer.setRect(QRectF(300, 200, 200, 100));
    layer.addRotation(rotation);
    if (mirrored)
        layer.toggleMirrored();

    // The screen position of a drawn pixel maps back onto that pixel (within the rounding of the
    // integer mapping) and hits.
    const QList<QPoint> drawnPixels = {QPoint(35, 25), QPoint(160, 70)};
    for (const QPoint& pixel : drawnPixels) {
        const QPointF canvasPoint = layer.rect().topLeft() + QPointF(pixel) + QPointF(0.5, 0.5);
        const QPoint screen = screenPosition(layer, canvasPoint).toPoint();
        const QPoint mapped = layer.mapToImage(screen);
        QVERIFY2(
            (mapped - pixel).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(pixel.x()).arg(pixel.y()).arg(mapped.x()).arg(mapped.y())));
        QVERIFY(layer.isOpaqueAt(screen));
        QCOMPARE(layer.pixelAt(screen), picture.pixel(pixel));
    }

    // Against the drawing itself: where the painted canvas is fully opaque all around a point the
    // layer is hit there, where it is fully transparent all around it is not. Points near edges are
    // left out: antialiasing and the integer mapping may differ there by a pixel.
    const QImage canvas = paintLayer(layer, QSize(800, 600));
    const auto uniformAlpha = [&canvas](int x, int y, int alpha) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (!canvas.valid(x + dx, y + dy) || qAlpha(canvas.pixel(x + dx, y + dy)) != alpha)
                    return false;
        return true;
    };
    int opaqueChecked = 0, transparentChecked = 0;
    for (int y = 0; y < canvas.height(); y += 3) {
        for (int x = 0; x < canvas.width(); x += 3) {
            if (uniformAlpha(x, y, 255)) {
                ++opaqueChecked;
                if (!layer.isOpaqueAt(QPoint(x, y)))
                    QFAIL(qPrintable(QStringLiteral("drawn pixel %1,%2 is not hit").arg(x).arg(y)));
            } else if (uniformAlpha(x, y, 0)) {
                ++transparentChecked;
                if (layer.isOpaqueAt(QPoint(x, y)))
                    QFAIL(qPrintable(QStringLiteral("transparent pixel %1,%2 is hit").arg(x).arg(y)));
            }
        }
    }
    QVERIFY(opaqueChecked > 100);
    QVERIFY(transparentChecked > 1000);
}

void TestImageLayer::pointsOutsidePictureAreNoHit()
{
    ImageLayer layer(pictureWithBox(QSize(50, 50), QRect(0, 0, 50, 50)), nullptr);
    layer.setRect(QRectF(100, 100, 50, 50));
    QVERIFY(layer.isOpaqueAt(QPoint(100, 100)));
    QVERIFY(layer.isOpaqueAt(QPoint(149, 149)));
    QCOMPARE(layer.pixelAt(QPoint(99, 120)), QRgb(0));
    QCOMPARE(layer.pixelAt(QPoint(150, 120)), QRgb(0));
    QVERIFY(!layer.isOpaqueAt(QPoint(-5, -5)));

    // A half-transparent pixel still counts as a hit; a fully transparent one does not.
    QImage faint = transparentPicture(QSize(10, 10));
    faint.setPixel(3, 3, qRgba(0, 0, 0, 1));
    ImageLayer faintLayer(faint, nullptr);
    QVERIFY(faintLayer.isOpaqueAt(QPoint(3, 3)));
    QVERIFY(!faintLayer.isOpaqueAt(QPoint(4, 3)));
}

void TestImageLayer::pictureFillsRectangleWhateverItsAspect()
{
    // A 200 x 100 picture in a 100 x 100 rectangle is squeezed to fill it.
    ImageLayer layer(pictureWithBox(QSize(200, 100), QRect(0, 0, 200, 100)), nullptr);
    layer.setRect(QRectF(0, 0, 100, 100));
    const QImage canvas = paintLayer(layer, QSize(200, 200));
    QCOMPARE(canvas.pixel(50, 2), red);
    QCOMPARE(canvas.pixel(50, 97), red);
    QCOMPARE(canvas.pixel(2, 50), red);
    QCOMPARE(qAlpha(canvas.pixel(50, 110)), 0);
    QCOMPARE(qAlpha(canvas.pixel(110, 50)), 0);

    // A rectangle under a pixel high draws nothing.
    layer.setRect(QRectF(0, 0, 100, 0.5));
    QCOMPARE(paintLayer(layer, QSize(200, 200)), transparentPicture(QSize(200, 200)));
}

void TestImageLayer::largePictureIsShrunkOffThePagesThread_data()
{
    QTest::addColumn<bool>("page");
    QTest::newRow("the page on screen") << true;
    QTest::newRow("a print or export painter") << false;
}

// 5.4 megapixels of columns, two black and one white, shown twelve times smaller: a smooth shrink
// makes them an even grey of a third white (85 of 255), where the painter's own resampling, two
// pixels a sample, makes half white. On the page the picture shows at once while the thread pool is
// busy, drawn straight, and the layer tells once its smooth copy has come; a print or export painter
// draws the smooth shrink at once (the pool stays free there: the shrink itself may use it).
void TestImageLayer::largePictureIsShrunkOffThePagesThread()
{
    QFETCH(bool, page);
    QImage picture(3000, 1800, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, 0, x % 3 == 2 ? 0xffffffff : 0xff000000);
    for (int y = 1; y < picture.height(); ++y)
        std::memcpy(picture.scanLine(y), picture.constScanLine(0), size_t(picture.bytesPerLine()));
    ImageLayer layer(picture, nullptr);
    layer.setRect(QRectF(0, 0, 250, 150));
    const auto paint = [&] {
        QImage canvas = transparentPicture(QSize(400, 300));
        QPainter painter(&canvas);
        std::unique_ptr<ImageLayer::PaintCacheScope> scope;
        if (page)
            scope = std::make_unique<ImageLayer::PaintCacheScope>(&painter);
        layer.paint(&painter);
        return canvas;
    };
    // Every pixel of the middle row is the even grey.
    const auto smooth = [](const QImage& canvas) {
        for (int x = 2; x < 248; ++x) {
            if (std::abs(qGray(canvas.pixel(x, 75)) - 85) > 12)
                return false;
        }
        return true;
    };
    if (!page) {
        QVERIFY(smooth(paint()));
        return;
    }
    QSignalSpy notices(LayerNotices::instance(), &LayerNotices::appearanceChanged);
    PoolHold hold;
    const QImage first = paint();
    QCOMPARE(qAlpha(first.pixel(125, 75)), 255);
    QCOMPARE(qAlpha(first.pixel(260, 75)), 0);
    QVERIFY(!smooth(first));
    hold.release();
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().value<ImageLayer*>(), &layer);
    QVERIFY(smooth(paint()));
    QCOMPARE(notices.count(), 1);
}

void TestImageLayer::replaceImageKeepsOnScreenScale()
{
    ImageLayer layer(transparentPicture(QSize(100, 50)), nullptr);
    layer.setRect(QRectF(10, 15, 200, 100));
    const QUuid uuid = layer.uuid();
    layer.replaceImage(transparentPicture(QSize(30, 40)));
    QCOMPARE(layer.rect(), QRectF(10, 15, 60, 80));
    QCOMPARE(layer.imageSize(), QSize(30, 40));
    QCOMPARE(layer.uuid(), uuid);
}

void TestImageLayer::rubberBandUsesVisibleContent_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<bool>("inside");

    // A 20 x 20 block in the middle of a 100 x 100 picture at (100, 100): on screen (140..159).
    QTest::newRow("around the block") << 0.0 << QRectF(135, 135, 30, 30) << true;
    QTest::newRow("around the transparent corner only") << 0.0 << QRectF(95, 95, 50, 50) << false;
    QTest::newRow("turned block still inside a wider band") << 45.0 << QRectF(130, 130, 40, 40) << true;
    QTest::newRow("turned block sticks out of the unturned box") << 45.0 << QRectF(139, 139, 22, 22) << false;
}

void TestImageLayer::rubberBandUsesVisibleContent()
{
    QFETCH(double, rotation);
    QFETCH(QRectF, selection);
    QFETCH(bool, inside);

    ImageLayer layer(pictureWithBox(QSize(100, 100), QRect(40, 40, 20, 20)), nullptr);
    layer.setRect(QRectF(100, 100, 100, 100));
    layer.addRotation(rotation);
    QCOMPARE(layer.isInsideRect(selection), inside);
}

void TestImageLayer::groupStack()
{
    ImageLayer a(QSize(1, 1)), b(QSize(1, 1)), c(QSize(1, 1)), d(QSize(1, 1));

    // Only the layer itself: an empty entry, which the next removeLastGroup pops.
    a.addGroup({&a});
    QCOMPARE(a.groups().size(), 1);
    QVERIFY(a.groups().first().isEmpty());
    a.removeLastGroup();
    QVERIFY(a.groups().isEmpty());

    // An empty list is no grouping at all.
    a.addGroup({});
    QVERIFY(a.groups().isEmpty());

    a.addGroup({&a, &c, &b});
    a.addGroup({&a, &b, &c, &d});
    QCOMPARE(a.groups().size(), 2);
    QCOMPARE(a.groups().at(0), (ImageLayer::GroupEntry{&c, &b}));
    QCOMPARE(a.groups().at(1), (ImageLayer::GroupEntry{&d}));
    QCOMPARE(a.groupMembers().size(), 3);
    QVERIFY(std::is_sorted(a.groupMembers().begin(), a.groupMembers().end(),
                           [](const QPointer<ImageLayer>& x, const QPointer<ImageLayer>& y) {
                               return std::less<const ImageLayer*>()(x.data(), y.data());
                           }));

    const QUuid uuid = a.uuid();
    a.removeLastGroup();
    QCOMPARE(a.groups().size(), 1);
    QCOMPARE(a.groupMembers().size(), 2);
    QVERIFY(a.groupMembers().contains(&b) && a.groupMembers().contains(&c));
    QVERIFY(!a.groupMembers().contains(&d));
    QCOMPARE(a.uuid(), uuid);
}

void TestImageLayer::copyCarriesPictureAndGeometryButNotIdentity()
{
    ImageLayer layer(pictureWithBox(QSize(60, 40), QRect(0, 0, 30, 40)), nullptr);
    layer.setRect(QRectF(5.5, 7, 120, 80));
    layer.addRotation(33);
    layer.setLocking(true);
    ImageLayer other(QSize(1, 1));
    layer.addGroup({&layer, &other});

    std::unique_ptr<ImageLayer> copy(layer.makeCopy(ImageLayer::CopyPurpose::Live, QSize(1920, 1080)));
    QCOMPARE(copy->type(), int(ImageLayer::ImageLayerGeneral));
    QCOMPARE(copy->rect(), layer.rect());
    QCOMPARE(copy->rotation(), 33.0);
    QCOMPARE(copy->image(), layer.image());
    QVERIFY(copy->uuid() != layer.uuid());
    QVERIFY(!copy->locking());
    QVERIFY(copy->groups().isEmpty());
    QVERIFY(!copy->isFinished());

    // A deep copy: drawing into the copy leaves the source alone.
    copy->image().fill(Qt::transparent);
    QCOMPARE(layer.image().pixel(1, 1), red);

    copy->setUuid(layer.uuid());
    QCOMPARE(copy->uuid(), layer.uuid());
}

QTEST_MAIN(TestImageLayer)
#include "tst_imagelayer.moc"
