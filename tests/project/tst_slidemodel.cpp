// The spreads of the book: rows and roles, the canvas hand-over, duplicating, moving and removing
// spreads, backgrounds, sounds and curtains, on a window-less canvas.

#include "../canvas/layerfields.h"
#include "bookfixture.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace BookFixture;

namespace {

// Returns the spread ids in row order, so a single comparison shows both which spreads are left
// and where each one stands.
QList<int> ids(const SlideModel& model)
{
    QList<int> out;
    for (const Slide& slide : model.slideList())
        out << slide.id;
    return out;
}

// Builds an opaque one-colour picture as large as the rect, rounded to whole pixels. The layer
// starts from a null image and gets its rect and picture through placed().
ImageLayer* pictureLayer(const QRectF& rect, QColor colour)
{
    QImage picture(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return placed(new ImageLayer(QImage()), rect, picture);
}

} // namespace

// Most tests here work on a fresh Book, and two wire up a Canvas and a SlideModel by hand so that
// they can listen from the start. Qt Test runs init() and cleanup() around each data row too, so
// no row may count on files or media names left in the working tree by an earlier one.
class TestSlideModel : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearTree(); }
    void cleanup();

    void rolesAndRefusedWrites();
    void appendingAnActiveSpreadPutsItOnTheCanvas();
    void swapMovesOneSpread_data();
    void swapMovesOneSpread();
    void handOverSignalsRowsAndTakesTheCanvasList();
    void insertDuplicatesTheSpreadOnTheCanvas_data();
    void insertDuplicatesTheSpreadOnTheCanvas();
    void duplicateWithCustomBackgroundGetsItsOwnFile();
    void invalidRowsAreIgnored();
    void removeDropsThePreviewAndTheMedia();
    void setSoundChecksAndCopies_data();
    void setSoundChecksAndCopies();
    void backgroundsFromTheCanvas_data();
    void backgroundsFromTheCanvas();
    void deleteAllSlidesEmptiesTheWorkingFiles();
    void curtains();

private:
    // One folder serves the whole run and is not renewed between rows. A row that needs a missing
    // file or a new pipe must therefore use a name that no other row creates.
    QTemporaryDir sources;
};

// The list of used media is reached through paths(), not through the Book, so it can outlast a
// test. Names left in it would upset the exact list comparisons of the tests that follow.
void TestSlideModel::cleanup()
{
    paths()->usedMediaFiles().clear();
}

void TestSlideModel::rolesAndRefusedWrites()
{
    Book b;
    const QHash<int, QByteArray> names = b.model.roleNames();
    // The numbers are written out instead of the enum names, so that renumbering a role shows up
    // here. They start at 257, which is Qt::UserRole + 1.
    const QHash<int, QByteArray> expected = {{257, "slide_num"}, {258, "active"},    {259, "last"},
                                             {260, "has_bgr"},   {261, "has_sound"}, {262, "has_gallery_bgr"},
                                             {263, "sound_path"}};
    QCOMPARE(names, expected);

    // A new Book already holds one spread at row 0, which is both active and last.
    const QModelIndex row = b.model.index(0);
    QCOMPARE(row.data(257).toInt(), 1);
    QCOMPARE(row.data(258).toBool(), true);
    QCOMPARE(row.data(259).toBool(), true);
    QCOMPARE(row.data(260).toBool(), false);
    QCOMPARE(row.data(261).toBool(), false);
    // Despite its name, this role gives the background's id and not a yes or no. A new spread has
    // 32, and with that id has_bgr stays false.
    QCOMPARE(row.data(262).toInt(), 32);
    QCOMPARE(row.data(263).toString(), QString());
    QVERIFY(!b.model.index(5).data(257).isValid());

    QSignalSpy changed(&b.model, &QAbstractItemModel::dataChanged);
    // These roles can be read but not written; 0 is Qt::DisplayRole, which is not in the role
    // table at all.
    for (int role : {260, 261, 262, 263, 0})
        QCOMPARE(b.model.setData(row, true, role), false);
    // Role 257 is writable, so it is the row that gets this write refused: the model has row 0
    // alone.
    QCOMPARE(b.model.setData(b.model.index(3), 4, 257), false);
    QCOMPARE(changed.count(), 0);
    QVERIFY(b.model.setData(row, 12, 257));
    QVERIFY(b.model.setData(row, false, 259));
    QCOMPARE(row.data(257).toInt(), 12);
    QCOMPARE(row.data(259).toBool(), false);
    // The two accepted writes send one dataChanged each, and the refused ones above sent none.
    QCOMPARE(changed.count(), 2);
}

void TestSlideModel::appendingAnActiveSpreadPutsItOnTheCanvas()
{
    Canvas canvas;
    SlideModel model;
    model.setCanvas(&canvas);
    QList<QString> order;
    // Both listeners are connected before the first append, so the order of its signals is
    // recorded as well. A slot on countChanged runs before rowsInserted has gone out.
    connect(&model, &SlideModel::countChanged, [&](int count) { order << QStringLiteral("count %1").arg(count); });
    connect(&model, &QAbstractItemModel::rowsInserted, [&] { order << QStringLiteral("inserted"); });
    model.append(1, true, true);
    model.append(2, false, false);
    QCOMPARE(order, (QList<QString>{"count 1", "inserted", "count 2", "inserted"}));
    // The first spread was appended as active and put its id on the canvas. The second was not, so
    // the canvas stays with spread 1.
    QCOMPARE(canvas.slideId(), 1);
    QVERIFY(canvas.layers().isEmpty());
    QCOMPARE(model.property("count").toInt(), 2);
}

void TestSlideModel::swapMovesOneSpread_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QList<int>>("result");
    QTest::addColumn<bool>("refused");
    // Despite its name, swap takes one spread out and puts it back at the second row, shifting
    // those between. From 1 2 3 4, moving row 1 to row 3 gives 1 3 4 2, where a true exchange
    // would give 1 4 3 2.
    QTest::newRow("down") << 1 << 3 << QList<int>{1, 3, 4, 2} << false;
    QTest::newRow("up") << 3 << 1 << QList<int>{1, 4, 2, 3} << false;
    QTest::newRow("neighbours") << 2 << 3 << QList<int>{1, 2, 4, 3} << false;
    QTest::newRow("to itself") << 2 << 2 << QList<int>{1, 2, 3, 4} << true;
    // Four spreads fill rows 0 to 3, so 4 is the first row that does not exist.
    QTest::newRow("past the end") << 1 << 4 << QList<int>{1, 2, 3, 4} << true;
    QTest::newRow("negative") << -1 << 2 << QList<int>{1, 2, 3, 4} << true;
}

void TestSlideModel::swapMovesOneSpread()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QList<int>, result);
    QFETCH(bool, refused);
    Book b;
    b.grow(4);
    QSignalSpy moved(&b.model, &QAbstractItemModel::rowsMoved);
    // The expected message has to be announced before the call. Qt Test fails the row if it never
    // comes, so this also checks that a refusal is logged.
    if (refused)
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("err swap: %1 %2").arg(first).arg(second)));
    b.model.swap(first, second);
    QCOMPARE(ids(b.model), result);
    QCOMPARE(moved.count(), refused ? 0 : 1);
}

void TestSlideModel::handOverSignalsRowsAndTakesTheCanvasList()
{
    Canvas canvas;
    SlideModel model;
    model.setCanvas(&canvas);
    model.append(7, true, false);
    model.append(9, false, false);
    QStringList order;
    connect(&model, &SlideModel::requestSlidePreview, [&](int row) {
        order << QStringLiteral("preview %1 layers %2").arg(row).arg(model.slideList().at(row).layers.size());
    });
    connect(&model, &SlideModel::slideDeactivated,
            [&](int row) { order << QStringLiteral("deactivated %1").arg(row); });
    connect(&model, &SlideModel::slideActivated, [&](int row) { order << QStringLiteral("activated %1").arg(row); });

    // A layer added on the canvas belongs to the spread once it is left.
    QList<QPointer<ImageLayer>> list{pictureLayer(QRectF(0, 0, 10, 10), Qt::red)};
    // The list goes straight to the canvas under id 7, so the model's own spread 7 still has no
    // layers at this point.
    canvas.loadSlide(list, QUrl(), 7, 32);
    model.setActive(0, false);
    // Activating the same row again, or row 5 which does not exist, must add nothing to the
    // recorded order.
    model.setActive(1, true);
    model.setActive(1, true);
    model.setActive(5, true);
    // The preview is requested while the model still holds its old, empty list, hence "layers 0".
    // A slot that draws the preview must take the layers from the canvas and not from the model.
    QCOMPARE(order, (QStringList{"preview 0 layers 0", "deactivated 0", "activated 1"}));
    // Pointers are compared here: the spread takes over the very layer objects of the canvas, not
    // copies of them.
    QCOMPARE(model.slideList().at(0).layers, list);
    QCOMPARE(canvas.slideId(), 9);
    // currentIndex is the row, 1, while slideId is the spread's id, 9.
    QCOMPARE(canvas.currentIndex(), 1);
    QVERIFY(canvas.layers().isEmpty());
}

void TestSlideModel::insertDuplicatesTheSpreadOnTheCanvas_data()
{
    QTest::addColumn<int>("activeRow");
    QTest::addColumn<int>("backgroundId");
    QTest::addColumn<int>("expectedId");
    // The copy of a cover keeps the picture of background 2 but is given id 32, so its URL and its
    // id differ on purpose in this row.
    QTest::newRow("covers: the canvas picture, first colour id") << 0 << 2 << 32;
    QTest::newRow("inner spread: its background id") << 3 << 5 << 5;
}

void TestSlideModel::insertDuplicatesTheSpreadOnTheCanvas()
{
    QFETCH(int, activeRow);
    QFETCH(int, backgroundId);
    QFETCH(int, expectedId);
    Book b;
    b.grow(4);
    auto* layer = pictureLayer(QRectF(10, 20, 30, 40), Qt::blue);
    layer->setLocking(true);
    b.fill(activeRow, {layer});
    b.canvas.setBackground(QUrl(), backgroundId);
    QVERIFY(writeFile(sources.filePath("a.mp3"), "a"));
    // The original gets a sound so that the empty soundUrl checked below means the copy does not
    // inherit it.
    b.model.setSound(LocalUrl::fromPath(sources.filePath("a.mp3")));

    b.model.insert(activeRow + 1, 5, false, false);
    QCOMPARE(b.model.rowCount(), 5);
    const Slide& copy = b.model.slideList().at(activeRow + 1);
    QCOMPARE(copy.id, 5);
    QCOMPARE(copy.backgroundId, expectedId);
    QCOMPARE(copy.backgroundUrl, paths()->getCoverUrl(backgroundId));
    // has_bgr follows the id and not the URL: a copied cover reports false although its URL is
    // that of background 2.
    QCOMPARE(b.model.index(activeRow + 1).data(SlideModel::HasBgrRole).toBool(), expectedId != 32);
    QVERIFY(copy.soundUrl.isEmpty());
    QCOMPARE(copy.layers.size(), 1);
    // The copy needs layer objects of its own, equal in their recorded fields; otherwise an edit
    // on one spread would change the other.
    QVERIFY(copy.layers.first() != layer);
    QCOMPARE(LayerFields::of(*copy.layers.first(), LayerFields::Record), LayerFields::of(*layer, LayerFields::Record));
    QCOMPARE(copy.layers.first()->locking(), true);
}

void TestSlideModel::duplicateWithCustomBackgroundGetsItsOwnFile()
{
    Book b;
    b.grow(3);
    b.activate(2);
    QVERIFY(QImage(QSize(64, 48), QImage::Format_RGB32).save(sources.filePath("custom.png")));
    // Id -1 marks a custom picture. It ends up in the cover folder as background_3.jpg, numbered
    // after the spread's id, 3, and not after its row, 2.
    b.canvas.setBackground(LocalUrl::fromPath(sources.filePath("custom.png")), -1);
    QCOMPARE(b.model.slideList().at(2).backgroundId, -1);
    const QByteArray original = readFile(coverFolder() + "/background_3.jpg");
    QVERIFY(!original.isEmpty());

    QSignalSpy errors(&b.model, &SlideModel::errored);
    b.model.insert(3, 4, false, false);
    const Slide& copy = b.model.slideList().at(3);
    QCOMPARE(copy.backgroundId, -1);
    QCOMPARE(copy.backgroundUrl, QUrl::fromLocalFile(coverFolder() + "/background_4.jpg"));
    // The bytes are the same as in the original's file, but the file is separate, so replacing one
    // spread's picture leaves the other's alone.
    QCOMPARE(readFile(coverFolder() + "/background_4.jpg"), original);
    QCOMPARE(errors.count(), 0);

    // The spread's picture has gone: the copy gets the first colour and the user is told.
    QFile::remove(coverFolder() + "/background_3.jpg");
    b.model.insert(3, 5, false, false);
    QCOMPARE(errors.count(), 1);
    // Row 3 has to be read afresh: the second insert put spread 5 there and pushed the first copy
    // down to row 4.
    QCOMPARE(b.model.slideList().at(3).backgroundId, 32);
    QCOMPARE(b.model.slideList().at(3).backgroundUrl, paths()->getCoverUrl(32));
    QVERIFY(!QFile::exists(coverFolder() + "/background_5.jpg"));
}

void TestSlideModel::invalidRowsAreIgnored()
{
    Book b;
    b.grow(2);
    // The "about to be" signals are watched because they would give away a change that was begun
    // at all, even one that altered nothing.
    QSignalSpy inserted(&b.model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy removed(&b.model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy changed(&b.model, &QAbstractItemModel::dataChanged);
    b.model.insert(-1, 9, false, false);
    // With two spreads, inserting at row 2 would still mean appending, so 3 is the first bad row
    // for insert. For remove it is already 2.
    b.model.insert(3, 9, false, false);
    b.model.remove(-1);
    b.model.remove(2);
    b.model.removeSound(2);
    b.model.removeBackground(-3);
    b.model.setActive(2, true);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(ids(b.model), (QList<int>{1, 2}));
}

void TestSlideModel::removeDropsThePreviewAndTheMedia()
{
    Book b;
    b.grow(3);
    b.fill(1, {placed(new VideoLayer("one.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8))});
    b.fill(2, {placed(new VideoLayer("two.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8))});
    // Preview files are numbered by spread id, so this one belongs to row 1.
    QVERIFY(writeFile(previewFile(2), "p"));
    QCOMPARE(paths()->usedMediaFiles(), (QStringList{"one.mp4", "two.mp4"}));

    // Removing row 1 takes spread 2 with its preview and its media name, while "two.mp4" of spread
    // 3 stays listed.
    b.model.remove(1);
    QCOMPARE(ids(b.model), (QList<int>{1, 3}));
    QVERIFY(!QFile::exists(previewFile(2)));
    QCOMPARE(paths()->usedMediaFiles(), QStringList{"two.mp4"});
    // The spread on the canvas: its layers are the canvas's.
    b.model.remove(1);
    QCOMPARE(paths()->usedMediaFiles(), QStringList());
    QVERIFY(b.canvas.layers().isEmpty());
}

void TestSlideModel::setSoundChecksAndCopies_data()
{
    // kind says what to create under the file name. sound is the file name expected in the sound
    // folder, and an empty error means that the sound is accepted.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("error");
    QTest::newRow("mp3") << "voice.mp3"
                         << "file"
                         << "sound_2.mp3"
                         << "";
    // The text after the last dot counts as the suffix, so a.b.m4a is stored as sound_2.m4a.
    QTest::newRow("two dots, last m4a") << "a.b.m4a"
                                        << "file"
                                        << "sound_2.m4a"
                                        << "";
    // The suffix is compared with case, so MP3 is refused as a wrong format although mp3 is
    // accepted.
    QTest::newRow("capitals") << "x.MP3"
                              << "file"
                              << ""
                              << "Не удалось добавить озвучку! Неверный формат файла!";
    QTest::newRow("no suffix") << "voice"
                               << "file"
                               << ""
                               << "Не удалось добавить озвучку! Неверный формат файла!";
    // From here on the suffixes are good ones, so the error must be the general one without the
    // words about the format.
    QTest::newRow("missing file") << "gone.wav"
                                  << "missing"
                                  << ""
                                  << "Не удалось добавить озвучку!";
    // Opening a pipe without a writer would wait for good.
    QTest::newRow("pipe") << "pipe.mp3"
                          << "pipe"
                          << ""
                          << "Не удалось добавить озвучку!";
    QTest::newRow("folder") << "folder.wav"
                            << "folder"
                            << ""
                            << "Не удалось добавить озвучку!";
}

void TestSlideModel::setSoundChecksAndCopies()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, sound);
    QFETCH(QString, error);
    Book b;
    b.grow(2);
    b.activate(1);
    // An earlier sound under the same name, so that a failed copy must not leave it half replaced.
    QVERIFY(writeFile(soundFolder() + "/sound_2.wav", "old"));
    const QString source = sources.filePath(file);
    // The kind "missing" matches none of these branches, so nothing is created for it.
    if (kind == "file")
        QVERIFY(writeFile(source, "new sound"));
    else if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(source));
    QSignalSpy errors(&b.model, &SlideModel::errored);
    // setSound takes no row and works on the active spread. That is row 1 with id 2, hence the
    // names sound_2.
    b.model.setSound(LocalUrl::fromPath(source));

    const QModelIndex row = b.model.index(1);
    if (error.isEmpty()) {
        QCOMPARE(errors.count(), 0);
        QCOMPARE(row.data(SlideModel::SoundPath).toString(), soundFolder() + "/" + sound);
        QCOMPARE(readFile(soundFolder() + "/" + sound), QByteArray("new sound"));
        QCOMPARE(row.data(SlideModel::HasSoundRole).toBool(), true);
        // Removing a sound clears it from the spread but leaves its file on disk.
        b.model.removeSound(1);
        QCOMPARE(row.data(SlideModel::HasSoundRole).toBool(), false);
        QVERIFY(QFile::exists(soundFolder() + "/" + sound));
    } else {
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), error);
        QCOMPARE(row.data(SlideModel::HasSoundRole).toBool(), false);
        // This matters most for gone.wav and folder.wav, whose target would be this same
        // sound_2.wav.
        QCOMPARE(readFile(soundFolder() + "/sound_2.wav"), QByteArray("old"));
    }
}

void TestSlideModel::backgroundsFromTheCanvas_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("id");
    QTest::addColumn<QUrl>("stored");
    QTest::newRow("custom: the given URL") << QUrl("/tmp/x/background_2.jpg") << -1 << QUrl("/tmp/x/background_2.jpg");
    // For a built-in id the URL sent along is ignored, and the stored one is made from the id: 5
    // gives cover5.jpg.
    QTest::newRow("built-in: its own URL") << QUrl("/ignored.jpg") << 5 << QUrl("qrc:/files/backgrounds/cover5.jpg");
}

void TestSlideModel::backgroundsFromTheCanvas()
{
    QFETCH(QUrl, url);
    QFETCH(int, id);
    QFETCH(QUrl, stored);
    Book b;
    b.grow(2);
    b.activate(1);
    // The signal is sent by hand, which tests the model's answer to it alone; the custom URL need
    // not point to a real file.
    emit b.canvas.backgroundImageSet(url, id);
    QCOMPARE(b.model.slideList().at(1).backgroundUrl, stored);
    QCOMPARE(b.model.slideList().at(1).backgroundId, id);
    QCOMPARE(b.model.slideList().at(0).backgroundId, 32);
    QCOMPARE(b.model.index(1).data(SlideModel::HasBgrRole).toBool(), true);

    b.model.removeBackground(1);
    QCOMPARE(b.model.slideList().at(1).backgroundId, 32);
    QCOMPARE(b.model.slideList().at(1).backgroundUrl, paths()->getCoverUrl(32));
    // Row 1 is the active spread, so removing its background must reset the canvas as well as the
    // stored spread.
    QCOMPARE(b.canvas.backgroundUrl(), paths()->getCoverUrl(32));
}

void TestSlideModel::deleteAllSlidesEmptiesTheWorkingFiles()
{
    Book b;
    b.grow(3);
    b.fill(2, {placed(new VideoLayer("v.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8))});
    QVERIFY(writeFile(videoFolder() + "/v.mp4", "v"));
    QVERIFY(writeFile(coverFolder() + "/background_2.jpg", "c"));
    QVERIFY(writeFile(soundFolder() + "/sound_2.mp3", "s"));
    QVERIFY(writeFile(previewFile(3), "p"));
    b.model.deleteAllSlides();
    QCOMPARE(b.model.rowCount(), 0);
    // The folders must outlive their contents, so existence and emptiness are checked separately.
    QVERIFY(QDir(coverFolder()).exists());
    QVERIFY(QDir(soundFolder()).exists());
    QCOMPARE(filesIn(coverFolder()), QStringList());
    QCOMPARE(filesIn(soundFolder()), QStringList());
    QCOMPARE(filesIn(videoFolder()), QStringList());
    QVERIFY(!QFile::exists(previewFile(3)));
    QCOMPARE(paths()->usedMediaFiles(), QStringList());
    QVERIFY(b.canvas.layers().isEmpty());
}

void TestSlideModel::curtains()
{
    Book b;
    b.model.saveCurtains(0, {QRect(1, 2, 3, 4), QRectF(5.4, 6.6, 7, 8)});
    // Rects come back in whole pixels, rounded to the nearest: 5.4 becomes 5 and 6.6 becomes 7.
    QCOMPARE(b.model.getCurtains(0), (QVariantList{QRect(1, 2, 3, 4), QRect(5, 7, 7, 8)}));
    // There is no row 3, so the write is dropped and reading it back gives an empty list.
    b.model.saveCurtains(3, {QRect(1, 1, 1, 1)});
    QCOMPARE(b.model.getCurtains(3), QVariantList());
}

// The moc file has to be included below because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
QTEST_MAIN(TestSlideModel)
#include "tst_slidemodel.moc"
