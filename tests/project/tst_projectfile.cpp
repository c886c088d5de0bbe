// The project file: the writer's bytes against files laid out by hand, round trips, the older forms
// the reader still takes, and hostile files, which must leave the book on screen as it was.

#include "../canvas/layerfields.h"
#include "bookfixture.h"
#include "pngcodec.h"
#include "projectreader.h"
#include "residentmemory.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJSEngine>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtEndian>

#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace BookFixture;

namespace {

const QString kHtml = QStringLiteral("<p style=\"font-size:20pt;\">Сказка</p>");

QImage filled(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

// A picture with a few opaque colours, so that a mix-up of pictures shows.
QImage patterned(QSize size, int seed)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + seed * 40) % 256, (y * 5 + seed * 17) % 256, (x + y + seed) % 256));
    }
    return picture;
}

ShapeLayer* lineShape()
{
    return new ShapeLayer("line", QColor(Qt::red), false, QRect(-20, 10, 101, 51),
                          QPolygonF(QVector<QPointF>{QPointF(-20, 10), QPointF(80, 60)}), 5);
}

// A layer that the writer must leave out, as it does a link whose page never loaded.
class UnreadyLayer : public ImageLayer
{
public:
    UnreadyLayer() : ImageLayer(filled(QSize(8, 8), Qt::green)) {}
    bool isReady() const override { return false; }
};

QByteArray written(SlideModel& model)
{
    const QString path = tmpRoot() + QStringLiteral("/written.kelm");
    QFile::remove(path);
    if (!model.writeProject(LocalUrl::fromPath(path)))
        return QByteArray();
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    return bytes;
}

// What the reader must leave alone when it rejects a file: spreads, canvas, working files, media.
QStringList bookState(Book& book)
{
    QStringList state;
    for (int row = 0; row < book.model.rowCount(); ++row) {
        const Slide& slide = book.model.slideList().at(row);
        state << QStringLiteral("spread %1 id %2 active %3 last %4 bg %5 %6 sound %7")
                     .arg(row)
                     .arg(slide.id)
                     .arg(slide.active)
                     .arg(slide.last)
                     .arg(slide.backgroundId)
                     .arg(slide.backgroundUrl.toString(), slide.soundUrl.toString());
        state << LayerFields::ofList(book.layersOf(row));
    }
    state << QStringLiteral("canvas slide %1").arg(book.canvas.slideId());
    state << QStringLiteral("covers ") + filesIn(coverFolder()).join(QLatin1Char(','));
    state << QStringLiteral("sounds ") + filesIn(soundFolder()).join(QLatin1Char(','));
    state << QStringLiteral("video ") + filesIn(videoFolder()).join(QLatin1Char(','));
    state << QStringLiteral("register ") + paths()->usedMediaFiles().join(QLatin1Char(','));
    state << QStringLiteral("underlay ") + book.model.backgroundUrl().toString();
    state << QStringLiteral("exit %1").arg(paths()->exitBtnEnabled());
    return state;
}

// A book of several spreads with many layers, more than are encoded or decoded at a time, each with
// its own picture of its own size, so that pictures finished out of order would land in the wrong
// layer or the wrong place in the file.
constexpr int kManySpreads = 3;
constexpr int kManyLayers = 40;

QImage manyPicture(int index)
{
    return patterned(QSize(16 + (index * 37) % 240, 12 + (index * 53) % 170), index);
}

QRectF manyRect(int index)
{
    return QRectF(index % 50, index / 50, 10 + index, 20);
}

// The picture as the record holds it: the layer pictures' PNG file (which Qt's own reader is shown
// to read back unchanged in layerPicturesArePlainPng).
QByteArray pngOf(const QImage& picture)
{
    return PngCodec::encode(picture);
}

// The many-layer book laid out by hand; `pictureAt` gets where each picture's PNG file begins.
QByteArray manyLayerFile(QList<int>* pictureAt = nullptr)
{
    ProjectBytes file;
    file.header(QStringLiteral("1.6.0"));
    file.size(1280, 720).i32(0).i32(kManySpreads);
    for (int spread = 0; spread < kManySpreads; ++spread) {
        file.i32(kManyLayers);
        for (int j = 0; j < kManyLayers; ++j) {
            const int index = spread * kManyLayers + j;
            const QRectF rect = manyRect(index);
            file.i32(0).rectF(rect.x(), rect.y(), rect.width(), rect.height()).f64(0).i32(1);
            if (pictureAt)
                pictureAt->append(file.data().size());
            file.bytes(pngOf(manyPicture(index)));
            file.layerEnd(false);
        }
        file.plainSpreadEnd(32);
    }
    file.boolean(false).boolean(false);
    return file.data();
}

// A PNG file of a fully transparent RGBA picture of side x side pixels, deflated row by row, so that
// a picture that takes side² × 4 bytes decoded is made without ever holding it.
QByteArray transparentPng(int side)
{
    auto chunk = [](QByteArray& png, const char* type, const QByteArray& data) {
        QByteArray typed = QByteArray(type, 4) + data;
        Bytes length;
        length.u32(quint32(data.size()));
        Bytes crc;
        crc.u32(quint32(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
        png += length.data() + typed + crc.data();
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    Bytes header;
    header.u32(quint32(side)).u32(quint32(side)).i8(8).i8(6).i8(0).i8(0).i8(0);
    chunk(png, "IHDR", header.data());

    z_stream zs{};
    deflateInit(&zs, 9);
    QByteArray row(1 + side * 4, '\0');
    QByteArray compressed;
    char out[1 << 16];
    for (int y = 0; y < side; ++y) {
        zs.next_in = reinterpret_cast<Bytef*>(row.data());
        zs.avail_in = uInt(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out);
            zs.avail_out = sizeof(out);
            deflate(&zs, flush);
            compressed.append(out, int(sizeof(out) - zs.avail_out));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && zs.avail_in > 0));
    }
    deflateEnd(&zs);
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", QByteArray());
    return png;
}

// The largest picture a record may hold: 2^26 pixels, 256 MiB decoded.
const QByteArray& hugePng()
{
    static const QByteArray png = transparentPng(8192);
    return png;
}

// A file of two spreads, one empty, the other holding six of the largest pictures a record may hold
// (1.5 GiB decoded together); `hugeFirst` puts them on the covers spread.
QByteArray hugePicturesFile(bool hugeFirst)
{
    ProjectBytes file;
    file.header(QStringLiteral("1.6.0"));
    file.size(1280, 720).i32(0).i32(2);
    for (int spread = 0; spread < 2; ++spread) {
        const bool huge = (spread == 0) == hugeFirst;
        file.i32(huge ? 6 : 0);
        for (int j = 0; huge && j < 6; ++j) {
            file.i32(0).rectF(j * 10, 0, 100, 100).f64(0).i32(1).bytes(hugePng());
            file.layerEnd(false);
        }
        file.plainSpreadEnd(32);
    }
    file.boolean(false).boolean(false);
    return file.data();
}

// A gallery record naming `files`, without picture.
void galleryRecord(ProjectBytes& file, const QStringList& files)
{
    file.i32(1).strings(files).size(300, 200).rectF(0, 0, 300, 200).f64(0).i32(0);
    file.layerEnd(false);
}

// Opens the file as the page panel does: read, then fitted to the canvas, which puts the covers on
// it.
bool openOnCanvas(Book& book, const QString& path)
{
    if (!book.model.loadFromFile(LocalUrl::fromPath(path)))
        return false;
    book.model.recalcCoords(book.canvas.size().toSize());
    return true;
}

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writerBytesEqualHandLaidFiles_data();
    void writerBytesEqualHandLaidFiles();
    void saveToFileCallsBackOnceWithResult();
    void writerThatCannotWriteReturnsFalse();
    void roundTripKeepsTheBook();
    void spreadsReadBackNumberedWithFirstActive_data();
    void spreadsReadBackNumberedWithFirstActive();
    void versionWords_data();
    void versionWords();
    void headers_data();
    void headers();
    void olderFilesReadTheirForms_data();
    void olderFilesReadTheirForms();
    void specialFilesAreRefusedAtOnce();
    void hostileFilesLeaveTheBookAsItWas_data();
    void hostileFilesLeaveTheBookAsItWas();
    void layerPicturesArePlainPng_data();
    void layerPicturesArePlainPng();
    void manyPicturesKeepTheirPlaces();
    void faultyLatePictureLeavesTheBookAsItWas_data();
    void faultyLatePictureLeavesTheBookAsItWas();
    void galleryPathsTheFileDoesNotCarryAreDropped_data();
    void galleryPathsTheFileDoesNotCarryAreDropped();
    void thousandsOfGalleryPicturesHoldNoDescriptors();
    void hugeCoversAreRefusedBeforeDecoding();
    void hugeLaterSpreadIsRefusedWhenNeeded();
    void refusedSpreadPutsBackThePreviousByIdentity_data();
    void refusedSpreadPutsBackThePreviousByIdentity();
    void exportDecodesAgainWhatAnEarlierCallerLeftDecoded();
    void pdfExportsFailOnARefusedSpread_data();
    void pdfExportsFailOnARefusedSpread();
    void picturesNeverShownSurviveSaves();

private:
    QTemporaryDir sources;
};

void TestProjectFile::init()
{
    clearTree();
    paths()->appVersion = QStringLiteral("1.6.0");
    paths()->setExitBtnEnabled(false);
    QVERIFY(sources.isValid());
}

void TestProjectFile::cleanup()
{
    paths()->usedMediaFiles().clear();
}

void TestProjectFile::writerBytesEqualHandLaidFiles_data()
{
    QTest::addColumn<int>("book");
    QTest::newRow("one empty spread: 80 bytes") << 0;
    QTest::newRow("two spreads with every item") << 1;
}

void TestProjectFile::writerBytesEqualHandLaidFiles()
{
    QFETCH(int, book);
    Book b;
    ProjectBytes expected;
    if (book == 0) {
        expected.header(QStringLiteral("1.6.0"));
        expected.size(1280, 720).i32(0).i32(1).i32(0);
        expected.plainSpreadEnd(32);
        expected.boolean(false).boolean(false);
        const QByteArray bytes = written(b.model);
        QCOMPARE(bytes.size(), 80);
        QCOMPARE(bytes.toHex(), expected.data().toHex());
        return;
    }

    paths()->setExitBtnEnabled(true);
    const QString galleryFile = sources.filePath("g1.png");
    const QString goneFile = sources.filePath("gone.png");
    QVERIFY(writeFile(galleryFile, "G1"));
    const QString soundSource = sources.filePath("narration.mp3");
    QVERIFY(writeFile(soundSource, "SND"));
    const QString underlay = sources.filePath("under.jpg");
    QVERIFY(writeFile(underlay, "UL"));

    b.grow(2);
    auto* plain = placed(new ImageLayer(QImage()), QRectF(10, 20, 30, 40));
    plain->setLocking(true);
    auto* line = placed(lineShape(), QRectF(-20, 10, 101, 51), QImage(), 12.5);
    group({plain, line});
    b.fill(0, {plain, line});
    QVERIFY(writeFile(coverFolder() + "/background_1.jpg", "BG"));
    emit b.canvas.backgroundImageSet(QUrl(coverFolder() + "/background_1.jpg"), -1);
    b.model.setSound(LocalUrl::fromPath(soundSource));
    QVERIFY(writeFile(previewFile(1), "PV"));
    b.model.saveCurtains(0, {QRect(1, 2, 3, 4)});

    auto* text = placed(new TextLayer(kHtml, QSize(4, 4)), QRectF(5, 6, 7, 8));
    text->setContentY(42.5);
    auto* gallery = placed(new GalleryLayer({galleryFile, goneFile}, QSize(400, 300)), QRectF(0, 0, 40, 30));
    b.fill(1, {text, gallery});
    emit b.canvas.backgroundImageSet(QUrl(), 5);
    b.model.setBackgroundUrl(LocalUrl::fromPath(underlay));

    expected.header(QStringLiteral("1.6.0"));
    expected.size(1280, 720).i32(1).string(galleryFile).byteArray("G1").i32(2);
    // Spread 0: a locked plain layer grouped with a line; custom background, sound, preview, curtain.
    expected.i32(2);
    expected.plainRecord(QRectF(10, 20, 30, 40));
    expected.layerEnd(true, {{1}});
    expected.i32(2).string("line").rgb(255, 0, 0, 255).boolean(false).rect(-20, 10, 101, 51).boolean(false);
    expected.points({QPointF(-20, 10), QPointF(80, 60)}).i32(5);
    expected.rectF(-20, 10, 101, 51).f64(12.5).i32(0);
    expected.layerEnd(false, {{0}});
    expected.boolean(true).i32(-1).byteArray("BG");
    expected.boolean(true).byteArray("SND").string("mp3");
    expected.boolean(true).byteArray("PV");
    expected.boolean(true).i32(1).rect(1, 2, 3, 4);
    // Spread 1: a text and a gallery whose second picture is gone; built-in background 5.
    expected.i32(2);
    expected.i32(3).string(kHtml).size(0, 0).f64(42.5).rectF(5, 6, 7, 8).f64(0).i32(0);
    expected.layerEnd(false);
    expected.i32(1).strings({galleryFile, goneFile}).size(400, 300).rectF(0, 0, 40, 30).f64(0).i32(0);
    expected.layerEnd(false);
    expected.plainSpreadEnd(5);
    expected.boolean(true).byteArray("UL").boolean(true);

    QCOMPARE(written(b.model).toHex(), expected.data().toHex());
}

void TestProjectFile::saveToFileCallsBackOnceWithResult()
{
    Book b;
    b.fill(0, {placed(new ImageLayer(QImage()), QRectF(1, 2, 3, 4))});
    QJSEngine engine;
    engine.globalObject().setProperty("calls", engine.newArray());
    const QJSValue callback = engine.evaluate("(function(ok) { calls.push(ok); })");
    QVERIFY(callback.isCallable());
    const QString target = tmpRoot() + "/kelm.kelm";
    QFile::remove(target);

    b.model.saveToFile(callback);
    QTRY_COMPARE(engine.globalObject().property("calls").property("length").toInt(), 1);
    QCOMPARE(engine.globalObject().property("calls").property(0).toBool(), true);
    QTest::qWait(50);
    QCOMPARE(engine.globalObject().property("calls").property("length").toInt(), 1);

    QCOMPARE(readFile(target).toHex(), onePlainLayerBook(QRectF(1, 2, 3, 4)).toHex());
    QFile::remove(target);
}

void TestProjectFile::writerThatCannotWriteReturnsFalse()
{
    Book b;
    b.fill(0, {placed(new ImageLayer(patterned(QSize(300, 200), 1)), QRectF(0, 0, 300, 200))});
    QVERIFY(QFile::exists("/dev/full"));
    QCOMPARE(b.model.writeProject(QUrl::fromLocalFile("/dev/full")), false);
    QCOMPARE(b.model.writeProject(QUrl::fromLocalFile(sources.filePath("no/such/folder/kelm.kelm"))), false);
}

void TestProjectFile::roundTripKeepsTheBook()
{
    QFile::copy(PAGEMOOR_TEST_DATA_DIR "/canvas/anim_endless.gif", videoFolder() + "/anim.gif");
    QVERIFY(writeFile(videoFolder() + "/clip.mp4", "video"));
    const QString galleryFile = sources.filePath("photo.png");
    QVERIFY(patterned(QSize(30, 20), 9).save(galleryFile));
    const QString soundSource = sources.filePath("voice.two.m4a");
    QVERIFY(writeFile(soundSource, "m4a sound"));
    const QString underlay = sources.filePath("under.jpg");
    QVERIFY(writeFile(underlay, "underlay bytes"));
    paths()->setExitBtnEnabled(true);

    QList<QStringList> expectedLayers;
    QStringList expectedGroups;
    {
        Book b;
        b.grow(2);
        auto* plain = placed(new ImageLayer(QImage()), QRectF(10, 20, 300, 200), patterned(QSize(300, 200), 1), 15);
        auto* unready = placed(new UnreadyLayer, QRectF(0, 0, 8, 8), filled(QSize(8, 8), Qt::green));
        auto* shape = placed(lineShape(), QRectF(-20, 10, 101, 51), patterned(QSize(101, 51), 2));
        auto* text = placed(new TextLayer(kHtml, QSize(50, 40)), QRectF(100, 100, 50, 40), patterned(QSize(50, 40), 3));
        text->setContentY(12);
        plain->setLocking(true);
        group({plain, unready, shape});
        b.fill(0, {unready, plain, shape, text});
        QVERIFY(writeFile(coverFolder() + "/background_1.jpg", "custom"));
        emit b.canvas.backgroundImageSet(QUrl(coverFolder() + "/background_1.jpg"), -1);
        b.model.setSound(LocalUrl::fromPath(soundSource));
        QVERIFY(writeFile(previewFile(1), "preview one"));
        b.model.saveCurtains(0, {QRect(1, 2, 3, 4), QRect(-5, 6, 70, 80)});

        auto* gallery =
            placed(new GalleryLayer({galleryFile}, QSize(300, 200)), QRectF(5, 5, 30, 20), patterned(QSize(30, 20), 4));
        auto* video = placed(new VideoLayer("clip.mp4", QSize(64, 36), QImage(), false), QRectF(40, 40, 64, 36),
                             patterned(QSize(64, 36), 5));
        auto* link = placed(new LinkLayer("https://example.org/a?b=1", QSize(64, 36), LinkLayer::Loaded),
                            QRectF(200, 40, 64, 36), patterned(QSize(64, 36), 6));
        auto* animated = placed(new AnimatedLayer("anim.gif", QSize(16, 12), false, false), QRectF(300, 300, 32, 24),
                                patterned(QSize(16, 12), 7));
        b.fill(1, {gallery, video, link, animated});
        emit b.canvas.backgroundImageSet(QUrl(), 6);
        b.model.setBackgroundUrl(LocalUrl::fromPath(underlay));

        for (int row = 0; row < 2; ++row) {
            QStringList fields;
            for (const QPointer<ImageLayer>& layer : b.layersOf(row)) {
                if (layer && layer->isReady())
                    fields << LayerFields::of(*layer, LayerFields::Record)
                           << QStringLiteral("locking=%1").arg(layer->locking());
            }
            expectedLayers << fields;
        }
        QVERIFY(b.model.writeProject(LocalUrl::fromPath(sources.filePath("book.kelm"))));
    }
    paths()->setExitBtnEnabled(false);

    Book opened(QSize(1280, 720));
    QSignalSpy started(&opened.model, &SlideModel::projectOpeningStarted);
    QVERIFY(opened.model.loadFromFile(LocalUrl::fromPath(sources.filePath("book.kelm"))));
    QCOMPARE(started.count(), 1);
    QCOMPARE(opened.model.rowCount(), 2);
    opened.model.recalcCoords(QSize(1280, 720));

    for (int row = 0; row < 2; ++row) {
        QStringList fields;
        // A spread's pictures are decoded when it is shown.
        opened.activate(row);
        for (const QPointer<ImageLayer>& layer : opened.layersOf(row)) {
            QStringList one = LayerFields::of(*layer, LayerFields::Record);
            if (const auto* gallery = qobject_cast<const GalleryLayer*>(layer.data())) {
                // The picture is the copy the file carried, in the temporary tree, under a short name of
                // its own that keeps the suffix.
                QCOMPARE(gallery->files().size(), 1);
                QVERIFY(gallery->files().first().startsWith(tmpRoot() + "/"));
                QCOMPARE(QFileInfo(gallery->files().first()).suffix(), QStringLiteral("png"));
                QCOMPARE(QImage(gallery->files().first()).convertToFormat(QImage::Format_RGB32),
                         patterned(QSize(30, 20), 9).convertToFormat(QImage::Format_RGB32));
                one.replaceInStrings(gallery->files().first(), galleryFile);
            }
            fields << one << QStringLiteral("locking=%1").arg(layer->locking());
        }
        QCOMPARE(fields, expectedLayers.at(row));
    }
    // Groups by position among the written layers: plain (0) and shape (1); the unready one is gone.
    const QList<QPointer<ImageLayer>> first = opened.model.slideList().at(0).layers;
    QCOMPARE(first.size(), 3);
    QCOMPARE(first.at(0)->groupMembers().size(), 1);
    QCOMPARE(first.at(0)->groupMembers().first().data(), first.at(1).data());
    QCOMPARE(first.at(1)->groupMembers().size(), 1);
    QCOMPARE(first.at(1)->groupMembers().first().data(), first.at(0).data());
    QVERIFY(first.at(2)->groupMembers().isEmpty());

    const Slide& covers = opened.model.slideList().at(0);
    QCOMPARE(covers.backgroundId, -1);
    QCOMPARE(covers.backgroundUrl, QUrl::fromLocalFile(coverFolder() + "/background_1.jpg"));
    QCOMPARE(readFile(coverFolder() + "/background_1.jpg"), QByteArray("custom"));
    QCOMPARE(covers.soundUrl, QUrl::fromLocalFile(soundFolder() + "/sound_1.m4a"));
    QCOMPARE(readFile(soundFolder() + "/sound_1.m4a"), QByteArray("m4a sound"));
    QCOMPARE(readFile(previewFile(1)), QByteArray("preview one"));
    QCOMPARE(opened.model.getCurtains(0), (QVariantList{QRect(1, 2, 3, 4), QRect(-5, 6, 70, 80)}));
    const Slide& inner = opened.model.slideList().at(1);
    QCOMPARE(inner.backgroundId, 6);
    QCOMPARE(inner.backgroundUrl, QUrl("qrc:/files/backgrounds/cover6.jpg"));
    QVERIFY(inner.soundUrl.isEmpty());
    QVERIFY(!QFile::exists(previewFile(2)));
    QCOMPARE(opened.model.backgroundUrl(), QUrl::fromLocalFile(tmpRoot() + "/back_cover.jpg"));
    QCOMPARE(readFile(tmpRoot() + "/back_cover.jpg"), QByteArray("underlay bytes"));
    QCOMPARE(paths()->exitBtnEnabled(), true);
    QCOMPARE(opened.model.storedResolution(), QSize(1280, 720));
    // The new book's media, one entry per layer, are what a save packs.
    QStringList media = paths()->usedMediaFiles();
    media.sort();
    QCOMPARE(media, (QStringList{"anim.gif", "clip.mp4"}));
    QCOMPARE(opened.model.queuedTextLayers(), 1);
}

void TestProjectFile::spreadsReadBackNumberedWithFirstActive_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one spread") << 1;
    QTest::newRow("three spreads") << 3;
}

void TestProjectFile::spreadsReadBackNumberedWithFirstActive()
{
    QFETCH(int, count);
    ProjectBytes file;
    file.header("1.6.0");
    file.size(1280, 720).i32(0).i32(count);
    for (int k = 0; k < count; ++k) {
        file.i32(0);
        file.plainSpreadEnd(32 + k);
    }
    file.boolean(false).boolean(false);
    QVERIFY(writeFile(sources.filePath("spreads.kelm"), file.data()));

    Book b;
    b.grow(5);
    QSignalSpy activated(&b.model, &SlideModel::slideActivated);
    QSignalSpy counted(&b.model, &SlideModel::countChanged);
    QVERIFY(b.model.loadFromFile(LocalUrl::fromPath(sources.filePath("spreads.kelm"))));
    QCOMPARE(b.model.rowCount(), count);
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = b.model.index(row);
        QCOMPARE(index.data(SlideModel::IdRole).toInt(), row + 1);
        QCOMPARE(index.data(SlideModel::ActiveRole).toBool(), row == 0);
        QCOMPARE(index.data(SlideModel::LastRole).toBool(), count == 1);
        QCOMPARE(index.data(SlideModel::HasGalleryBrg).toInt(), 32 + row);
    }
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toInt(), 0);
    QCOMPARE(counted.last().first().toInt(), count);
}

void TestProjectFile::versionWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("number");
    QTest::newRow("1.6.0") << "1.6.0" << 10600;
    QTest::newRow("parts past 99 count 99") << "1.120.5" << 19905;
    QTest::newRow("two parts") << "2.0" << 20000;
    QTest::newRow("a fourth part is ignored") << "1.6.0.7" << 10600;
    QTest::newRow("no number counts 0") << "x.3.y" << 300;
    QTest::newRow("empty parts") << "1..4" << 10004;
}

void TestProjectFile::versionWords()
{
    QFETCH(QString, word);
    QFETCH(int, number);
    QCOMPARE(ProjectReader::versionNumber(word), number);
}

void TestProjectFile::headers_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("version");
    QTest::newRow("current") << "Kelm file version 1.6.0" << true << 10600;
    QTest::newRow("older name") << "Vesk file version 2.0.0" << true << 10100;
    QTest::newRow("older name, later version") << "Vesk file version 2.10.1" << true << 21001;
    QTest::newRow("older name anywhere") << "my Vesk file 1.0.0" << true << 10100;
    QTest::newRow("name alone") << "Kelm file" << true << 0;
    QTest::newRow("blank before the name") << " Kelm file version 1.6.0" << false << 0;
    QTest::newRow("letter case") << "kelm file version 1.6.0" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestProjectFile::headers()
{
    QFETCH(QString, header);
    QFETCH(bool, accepted);
    QFETCH(int, version);
    QCOMPARE(ProjectReader::isProjectHeader(header), accepted);
    if (accepted)
        QCOMPARE(ProjectReader::headerVersion(header), version);
}

// Older files, each laid out as its version wrote it. `check` names what the reading must show.
void TestProjectFile::olderFilesReadTheirForms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("check");

    {
        // 1.4.0: size and locked flags, no text offset, nothing after the underlay.
        ProjectBytes file;
        file.header("1.4.0");
        file.size(1280, 720).i32(0).i32(1).i32(1);
        file.i32(3).string(kHtml).size(0, 0).rectF(5, 6, 70, 80).f64(0).i32(0);
        file.layerEnd(true);
        file.plainSpreadEnd(33);
        file.boolean(false);
        QTest::newRow("1.4.0: text offset 0, exit false") << file.data() << "text140";
    }
    {
        // "Vesk file" 2.0.0 counts as 1.1.0: no locked flag, no background id, the picture follows.
        ProjectBytes file;
        file.string("Vesk file version 2.0.0");
        file.size(1280, 720).i32(0).i32(1).i32(1);
        file.plainRecord(QRectF(1, 2, 3, 4));
        file.i32(0); // no locked flag before 1.1.1; no groups
        file.boolean(true).byteArray("old picture").boolean(false).boolean(false).boolean(false);
        file.boolean(false);
        QTest::newRow("Vesk 2.0.0 reads as 1.1.0") << file.data() << "vesk";
    }
    for (const char* version : {"1.3.5", "1.3.6"}) {
        ProjectBytes file;
        file.header(version);
        file.size(1280, 720).i32(0).i32(1).i32(1);
        file.i32(4).string("clip.mp4").size(64, 36).rectF(1, 2, 64, 36).f64(0).i32(0);
        file.layerEnd(false);
        file.plainSpreadEnd(32);
        file.boolean(false);
        QTest::newRow(qPrintable(QStringLiteral("type 4 in %1").arg(version))) << file.data() << QString(version);
    }
    {
        // 1.0.5: shapes without points and line width.
        ProjectBytes file;
        file.header("1.0.5");
        file.size(1280, 720).i32(0).i32(1).i32(1);
        file.i32(2).string("line").rgb(0, 0, 255, 255).boolean(false).rect(0, 0, 50, 40).boolean(false);
        file.rectF(0, 0, 50, 40).f64(0).i32(0);
        file.i32(0); // no locked flag before 1.1.1; no groups
        file.boolean(true).byteArray("pic").boolean(false).boolean(false).boolean(false);
        file.boolean(false);
        QTest::newRow("1.0.5 shape: width 1, no points") << file.data() << "shape105";
    }
    {
        // 1.2.3: the id is read, and a picture follows any id, making the background custom.
        ProjectBytes file;
        file.header("1.2.3");
        file.size(1280, 720).i32(0).i32(2);
        file.i32(0).boolean(true).i32(5).byteArray("five").boolean(false).boolean(false).boolean(false);
        file.i32(0).boolean(true).i32(-1).byteArray("custom").boolean(false).boolean(false).boolean(false);
        file.boolean(false);
        QTest::newRow("1.2.3: picture after any id") << file.data() << "bg123";
    }
    {
        ProjectBytes file;
        file.string("Kelm file");
        file.i32(0).i32(1).i32(0);
        file.boolean(false).boolean(false).boolean(false).boolean(false);
        file.boolean(false);
        QTest::newRow("name alone: version 0, no size") << file.data() << "bare";
    }
}

void TestProjectFile::olderFilesReadTheirForms()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, check);
    const QString path = sources.filePath("older.kelm");
    QVERIFY(writeFile(path, file));
    paths()->setExitBtnEnabled(true);
    Book b;
    QVERIFY(b.model.loadFromFile(LocalUrl::fromPath(path)));
    const QList<QPointer<ImageLayer>> layers = b.model.slideList().first().layers;

    if (check == "text140") {
        QCOMPARE(layers.size(), 1);
        auto* text = qobject_cast<TextLayer*>(layers.first().data());
        QVERIFY(text);
        QCOMPARE(text->contentY(), 0.0);
        QCOMPARE(text->locking(), true);
        QCOMPARE(b.model.slideList().first().backgroundId, 33);
        QCOMPARE(paths()->exitBtnEnabled(), false);
        QCOMPARE(b.model.storedResolution(), QSize(1280, 720));
    } else if (check == "vesk") {
        QCOMPARE(layers.size(), 1);
        QCOMPARE(layers.first()->rect(), QRectF(1, 2, 3, 4));
        QCOMPARE(layers.first()->locking(), false);
        QCOMPARE(b.model.slideList().first().backgroundId, -1);
        QCOMPARE(readFile(coverFolder() + "/background_1.jpg"), QByteArray("old picture"));
        QCOMPARE(paths()->exitBtnEnabled(), false);
    } else if (check == "1.3.5") {
        auto* link = qobject_cast<LinkLayer*>(layers.first().data());
        QVERIFY(link);
        QCOMPARE(link->url(), QString("clip.mp4"));
        QCOMPARE(link->state(), int(LinkLayer::Loaded));
        QCOMPARE(paths()->usedMediaFiles(), QStringList());
    } else if (check == "1.3.6") {
        auto* video = qobject_cast<VideoLayer*>(layers.first().data());
        QVERIFY(video);
        QCOMPARE(video->fileName(), QString("clip.mp4"));
        QCOMPARE(paths()->usedMediaFiles(), QStringList{"clip.mp4"});
    } else if (check == "shape105") {
        auto* shape = qobject_cast<ShapeLayer*>(layers.first().data());
        QVERIFY(shape);
        QCOMPARE(shape->lineWidth(), 1);
        QVERIFY(shape->points().isEmpty());
        QCOMPARE(shape->color(), QColor(0, 0, 255));
        QCOMPARE(b.model.slideList().first().backgroundId, -1);
    } else if (check == "bg123") {
        QCOMPARE(b.model.slideList().at(0).backgroundId, -1);
        QCOMPARE(b.model.slideList().at(0).backgroundUrl, QUrl::fromLocalFile(coverFolder() + "/background_1.jpg"));
        QCOMPARE(readFile(coverFolder() + "/background_1.jpg"), QByteArray("five"));
        QCOMPARE(b.model.slideList().at(1).backgroundId, -1);
        QCOMPARE(readFile(coverFolder() + "/background_2.jpg"), QByteArray("custom"));
    } else if (check == "bare") {
        QCOMPARE(b.model.rowCount(), 1);
        QCOMPARE(b.model.storedResolution(), QSize(-1, -1));
        QCOMPARE(b.model.slideList().first().backgroundId, 32);
    } else {
        QFAIL("unknown check");
    }
}

void TestProjectFile::specialFilesAreRefusedAtOnce()
{
    const QString pipe = sources.filePath("pipe.kelm");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Book b;
    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), sources.path(), sources.filePath("missing.kelm")})
        QCOMPARE(b.model.loadFromFile(LocalUrl::fromPath(path)), false);
    QCOMPARE(b.model.rowCount(), 1);
}

// A valid book, and what is known of where its parts lie, for cutting and for hostile counts.
struct Anatomy
{
    QByteArray file;
    int galleryCount = 0; // offset of G
    int spreadCount = 0;  // offset of S
    int layerCount = 0;   // offset of L of spread 0
    int fileCount = 0;    // offset of the gallery layer's file count
    int pictureStart = 0; // offset of the first layer's picture marker
    int pointCount = 0;   // offset of the shape's point count
    int soundSuffix = 0;  // offset of the sound suffix
    int curtains = 0;     // offset of the curtain count
};

Anatomy hostileBase()
{
    QImage picture(6, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "png");
    }
    Anatomy a;
    ProjectBytes f;
    f.header("1.6.0");
    f.size(1280, 720);
    a.galleryCount = f.data().size();
    f.i32(1).string("/pics/a.png").byteArray("A");
    a.spreadCount = f.data().size();
    f.i32(1);
    a.layerCount = f.data().size();
    f.i32(3);
    f.i32(0).rectF(1, 2, 6, 4).f64(0);
    a.pictureStart = f.data().size();
    f.i32(1).bytes(png);
    f.layerEnd(false, {{1, 2}});
    f.i32(1);
    a.fileCount = f.data().size();
    f.strings({"/pics/a.png"}).size(40, 30).rectF(0, 0, 40, 30).f64(0).i32(0);
    f.layerEnd(false, {{0}});
    f.i32(2).string("line").rgb(255, 0, 0, 255).boolean(false).rect(0, 0, 10, 10).boolean(false);
    a.pointCount = f.data().size();
    f.points({QPointF(0, 0), QPointF(9, 9)}).i32(2).rectF(0, 0, 10, 10).f64(0).i32(0);
    f.layerEnd(true);
    f.boolean(true).i32(32).boolean(true).byteArray("snd");
    a.soundSuffix = f.data().size();
    f.string("mp3").boolean(false).boolean(true);
    a.curtains = f.data().size();
    f.i32(1).rect(1, 1, 5, 5);
    f.boolean(false).boolean(true);
    a.file = f.data();
    return a;
}

QByteArray withInt(QByteArray file, int offset, quint32 value)
{
    const quint32 big = qToBigEndian(value);
    file.replace(offset, 4, reinterpret_cast<const char*>(&big), 4);
    return file;
}

void TestProjectFile::hostileFilesLeaveTheBookAsItWas_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("valid");
    const Anatomy a = hostileBase();
    QTest::newRow("the base book itself reads") << a.file << true;
    const QList<int> cuts = {0,
                             3,
                             10,
                             a.galleryCount + 2,
                             a.spreadCount + 1,
                             a.pictureStart + 2,
                             a.pictureStart + 20,
                             a.pictureStart + 40,
                             a.fileCount + 3,
                             a.pointCount + 10,
                             a.soundSuffix + 2,
                             a.curtains + 6,
                             int(a.file.size()) - 1};
    for (int cut : cuts)
        QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(cut))) << a.file.left(cut) << false;
    QTest::newRow("huge G") << withInt(a.file, a.galleryCount, 0x7FFFFFF0) << false;
    QTest::newRow("huge S") << withInt(a.file, a.spreadCount, 0x7FFFFFF0) << false;
    QTest::newRow("huge L") << withInt(a.file, a.layerCount, 0x7FFFFFF0) << false;
    QTest::newRow("negative L") << withInt(a.file, a.layerCount, 0xFFFFFFFF) << false;
    QTest::newRow("huge string list") << withInt(a.file, a.fileCount, 0x7FFFFFF0) << false;
    QTest::newRow("huge polygon") << withInt(a.file, a.pointCount, 0x7FFFFFF0) << false;
    QTest::newRow("huge curtain count") << withInt(a.file, a.curtains, 0x7FFFFFF0) << false;
    QTest::newRow("unknown layer type") << withInt(a.file, a.layerCount + 4, 9) << false;

    ProjectBytes video;
    video.header("1.6.0");
    video.size(1280, 720).i32(0).i32(1).i32(1);
    video.i32(4).string("../x").size(8, 8).rectF(0, 0, 8, 8).f64(0).i32(0);
    video.layerEnd(false);
    video.plainSpreadEnd(32);
    video.boolean(false).boolean(false);
    QTest::newRow("video named ../x") << video.data() << false;

    ProjectBytes sound;
    sound.header("1.6.0");
    sound.size(1280, 720).i32(0).i32(1).i32(0);
    sound.boolean(true).i32(32).boolean(true).byteArray("evil").string("m4a/../../x");
    sound.boolean(false).boolean(false).boolean(false).boolean(false);
    QTest::newRow("sound suffix m4a/../../x") << sound.data() << false;
}

void TestProjectFile::hostileFilesLeaveTheBookAsItWas()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, valid);
    const QString path = sources.filePath("hostile.kelm");
    QVERIFY(writeFile(path, file));

    // A book on screen with layers, media, a custom background, a sound and an underlay.
    QVERIFY(writeFile(videoFolder() + "/mine.mp4", "mine"));
    Book b;
    b.grow(2);
    b.fill(1, {placed(new VideoLayer("mine.mp4", QSize(8, 8), QImage(), false), QRectF(1, 1, 8, 8),
                      filled(QSize(8, 8), Qt::red))});
    QVERIFY(writeFile(coverFolder() + "/background_2.jpg", "bg"));
    emit b.canvas.backgroundImageSet(QUrl(coverFolder() + "/background_2.jpg"), -1);
    const QString soundSource = sources.filePath("s.wav");
    QVERIFY(writeFile(soundSource, "wav"));
    b.model.setSound(LocalUrl::fromPath(soundSource));
    b.model.setBackgroundUrl(QUrl("qrc:/files/backgrounds/back1.jpg"));
    const QStringList before = bookState(b);
    const QString outside = QFileInfo(tmpRoot()).absolutePath();
    const QStringList outsideBefore = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList rootBefore = filesIn(tmpRoot());

    QSignalSpy reset(&b.model, &QAbstractItemModel::modelReset);
    const bool read = b.model.loadFromFile(LocalUrl::fromPath(path));
    if (valid) {
        QVERIFY(read);
        QCOMPARE(b.model.rowCount(), 1);
        QCOMPARE(b.model.slideList().first().layers.size(), 3);
        QCOMPARE(b.model.getCurtains(0), QVariantList{QRect(1, 1, 5, 5)});
        return;
    }
    QCOMPARE(read, false);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(bookState(b), before);
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    QCOMPARE(filesIn(tmpRoot()), rootBefore);
}

void TestProjectFile::layerPicturesArePlainPng_data()
{
    QTest::addColumn<QImage>("picture");
    QImage translucent = patterned(QSize(97, 61), 5);
    for (int y = 0; y < translucent.height(); ++y) {
        for (int x = 0; x < translucent.width(); ++x) {
            const QRgb pixel = translucent.pixel(x, y);
            translucent.setPixel(x, y,
                                 qPremultiply(qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), (x * 13 + y) % 256)));
        }
    }
    QTest::newRow("premultiplied, every alpha") << translucent;
    QTest::newRow("opaque RGB32") << patterned(QSize(64, 33), 2).convertToFormat(QImage::Format_RGB32);
    QTest::newRow("one pixel") << filled(QSize(1, 1), QColor(10, 20, 30, 40));
    QTest::newRow("indexed") << patterned(QSize(40, 30), 7).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("grayscale") << patterned(QSize(40, 30), 8).convertToFormat(QImage::Format_Grayscale8);
}

// The layer pictures' PNG files against Qt's own PNG reader and writer, both ways: what is written is
// a plain PNG file with the picture's pixels, and a PNG file of any form Qt writes (palette, grey,
// opaque) reads as Qt reads it.
void TestProjectFile::layerPicturesArePlainPng()
{
    QFETCH(QImage, picture);
    const QImage expected = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const QByteArray ours = PngCodec::encode(picture);
    QVERIFY(!ours.isEmpty());
    QCOMPARE(PngCodec::headerSize(ours), picture.size());
    QImage byQt;
    QVERIFY(byQt.loadFromData(ours, "png"));
    QCOMPARE(byQt.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    QCOMPARE(PngCodec::decode(ours, 32768, qint64(1) << 26), expected);

    QByteArray qts;
    {
        QBuffer buffer(&qts);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&buffer, "png").write(picture));
    }
    QCOMPARE(PngCodec::decode(qts, 32768, qint64(1) << 26),
             QImage::fromData(qts, "png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Limits hold before decoding; a cut file gives no picture.
    QVERIFY(PngCodec::decode(ours, picture.width() - 1, qint64(1) << 26).isNull());
    QVERIFY(PngCodec::decode(ours, 32768, qint64(picture.width()) * picture.height() - 1).isNull());
    QVERIFY(PngCodec::decode(ours.left(ours.size() - 20), 32768, qint64(1) << 26).isNull());
}

void TestProjectFile::manyPicturesKeepTheirPlaces()
{
    Book b;
    b.grow(kManySpreads);
    for (int spread = 0; spread < kManySpreads; ++spread) {
        QList<ImageLayer*> layers;
        for (int j = 0; j < kManyLayers; ++j) {
            const int index = spread * kManyLayers + j;
            layers << placed(new ImageLayer(QImage()), manyRect(index), manyPicture(index));
        }
        b.fill(spread, layers);
    }
    const QByteArray bytes = written(b.model);
    QCOMPARE(bytes.size(), manyLayerFile().size());
    QVERIFY(bytes == manyLayerFile());

    // Read back into another book: every layer has its own picture, in its own place.
    const QString path = sources.filePath("many.kelm");
    QVERIFY(writeFile(path, bytes));
    Book read;
    QVERIFY(openOnCanvas(read, path));
    QCOMPARE(read.model.rowCount(), kManySpreads);
    for (int spread = 0; spread < kManySpreads; ++spread) {
        // The pictures of a spread are decoded when it is shown.
        read.activate(spread);
        const QList<QPointer<ImageLayer>> layers = read.layersOf(spread);
        QCOMPARE(layers.size(), kManyLayers);
        for (int j = 0; j < kManyLayers; ++j) {
            const int index = spread * kManyLayers + j;
            QVERIFY2(layers.at(j) && layers.at(j)->image() == manyPicture(index), qPrintable(QString::number(index)));
            QCOMPARE(layers.at(j)->rect(), manyRect(index));
        }
    }
}

void TestProjectFile::faultyLatePictureLeavesTheBookAsItWas_data()
{
    QTest::addColumn<QByteArray>("file");
    QList<int> pictureAt;
    const QByteArray good = manyLayerFile(&pictureAt);
    // A picture late in the file, read while the earlier ones are still being decoded.
    const int late = pictureAt.at(kManySpreads * kManyLayers - 3);
    // Its chunks after the 8-byte signature: IHDR (4 length, 4 type, 13 data, 4 CRC), then the data.
    const int firstData = late + 8 + 25;

    QByteArray longChunk = good;
    qToBigEndian<quint32>(quint32(good.size()), longChunk.data() + firstData);
    QTest::newRow("a chunk longer than the file") << longChunk;
    QTest::newRow("the file cut inside a chunk") << good.left(firstData + 20);
    QTest::newRow("the file cut between chunks") << good.left(firstData);

    QByteArray garbled = good;
    // The data chunk's length stays, so the record still ends where it should; its content is no
    // longer a compressed picture.
    for (int i = firstData + 8; i < firstData + 8 + 16; ++i)
        garbled[i] = char(0x5A);
    QTest::newRow("compressed data that does not decode") << garbled;

    QByteArray notPng = good;
    notPng[late + 1] = 'X';
    QTest::newRow("no PNG signature") << notPng;
}

void TestProjectFile::faultyLatePictureLeavesTheBookAsItWas()
{
    QFETCH(QByteArray, file);
    const QString path = sources.filePath("faulty.kelm");
    QVERIFY(writeFile(path, file));

    Book b;
    b.grow(2);
    b.fill(1, {placed(new ImageLayer(QImage()), QRectF(1, 2, 30, 20), patterned(QSize(30, 20), 9))});
    const QStringList before = bookState(b);
    const QStringList rootBefore = filesIn(tmpRoot());

    QSignalSpy reset(&b.model, &QAbstractItemModel::modelReset);
    QCOMPARE(b.model.loadFromFile(LocalUrl::fromPath(path)), false);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(bookState(b), before);
    QCOMPARE(filesIn(tmpRoot()), rootBefore);
    QCOMPARE(b.layersOf(1).first()->image(), patterned(QSize(30, 20), 9));
}

void TestProjectFile::galleryPathsTheFileDoesNotCarryAreDropped_data()
{
    QTest::addColumn<bool>("relative");
    QTest::newRow("an absolute path") << false;
    QTest::newRow("a ../ path") << true;
}

// A file may name any picture of the disk in a gallery. Only what it carries may come in: the
// private picture is neither read nor kept, so the next save cannot pack it.
void TestProjectFile::galleryPathsTheFileDoesNotCarryAreDropped()
{
    QFETCH(bool, relative);
    const QByteArray secret("PRIVATE PHOTOGRAPH 7f3a");
    const QString privatePicture = sources.filePath("private.png");
    QVERIFY(writeFile(privatePicture, secret));
    QVERIFY(QDir().mkpath(sources.filePath("work")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(sources.filePath("work")));
    auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    const QString named = relative ? QStringLiteral("../private.png") : privatePicture;
    QVERIFY(QFileInfo(named).isFile());

    ProjectBytes file;
    file.header(QStringLiteral("1.6.0"));
    file.size(1280, 720).i32(1).string("/pics/carried.png").byteArray("CARRIED").i32(1);
    file.i32(1);
    galleryRecord(file, {named, "/pics/carried.png", named});
    file.plainSpreadEnd(32);
    file.boolean(false).boolean(false);
    const QString path = sources.filePath("hostile.kelm");
    QVERIFY(writeFile(path, file.data()));

    Book b;
    QVERIFY(openOnCanvas(b, path));
    auto* gallery = qobject_cast<GalleryLayer*>(b.model.slideList().at(0).layers.value(0).data());
    QVERIFY(gallery);
    QCOMPARE(gallery->files().size(), 1);
    QVERIFY(gallery->files().first().startsWith(tmpRoot() + "/"));
    QCOMPARE(readFile(gallery->files().first()), QByteArray("CARRIED"));

    const QByteArray saved = written(b.model);
    QVERIFY(!saved.isEmpty());
    // The file holds its strings as UTF-16; its own header shows the search can find one.
    QVERIFY(saved.contains(Bytes().string(QStringLiteral("Kelm file version")).data().mid(4)));
    QVERIFY(!saved.contains(Bytes().string(QStringLiteral("private.png")).data().mid(4)));
    QVERIFY(!saved.contains(secret));
    QVERIFY(saved.contains(QByteArray("CARRIED")));
}

// Reading a gallery holds no descriptor per picture: past the process's descriptor limit every
// picture still comes in and goes out again with the next save.
void TestProjectFile::thousandsOfGalleryPicturesHoldNoDescriptors()
{
    constexpr int kPictures = 1500;
    rlimit old{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    auto restore = qScopeGuard([&old] { ::setrlimit(RLIMIT_NOFILE, &old); });

    QStringList names;
    ProjectBytes file;
    file.header(QStringLiteral("1.6.0"));
    file.size(1280, 720).i32(kPictures);
    for (int i = 0; i < kPictures; ++i) {
        names << QStringLiteral("/pics/p%1.png").arg(i);
        file.string(names.last()).byteArray(QByteArray("picture ") + QByteArray::number(i));
    }
    file.i32(1).i32(1);
    galleryRecord(file, names);
    file.plainSpreadEnd(32);
    file.boolean(false).boolean(false);
    const QString path = sources.filePath("gallery.kelm");
    QVERIFY(writeFile(path, file.data()));

    auto picturesOf = [](Book& book) {
        QStringList contents;
        const auto* gallery = qobject_cast<GalleryLayer*>(book.model.slideList().at(0).layers.value(0).data());
        for (const QString& copy : gallery ? gallery->files() : QStringList())
            contents << QString::fromLatin1(readFile(copy));
        return contents;
    };
    QStringList expected;
    for (int i = 0; i < kPictures; ++i)
        expected << QStringLiteral("picture %1").arg(i);

    const int descriptorsBefore = openDescriptors();
    Book first;
    QVERIFY(openOnCanvas(first, path));
    QVERIFY2(openDescriptors() < descriptorsBefore + 20, qPrintable(QString::number(openDescriptors())));
    QCOMPARE(picturesOf(first), expected);

    const QString again = sources.filePath("again.kelm");
    QVERIFY(first.model.writeProject(LocalUrl::fromPath(again)));
    Book second;
    QVERIFY(openOnCanvas(second, again));
    QCOMPARE(picturesOf(second), expected);
}

// Six of the largest pictures on the covers spread ask for 1.5 GiB: the open is refused from the
// pictures' headers, before a pixel is allocated, and the book on screen stays.
void TestProjectFile::hugeCoversAreRefusedBeforeDecoding()
{
    const QString path = sources.filePath("huge.kelm");
    QVERIFY(writeFile(path, hugePicturesFile(true)));
    QVERIFY(hugePicturesFile(true).size() < 4 * 1024 * 1024);

    Book b;
    b.grow(2);
    b.fill(1, {placed(new ImageLayer(QImage()), QRectF(1, 2, 30, 20), patterned(QSize(30, 20), 9))});
    const QStringList before = bookState(b);
    QSignalSpy failed(&b.model, &SlideModel::projectOpenErrored);
    QSignalSpy opened(&b.model, &SlideModel::projectOpened);

    QVERIFY(ResidentMemory::resetPeak());
    const double resident = ResidentMemory::mib("VmRSS");
    b.model.unpackProject(LocalUrl::fromPath(path));
    const double grown = ResidentMemory::mib("VmHWM") - resident;
    QVERIFY2(grown < 300, qPrintable(QStringLiteral("the open took %1 MiB").arg(grown)));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(bookState(b), before);
}

// The same pictures on a later spread: the book opens, and the spread is refused when it is needed,
// with its pictures kept for the next save; the spread that was on the canvas stays there.
void TestProjectFile::hugeLaterSpreadIsRefusedWhenNeeded()
{
    const QString path = sources.filePath("huge.kelm");
    QVERIFY(writeFile(path, hugePicturesFile(false)));

    Book b;
    QVERIFY(b.model.loadFromFile(LocalUrl::fromPath(path)));
    QVERIFY(!b.model.recalcCoords(QSize(1280, 720)));
    QCOMPARE(b.model.rowCount(), 2);
    QSignalSpy errors(&b.model, &SlideModel::errored);

    QVERIFY(ResidentMemory::resetPeak());
    const double resident = ResidentMemory::mib("VmRSS");
    b.activate(1);
    const double grown = ResidentMemory::mib("VmHWM") - resident;
    QVERIFY2(grown < 300, qPrintable(QStringLiteral("showing the spread took %1 MiB").arg(grown)));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("Не удалось открыть разворот: его картинки слишком велики или повреждены!"));
    QCOMPARE(activeRow(b.model), 0);
    QCOMPARE(b.canvas.slideId(), 1);

    // An export needs every spread: it stops at the refused one and fails with the same message; the
    // spread before it is written.
    QSignalSpy exported(&b.model, &SlideModel::exportFinished);
    QVERIFY(ResidentMemory::resetPeak());
    b.model.saveAsImage(LocalUrl::fromPath(sources.filePath("page.png")), false);
    const double exportGrown = ResidentMemory::mib("VmHWM") - resident;
    QVERIFY2(exportGrown < 300, qPrintable(QStringLiteral("the export took %1 MiB").arg(exportGrown)));
    QCOMPARE(exported.count(), 1);
    QCOMPARE(exported.first().first().toBool(), false);
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.last().first().toString(), errors.first().first().toString());
    QVERIFY(QFileInfo(sources.filePath("page_1.png")).size() > 0);
    QVERIFY(!QFileInfo::exists(sources.filePath("page_2.png")));

    // The program goes on: the covers are edited and saved, the refused pictures go along unchanged.
    b.canvas.layers().append(placed(new ImageLayer(QImage()), QRectF(1, 2, 3, 4), patterned(QSize(3, 4), 1)));
    const QByteArray saved = written(b.model);
    QVERIFY(!saved.isEmpty());
    QCOMPARE(saved.count(hugePng()), 6);
    for (const QPointer<ImageLayer>& layer : b.model.slideList().at(1).layers)
        QCOMPARE(layer->imageSize(), QSize(8192, 8192));
}

void TestProjectFile::refusedSpreadPutsBackThePreviousByIdentity_data()
{
    QTest::addColumn<bool>("removed");
    // The spread taken off the canvas moves into the refused spread's row before that is asked for.
    QTest::newRow("moved") << false;
    // The spread taken off the canvas is removed; a neighbour moves into its row.
    QTest::newRow("removed") << true;
}

// Spreads move or go between taking one off the canvas and asking for a spread that is refused:
// the spread that was on the canvas comes back wherever it now is, or the covers when it is gone;
// one spread is always on the canvas.
void TestProjectFile::refusedSpreadPutsBackThePreviousByIdentity()
{
    QFETCH(bool, removed);
    const QString path = sources.filePath("huge.kelm");
    QVERIFY(writeFile(path, hugePicturesFile(false)));
    Book b;
    QVERIFY(openOnCanvas(b, path));
    // Rows: the covers, the spread too big to decode, then two of our own.
    b.model.append(100, false, false);
    b.model.append(101, false, false);
    const int coversId = b.model.slideList().at(0).id;
    const int hugeId = b.model.slideList().at(1).id;
    QSignalSpy errors(&b.model, &SlideModel::errored);

    b.activate(2);
    QCOMPARE(b.canvas.slideId(), 100);
    b.model.setActive(2, false);
    int hugeRow = -1;
    if (removed) {
        b.model.remove(2);
        hugeRow = 1;
    } else {
        b.model.swap(2, 1);
        hugeRow = 2;
    }
    QCOMPARE(b.model.slideList().at(hugeRow).id, hugeId);
    b.model.setActive(hugeRow, true);

    QCOMPARE(errors.count(), 1);
    const int back = activeRow(b.model);
    QVERIFY2(back >= 0, "no spread is on the canvas");
    QCOMPARE(b.model.slideList().at(back).id, removed ? coversId : 100);
    QCOMPARE(b.canvas.slideId(), removed ? coversId : 100);
    QVERIFY(!b.model.slideList().at(hugeRow).active);
}

// A sheet printed by a caller that does not end an export leaves its spreads decoded; one of them
// shown and put away again lets its pictures go. A later export still draws that spread whole.
void TestProjectFile::exportDecodesAgainWhatAnEarlierCallerLeftDecoded()
{
    const QString path = sources.filePath("two.kelm");
    {
        Book b;
        b.grow(3);
        b.fill(1, {placed(new ImageLayer(QImage()), QRectF(100, 100, 200, 150), filled(QSize(200, 150), Qt::red))});
        b.fill(2, {placed(new ImageLayer(QImage()), QRectF(100, 100, 200, 150), filled(QSize(200, 150), Qt::blue))});
        QVERIFY(b.model.writeProject(LocalUrl::fromPath(path)));
    }
    Book b;
    QVERIFY(openOnCanvas(b, path));
    QCOMPARE(b.model.rowCount(), 3);
    const QPointer<ImageLayer> red = b.model.slideList().at(1).layers.value(0);
    QVERIFY(red && red->isPictureDeferred());

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(sources.filePath("sheets.pdf"));
    QPainter painter;
    QVERIFY(painter.begin(&printer));
    QVERIFY(b.model.printSheets(printer, painter, {{0, 1}}));
    painter.end();
    QVERIFY(!red->isPictureDeferred());
    b.activate(1);
    b.activate(0);
    QVERIFY(red->isPictureDeferred());

    b.model.saveAsImage(LocalUrl::fromPath(sources.filePath("page.png")), false);
    const QImage page(sources.filePath("page_2.png"));
    QVERIFY(!page.isNull());
    const QPoint inside = red->rect().center().toPoint();
    QVERIFY2(page.pixelColor(inside) == QColor(Qt::red), qPrintable(page.pixelColor(inside).name()));
    QVERIFY(red->isPictureDeferred());
}

void TestProjectFile::pdfExportsFailOnARefusedSpread_data()
{
    QTest::addColumn<bool>("asBook");
    QTest::newRow("book PDF") << true;
    QTest::newRow("landscape PDF") << false;
}

// A PDF with a spread printed without its pictures would pass for the book: the export fails with
// the spread-refused message alone and leaves no file.
void TestProjectFile::pdfExportsFailOnARefusedSpread()
{
    QFETCH(bool, asBook);
    const QString path = sources.filePath("huge.kelm");
    QVERIFY(writeFile(path, hugePicturesFile(false)));
    Book b;
    QVERIFY(openOnCanvas(b, path));
    QSignalSpy errors(&b.model, &SlideModel::errored);
    QSignalSpy exported(&b.model, &SlideModel::exportFinished);
    const QString pdf = sources.filePath("book.pdf");
    if (asBook)
        b.model.printPdfAsBook(LocalUrl::fromPath(pdf));
    else
        b.model.printPdf(LocalUrl::fromPath(pdf), false);
    QCOMPARE(exported.count(), 1);
    QCOMPARE(exported.first().first().toBool(), false);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("Не удалось открыть разворот: его картинки слишком велики или повреждены!"));
    QVERIFY(!QFileInfo::exists(pdf));

    // The spread on the canvas alone exports: the refusal before does not fail it.
    b.model.printPdf(LocalUrl::fromPath(pdf), true);
    QCOMPARE(exported.count(), 2);
    QCOMPARE(exported.last().first().toBool(), true);
    QCOMPARE(errors.count(), 1);
    QVERIFY(QFileInfo(pdf).size() > 0);
}

// Pictures are decoded only when their spread is needed; a picture never shown, shown, or shown and
// edited goes through saves and opens unchanged, and a save without changes writes the same bytes.
void TestProjectFile::picturesNeverShownSurviveSaves()
{
    QVERIFY(writeFile(videoFolder() + "/clip.mp4", "video"));
    QVERIFY(QFile::copy(PAGEMOOR_TEST_DATA_DIR "/canvas/anim_endless.gif", videoFolder() + "/anim.gif"));
    const QString galleryFile = sources.filePath("photo.png");
    QVERIFY(writeFile(galleryFile, "gallery picture"));
    QList<QStringList> expected;
    const QString first = sources.filePath("first.kelm");
    {
        Book b;
        b.grow(3);
        auto* text = placed(new TextLayer(kHtml, QSize(50, 40)), QRectF(100, 100, 50, 40), patterned(QSize(50, 40), 3));
        b.fill(0,
               {placed(new ImageLayer(QImage()), QRectF(10, 20, 300, 200), patterned(QSize(300, 200), 1), 15), text});
        b.fill(1, {placed(lineShape(), QRectF(-20, 10, 101, 51), patterned(QSize(101, 51), 2)),
                   placed(new GalleryLayer({galleryFile}, QSize(300, 200)), QRectF(5, 5, 30, 20),
                          patterned(QSize(30, 20), 4))});
        b.fill(2, {placed(new VideoLayer("clip.mp4", QSize(64, 36), QImage(), false), QRectF(40, 40, 64, 36),
                          patterned(QSize(64, 36), 5)),
                   placed(new LinkLayer("https://example.org/", QSize(64, 36), LinkLayer::Loaded),
                          QRectF(200, 40, 64, 36), patterned(QSize(64, 36), 6)),
                   placed(new ImageLayer(QImage()), QRectF(0, 0, 20, 10), QImage()),
                   placed(new AnimatedLayer("anim.gif", QSize(16, 12), false, false), QRectF(300, 300, 32, 24),
                          patterned(QSize(16, 12), 7))});
        for (int row = 0; row < 3; ++row) {
            QStringList fields;
            for (const QPointer<ImageLayer>& layer : b.layersOf(row))
                fields << LayerFields::of(*layer, LayerFields::Record);
            expected << fields;
        }
        QVERIFY(b.model.writeProject(LocalUrl::fromPath(first)));
    }
    // What a book read back holds, every spread shown once to decode it; gallery copies by content.
    auto fieldsOf = [&galleryFile](Book& book) {
        QList<QStringList> all;
        for (int row = 0; row < book.model.rowCount(); ++row) {
            book.activate(row);
            QStringList fields;
            for (const QPointer<ImageLayer>& layer : book.layersOf(row)) {
                QStringList one = LayerFields::of(*layer, LayerFields::Record);
                if (const auto* gallery = qobject_cast<const GalleryLayer*>(layer.data())) {
                    if (readFile(gallery->files().value(0)) == "gallery picture")
                        one.replaceInStrings(gallery->files().first(), galleryFile);
                }
                fields << one;
            }
            all << fields;
        }
        return all;
    };

    Book b;
    QVERIFY(openOnCanvas(b, first));
    // Only the covers are decoded; the others hold their PNG files.
    for (int row = 1; row < 3; ++row) {
        for (const QPointer<ImageLayer>& layer : b.model.slideList().at(row).layers)
            QVERIFY(layer->image().isNull());
    }
    // Spread 2 is never shown; the same bytes come out twice.
    const QByteArray unchanged = written(b.model);
    QCOMPARE(written(b.model).toHex(), unchanged.toHex());

    // Spread 1 shown and one of its pictures edited, then left; spread 2 still never shown.
    b.activate(1);
    ImageLayer* shape = b.canvas.layers().first();
    QPainter(&shape->image()).fillRect(0, 0, 5, 5, Qt::blue);
    QStringList editedShape = LayerFields::of(*shape, LayerFields::Record);
    b.activate(0);
    // Left, the unchanged gallery picture goes back to its PNG file; the edited one stays.
    QVERIFY(b.model.slideList().at(1).layers.at(1)->image().isNull());
    QVERIFY(!b.model.slideList().at(1).layers.at(0)->image().isNull());
    expected[1][expected.at(1).indexOf(QRegularExpression("^picture=.*"))] =
        editedShape.filter(QRegularExpression("^picture=")).first();
    const QString second = sources.filePath("second.kelm");
    QVERIFY(b.model.writeProject(LocalUrl::fromPath(second)));

    Book again;
    QVERIFY(openOnCanvas(again, second));
    QCOMPARE(fieldsOf(again), expected);
}

QTEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
