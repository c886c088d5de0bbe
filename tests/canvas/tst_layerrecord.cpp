/*
 * Checks how layers are written to a QDataStream and read back: byte for byte against records
 * assembled by hand, as round trips, and with cut, malformed or unwritable data. The table in
 * kindCases drives much of it: an entry makes a layer and gives the bytes of its kind data,
 * recordBytes puts the common part round them, and written and readRecord call the code under
 * test. Other cases put FIFOs, sockets or devices behind a record's paths and read on a second
 * thread, so that a blocking read fails the test instead of hanging it. The registry of media
 * files in PathSingleton is shared by the tests, so they compare it before and after a step and
 * expect no absolute count.
 */
#include "layerfields.h"
#include "layerrecord.h"
#include "mediafileclaim.h"
#include "pathsingleton.h"
#include "streambytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A fixture that can't be opened comes back as an empty array, which initTestCase turns into a
// failure, since nothing decodes from it.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(PAGEMOOR_TEST_DATA_DIR "/canvas/record/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The picture of the golden records, opaque so that it encodes to the fixture's PNG bytes exactly. Its
// resolution (96 dpi) is set, since a new picture takes the screen's and the PNG stores it.
QImage goldenPicture()
{
    QImage picture(3, 2, QImage::Format_ARGB32_Premultiplied);
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    const QRgb pixels[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xff102030};
    // The list runs row by row: i = 4 gives x = 4 % 3 = 1 and y = 4 / 3 = 1, the middle of the
    // lower row.
    for (int i = 0; i < 6; ++i)
        picture.setPixel(i % 3, i / 3, pixels[i]);
    return picture;
}

// A picture with graded transparency, to show that reading back gives the very pixels.
QImage translucentPicture()
{
    QImage picture(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        // Red and green stay below 256 without wrapping (39 * 6 = 234, 29 * 8 = 232); blue and
        // alpha are taken modulo 256, so alpha runs through low and high values, zero among them.
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 6, y * 8, (x * y) % 256, (x * 13 + y * 7) % 256));
    }
    // Premultiplying rounds the colours of translucent pixels. It happens here, before a layer
    // takes the picture, so the round trip compares premultiplied pixels with premultiplied
    // pixels.
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// These fractions, and the rotation below, are exact in binary, so comparing the bytes of the
// doubles meets no rounding.
const QRectF commonRect(12.5, -7.25, 300, 150.5);
constexpr double commonRotation = 33.5;

// A layer of one kind with known data, the bytes its kind data must be written as, and its picture
// and geometry set as a saved layer has them.
struct KindCase
{
    // Names the test's data row.
    const char* name;
    // Makes a new layer at each call; the caller owns it.
    std::function<ImageLayer*()> make;
    // The bytes between the type code and the common rectangle. A plain picture has none, and the
    // type code is added by recordBytes.
    QByteArray typeData;
};

// Gives a layer the picture and geometry that recordBytes expects, and hands the same pointer
// back. The picture is put in after construction, so it replaces whatever the layer's own
// constructor made.
ImageLayer* placed(ImageLayer* layer, const QImage& picture)
{
    layer->image() = picture;
    layer->setRect(commonRect);
    layer->addRotation(commonRotation);
    // Saved after setRect, not before: a setRect that follows a save resizes a shape's own
    // rectangle too, as fractionalShapeRectIsStoredWhole uses, and the shape cases expect the
    // rectangle given to the constructor.
    layer->saveRelativeGeometry();
    // Finished without cropping, because a crop would move the rectangle away from commonRect.
    layer->finish(false);
    return layer;
}

// Builds the table anew at each call. Tests find their entry by its index, so the order must not
// depend on `picture`. The lambdas capture by value, which copies the picture, so an entry stays
// usable after the call has returned and the list is gone.
QList<KindCase> kindCases(const QImage& picture)
{
    // Text, video, link and animated records carry the size of the layer's picture, not the size
    // given to the constructor: with the golden picture the video record says 3 x 2, not 64 x 36.
    // The gallery instead keeps its own target size, 400 x 300.
    const QSize size = picture.size();
    return {
        {"picture", [=] { return placed(new ImageLayer(picture), picture); }, QByteArray()},
        {"gallery",
         [=] {
             return placed(new GalleryLayer({"/pics/a.png", "/pics/b b.jpg"}, QSize(400, 300)), picture);
         },
         Bytes().strings({"/pics/a.png", "/pics/b b.jpg"}).size(400, 300).data()},
        {"shape",
         [=] {
             // After the rectangle come the frozen flag, here false, an empty point list and the
             // line width 3.
             return placed(
                 new ShapeLayer("ellipse", QColor(10, 20, 30, 200), true, QRect(5, 6, 40, 30), QPolygonF(), 3),
                 picture);
         },
         Bytes()
             .string("ellipse")
             .rgb(10, 20, 30, 200)
             .boolean(true)
             .rect(5, 6, 40, 30)
             .boolean(false)
             .points({})
             .i32(3)
             .data()},
        {"frozen line",
         [=] {
             // A QRect's right and bottom edges are inclusive, so -20 + 101 - 1 = 80 and 10 + 51 -
             // 1 = 60: the rectangle's corners are the line's two end points. The negative start
             // also checks the sign of both the whole and the floating-point coordinates.
             auto* shape = new ShapeLayer("line", QColor(Qt::red), false, QRect(-20, 10, 101, 51),
                                          QPolygonF(QVector<QPointF>{QPointF(-20, 10), QPointF(80, 60)}), 5);
             // Turns the flag after the rectangle to true, which the ellipse case has as false.
             shape->freeze();
             return placed(shape, picture);
         },
         Bytes()
             .string("line")
             .rgb(255, 0, 0, 255)
             .boolean(false)
             .rect(-20, 10, 101, 51)
             .boolean(true)
             .points({QPointF(-20, 10), QPointF(80, 60)})
             .i32(5)
             .data()},
        {"text",
         [=] {
             // Cyrillic text shows that strings survive beyond Latin-1. The content offset set
             // next is the double that follows the size in the record.
             auto* text = new TextLayer(QStringLiteral("<p>Привет, мир</p>"), QSize(10, 10));
             text->setContentY(42.25);
             return placed(text, picture);
         },
         Bytes().string(QStringLiteral("<p>Привет, мир</p>")).size(size.width(), size.height()).f64(42.25).data()},
        {"video", [=] { return placed(new VideoLayer("clip.mp4", QSize(64, 36), QImage(), false), picture); },
         Bytes().string("clip.mp4").size(size.width(), size.height()).data()},
        {"link",
         [=] { return placed(new LinkLayer("https://example.org/?q=1", QSize(64, 36), LinkLayer::Loaded), picture); },
         Bytes().string("https://example.org/?q=1").size(size.width(), size.height()).data()},
        {"animated, plays on press",
         [=] { return placed(new AnimatedLayer("anim.gif", QSize(16, 12), false, false), picture); },
         Bytes().string("anim.gif").size(size.width(), size.height()).boolean(false).data()},
    };
}

// Asks a freshly made layer for its type code, so the table need not state it; the layer is
// deleted on return.
int typeOf(const KindCase& kindCase)
{
    std::unique_ptr<ImageLayer> layer(kindCase.make());
    return layer->type();
}

// Puts together a whole record independently of writeLayerRecord: type code, kind data, rectangle,
// rotation, the marker 1 for "a picture follows", then the PNG. No length stands before the PNG,
// so a reader has to find its end from the PNG itself.
QByteArray recordBytes(const KindCase& kindCase, const QByteArray& pictureFile)
{
    return Bytes()
        .i32(typeOf(kindCase))
        .bytes(kindCase.typeData)
        .rectF(commonRect.x(), commonRect.y(), commonRect.width(), commonRect.height())
        .f64(commonRotation)
        .i32(1)
        .bytes(pictureFile)
        .data();
}

// Writes one record into memory. Pass `status` where a write error matters; without it the error
// goes unnoticed.
QByteArray written(ImageLayer* layer, QDataStream::Status* status = nullptr)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    writeLayerRecord(stream, layer);
    // Asked after the whole record is written: QDataStream keeps its first error until it is
    // reset, so one look at the end covers every write.
    if (status)
        *status = stream.status();
    return data;
}

// What one read gave. The default value, no layer but status Ok, is also what readWithoutWaiting
// returns for a read that hung, and the tests that use it tell a hang by that pair.
struct ReadResult
{
    // Null when the record was refused. Being a unique_ptr, it makes the result movable but not
    // copyable.
    std::unique_ptr<ImageLayer> layer;
    QDataStream::Status status = QDataStream::Ok;
    // True when the reader left no byte of the record behind; a remainder would shift whatever
    // follows in a project.
    bool atEnd = false;
};

// A context in which the project file carries each of `paths` as a copy under its own name.
LayerRecordContext carrying(const QStringList& paths)
{
    // Mapping each path to itself makes a gallery's paths come back unchanged. A path with no
    // entry is dropped on reading, so a test that expects its files back has to list them here.
    LayerRecordContext context;
    for (const QString& path : paths)
        context.galleryCopies.insert(path, path);
    return context;
}

// The kind cases' gallery pictures, carried by the file.
const LayerRecordContext& kindContext()
{
    // Static, so the reference that readRecord takes as its default argument stays valid after
    // this function returns.
    static const LayerRecordContext context = carrying({"/pics/a.png", "/pics/b b.jpg"});
    return context;
}

// Reads one record from memory. The buffer is opened here and asked directly for what is left,
// after the stream's status has been taken.
ReadResult readRecord(const QByteArray& data, const LayerRecordContext& context = kindContext())
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    ReadResult result;
    // readLayerRecord hands over a new layer, or null for a record it refuses; the result owns it
    // from here on.
    result.layer.reset(readLayerRecord(stream, context));
    result.status = stream.status();
    result.atEnd = buffer.atEnd();
    return result;
}

// Counts the entries instead of only looking for one, so a file registered twice shows up as 2.
int registered(const QString& name)
{
    return PathSingleton::instance()->usedMediaFiles().count(name);
}

// The checksum that PNG keeps after each chunk, computed bit by bit: start from all ones, shift
// right, complement at the end. png needs it so that its files fail for the fault a test chose and
// not for a bad checksum.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFF;
    for (char byte : data) {
        crc ^= quint8(byte);
        // `0u - (crc & 1)` is a mask without a branch: a low bit of 1 gives 0xFFFFFFFF and lets
        // the polynomial through, 0 gives 0 and leaves a plain shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG of the given size, transparent black, or with only its header when `withPixels` is false.
QByteArray png(quint32 width, quint32 height, bool withPixels)
{
    // A chunk is length, type, body and checksum. The length counts the body alone while the
    // checksum covers type and body, so IEND has length 0 and still a checksum over its four
    // letters.
    auto chunk = [](const QByteArray& type, const QByteArray& body) {
        const QByteArray typed = type + body;
        return Bytes().u32(quint32(body.size())).bytes(typed).u32(crc32(typed)).data();
    };
    // Thirteen bytes: width, height, 8 bits a channel, colour type 6 (RGB with alpha), then
    // compression, filter and interlace methods, all 0.
    const QByteArray header = Bytes().u32(width).u32(height).i8(8).i8(6).i8(0).i8(0).i8(0).data();
    QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
    // A picture of 40000 x 1 gives 1 * (1 + 160000) = 160001 zero bytes. The product is taken in
    // 32 bits, so ask for pixels only with small sizes; 100000 x 100000 would overflow and is made
    // with the header alone.
    if (withPixels) {
        // Each row: filter byte 0, then four zero bytes per pixel. qCompress puts a length before the
        // zlib stream that PNG wants.
        const QByteArray rows(int(height * (1 + width * 4)), '\0');
        file += chunk("IDAT", qCompress(rows).mid(4));
    }
    return file + chunk("IEND", QByteArray());
}

// A device that takes only so many bytes, like a full disk.
class LimitedDevice : public QIODevice
{
public:
    // Opens itself, since a QDataStream can write only to an open device.
    explicit LimitedDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }

protected:
    // QIODevice demands this method; nothing here reads.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // A write that would pass the limit is refused whole and not counted: with a limit of 20
        // and 18 bytes taken, a write of 4 returns -1 and the count stays at 18.
        if (m_written + length > m_limit)
            return -1;
        m_written += length;
        return length;
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

// libpng prints every cut-off or damaged picture to the standard error itself; the sweeps below would
// drown the test log in those lines. Test results go to the standard output and stay visible.
class QuietPng
{
public:
    // Works on the file descriptor, because libpng prints through the C library and not through
    // Qt. The duplicate keeps the real standard error for the destructor. The switch holds for the
    // whole process, so keep the object's scope to the reads that need it.
    QuietPng() : m_saved(::dup(STDERR_FILENO))
    {
        // Sends out what was printed before the switch; left in the buffer, it would end up in
        // /dev/null.
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY);
        // If /dev/null can't be opened, the standard error stays as it is and the test is merely
        // noisier.
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietPng()
    {
        // Flushed while the descriptor still leads to /dev/null, or the buffered lines would
        // appear in the log after all.
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietPng(const QuietPng&) = delete;
    QuietPng& operator=(const QuietPng&) = delete;

private:
    int m_saved;
};

} // namespace

// QtTest runs the private slots; a slot ending in _data fills the rows for the slot of the same
// name. If initTestCase fails, the other tests don't run, so they can rely on the fixture it has
// checked.
class TestLayerRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void writesGoldenBytes_data();
    void writesGoldenBytes();
    void readsHandBuiltRecords_data();
    void readsHandBuiltRecords();
    void roundTripKeepsEveryField_data();
    void roundTripKeepsEveryField();
    void nullPictureIsOneZeroMarker();
    void fractionalShapeRectIsStoredWhole();
    void readLayerCommonAddsRotationAndConvertsPicture();
    void galleryPathsTakeTheirTemporaryCopies();
    void galleryReadsOnlyRegularFiles_data();
    void galleryReadsOnlyRegularFiles();
    void animationReadsOnlyRegularFiles_data();
    void animationReadsOnlyRegularFiles();

    void truncatedRecordFailsAtEveryByte_data();
    void truncatedRecordFailsAtEveryByte();
    void malformedRecordFails_data();
    void malformedRecordFails();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
};

void TestLayerRecord::initTestCase()
{
    QVERIFY(PathSingleton::instance()->isTmpDirValid());
    // Ties the fixture to goldenPicture. If the two drifted apart, the golden tests would fail
    // without showing whether the record or the picture was wrong.
    const QImage decoded = QImage::fromData(fixture("picture_3x2.png"), "PNG");
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), goldenPicture());
}

// Only the index goes into the column, and the test builds the table again to look it up. Three
// other tests share these rows, roundTripKeepsEveryField with another picture, which works because
// the order is the same.
void TestLayerRecord::writesGoldenBytes_data()
{
    QTest::addColumn<int>("kindIndex");
    const QList<KindCase> cases = kindCases(goldenPicture());
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i;
}

void TestLayerRecord::writesGoldenBytes()
{
    QFETCH(int, kindIndex);
    const KindCase kindCase = kindCases(goldenPicture()).at(kindIndex);
    std::unique_ptr<ImageLayer> layer(kindCase.make());

    QDataStream::Status status = QDataStream::Ok;
    const QByteArray data = written(layer.get(), &status);
    QCOMPARE(status, QDataStream::Ok);
    const QByteArray expected = recordBytes(kindCase, fixture("picture_3x2.png"));
    // Compared as hex so that a mismatch prints as readable bytes.
    QCOMPARE(data.toHex(), expected.toHex());
}

void TestLayerRecord::readsHandBuiltRecords_data()
{
    writesGoldenBytes_data();
}

// The input here was not made by writeLayerRecord, so a mistake that writer and reader share can't
// cancel itself out as it could in the round trip.
void TestLayerRecord::readsHandBuiltRecords()
{
    QFETCH(int, kindIndex);
    const KindCase kindCase = kindCases(goldenPicture()).at(kindIndex);
    std::unique_ptr<ImageLayer> expected(kindCase.make());

    const ReadResult result = readRecord(recordBytes(kindCase, fixture("picture_3x2.png")));
    QCOMPARE(result.status, QDataStream::Ok);
    QVERIFY(result.atEnd);
    QVERIFY(result.layer);
    QCOMPARE(LayerFields::of(*result.layer, LayerFields::Record), LayerFields::of(*expected, LayerFields::Record));
}

void TestLayerRecord::roundTripKeepsEveryField_data()
{
    writesGoldenBytes_data();
}

void TestLayerRecord::roundTripKeepsEveryField()
{
    QFETCH(int, kindIndex);
    const KindCase kindCase = kindCases(translucentPicture()).at(kindIndex);
    std::unique_ptr<ImageLayer> original(kindCase.make());

    // Counted once the original layer exists, so whatever making it registered is already included
    // and only the steps after it can raise the number.
    const int registeredBefore = registered(QStringLiteral("clip.mp4")) + registered(QStringLiteral("anim.gif"));
    const ReadResult result = readRecord(written(original.get()));
    QCOMPARE(result.status, QDataStream::Ok);
    QVERIFY(result.atEnd);
    QVERIFY(result.layer);
    QCOMPARE(LayerFields::of(*result.layer, LayerFields::Record), LayerFields::of(*original, LayerFields::Record));
    QCOMPARE(result.layer->image().format(), QImage::Format_ARGB32_Premultiplied);

    // A layer read from a project is live: a media layer registers its file once.
    const bool media =
        original->type() == ImageLayer::ImageLayerVideo || original->type() == ImageLayer::ImageLayerAnimated;
    // The sum over both names rises by 1 for the video and the animated case and by 0 for the
    // others. The layer just read is still alive at this point.
    QCOMPARE(registered(QStringLiteral("clip.mp4")) + registered(QStringLiteral("anim.gif")),
             registeredBefore + (media ? 1 : 0));
}

void TestLayerRecord::nullPictureIsOneZeroMarker()
{
    ImageLayer layer(QImage(), QSize(10, 10));
    layer.setRect(QRectF(1, 2, 3, 4));
    const QByteArray data = written(&layer);
    // A null picture ends the record at its marker: 4 + 32 + 8 + 4 = 48 bytes, with no PNG after
    // it.
    QCOMPARE(data.toHex(), Bytes().i32(0).rectF(1, 2, 3, 4).f64(0).i32(0).data().toHex());

    const ReadResult result = readRecord(data);
    QCOMPARE(result.status, QDataStream::Ok);
    QVERIFY(result.layer);
    QVERIFY(result.layer->image().isNull());
    QCOMPARE(result.layer->rect(), QRectF(1, 2, 3, 4));
}

void TestLayerRecord::fractionalShapeRectIsStoredWhole()
{
    ShapeLayer shape("squad", QColor(Qt::blue), false, QRect(0, 0, 50, 50), QPolygonF(), 1);
    shape.setRect(QRectF(0, 0, 50, 50));
    // Must stand between the two setRect calls: it fixes how the shape rectangle lies in the 50 x
    // 50 layer, and the resize to 75.5 works from that.
    shape.saveRelativeGeometry();
    // A resize by a fraction leaves the shape rectangle fractional.
    shape.setRect(QRectF(0.25, 0.25, 75.5, 75.5));
    const QRectF fractional = shape.shapeRect();
    // Guards the test itself: with a whole rectangle here, the comparison at the end would hold
    // without any rounding.
    QVERIFY(fractional != QRectF(fractional.toRect()));

    const ReadResult result = readRecord(written(&shape));
    QVERIFY(result.layer);
    auto* read = qobject_cast<ShapeLayer*>(result.layer.get());
    QVERIFY(read);
    // The record stores the shape rectangle in whole numbers, so the fraction is rounded away,
    // while the layer's own rectangle is written as doubles.
    QCOMPARE(read->shapeRect(), QRectF(fractional.toRect()));
}

void TestLayerRecord::readLayerCommonAddsRotationAndConvertsPicture()
{
    QImage rgb(5, 4, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    ImageLayer source(rgb, QSize(5, 4));
    source.setRect(QRectF(7, 8, 50, 40));
    source.addRotation(30);
    QByteArray data = written(&source);
    // The common part starts after the type code of a plain layer.
    data.remove(0, 4);

    ImageLayer target(QSize(2, 2), nullptr);
    target.addRotation(10);
    QDataStream stream(data);
    readLayerCommon(stream, &target);
    QCOMPARE(stream.status(), QDataStream::Ok);
    QCOMPARE(target.rect(), QRectF(7, 8, 50, 40));
    // The rotation is added to what the layer has, 10 + 30 = 40, so only a layer still at 0 ends
    // up with exactly the recorded angle. The rectangle, in contrast, is replaced.
    QCOMPARE(target.rotation(), 40.0);
    QCOMPARE(target.image().format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(target.image().pixel(4, 3), qRgb(1, 2, 3));

    // A cut-off common part leaves the layer as it was.
    ImageLayer untouched(QSize(2, 2), nullptr);
    // A PNG ends with its 12-byte IEND chunk, so taking 10 bytes off leaves rectangle, rotation
    // and pixels complete and cuts only that end. The layer must therefore stay untouched until
    // the picture has been read as well.
    QDataStream cut(data.left(data.size() - 10));
    {
        QuietPng quiet;
        readLayerCommon(cut, &untouched);
    }
    QVERIFY(cut.status() != QDataStream::Ok);
    QCOMPARE(untouched.rect(), QRectF(0, 0, 2, 2));
    QCOMPARE(untouched.rotation(), 0.0);
    QCOMPARE(untouched.imageSize(), QSize(2, 2));
}

void TestLayerRecord::galleryPathsTakeTheirTemporaryCopies()
{
    GalleryLayer gallery({"/old/a.png", "/old/b.png"}, QSize(100, 80));
    gallery.image() = goldenPicture();
    // Only the first of the two paths has an entry. It comes back as its temporary copy, although
    // no such file exists; the second is left out of the list.
    LayerRecordContext context{{{"/old/a.png", "/tmp/tree/XYZabc_a.png"}}};
    const ReadResult result = readRecord(written(&gallery), context);
    auto* read = qobject_cast<GalleryLayer*>(result.layer.get());
    QVERIFY(read);
    // A picture the file does not carry is not taken from outside it.
    QCOMPARE(read->files(), QStringList({"/tmp/tree/XYZabc_a.png"}));
    QCOMPARE(read->targetSize(), QSize(100, 80));
}

// The special and ordinary files a record may name, made at `path`: a FIFO, a link to `fifo`, a
// bound socket (its descriptor left in `socketFd`), a link to the character device /dev/zero, a
// folder, nothing, an empty file, or a link to `picture`. Returns false when the file could not be
// made.
bool makeNamedFile(const QString& kind, const QString& path, const QString& fifo, const QString& picture, int& socketFd)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == "FIFO")
        return ::mkfifo(encoded.constData(), 0600) == 0;
    if (kind == "link to a FIFO")
        return QFile::link(fifo, path);
    if (kind == "socket") {
        // Stored in the caller's variable before anything else can fail, so the caller's guard
        // closes it on each way out.
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (socketFd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Refuses a path that would not fit with its closing zero, so a long temporary folder
        // fails the test instead of writing past the address.
        if (size_t(encoded.size()) >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        // Binding is what creates the socket file; it stays when the descriptor is closed.
        return ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && QFileInfo::exists(path);
    }
    if (kind == "link to a character device")
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == "folder")
        return QDir().mkdir(path);
    // Makes nothing and only confirms that the name is free.
    if (kind == "missing file")
        return !QFileInfo::exists(path);
    if (kind == "empty file") {
        QFile empty(path);
        return empty.open(QIODevice::WriteOnly);
    }
    return QFile::link(picture, path);
}

// Runs `read` on another thread; a read that waits on the FIFO is let go and reported.
template <typename Read>
auto readWithoutWaiting(const QString& fifo, Read read)
{
    // The launch policy is needed: with the default one the read might be deferred to this thread,
    // and waiting with a time limit would never report it ready.
    auto reading = std::async(std::launch::async, read);
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked reader go before failing.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        // Opening the write end lets a reader stuck in its own open go on, and closing it gives
        // that reader the end of the file. The open fails when nobody is reading the FIFO, hence
        // the check.
        if (writer >= 0)
            ::close(writer);
        // The read uses the caller's variables by reference, so it must have finished before this
        // function returns.
        reading.wait();
        // An empty result stands for "waited"; callers look for no layer together with status Ok.
        return decltype(reading.get())();
    }
    return reading.get();
}

void TestLayerRecord::galleryReadsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    // These words are also the keys that makeNamedFile compares, so a changed spelling there or
    // here would fall through to its last case, the link to a picture.
    for (const char* kind : {"FIFO", "link to a FIFO", "socket", "character device", "folder", "missing file",
                             "empty file", "link to a picture"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// A gallery picture the file carries may have been replaced by anything in the temporary tree.
// Reading it must neither wait on a FIFO nor read a device: the path is kept, and the layer shows
// the record's picture.
void TestLayerRecord::galleryReadsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath("pipe.png");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString picture = dir.filePath("picture.png");
    QVERIFY(goldenPicture().save(picture));
    int socketFd = -1;
    // QVERIFY and QCOMPARE return from the test on failure, so the socket is closed by a guard and
    // not by a line at the end.
    auto closeSocket = qScopeGuard([&socketFd] {
        if (socketFd >= 0)
            ::close(socketFd);
    });

    QString path;
    // A gallery stores whole paths and can name /dev/zero directly. An animation names only a file
    // in the video folder, so its test has to use a link to the device.
    if (kind == "FIFO") {
        path = fifo;
    } else if (kind == "character device") {
        path = "/dev/zero";
    } else {
        path = dir.filePath(QString(kind).replace(' ', '_') + QStringLiteral(".png"));
        QVERIFY(makeNamedFile(kind, path, fifo, picture, socketFd));
    }

    // Made without a file, so that making the record opens nothing.
    GalleryLayer gallery({}, QSize(100, 80));
    // The ordinary picture behind the special file shows that the odd path neither stops the
    // reading nor removes what follows it.
    gallery.files() = QStringList{path, picture};
    gallery.image() = goldenPicture();
    const QByteArray data = written(&gallery);
    const ReadResult result = readWithoutWaiting(fifo, [&data, &path, &picture] {
        return readRecord(data, carrying({path, picture}));
    });
    QVERIFY2(result.layer || result.status != QDataStream::Ok, "reading the record waited on the gallery's first path");
    QCOMPARE(result.status, QDataStream::Ok);
    auto* read = qobject_cast<GalleryLayer*>(result.layer.get());
    QVERIFY(read);
    QCOMPARE(read->files(), QStringList({path, picture}));
    QCOMPARE(read->targetSize(), QSize(100, 80));
    QCOMPARE(read->image(), goldenPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestLayerRecord::animationReadsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("plays");
    for (const char* kind :
         {"FIFO", "link to a FIFO", "socket", "link to a character device", "folder", "missing file", "empty file"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
    // The one row that plays: a link is accepted when it leads to a regular file with a real
    // picture.
    QTest::newRow("link to a picture") << QStringLiteral("link to a picture") << true;
}

// An animated layer's record names a plain file of the temporary video folder, which a project may
// fill with anything. Neither reading the record nor activating the layer (which reads the whole file)
// may wait on a FIFO or read a device: the layer keeps the name and shows the record's picture, and
// only a real picture gives it a movie.
void TestLayerRecord::animationReadsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, plays);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath("pipe.gif");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString picture = dir.filePath("picture.gif");
    QVERIFY(QFile::copy(QStringLiteral(PAGEMOOR_TEST_DATA_DIR "/canvas/anim_once.gif"), picture));
    // Named after the data row, for example special_link_to_a_picture.gif, so no two rows share a
    // file in the video folder.
    const QString name = QStringLiteral("special_%1.gif").arg(QTest::currentDataTag()).replace(' ', '_');
    const QString path = MediaFileClaim::pathInVideoFolder(name);
    // The folder outlives this test's own temporary one, so a leftover under the same name would
    // spoil the case.
    QVERIFY(!path.isEmpty() && !QFileInfo::exists(path));

    // Written while the name is free, so that making the record opens nothing.
    QByteArray data;
    {
        AnimatedLayer animated(name, QSize(16, 12), false, false);
        animated.image() = goldenPicture();
        data = written(&animated);
    }
    int socketFd = -1;
    // Set up before the file is made, so a failure half-way is cleaned up too. The descriptor is
    // captured by reference because it gets its value only later.
    auto cleanUp = qScopeGuard([&socketFd, path] {
        if (socketFd >= 0)
            ::close(socketFd);
        // A folder needs rmdir. For a link, remove takes away the link and not its target, so
        // /dev/zero and the picture stay.
        if (QFileInfo(path).isDir())
            QDir().rmdir(path);
        else
            QFile::remove(path);
    });
    QVERIFY(makeNamedFile(kind, path, fifo, picture, socketFd));

    const auto result = readWithoutWaiting(fifo, [&data] {
        // Both steps run on the second thread, since activating the layer can block on a FIFO just
        // as reading can.
        ReadResult read = readRecord(data);
        if (auto* animated = qobject_cast<AnimatedLayer*>(read.layer.get()))
            animated->loadMovie();
        return read;
    });
    QVERIFY2(result.layer || result.status != QDataStream::Ok, "reading or activating waited on the file");
    QCOMPARE(result.status, QDataStream::Ok);
    auto* read = qobject_cast<AnimatedLayer*>(result.layer.get());
    QVERIFY(read);
    QCOMPARE(read->fileName(), name);
    QVERIFY(!read->isLooped());
    QCOMPARE(read->image(), goldenPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(read->hasMovie(), plays);
}

void TestLayerRecord::truncatedRecordFailsAtEveryByte_data()
{
    writesGoldenBytes_data();
}

void TestLayerRecord::truncatedRecordFailsAtEveryByte()
{
    QFETCH(int, kindIndex);
    const KindCase kindCase = kindCases(goldenPicture()).at(kindIndex);
    const QByteArray whole = recordBytes(kindCase, fixture("picture_3x2.png"));
    // Taken after recordBytes, which makes a layer to learn its type code, so the number covers
    // only the reads below.
    const int registeredBefore = PathSingleton::instance()->usedMediaFiles().size();

    QuietPng quiet;
    // Tries each prefix from 0 bytes to one short of the whole; both signs are required, no layer
    // and a bad status.
    for (int length = 0; length < whole.size(); ++length) {
        const ReadResult result = readRecord(whole.left(length));
        if (result.layer || result.status == QDataStream::Ok)
            QFAIL(
                qPrintable(QStringLiteral("a record cut after %1 of %2 bytes was read").arg(length).arg(whole.size())));
    }
    // Nothing half-read was made into a layer, so nothing registered a media file.
    QCOMPARE(PathSingleton::instance()->usedMediaFiles().size(), registeredBefore);
    // Shows that the cuts caused the failures above. It comes after the count is compared, because
    // a complete media record registers its file.
    QVERIFY(readRecord(whole).layer);
}

void TestLayerRecord::malformedRecordFails_data()
{
    QTest::addColumn<QByteArray>("data");

    const QByteArray goldenPng = fixture("picture_3x2.png");
    // A valid common part to put behind a faulty kind part, so that a row can fail only for the
    // fault it names.
    const QByteArray common = Bytes().rectF(0, 0, 10, 10).f64(0).i32(1).bytes(goldenPng).data();
    auto text = [&](const Bytes& size) {
        return Bytes().i32(3).string("<p>x</p>").bytes(size.data()).f64(0).bytes(common).data();
    };
    auto video = [&](const Bytes& name) { return Bytes().i32(4).bytes(name.data()).size(8, 8).bytes(common).data(); };
    // Builds a shape record that is sound except for the rectangle, points or line width passed
    // in.
    auto shape = [&](const Bytes& rect, const Bytes& points, qint32 lineWidth) {
        return Bytes()
            .i32(2)
            .string("ellipse")
            .rgb(1, 2, 3, 255)
            .boolean(true)
            .bytes(rect.data())
            .boolean(false)
            .bytes(points.data())
            .i32(lineWidth)
            .bytes(common)
            .data();
    };
    auto picture = [&](const QByteArray& pictureBytes) {
        return Bytes().i32(0).rectF(0, 0, 10, 10).f64(0).bytes(pictureBytes).data();
    };
    const Bytes okRect = Bytes().rect(0, 0, 10, 10);
    const Bytes noPoints = Bytes().u32(0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    QTest::newRow("empty stream") << QByteArray();
    QTest::newRow("unknown type 7") << Bytes().i32(7).bytes(common).data();
    QTest::newRow("negative type") << Bytes().i32(-1).bytes(common).data();
    // As a signed int this count is -1, while the next row's is the largest int, so both a sign
    // check and a size check are put to the test.
    QTest::newRow("gallery: count 2^32 - 1") << Bytes().i32(1).u32(0xFFFFFFFF).data();
    QTest::newRow("gallery: count 2^31 - 1") << Bytes().i32(1).u32(0x7FFFFFFF).strings({"a"}).data();
    QTest::newRow("gallery: count over the limit") << Bytes().i32(1).u32(70000).strings({"a"}).data();
    QTest::newRow("gallery: three names announced, one present") << Bytes().i32(1).u32(3).string("/a.png").data();
    QTest::newRow("gallery: negative target size") << Bytes().i32(1).strings({}).size(-1, 10).bytes(common).data();
    QTest::newRow("shape: point count 2^32 - 1") << shape(okRect, Bytes().u32(0xFFFFFFFF), 1);
    QTest::newRow("shape: point count 2^31 - 1") << shape(okRect, Bytes().u32(0x7FFFFFFF), 1);
    QTest::newRow("shape: point count over the limit") << shape(okRect, Bytes().u32(1000000).f64(1).f64(2), 1);
    QTest::newRow("shape: NaN point") << shape(okRect, Bytes().u32(1).f64(nan).f64(2), 1);
    // Only 1,000,000 pixels, but one side is too long. The next row has shorter sides and
    // 400,000,000 pixels, so neither a limit on sides nor one on area would do alone.
    QTest::newRow("shape: rectangle of 100000 x 10") << shape(Bytes().rect(0, 0, 100000, 10), noPoints, 1);
    QTest::newRow("shape: rectangle of 20000 x 20000") << shape(Bytes().rect(0, 0, 20000, 20000), noPoints, 1);
    // The rectangle is stored as its corners, left and top, then right and bottom. Here the width
    // would be 2^32, which overflows when computed in an int.
    QTest::newRow("shape: corners at the ends of int")
        << shape(Bytes().i32(std::numeric_limits<qint32>::min()).i32(0).i32(std::numeric_limits<qint32>::max()).i32(9),
                 noPoints, 1);
    QTest::newRow("shape: negative line width") << shape(okRect, noPoints, -3);
    // Spelled out by hand, because the shape helper writes only valid colours: one byte for the
    // colour spec, then five 16-bit values.
    QTest::newRow("shape: colour spec 99")
        << Bytes().i32(2).string("ellipse").i8(99).u16(0).u16(0).u16(0).u16(0).u16(0).boolean(true).data() +
               okRect.data() + Bytes().boolean(false).u32(0).i32(1).data() + common;
    // QDataStream stores a string's length in bytes at two bytes per UTF-16 unit, so an odd length
    // can't be right.
    QTest::newRow("text: odd string length")
        << Bytes().i32(3).u32(3).bytes("abc").size(8, 8).f64(0).bytes(common).data();
    // The largest even length; 0xFFFFFFFF, one above it, is how QDataStream marks a null string.
    QTest::newRow("text: string longer than the stream") << Bytes().i32(3).u32(0xFFFFFFFE).bytes("ab").data();
    QTest::newRow("text: negative size") << text(Bytes().size(-5, 10));
    QTest::newRow("text: size of 100000 x 100000") << text(Bytes().size(100000, 100000));
    QTest::newRow("text: size of 20000 x 20000") << text(Bytes().size(20000, 20000));
    QTest::newRow("text: NaN offset") << Bytes().i32(3).string("<p>x</p>").size(8, 8).f64(nan).bytes(common).data();
    // A media name has to be a plain file name in the video folder. This row and those after it
    // try names with a folder part, then names that are no file name at all.
    QTest::newRow("video: parent folder") << video(Bytes().string("../evil.mp4"));
    QTest::newRow("video: sub-folder") << video(Bytes().string("sub/clip.mp4"));
    QTest::newRow("video: absolute path") << video(Bytes().string("/tmp/clip.mp4"));
    QTest::newRow("video: backslash") << video(Bytes().string("..\\clip.mp4"));
    QTest::newRow("video: empty name") << video(Bytes().string(""));
    QTest::newRow("video: null name") << video(Bytes().nullString());
    QTest::newRow("video: dot-dot") << video(Bytes().string(".."));
    QTest::newRow("animated: sub-folder")
        << Bytes().i32(6).string("a/anim.gif").size(8, 8).boolean(true).bytes(common).data();
    // These rows end with the marker 0, so no picture can be blamed for the failure. In the next
    // one 1e300 is finite, so a check for NaN and infinity alone would let it through.
    QTest::newRow("rectangle with NaN") << Bytes().i32(0).rectF(0, nan, 10, 10).f64(0).i32(0).data();
    QTest::newRow("rectangle far outside") << Bytes().i32(0).rectF(1e300, 0, 10, 10).f64(0).i32(0).data();
    QTest::newRow("infinite rotation") << Bytes().i32(0).rectF(0, 0, 10, 10).f64(infinity).i32(0).data();
    // Only 0 and 1 are known markers; the PNG behind this one is intact.
    QTest::newRow("picture marker 2") << picture(Bytes().i32(2).bytes(goldenPng).data());
    // The length is given because the text contains zero bytes, at which the array would otherwise
    // end.
    QTest::newRow("picture that is not a PNG")
        << picture(Bytes().i32(1).bytes(QByteArray("GIF89a\x03\0\x02\0", 10)).data());
    QTest::newRow("PNG claiming 100000 x 100000") << picture(Bytes().i32(1).bytes(png(100000, 100000, false)).data());
    // 81 million pixels, or 324 MB at four bytes each, claimed by a file of a few dozen bytes.
    QTest::newRow("PNG claiming 9000 x 9000") << picture(Bytes().i32(1).bytes(png(9000, 9000, false)).data());
    // Small in bytes and in memory, but wider than any picture may be.
    QTest::newRow("PNG of 40000 x 1") << picture(Bytes().i32(1).bytes(png(40000, 1, true)).data());
    QTest::newRow("PNG without pixel data") << picture(Bytes().i32(1).bytes(png(3, 2, false)).data());
    // Skips the four letters of the chunk type and the two-byte zlib header, so the four
    // overwritten bytes lie in the compressed data. The length stays the same, and the chunk's
    // checksum no longer matches.
    QTest::newRow("PNG with a damaged pixel chunk")
        << picture(Bytes()
                       .i32(1)
                       .bytes(QByteArray(goldenPng).replace(goldenPng.indexOf("IDAT") + 6, 4, "\xff\xff\xff\xff"))
                       .data());
}

// A refused record must leave no trace: no layer, no registered media file and no new entry at the
// top level of the temporary folder.
void TestLayerRecord::malformedRecordFails()
{
    QFETCH(QByteArray, data);
    const QStringList registeredBefore = PathSingleton::instance()->usedMediaFiles();
    const QStringList filesBefore =
        QDir(PathSingleton::instance()->tmpDirPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    QuietPng quiet;
    const ReadResult result = readRecord(data);
    QVERIFY(!result.layer);
    QVERIFY(result.status != QDataStream::Ok);
    QCOMPARE(PathSingleton::instance()->usedMediaFiles(), registeredBefore);
    QCOMPARE(QDir(PathSingleton::instance()->tmpDirPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             filesBefore);
}

void TestLayerRecord::failedWriteIsReported_data()
{
    QTest::addColumn<qint64>("limit");
    // The picture's PNG starts after 4 + 32 + 8 + 4 bytes.
    for (qint64 limit : {0, 2, 20, 44, 48, 60, 100, 150})
        QTest::newRow(qPrintable(QStringLiteral("device full after %1 bytes").arg(limit))) << limit;
}

void TestLayerRecord::failedWriteIsReported()
{
    QFETCH(qint64, limit);
    ImageLayer layer(goldenPicture());
    LimitedDevice device(limit);
    QuietPng quiet;
    QDataStream stream(&device);
    writeLayerRecord(stream, &layer);
    // From 48 bytes on it is the picture that doesn't fit, and that failure too must reach the
    // stream's status, the one place a caller looks.
    QVERIFY(stream.status() != QDataStream::Ok);
}

// Supplies main with an application object. The moc output is included below it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLayerRecord)
#include "tst_layerrecord.moc"
