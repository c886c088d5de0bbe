// Pictures from a book's files or the user's disk, decoded within the budget: fitted pictures never
// take their whole size in memory (a 20000 x 20000 PNG among them), whole pictures beyond a limit are
// refused before anything is decoded, and hostile files give a null picture, never a crash or a hang.

#include "../common/residentmemory.h"
#include "../common/solidpng.h"
#include "../common/urllikenames.h"
#include "localurl.h"
#include "picturefile.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Creates missing parent folders, then replaces the file's content. A failed open or a short write
// gives false, so callers wrap the call in QVERIFY; an empty array writes 0 of 0 bytes and counts
// as success, which the empty-file row needs.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A 20000 x 20000 PNG of one colour: 1.6 GB decoded whole. Made once.
const QByteArray& hugePng()
{
    // A function-local static, built at the first call and kept until the program ends, so the
    // returned reference stays valid for both initTestCase() and hostileFiles_data().
    static const QByteArray png = SolidPng::file(20000, 20000, QColor(200, 30, 40));
    return png;
}

} // namespace

// Qt Test runs initTestCase() first, then the test slots in their declared order. A slot named
// like a test plus _data fills that test's table beforehand, and the test runs once per row.
// fitted() and wholeWithinItsLimit() share the pictures that initTestCase() writes.
class TestPictureFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitted_data();
    void fitted();
    void hostileFiles_data();
    void hostileFiles();
    void wholeWithinItsLimit();
    void pathOfUrls_data();
    void pathOfUrls();

private:
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// A failed check here keeps Qt Test from running the test functions, so the tests can rely on
// these pictures being on disk.
void TestPictureFile::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(file("huge.png"), hugePng()));
    QVERIFY(writeBytes(file("interlaced.png"), SolidPng::file(3001, 2003, QColor(10, 200, 40), true)));
    QVERIFY(writeBytes(file("wide.png"), SolidPng::file(9000, 30, QColor(0, 0, 255))));
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(QColor(90, 90, 20));
    QVERIFY(small.save(file("small.png")));
    QImage photo(4000, 3000, QImage::Format_RGB888);
    photo.fill(QColor(30, 90, 200));
    QVERIFY(photo.save(file("photo.jpg"), "JPEG", 95));
    // Left half transparent, right half opaque red: the fitted picture's alpha follows the halves and
    // the transparent half adds no colour to the red.
    QImage halves(400, 400, QImage::Format_ARGB32);
    halves.fill(Qt::transparent);
    for (int y = 0; y < 400; ++y) {
        for (int x = 200; x < 400; ++x)
            halves.setPixel(x, y, qRgba(255, 0, 0, 255));
    }
    QVERIFY(halves.save(file("halves.png")));
    // A PNG named .jpg, as a book's custom background file is named whatever it holds.
    QVERIFY(writeBytes(file("background.jpg"), SolidPng::file(3000, 3000, QColor(250, 200, 0))));
}

// Each row gives a file, the box to fit it into, the size that must come out, one pixel to probe,
// and that pixel's colour and alpha. Expected sizes keep the proportions within the box and drop
// fractions.
void TestPictureFile::fitted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("alpha");
    // A 20000 x 20000 PNG takes 1.6 GB whole; fitted into a tile it is averaged row by row.
    QTest::newRow("20000 x 20000 PNG into a tile")
        << "huge.png" << QSize(170, 96) << QSize(96, 96) << QPoint(50, 50) << QColor(200, 30, 40) << 255;
    QTest::newRow("long strip") << "wide.png" << QSize(300, 300) << QSize(300, 1) << QPoint(299, 0) << QColor(0, 0, 255)
                                << 255;
    // The height decides: 3001 * 200 / 2003 = 299.65, cut to 299.
    QTest::newRow("interlaced PNG, decoded whole within the budget")
        << "interlaced.png" << QSize(300, 200) << QSize(299, 200) << QPoint(150, 100) << QColor(10, 200, 40) << 255;
    QTest::newRow("smaller than the box, not enlarged")
        << "small.png" << QSize(300, 200) << QSize(40, 30) << QPoint(39, 29) << QColor(90, 90, 20) << 255;
    QTest::newRow("JPEG scaled by its decoder")
        << "photo.jpg" << QSize(400, 400) << QSize(400, 300) << QPoint(200, 150) << QColor(30, 90, 200) << 255;
    // The probe at x = 10 covers source columns near 40, well inside the transparent half. With
    // alpha 0 expected, fitted() leaves the colour unchecked.
    QTest::newRow("transparent half, left")
        << "halves.png" << QSize(100, 100) << QSize(100, 100) << QPoint(10, 50) << QColor(0, 0, 0) << 0;
    QTest::newRow("transparent half, right")
        << "halves.png" << QSize(100, 100) << QSize(100, 100) << QPoint(90, 50) << QColor(255, 0, 0) << 255;
    QTest::newRow("PNG named .jpg") << "background.jpg" << QSize(1280, 720) << QSize(720, 720) << QPoint(360, 360)
                                    << QColor(250, 200, 0) << 255;
}

void TestPictureFile::fitted()
{
    QFETCH(QString, name);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    QFETCH(QPoint, probe);
    QFETCH(QColor, colour);
    QFETCH(int, alpha);
    // The reset must come before the call: VmHWM is the highest resident size so far, and an
    // earlier row's peak would otherwise count here. VmRSS is the starting level, so the
    // difference is the growth at the worst moment of the call, in MiB.
    QVERIFY(ResidentMemory::resetPeak());
    const double before = ResidentMemory::mib("VmRSS");
    const QImage picture = PictureFile::fitted(file(name), box);
    const double grown = ResidentMemory::mib("VmHWM") - before;
    // On a mismatch QCOMPARE returns from the test, so a null or smaller picture doesn't reach the
    // pixel read below.
    QCOMPARE(picture.size(), expected);
    QCOMPARE(picture.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb pixel = picture.pixel(probe);
    // Averaging and JPEG compression may shift values a little, hence the margins of 2 for alpha
    // and 3 per colour channel. A transparent pixel has no colour worth comparing.
    QVERIFY2(qAbs(qAlpha(pixel) - alpha) <= 2, qPrintable(QString::number(qAlpha(pixel))));
    if (alpha > 0) {
        QVERIFY2(qAbs(qRed(pixel) - colour.red()) <= 3 && qAbs(qGreen(pixel) - colour.green()) <= 3 &&
                     qAbs(qBlue(pixel) - colour.blue()) <= 3,
                 qPrintable(QColor(pixel).name()));
    }
    // Never the whole picture: the largest, whole, would take 1.6 GB.
    QVERIFY2(grown < 64, qPrintable(QString::number(grown)));
    QCOMPARE(PictureFile::size(file(name)).isValid(), true);
}

// The files are written while the table is filled, after initTestCase() has checked the folder.
// The size column is what PictureFile::size() must report; decoding must fail in every row, even
// where the size can be read.
void TestPictureFile::hostileFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const QByteArray& huge = hugePng();

    QVERIFY(writeBytes(file("truncated.png"), huge.left(huge.size() / 10)));
    QTest::newRow("truncated in its data") << file("truncated.png") << QSize(20000, 20000);
    // 33 bytes are the 8-byte PNG signature plus the 25 bytes of the IHDR chunk: length 4, type 4,
    // data 13, checksum 4.
    QVERIFY(writeBytes(file("header-only.png"), huge.left(33)));
    // Qt's reader wants more than the header chunk before it tells the size.
    QTest::newRow("header only") << file("header-only.png") << QSize();
    // A header claiming 200000 x 10: within no decoder's sides.
    QByteArray wide = SolidPng::file(10, 10, Qt::red);
    // Bytes 16 to 19 of a PNG hold the width, most significant byte first: 0x00030d40 = 200000.
    // The chunk's checksum is left as it was, so it no longer matches.
    wide[16] = char(0x00);
    wide[17] = char(0x03);
    wide[18] = char(0x0d);
    wide[19] = char(0x40);
    QVERIFY(writeBytes(file("claims-wide.png"), wide));
    QTest::newRow("header claims 200000 wide, damaged checksum") << file("claims-wide.png") << QSize();
    QVERIFY(writeBytes(file("text.png"), "not a picture at all"));
    QTest::newRow("text named .png") << file("text.png") << QSize();
    QVERIFY(writeBytes(file("empty.png"), QByteArray()));
    QTest::newRow("empty file") << file("empty.png") << QSize();
    QVERIFY(QDir().mkpath(file("folder.png")));
    QTest::newRow("folder") << file("folder.png") << QSize();
    // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so it
    // would hang the test.
    QVERIFY(mkfifo(QFile::encodeName(file("fifo.png")).constData(), 0600) == 0);
    QTest::newRow("FIFO") << file("fifo.png") << QSize();
    QTest::newRow("missing") << file("missing.png") << QSize();
    QTest::newRow("kernel file") << QStringLiteral("/proc/self/status") << QSize();
    QTest::newRow("empty path") << QString() << QSize();
}

void TestPictureFile::hostileFiles()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QVERIFY(ResidentMemory::resetPeak());
    const double before = ResidentMemory::mib("VmRSS");
    QVERIFY(PictureFile::fitted(path, QSize(200, 200)).isNull());
    QVERIFY(PictureFile::whole(path, PictureFile::budget).isNull());
    QCOMPARE(PictureFile::size(path), size);
    const double grown = ResidentMemory::mib("VmHWM") - before;
    QVERIFY2(grown < 64, qPrintable(QString::number(grown)));
}

void TestPictureFile::wholeWithinItsLimit()
{
    // Beyond the limit nothing is decoded at all.
    QVERIFY(ResidentMemory::resetPeak());
    const double before = ResidentMemory::mib("VmRSS");
    QVERIFY(PictureFile::whole(file("huge.png"), PictureFile::budget).isNull());
    QVERIFY2(ResidentMemory::mib("VmHWM") - before < 64, "the huge picture was decoded");

    // 640,000 bytes at 4 per pixel. The limit is inclusive: 639,999 refuses the picture and
    // 640,000 lets it through.
    const qint64 halvesBytes = 400 * 400 * 4;
    QVERIFY(PictureFile::whole(file("halves.png"), halvesBytes - 1).isNull());
    const QImage halves = PictureFile::whole(file("halves.png"), halvesBytes);
    QCOMPARE(halves.size(), QSize(400, 400));
    QCOMPARE(halves.format(), QImage::Format_ARGB32_Premultiplied);
    // PNG is lossless and nothing is scaled here, so the pixels must match exactly, without the
    // margins of fitted().
    QCOMPARE(halves.pixel(300, 10), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(halves.pixel(10, 10)), 0);
    QCOMPARE(PictureFile::whole(file("interlaced.png"), PictureFile::budget).size(), QSize(3001, 2003));
}

void TestPictureFile::pathOfUrls_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("path");
    for (const UrlLikeName& name : kUrlLikeNames) {
        const QString path = file(QString::fromUtf8(name.stem) + QStringLiteral(".png"));
        // The stem serves as the row's name; the path goes through LocalUrl::fromPath() and must
        // come back from pathOf() unchanged.
        QTest::newRow(name.stem) << LocalUrl::fromPath(path) << path;
    }
    QTest::newRow("resource") << QUrl(QStringLiteral("qrc:/files/backgrounds/back1.jpg"))
                              << QStringLiteral(":/files/backgrounds/back1.jpg");
    QTest::newRow("web address") << QUrl(QStringLiteral("http://127.0.0.1/x.png")) << QString();
    QTest::newRow("empty") << QUrl() << QString();
}

void TestPictureFile::pathOfUrls()
{
    QFETCH(QUrl, url);
    QFETCH(QString, path);
    QCOMPARE(PictureFile::pathOf(url), path);
    // A picture under each name is read from exactly that file.
    if (path.startsWith(dir.path())) {
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // A stem containing a slash needs its folders before the picture can be saved.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(picture.save(path, "PNG"));
        // 30 x 20 into 10 x 10 gives 10 x 6.67, cut to 10 x 6; a null picture would have the size
        // 0 x 0 and fail.
        QCOMPARE(PictureFile::fitted(PictureFile::pathOf(url), QSize(10, 10)).size(), QSize(10, 6));
    }
}

QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
