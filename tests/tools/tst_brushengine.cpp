/*
 * Paints synthetic strokes through MPHandler and checks the pixels, tiles, brush settings and
 * engine arguments that result. Small helpers make the points, feed them to a handler and measure
 * the picture it renders; the tests build their own handlers, so paint does not carry over from
 * one to the next. A replacement for libmypaint's stroke function sits between the handler and the
 * engine and records each call's arguments in one global list. That list keeps growing across
 * tests, so a test that reads it must clear it just before the strokes it wants to count.
 */
#include "messagelog.h"
#include "mphandler.h"
#include "mpstroketime.h"
#include "mpsurface.h"
#include "mptile.h"

#include <QDirIterator>
#include <QFile>
#include <QtMath>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <mypaint-brush.h>

// The arguments of every call the adapter makes into the engine's stroke function. The test
// executable's own definition takes the calls and forwards them to libmypaint's.
struct StrokeCall
{
    float x, y, pressure, xtilt, ytilt;
    double dtime;
    float viewZoom, viewRotation, barrelRotation;
};
// Shared by the whole executable and filled by each stroke that reaches the engine, including
// those of tests that never look at it.
static QVector<StrokeCall> strokeCalls;

// The name and parameter list must stay those of libmypaint's header, or the call would be
// recorded and forwarded with shifted arguments.
int mypaint_brush_stroke_to_2_linearsRGB(MyPaintBrush* self, MyPaintSurface2* surface, float x, float y, float pressure,
                                         float xtilt, float ytilt, double dtime, float viewzoom, float viewrotation,
                                         float barrel_rotation)
{
    using StrokeFunction =
        int (*)(MyPaintBrush*, MyPaintSurface2*, float, float, float, float, float, double, float, float, float);
    // RTLD_NEXT starts the search after this executable, so it finds the library's function; a
    // plain lookup would find this one again and recurse without end. The static keeps the result,
    // so the lookup happens once.
    static const auto engine =
        reinterpret_cast<StrokeFunction>(dlsym(RTLD_NEXT, "mypaint_brush_stroke_to_2_linearsRGB"));
    strokeCalls.append({x, y, pressure, xtilt, ytilt, dtime, viewzoom, viewrotation, barrel_rotation});
    return engine(self, surface, x, y, pressure, xtilt, ytilt, dtime, viewzoom, viewrotation, barrel_rotation);
}

namespace {

// Compared as text with what the handler logs: expected 0 times after a good brush and once after
// a rejected one.
const char* const brushTrouble = "Trouble when reading the selected brush !";
// The setting holds the natural logarithm of the radius, which is why the tests pass
// std::log(6.0f) for a radius of 6 pixels.
constexpr int radiusSetting = 3;

// An unopenable file and an empty one both give an empty array, so a caller that depends on the
// content has to check for that.
QByteArray readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A wavy stroke of n points from (left, y) to (right, y), as a hand would draw it.
QVector<QPointF> wave(float left, float right, float y, int n = 80)
{
    // n must be at least 2, because t divides by n - 1 to reach exactly 1 at the last point. The
    // height stays within 12 pixels of y: wave(30, 290, 80) runs from (30, 80) to about (290,
    // 76.6), as sin(6) is about -0.28.
    QVector<QPointF> points;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / (n - 1);
        points.append(QPointF(left + t * (right - left), y + 12 * std::sin(t * 6.0f)));
    }
    return points;
}

// Paints the points as one new stroke and returns the union of the rectangles strokeTo() reported.
// It starts with a null rectangle, which adds nothing to a union, so a stroke that paints nothing
// returns an empty one.
QRect paint(MPHandler& handler, const QVector<QPointF>& points)
{
    handler.startStroke();
    QRect changed;
    for (const QPointF& p : points)
        changed |= handler.strokeTo(float(p.x()), float(p.y()));
    return changed;
}

// Reads the rows as 32-bit pixels, so the picture must be in a 32-bit ARGB format, as
// renderImage()'s is. The default counts the faintest trace of paint, which suits checks that an
// area is empty; tests that want solid paint pass 32.
int countPainted(const QImage& picture, int minAlpha = 1)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            n += qAlpha(line[x]) >= minAlpha;
    }
    return n;
}

// The colour of the painted pixels (alpha-weighted, not premultiplied), ignoring faint edges.
QColor paintedColour(const QImage& picture)
{
    // Sums are divided by the total alpha at the end. A pixel with alpha 128 and premultiplied red
    // 64 adds 64 × 255 = 16320 to r and 128 to weight, which gives 127.5, the red before
    // premultiplying.
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (a < 32)
                continue;
            // Premultiplied channel × 255 is the plain channel weighted by alpha.
            r += qRed(line[x]) * 255.0;
            g += qGreen(line[x]) * 255.0;
            b += qBlue(line[x]) * 255.0;
            weight += a;
        }
    }
    // Without a single pixel of alpha 32 or more there is nothing to average, and the result is an
    // invalid colour.
    if (weight == 0)
        return QColor();
    return QColor(qBound(0, qRound(r / weight), 255), qBound(0, qRound(g / weight), 255),
                  qBound(0, qRound(b / weight), 255));
}

// Hues lie on a circle, so the shorter way round counts: 350 and 10 differ by 340 one way and 20
// the other, and the result is 20.
int hueDistance(int a, int b)
{
    const int d = qAbs(a - b) % 360;
    return qMin(d, 360 - d);
}

// Lists the brushes found in the source tree, but returns paths relative to its root, such as
// "brushes/classic/brush.myb". With ":/" in front they are the resource names, so a brush missing
// from the resources shows up as a failing row.
QStringList brushFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(PAGEMOOR_SOURCE_DIR "/brushes"), {QStringLiteral("*.myb")}, QDir::Files,
                    QDirIterator::Subdirectories);
    const int rootLength = QStringLiteral(PAGEMOOR_SOURCE_DIR "/").size();
    while (it.hasNext())
        files.append(it.next().mid(rootLength));
    // The directory iterator promises no order; sorting keeps the rows in the same order from run
    // to run.
    files.sort();
    return files;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and calls a test once for each row
// that the slot with the same name and "_data" adds.
class TestBrushEngine : public QObject
{
    Q_OBJECT

private slots:
    void everyBrushPaintsInTheChosenColour_data();
    void everyBrushPaintsInTheChosenColour();
    void colourSettings_data();
    void colourSettings();
    void rejectedBrushFallsBackToDefault_data();
    void rejectedBrushFallsBackToDefault();
    void timeStepRule_data();
    void timeStepRule();
    void engineReceivesPointAndFixedView_data();
    void engineReceivesPointAndFixedView();
    void freshSurfaceIsTransparent_data();
    void freshSurfaceIsTransparent();
    void tileCacheConversion_data();
    void tileCacheConversion();
    void paintingAtTileCornerMakesThatTile();
    void strokeRectanglesCoverEveryChange();
    void shownTilesMatchTheirBuffersAfterEveryEvent_data();
    void shownTilesMatchTheirBuffersAfterEveryEvent();
    void clearSurfaceRemovesEveryTile();
    void setSurfaceSizeGrowsAndKeepsPaint();
    void onlyTheFirstHundredTilesArePainted();
    void unknownSettingNumbersAreIgnored();
    void unusablePointsAreDropped_data();
    void unusablePointsAreDropped();
    void firstStrokeWithoutStartStartsWhereItIsTold();
};

void TestBrushEngine::everyBrushPaintsInTheChosenColour_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QColor>("colour");
    const QStringList files = brushFiles();
    // A wrong source directory would yield few rows or none and so test almost nothing; the lower
    // bound turns that into a failure.
    QVERIFY(files.size() >= 17);
    for (const QString& file : files) {
        QTest::addRow("%s red", qPrintable(file)) << ":/" + file << QColor(210, 30, 40);
        QTest::addRow("%s blue", qPrintable(file)) << ":/" + file << QColor(30, 70, 210);
    }
}

// The colour is set before the brush is loaded, so this also shows that the file's own colour does
// not win. The radius is set afterwards, because loading a brush replaces it.
void TestBrushEngine::everyBrushPaintsInTheChosenColour()
{
    QFETCH(QString, resource);
    QFETCH(QColor, colour);
    const QByteArray content = readResource(resource);
    QVERIFY2(!content.isEmpty(), qPrintable(resource + " is not in the resources"));

    MPHandler handler(QSize(320, 160));
    handler.setBrushColor(colour);
    MessageLog log;
    handler.loadBrush(content);
    QCOMPARE(log.count(brushTrouble), 0);
    handler.setBrushValue(radiusSetting, std::log(6.0f));

    paint(handler, wave(30, 290, 80));
    const QImage picture = handler.renderImage();
    const int painted = countPainted(picture, 32);
    QVERIFY2(painted > 50, qPrintable(QStringLiteral("%1 pixels painted").arg(painted)));
    const QColor seen = paintedColour(picture);
    // The hue alone would not do: QColor reports hue -1 for grey, which is only a few degrees from
    // the red row's hue of about 356. The saturation bound is what rejects grey paint there.
    QVERIFY2(hueDistance(seen.hsvHue(), colour.hsvHue()) <= 20 && seen.hsvSaturation() > 100,
             qPrintable(QStringLiteral("painted %1, chosen %2").arg(seen.name(), colour.name())));
}

void TestBrushEngine::colourSettings_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<float>("hue");
    QTest::addColumn<float>("saturation");
    QTest::addColumn<float>("value");
    // QColor gives hue -1 for colours without one, and the handler passes it on divided by 360
    // like any other hue.
    QTest::newRow("grey has no hue") << QColor(128, 128, 128) << -1 / 360.0f << 0.0f << 128 / 255.0f;
    QTest::newRow("black") << QColor(0, 0, 0) << -1 / 360.0f << 0.0f << 0.0f;
    QTest::newRow("white") << QColor(255, 255, 255) << -1 / 360.0f << 0.0f << 1.0f;
    QTest::newRow("red") << QColor(255, 0, 0) << 0.0f << 1.0f << 1.0f;
    QTest::newRow("muted blue") << QColor::fromHsv(200, 100, 50) << 200 / 360.0f << 100 / 255.0f << 50 / 255.0f;
    // The alpha of 40 must leave the brush's opacity setting as it was; the test compares that
    // setting before and after.
    QTest::newRow("alpha is not the brush's") << QColor(0, 255, 0, 40) << 120 / 360.0f << 1.0f << 1.0f;
}

void TestBrushEngine::colourSettings()
{
    QFETCH(QColor, colour);
    QFETCH(float, hue);
    QFETCH(float, saturation);
    QFETCH(float, value);
    MPHandler handler(QSize(64, 64));
    const float opaque = handler.getBrushValue(MYPAINT_BRUSH_SETTING_OPAQUE);
    // A failing QVERIFY2 returns from the lambda only, so the test records the failure and carries
    // on with the steps after it.
    auto check = [&](const char* when) {
        // qFuzzyCompare is relative and of no use near zero, where many of these values lie.
        // Adding 2 to the hue, which may be -1/360, and 1 to the others moves both sides away from
        // zero.
        QVERIFY2(qFuzzyCompare(handler.getBrushValue(MYPAINT_BRUSH_SETTING_COLOR_H) + 2, hue + 2), when);
        QVERIFY2(qFuzzyCompare(handler.getBrushValue(MYPAINT_BRUSH_SETTING_COLOR_S) + 1, saturation + 1), when);
        QVERIFY2(qFuzzyCompare(handler.getBrushValue(MYPAINT_BRUSH_SETTING_COLOR_V) + 1, value + 1), when);
    };
    handler.setBrushColor(colour);
    check("after setting the colour");
    QCOMPARE(handler.getBrushValue(MYPAINT_BRUSH_SETTING_OPAQUE), opaque);
    // Loading a brush file must not bring back the file's own colour.
    handler.loadBrush(readResource(":/brushes/classic/charcoal.myb"));
    check("after loading a brush");
    handler.loadBrush("not a brush");
    check("after a rejected brush");
}

void TestBrushEngine::rejectedBrushFallsBackToDefault_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray brush = readResource(":/brushes/classic/brush.myb");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not json") << QByteArray("this is no brush");
    // left() makes a copy with its own terminating NUL, so this row tests broken JSON only; the
    // last row tests the length.
    QTest::newRow("truncated brush file") << brush.left(brush.size() / 2);
    QTest::newRow("unknown version") << QByteArray(R"({"version": 99, "settings": {}})");
    // A view of the first half of a whole brush file, without a NUL where it ends: the engine must
    // not read on into the rest of the file, which would make a complete, valid brush.
    static const QByteArray whole = readResource(":/brushes/classic/brush.myb");
    // fromRawData() does not copy, so the bytes must outlive this function until the row has run;
    // that is why the whole file is static.
    QTest::newRow("first half of a file, not NUL-terminated")
        << QByteArray::fromRawData(whole.constData(), whole.size() / 2);
}

// A good brush is loaded first, so that finding the default settings afterwards proves they were
// restored and not merely left alone.
void TestBrushEngine::rejectedBrushFallsBackToDefault()
{
    QFETCH(QByteArray, content);
    const MPHandler fresh(QSize(64, 64));
    MPHandler handler(QSize(200, 120));
    const QColor colour(20, 150, 60);
    handler.setBrushColor(colour);
    handler.loadBrush(readResource(":/brushes/classic/charcoal.myb"));

    // Created after the good brush is loaded, so the single message counted below belongs to the
    // rejected one.
    MessageLog log;
    handler.loadBrush(content);
    QCOMPARE(log.count(brushTrouble), 1);
    for (int setting = 0; setting < MYPAINT_BRUSH_SETTINGS_COUNT; ++setting) {
        // The handler keeps the chosen colour through a rejected brush, while the fresh one has
        // its own, so hue, saturation and value are left out. The range works because the three
        // settings have consecutive numbers.
        if (setting >= MYPAINT_BRUSH_SETTING_COLOR_H && setting <= MYPAINT_BRUSH_SETTING_COLOR_V)
            continue;
        QVERIFY2(handler.getBrushValue(setting) == fresh.getBrushValue(setting),
                 qPrintable(QStringLiteral("setting %1").arg(setting)));
    }

    paint(handler, wave(20, 180, 60));
    const QImage picture = handler.renderImage();
    QVERIFY(countPainted(picture, 32) > 50);
    const QColor seen = paintedColour(picture);
    QVERIFY2(hueDistance(seen.hsvHue(), colour.hsvHue()) <= 20, qPrintable(seen.name()));
}

void TestBrushEngine::timeStepRule_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("seconds");
    // Two events in the same millisecond give 0.1 seconds instead of a step of zero; the other
    // rows are plain milliseconds divided by 1000.
    QTest::newRow("same millisecond") << qint64(0) << 0.1;
    QTest::newRow("1 ms") << qint64(1) << 0.001;
    QTest::newRow("one frame") << qint64(16) << 0.016;
    QTest::newRow("a pause") << qint64(1500) << 1.5;
}

void TestBrushEngine::timeStepRule()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(double, seconds);
    QCOMPARE(strokeTimeStep(elapsedMs), seconds);
}

void TestBrushEngine::engineReceivesPointAndFixedView_data()
{
    QTest::addColumn<bool>("startFirst");
    QTest::addColumn<int>("strokesBefore");
    QTest::newRow("point without a started stroke") << false << 0;
    QTest::newRow("first point of the first stroke") << true << 0;
    QTest::newRow("first point after an earlier stroke and a pause") << true << 1;
}

void TestBrushEngine::engineReceivesPointAndFixedView()
{
    QFETCH(bool, startFirst);
    QFETCH(int, strokesBefore);
    MPHandler handler(QSize(200, 200));
    for (int i = 0; i < strokesBefore; ++i)
        paint(handler, wave(20, 180, 100, 10));
    // Long enough that a step taken from the clock could not be mistaken for the first-point step.
    QTest::qSleep(30);

    // Cleared after the handler is built and the earlier strokes are painted, so the size of 2
    // below counts just the two points that follow.
    strokeCalls.clear();
    if (startFirst)
        handler.startStroke();
    handler.strokeTo(50.25f, 60.5f);
    handler.strokeTo(52.0f, 61.0f);
    QCOMPARE(strokeCalls.size(), 2);
    // The first point gets the fixed step in all three rows: with or without startStroke(), and
    // also after a pause, whose length must not leak into the new stroke.
    QCOMPARE(strokeCalls[0].dtime, firstStrokeTimeStep);
    QCOMPARE(strokeCalls[0].x, 50.25f);
    QCOMPARE(strokeCalls[0].y, 60.5f);
    for (const StrokeCall& call : qAsConst(strokeCalls)) {
        QCOMPARE(call.pressure, 1.0f);
        QCOMPARE(call.xtilt, 0.0f);
        QCOMPARE(call.ytilt, 0.0f);
        QCOMPARE(call.viewZoom, 1.0f);
        QCOMPARE(call.viewRotation, 0.0f);
        QCOMPARE(call.barrelRotation, 0.0f);
    }
}

void TestBrushEngine::freshSurfaceIsTransparent_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("mouse engine at start") << QSize(100, 100);
    // Tiles are 64 pixels wide, so 65 pixels need a second, almost unused column and row.
    QTest::newRow("just over one tile") << QSize(65, 65);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("canvas") << QSize(1920, 1080);
}

void TestBrushEngine::freshSurfaceIsTransparent()
{
    QFETCH(QSize, size);
    const MPHandler handler(size);
    const QImage picture = handler.renderImage();
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(countPainted(picture), 0);
    // Tiles come into being when they are painted; neither building the handler nor rendering the
    // picture may create one.
    QCOMPARE(handler.surface().tiles.size(), 0);
}

void TestBrushEngine::tileCacheConversion_data()
{
    QTest::addColumn<QVector<int>>("rgba");
    QTest::addColumn<QRgb>("pixel");
    // A channel is full at 32768 and is scaled to 255 rounding down. In the half-covered row 8192
    // × 255 / 32768 = 63.75 becomes 63 and 16384 gives 127.5, which becomes 127. Both sides are
    // premultiplied.
    QTest::newRow("opaque red") << QVector<int>{32768, 0, 0, 32768} << qRgba(255, 0, 0, 255);
    QTest::newRow("half-covered grey") << QVector<int>{8192, 8192, 8192, 16384} << qRgba(63, 63, 63, 127);
    QTest::newRow("channel order") << QVector<int>{4096, 12288, 20480, 32768} << qRgba(31, 95, 159, 255);
    // Colour without alpha is not a valid premultiplied pixel, so it must come out as zero in all
    // channels.
    QTest::newRow("no alpha is transparent") << QVector<int>{20000, 20000, 20000, 0} << qRgba(0, 0, 0, 0);
}

void TestBrushEngine::tileCacheConversion()
{
    QFETCH(QVector<int>, rgba);
    QFETCH(QRgb, pixel);
    MPTile tile;
    // Asking for the buffer marks the cached picture as outdated, and it stays so until
    // updateCache() converts the buffer again.
    uint16_t* buffer = tile.beginWrite();
    QVERIFY(!tile.isCacheValid());
    // Pixel (5, 3) of the tile.
    for (int c = 0; c < 4; ++c)
        buffer[(3 * MPTile::size + 5) * 4 + c] = uint16_t(rgba[c]);
    tile.updateCache();
    QVERIFY(tile.isCacheValid());
    const QImage& picture = tile.image();
    QCOMPARE(picture.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(picture.pixel(5, 3), pixel);
    // The rest of a new tile must be transparent, so at most the one pixel written, at buffer
    // index (3 × 64 + 5) × 4 = 788, may count.
    QCOMPARE(countPainted(picture), qAlpha(pixel) ? 1 : 0);
}

void TestBrushEngine::paintingAtTileCornerMakesThatTile()
{
    MPHandler handler(QSize(65, 65));
    QCOMPARE(handler.surface().tilesWide, 2);
    QCOMPARE(handler.surface().tilesHigh, 2);
    handler.setBrushValue(radiusSetting, std::log(3.0f));
    // The path crosses (64, 64), where four tiles meet. On a surface of 65 by 65 that pixel is the
    // only one of tile (1, 1) that is visible.
    paint(handler, {{60, 60}, {61, 61}, {62, 62}, {63, 63}, {64, 64}, {64.5, 64.5}, {64.5, 64.5}});

    QVERIFY(handler.surface().findTile(1, 1));
    QVERIFY(qAlpha(handler.renderImage().pixel(64, 64)) > 0);
    // The tiles beyond the surface's two columns and rows get the null tile, never a tile of their own.
    for (MPTile* tile : handler.surface().tiles) {
        // Positions are in pixels: the two columns and rows start at 0 and 64, and a third would
        // start at 128.
        QVERIFY(tile->pos().x() < 128);
        QVERIFY(tile->pos().y() < 128);
    }
}

// Compares the whole picture before and after each event, and requires each changed pixel to lie
// inside the rectangle that event returned. A caller repainting only that rectangle would
// otherwise show stale pixels.
void TestBrushEngine::strokeRectanglesCoverEveryChange()
{
    MPHandler handler(QSize(200, 200));
    handler.loadBrush(readResource(":/brushes/classic/brush.myb"));
    handler.setBrushValue(radiusSetting, std::log(8.0f));
    handler.startStroke();
    QImage before = handler.renderImage();
    int emptyEvents = 0;
    int paintingEventsAfterAnEmptyOne = 0;
    bool lastWasEmpty = false;
    // 120 points over 160 pixels lie about 1.3 pixels apart, far less than the radius of 8, so
    // that some events have no dab to place.
    for (const QPointF& p : wave(20, 180, 100, 120)) {
        const QRect changed = handler.strokeTo(float(p.x()), float(p.y()));
        const QImage after = handler.renderImage();
        bool anyChange = false;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (after.pixel(x, y) == before.pixel(x, y))
                    continue;
                anyChange = true;
                QVERIFY2(changed.contains(x, y), qPrintable(QStringLiteral("(%1, %2) changed outside (%3, %4 %5x%6)")
                                                                .arg(x)
                                                                .arg(y)
                                                                .arg(changed.x())
                                                                .arg(changed.y())
                                                                .arg(changed.width())
                                                                .arg(changed.height())));
            }
        }
        emptyEvents += changed.isEmpty();
        paintingEventsAfterAnEmptyOne += lastWasEmpty && anyChange;
        lastWasEmpty = changed.isEmpty();
        before = after;
    }
    // Events that paint nothing must not spoil the rectangles of the events after them.
    QVERIFY(emptyEvents > 0);
    // Without an empty event followed directly by a painting one, the loop would not have
    // exercised that case, so its occurrence is checked too.
    QVERIFY(paintingEventsAfterAnEmptyOne > 0);
}

// After every event each tile's picture is what its buffer holds, however the engine wrote it
// (smudging brushes read tiles back, sprays scatter dabs over several tiles): compared with a tile
// converted whole from a copy of the same buffer.
void TestBrushEngine::shownTilesMatchTheirBuffersAfterEveryEvent_data()
{
    QTest::addColumn<QString>("resource");
    for (const QString& file : brushFiles())
        QTest::addRow("%s", qPrintable(file)) << ":/" + file;
}

void TestBrushEngine::shownTilesMatchTheirBuffersAfterEveryEvent()
{
    QFETCH(QString, resource);
    MPHandler handler(QSize(300, 200));
    handler.loadBrush(readResource(resource));
    handler.setBrushColor(QColor(30, 120, 200));
    handler.setBrushValue(radiusSetting, std::log(6.0f));
    handler.startStroke();
    int compared = 0;
    for (const QPointF& p : wave(20, 280, 100, 40)) {
        handler.strokeTo(float(p.x()), float(p.y()));
        for (MPTile* tile : handler.surface().tiles) {
            // A new tile has no cached picture to build on, so its conversion covers all pixels.
            // The handler's tile may have converted only parts, and a part it missed shows up as a
            // difference.
            MPTile whole;
            std::memcpy(whole.beginWrite(), tile->pixels(), sizeof(uint16_t) * MPTile::channelCount);
            whole.updateCache();
            QVERIFY(tile->isCacheValid());
            if (tile->image() != whole.image())
                QFAIL(qPrintable(QStringLiteral("tile at (%1, %2) shows other pixels than it holds")
                                     .arg(tile->pos().x())
                                     .arg(tile->pos().y())));
            ++compared;
        }
    }
    // The inner loop does nothing while there are no tiles, so a brush that never paints must fail
    // here instead of passing unchecked.
    QVERIFY(compared > 0);
}

void TestBrushEngine::clearSurfaceRemovesEveryTile()
{
    MPHandler handler(QSize(300, 200));
    handler.loadBrush(readResource(":/brushes/classic/brush.myb"));
    paint(handler, wave(20, 280, 100));
    QVERIFY(countPainted(handler.renderImage()) > 0);
    QVERIFY(!handler.surface().tiles.isEmpty());

    handler.clearSurface();
    QCOMPARE(handler.surface().tiles.size(), 0);
    QCOMPARE(countPainted(handler.renderImage()), 0);

    // The next stroke starts on a clean surface.
    paint(handler, wave(20, 100, 50));
    const QImage picture = handler.renderImage();
    QVERIFY(countPainted(picture) > 0);
    // The second stroke ends at x = 100 while the first reached 280, so paint from x = 150 on
    // could only be left over from before the clearing.
    QCOMPARE(countPainted(picture.copy(150, 0, 150, 200)), 0);
}

void TestBrushEngine::setSurfaceSizeGrowsAndKeepsPaint()
{
    MPHandler handler(QSize(100, 100));
    handler.loadBrush(readResource(":/brushes/classic/brush.myb"));
    // This stroke lies wholly beyond the 100 by 100 surface and must create no tile. The same
    // points are painted again after the growth, when they must show.
    paint(handler, wave(230, 290, 150, 30));
    QCOMPARE(handler.surface().tiles.size(), 0);

    paint(handler, wave(10, 90, 50, 30));
    const QImage small = handler.renderImage();
    QVERIFY(countPainted(small) > 0);

    handler.setSurfaceSize(QSize(300, 200));
    // Partly used tiles count as whole ones: 300 / 64 = 4.7 makes 5 columns and 200 / 64 = 3.1
    // makes 4 rows.
    QCOMPARE(handler.surface().tilesWide, 5);
    QCOMPARE(handler.surface().tilesHigh, 4);
    QImage grown = handler.renderImage();
    QCOMPARE(grown.size(), QSize(300, 200));
    QCOMPARE(grown.copy(0, 0, 100, 100), small);

    paint(handler, wave(230, 290, 150, 30));
    grown = handler.renderImage();
    QVERIFY(countPainted(grown.copy(200, 100, 100, 100)) > 0);
    QCOMPARE(grown.copy(0, 0, 100, 100), small);
}

void TestBrushEngine::onlyTheFirstHundredTilesArePainted()
{
    // The x in pixels where the last permitted tile column ends. The stroke runs from 150 pixels
    // before it to 150 after it, so one stroke shows both sides of the limit.
    const int hundredTiles = MPSurface::maxTiles * MPTile::size;
    MPHandler handler(QSize(hundredTiles + 200, 100));
    handler.loadBrush(readResource(":/brushes/classic/brush.myb"));
    handler.setBrushValue(radiusSetting, std::log(4.0f));
    paint(handler, wave(hundredTiles - 150, hundredTiles + 150, 50, 150));

    const QImage picture = handler.renderImage();
    QVERIFY(countPainted(picture.copy(hundredTiles - 150, 0, 150, 100)) > 0);
    QCOMPARE(countPainted(picture.copy(hundredTiles, 0, 200, 100)), 0);
    for (MPTile* tile : handler.surface().tiles)
        QVERIFY(tile->pos().x() < hundredTiles);
}

void TestBrushEngine::unknownSettingNumbersAreIgnored()
{
    MPHandler handler(QSize(64, 64));
    handler.setBrushValue(radiusSetting, std::log(20.0f));
    QCOMPARE(handler.getBrushValue(radiusSetting), std::log(20.0f));

    QVector<float> before;
    for (int setting = 0; setting < MYPAINT_BRUSH_SETTINGS_COUNT; ++setting)
        before.append(handler.getBrushValue(setting));
    handler.setBrushValue(-1, 5.0f);
    // The count itself is the first number past the valid ones, the place where a check that is
    // off by one would let the write through.
    handler.setBrushValue(MYPAINT_BRUSH_SETTINGS_COUNT, 5.0f);
    handler.setBrushValue(100000, 5.0f);
    QCOMPARE(handler.getBrushValue(-1), 0.0f);
    QCOMPARE(handler.getBrushValue(MYPAINT_BRUSH_SETTINGS_COUNT), 0.0f);
    // The ignored writes must not have landed in a neighbouring setting either, so all valid ones
    // are compared with their earlier values.
    for (int setting = 0; setting < MYPAINT_BRUSH_SETTINGS_COUNT; ++setting)
        QCOMPARE(handler.getBrushValue(setting), before[setting]);
}

void TestBrushEngine::unusablePointsAreDropped_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("x not a number") << nan << 100.0f;
    QTest::newRow("y not a number") << 100.0f << nan;
    QTest::newRow("x infinite") << inf << 100.0f;
    QTest::newRow("y minus infinity") << 100.0f << -inf;
    // Finite numbers can be unusable too. 1e8 still fits a 32-bit integer while 5e9 does not, so
    // the rows cover both kinds.
    QTest::newRow("x 1e8") << 1e8f << 100.0f;
    QTest::newRow("y -1e8") << 100.0f << -1e8f;
    QTest::newRow("x 5e9") << 5e9f << 100.0f;
    QTest::newRow("y 1e10") << 100.0f << 1e10f;
    QTest::newRow("x -1e12") << -1e12f << 100.0f;
}

// A point the engine cannot use is not given to it: no line from the surface's corner, no abort,
// and the stroke goes on from the point before it.
void TestBrushEngine::unusablePointsAreDropped()
{
    QFETCH(float, x);
    QFETCH(float, y);
    // The default brush: its radius does not grow with pressure, as the brush files' do.
    MPHandler handler(QSize(400, 200));
    handler.setBrushValue(radiusSetting, std::log(3.0f));
    handler.startStroke();
    const QVector<QPointF> before = wave(200, 300, 150, 20);
    const QVector<QPointF> after = wave(300, 380, 150, 20);
    for (const QPointF& p : before)
        handler.strokeTo(float(p.x()), float(p.y()));

    // The points before the bad one have already been recorded; from here the list shows that the
    // bad point adds no call and that each later point adds exactly one.
    strokeCalls.clear();
    QCOMPARE(handler.strokeTo(x, y), QRect());
    QCOMPARE(strokeCalls.size(), 0);
    for (const QPointF& p : after)
        handler.strokeTo(float(p.x()), float(p.y()));
    QCOMPARE(strokeCalls.size(), after.size());

    const QImage picture = handler.renderImage();
    QVERIFY(countPainted(picture.copy(200, 120, 200, 60), 32) > 50);
    // Everything painted lies along the wave, which keeps within 12 pixels of y = 150 and right of
    // x = 200; the corner and the edges stay empty.
    QCOMPARE(countPainted(picture.copy(0, 0, 190, 200)), 0);
    // The wave rises no higher than y = 138 and the radius is 3, so proper paint stays below y =
    // 135 and clear of this area.
    QCOMPARE(countPainted(picture.copy(0, 0, 400, 125)), 0);
}

// The brush's constructor strokes out of sight to settle the engine; a handler whose first point
// comes without startStroke() must start there, not join the settling stroke's last point.
void TestBrushEngine::firstStrokeWithoutStartStartsWhereItIsTold()
{
    MPHandler handler(QSize(320, 240));
    handler.setBrushValue(radiusSetting, std::log(3.0f));
    // startStroke() is left out on purpose. The wave keeps between y = 168 and 192 and starts at x
    // = 150, so paint left of 140 or above 155 would mean a line drawn in from somewhere else.
    for (const QPointF& p : wave(150, 300, 180, 60))
        handler.strokeTo(float(p.x()), float(p.y()));

    const QImage picture = handler.renderImage();
    QVERIFY(countPainted(picture.copy(150, 160, 170, 40), 32) > 50);
    QCOMPARE(countPainted(picture.copy(0, 0, 140, 240)), 0);
    QCOMPARE(countPainted(picture.copy(0, 0, 320, 155)), 0);
}

// The test class is defined in this source file and not in a header, so the moc output has to be
// included below, where the class is known.
QTEST_MAIN(TestBrushEngine)
#include "tst_brushengine.moc"
