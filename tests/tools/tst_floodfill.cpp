#include "floodfill.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {

constexpr QRgb white = 0xffffffff;
constexpr QRgb black = 0xff000000;
constexpr QRgb red = 0xffff0000;

// A white picture with a black vertical line at column `lineX`.
QImage dividedPicture(int width, int height, int lineX, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage picture(width, height, format);
    picture.fill(white);
    for (int y = 0; y < height; ++y)
        picture.setPixel(lineX, y, black);
    return picture;
}

QImage transparentLike(const QImage& picture)
{
    QImage target(picture.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    return target;
}

int countPixels(const QImage& picture, QRgb value)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == value;
    return count;
}

// The region as a plain breadth-first search over QImage::pixel finds it, with the matching rule
// written out in double precision.
QVector<bool> referenceRegion(const QImage& picture, QPoint seed, int tolerance)
{
    const QRgb s = picture.pixel(seed);
    const double limit = std::floor(double(tolerance) * tolerance);
    const auto matches = [&](QRgb v) {
        const auto squared = [](int d) { return double(d) * d; };
        return v == s || squared(qAlpha(v) - qAlpha(s)) + squared(qRed(v) - qRed(s)) + squared(qGreen(v) - qGreen(s)) +
                                 squared(qBlue(v) - qBlue(s)) <=
                             limit;
    };
    QVector<bool> inside(picture.width() * picture.height(), false);
    QVector<QPoint> queue{seed};
    inside[seed.y() * picture.width() + seed.x()] = true;
    for (int i = 0; i < queue.size(); ++i) {
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint p = queue[i] + step;
            if (!picture.rect().contains(p) || inside[p.y() * picture.width() + p.x()] || !matches(picture.pixel(p)))
                continue;
            inside[p.y() * picture.width() + p.x()] = true;
            queue.append(p);
        }
    }
    return inside;
}

} // namespace

class TestFloodFill : public QObject
{
    Q_OBJECT

private slots:
    void fillStopsAtLine_data();
    void fillStopsAtLine();
    void toleranceLimits_data();
    void toleranceLimits();
    void fillFollowsConnectedRegionOnly();
    void regionMatchesReferenceSearch_data();
    void regionMatchesReferenceSearch();
    void sourceAndTargetMayBeOnePicture();
    void halfTransparentColourComposites();
    void transparentColourPaintsNothing();
    void eraseRemovesRegion_data();
    void eraseRemovesRegion();
    void seedOutsideDoesNothing_data();
    void seedOutsideDoesNothing();
    void otherSourceFormatsCompareAsPixelReports();
};

void TestFloodFill::fillStopsAtLine_data()
{
    QTest::addColumn<QPoint>("seed");
    QTest::addColumn<int>("painted");

    // 20 × 10 picture, line at column 6: 6 columns left of it, 13 right of it.
    QTest::newRow("left side") << QPoint(2, 5) << 6 * 10;
    QTest::newRow("right side") << QPoint(15, 5) << 13 * 10;
    QTest::newRow("seed on the top-left corner") << QPoint(0, 0) << 6 * 10;
    QTest::newRow("seed on the bottom-right corner") << QPoint(19, 9) << 13 * 10;
    QTest::newRow("seed on the line") << QPoint(6, 3) << 10;
}

void TestFloodFill::fillStopsAtLine()
{
    QFETCH(QPoint, seed);
    QFETCH(int, painted);

    const QImage source = dividedPicture(20, 10, 6);
    QImage target = transparentLike(source);
    FloodFill::fill(source, &target, seed, red, 100);

    QCOMPARE(countPixels(target, red), painted);
    QCOMPARE(countPixels(target, 0), 200 - painted);
    // Nothing crosses the line: the other side stays untouched.
    const int otherSide = seed.x() < 6 ? 15 : 2;
    if (seed.x() != 6)
        QCOMPARE(target.pixel(otherSide, seed.y()), QRgb(0));
}

void TestFloodFill::toleranceLimits_data()
{
    QTest::addColumn<QRgb>("neighbour");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("included");

    // Squared channel differences against white, summed, compared with tolerance².
    QTest::newRow("tolerance 0, equal") << white << 0 << true;
    QTest::newRow("tolerance 0, one step off") << QRgb(0xfffffffe) << 0 << false;
    QTest::newRow("tolerance 1, one channel one step off") << QRgb(0xfffffffe) << 1 << true;
    QTest::newRow("tolerance 1, two channels one step off") << QRgb(0xfffffefe) << 1 << false;
    QTest::newRow("tolerance 1, one channel two steps off") << QRgb(0xfffffffd) << 1 << false;
    QTest::newRow("tolerance 15, 225 exactly") << QRgb(0xfff0ffff) << 15 << true;            // 15²
    QTest::newRow("tolerance 15, 226") << QRgb(0xfff0fffe) << 15 << false;                   // 15² + 1
    QTest::newRow("tolerance 100, 10000 exactly") << QRgb(0xff9bffff) << 100 << true;        // 100²
    QTest::newRow("tolerance 100, 10001") << QRgb(0xff9bfffe) << 100 << false;               // 100² + 1
    QTest::newRow("tolerance 100, spread over channels") << QRgb(0xceceffff) << 100 << true; // 2 × 49²
    QTest::newRow("tolerance 100, alpha counts") << QRgb(0x9bffffff) << 100 << true;         // 100² in A
    QTest::newRow("tolerance 100, black line") << black << 100 << false;
}

void TestFloodFill::toleranceLimits()
{
    QFETCH(QRgb, neighbour);
    QFETCH(int, tolerance);
    QFETCH(bool, included);

    // A column of the neighbour colour between two white fields: the right field is reached only
    // through the column, so it tells whether the column matched.
    QImage source(9, 3, QImage::Format_ARGB32);
    source.fill(white);
    for (int y = 0; y < 3; ++y)
        source.setPixel(4, y, neighbour);

    QImage target = transparentLike(source);
    FloodFill::fill(source, &target, QPoint(0, 1), red, tolerance);

    QCOMPARE(target.pixel(4, 1) == red, included);
    QCOMPARE(target.pixel(8, 1) == red, included);
    QCOMPARE(target.pixel(0, 0), red);
}

void TestFloodFill::fillFollowsConnectedRegionOnly()
{
    // A closed black ring with white inside and outside, and a spiral-like corridor: the fill reaches
    // every pixel connected through edges, never through corners alone.
    QImage source(40, 30, QImage::Format_ARGB32_Premultiplied);
    source.fill(white);
    {
        QPainter painter(&source);
        painter.setPen(QPen(QColor(Qt::black), 1));
        painter.drawRect(5, 5, 20, 15);  // ring: inside 6..24 × 6..19
        painter.drawLine(30, 0, 30, 25); // wall with a gap below row 25
        painter.drawLine(35, 5, 35, 29); // wall with a gap above row 5
    }
    source.setPixel(0, 29, black);
    source.setPixel(1, 28, black); // (0, 28)… touches (1, 29) only diagonally
    source.setPixel(0, 27, black);
    source.setPixel(1, 29, white);

    QImage target = transparentLike(source);
    FloodFill::fill(source, &target, QPoint(10, 10), red, 0);
    QCOMPARE(countPixels(target, red), 19 * 14);
    QCOMPARE(target.pixel(4, 10), QRgb(0));

    target = transparentLike(source);
    FloodFill::fill(source, &target, QPoint(2, 2), red, 0);
    // The corridors between the walls are reached around their gaps.
    QCOMPARE(target.pixel(32, 2), red);
    QCOMPARE(target.pixel(37, 28), red);
    QCOMPARE(target.pixel(10, 10), QRgb(0));
    // (0, 28) is enclosed by the two black pixels and the picture's edge.
    QCOMPARE(target.pixel(0, 28), QRgb(0));
    QCOMPARE(target.pixel(1, 29), red);
}

void TestFloodFill::regionMatchesReferenceSearch_data()
{
    QTest::addColumn<quint32>("randomSeed");
    QTest::addColumn<int>("tolerance");

    QTest::newRow("exact colour") << 1u << 0;
    QTest::newRow("tolerance 15") << 2u << 15;
    QTest::newRow("tolerance 30") << 3u << 30;
    QTest::newRow("tolerance 100") << 4u << 100;
}

void TestFloodFill::regionMatchesReferenceSearch()
{
    QFETCH(quint32, randomSeed);
    QFETCH(int, tolerance);

    // Speckled pictures of a few close colours make regions full of holes, bays and spirals; every
    // seed fills exactly the connected pixels a plain search finds.
    QRandomGenerator random(randomSeed);
    const QRgb palette[] = {white, 0xfff4f4f4, 0xffe0e0e0, 0xd0ffffff, 0xff808080};
    QImage source(97, 61, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, random.bounded(10) < 6 ? white : palette[random.bounded(5)]);

    for (int i = 0; i < 8; ++i) {
        const QPoint seed(random.bounded(source.width()), random.bounded(source.height()));
        QImage target = transparentLike(source);
        FloodFill::fill(source, &target, seed, red, tolerance);

        const QVector<bool> expected = referenceRegion(source, seed, tolerance);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                QVERIFY2(
                    (target.pixel(x, y) == red) == expected[y * source.width() + x],
                    qPrintable(
                        QStringLiteral("seed (%1, %2), pixel (%3, %4)").arg(seed.x()).arg(seed.y()).arg(x).arg(y)));
    }
}

void TestFloodFill::sourceAndTargetMayBeOnePicture()
{
    // Filled in place: the region is found on the unchanged picture before painting starts, so the
    // colour written into the picture never becomes part of the search.
    QImage picture = dividedPicture(20, 10, 6);
    FloodFill::fill(picture, &picture, QPoint(2, 2), black, 100);

    QCOMPARE(countPixels(picture, black), 6 * 10 + 10);
    QCOMPARE(picture.pixel(15, 5), white);
}

void TestFloodFill::halfTransparentColourComposites()
{
    // An opaque red region filled with half-transparent blue gets the blue composited over it.
    QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
    picture.fill(red);
    const QRgb halfBlue = qRgba(0, 0, 255, 128);
    FloodFill::fill(picture, &picture, QPoint(5, 5), halfBlue, 100);

    QImage expected(10, 10, QImage::Format_ARGB32_Premultiplied);
    expected.fill(red);
    {
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), QColor::fromRgba(halfBlue));
    }
    QCOMPARE(picture.pixel(3, 3), expected.pixel(3, 3));
    QCOMPARE(qAlpha(picture.pixel(3, 3)), 255);
    QVERIFY(qAbs(qRed(picture.pixel(3, 3)) - 127) <= 1);
    QVERIFY(qAbs(qBlue(picture.pixel(3, 3)) - 128) <= 1);
}

void TestFloodFill::transparentColourPaintsNothing()
{
    QImage picture = dividedPicture(20, 10, 6);
    const QImage before = picture;
    FloodFill::fill(picture, &picture, QPoint(2, 2), 0, 100);
    QCOMPARE(picture, before);
    FloodFill::erase(picture, &picture, QPoint(2, 2), 0, 100);
    QCOMPARE(picture, before);
}

void TestFloodFill::eraseRemovesRegion_data()
{
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<int>("remainingAlpha");

    QTest::newRow("opaque colour removes completely") << QRgb(0xff000000) << 0;
    QTest::newRow("colour of any hue removes alike") << QRgb(0xff12ab34) << 0;
    QTest::newRow("half alpha removes half") << QRgb(0x80000000) << 127;
}

void TestFloodFill::eraseRemovesRegion()
{
    QFETCH(QRgb, color);
    QFETCH(int, remainingAlpha);

    // The picture editor's colour removal: the white side is cut out of a copy of the picture.
    const QImage source = dividedPicture(20, 10, 6);
    QImage target = source;
    FloodFill::erase(source, &target, QPoint(15, 5), color, 15);

    QVERIFY(qAbs(qAlpha(target.pixel(15, 5)) - remainingAlpha) <= 1);
    QVERIFY(qAbs(qAlpha(target.pixel(19, 0)) - remainingAlpha) <= 1);
    QCOMPARE(target.pixel(6, 5), black);
    QCOMPARE(target.pixel(2, 5), white);
}

void TestFloodFill::seedOutsideDoesNothing_data()
{
    QTest::addColumn<QPoint>("seed");

    QTest::newRow("left") << QPoint(-1, 5);
    QTest::newRow("above") << QPoint(3, -1);
    QTest::newRow("right edge + 1") << QPoint(20, 5);
    QTest::newRow("bottom edge + 1") << QPoint(3, 10);
    QTest::newRow("far away") << QPoint(100000, -100000);
}

void TestFloodFill::seedOutsideDoesNothing()
{
    QFETCH(QPoint, seed);

    const QImage source = dividedPicture(20, 10, 6);
    QImage target = source;
    FloodFill::fill(source, &target, seed, red, 100);
    QCOMPARE(target, source);
    FloodFill::erase(source, &target, seed, black, 100);
    QCOMPARE(target, source);

    // An empty picture has no inside at all.
    QImage empty;
    FloodFill::fill(empty, &target, QPoint(0, 0), red, 100);
    QCOMPARE(target, source);
}

void TestFloodFill::otherSourceFormatsCompareAsPixelReports()
{
    // A grab or a loaded picture may come in any format; its pixels compare as QImage::pixel gives them.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_RGBA8888}) {
        const QImage source = dividedPicture(20, 10, 6, format);
        QImage target = transparentLike(source);
        FloodFill::fill(source, &target, QPoint(15, 5), red, 0);
        QCOMPARE(countPixels(target, red), 13 * 10);
    }
}

QTEST_GUILESS_MAIN(TestFloodFill)
#include "tst_floodfill.moc"
