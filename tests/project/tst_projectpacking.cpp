// Packing and opening project archives through the real archiver, and what is left when the
// archiver fails: the old target byte for byte, the book on screen as it was.

#include "../canvas/layerfields.h"
#include "animatedlayer.h"
#include "archiverrun.h"
#include "bookfixture.h"
#include "gallerylayer.h"
#include "messagelog.h"
#include "projectreader.h"
#include "projectwriter.h"
#include "videolayer.h"

#include <QBuffer>
#include <QJSEngine>
#include <QPainter>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace BookFixture;

namespace {

// The entry names the archiver lists for an archive, sorted.
QStringList archiveEntries(const QString& archive)
{
    // Runs 7z by name rather than through ArchiverRun, so a program or time limit that a test sets
    // there has no effect on this listing.
    QProcess lister;
    lister.start(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    // A lister that cannot start leaves its output empty, so the caller gets an empty list and its
    // comparison fails.
    lister.waitForFinished(30000);
    QStringList names;
    for (const QString& line : QString::fromUtf8(lister.readAllStandardOutput()).split('\n')) {
        // With -slt the archive itself also gets a "Path = " line. The callers pass absolute
        // paths, so that line holds a slash and is dropped, as an entry in a subfolder would be.
        // "Path = clip.mp4" loses its first 7 characters and gives "clip.mp4".
        if (line.startsWith(QLatin1String("Path = ")) && !line.contains('/'))
            names << line.mid(7).trimmed();
    }
    // The order inside the archive is not part of what the tests compare.
    names.sort();
    return names;
}

// Writes `body` as an executable shell script into `folder` and returns its path, ready for
// ArchiverRun::setProgram. A script of the same name from an earlier row is written over.
QString script(const QString& folder, const QString& name, const QString& body)
{
    const QString path = folder + QLatin1Char('/') + name;
    writeFile(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    // The execute right is what lets the file be started as a program; the write right lets the
    // next row replace it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Saves the book as the page panel does: "kelm.kelm" on the pool, then the archive.
bool save(SlideModel& model, const QString& target)
{
    // Works in two stages: saveToFile answers through a script function, then packProject answers
    // through signals. True means that the writing succeeded and that exactly one projectSaved
    // came with no projectSaveErrored.
    QJSEngine engine;
    // An undefined result means "no answer yet". The callback sets true or false, so a failed
    // writing ends the wait at once instead of using up the 30 seconds.
    engine.globalObject().setProperty("result", QJSValue());
    model.saveToFile(engine.evaluate("(function(ok) { result = ok; })"));
    if (!QTest::qWaitFor([&] { return !engine.globalObject().property("result").isUndefined(); }, 30000) ||
        !engine.globalObject().property("result").toBool())
        return false;
    // The spies are set up after the writing has answered, so they count the signals of the
    // packing alone.
    QSignalSpy saved(&model, &SlideModel::projectSaved);
    QSignalSpy failed(&model, &SlideModel::projectSaveErrored);
    model.packProject(LocalUrl::fromPath(target));
    return QTest::qWaitFor([&] { return saved.count() + failed.count() > 0; }, 30000) && saved.count() == 1 &&
           failed.count() == 0;
}

// The model as the page panel's script reaches it, for callbacks that pack as the panel does.
void expose(QJSEngine& engine, SlideModel& model)
{
    // An engine takes ownership of a parentless object passed to newQObject and may delete it when
    // collecting garbage. The model belongs to its Book, so the ownership is settled before the
    // object is handed over.
    QQmlEngine::setObjectOwnership(&model, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("model"), engine.newQObject(&model));
}

// The page panel's answer to a written "kelm.kelm": packing it into `target`.
QJSValue packingInto(QJSEngine& engine, SlideModel& model, const QString& target)
{
    // The returned function reads `model` and `target` from the engine's global object when it is
    // called, so both are set first and the engine must outlive the save.
    expose(engine, model);
    engine.globalObject().setProperty("target", engine.toScriptValue(LocalUrl::fromPath(target)));
    // With a false `ok` nothing is packed, and the save then ends with the callback.
    return engine.evaluate("(function(ok) { if (ok) model.packProject(target); })");
}

// A picture whose encoding keeps the pool busy for a while.
QImage busyPicture()
{
    // The size and the pattern both matter: nearly two million pixels with colours that change at
    // each step give the encoder little to shorten.
    QImage picture(QSize(1600, 1200), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Each channel follows its own formula. At x = 10, y = 20 red is (70 + 260) % 256 = 74,
        // green is 200 % 251 = 200 and blue is 10 ^ 20 = 30.
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgba((x * 7 + y * 13) % 256, (x * y) % 251, (x ^ y) % 256, 255);
    }
    return picture;
}

// The records of each spread's layers (an opened spread decodes its pictures only when shown).
QStringList spreadsOf(Book& book)
{
    // Gives one string for each row, with the layer records joined by a bar. A spread without
    // layers still adds an empty string, so the size of the list equals the number of spreads.
    QStringList spreads;
    for (int row = 0; row < book.model.rowCount(); ++row) {
        QStringList layers;
        for (const QPointer<ImageLayer>& layer : book.layersOf(row))
            layers << LayerFields::of(*layer, LayerFields::Record);
        spreads << layers.join(QLatin1Char('|'));
    }
    return spreads;
}

// The spreads of the book in a file as an open gives them.
QStringList openedSpreads(const QString& path)
{
    // The path is opened in a Book of its own, so the book under test is not touched. That Book
    // has no window and no running save, so the open is over when the call returns and the spreads
    // can be read at once.
    Book book;
    book.model.unpackProject(LocalUrl::fromPath(path));
    return spreadsOf(book);
}

// The spreads of the book on screen as an open of it would give them.
QStringList spreadsAsOpened(Book& book, const QString& folder)
{
    // Sends the book through a file and back, so whatever storing does to a record is on both
    // sides of a later comparison. It writes "reference.kelm" directly, without the archiver, and
    // gives an empty list when the writing fails.
    const QString path = folder + QStringLiteral("/reference.kelm");
    return book.model.writeProject(LocalUrl::fromPath(path)) ? openedSpreads(path) : QStringList();
}

// Saves a book of two spreads, a small picture on the second, as `path`; its spreads as an open
// gives them.
QStringList savedOtherBook(const QString& path)
{
    {
        // The Book lives in an inner block, so it is gone before the file is opened again below. A
        // failed save returns an empty list, which the callers check for before they go on.
        Book b;
        b.grow(2);
        b.fill(1,
               {placed(new ImageLayer(QImage()), QRectF(3, 4, 50, 40), QImage(QSize(50, 40), QImage::Format_ARGB32))});
        if (!save(b.model, path))
            return QStringList();
    }
    return openedSpreads(path);
}

// The gallery table of a project file: each stored name with its bytes.
QList<QPair<QString, QByteArray>> galleryTable(const QString& path)
{
    // Reads the start of a bare project file, not of an archive: a string, a size, a count, then
    // that many pairs of name and bytes. The reads must keep the order in which the writer stores
    // them.
    QFile file(path);
    QList<QPair<QString, QByteArray>> table;
    // A file that cannot be opened gives an empty table, which the callers notice by its size.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QDataStream stream(&file);
    QString header;
    QSize size;
    qint32 count = 0;
    stream >> header >> size >> count;
    // The status check ends the loop once the stream runs out, so a wrong count cannot keep it
    // going through the rest of its range.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QPair<QString, QByteArray> entry;
        stream >> entry.first >> entry.second;
        table.append(entry);
    }
    return table;
}

// The first gallery layer among the spread's layers.
GalleryLayer* galleryOf(const QList<QPointer<ImageLayer>>& layers)
{
    // The layers are held by QPointer, so an entry may have become null. qobject_cast gives null
    // for that as well, and the search moves on.
    for (const QPointer<ImageLayer>& layer : layers) {
        if (auto* gallery = qobject_cast<GalleryLayer*>(layer.data()))
            return gallery;
    }
    return nullptr;
}

// Takes a comparable picture of what an open could change: the layers of each spread, the files in
// the video folder and the register of used media. Tests take it before and after a failing open
// and expect equal lists.
QStringList bookState(Book& book)
{
    QStringList state;
    for (int row = 0; row < book.model.rowCount(); ++row)
        state << LayerFields::ofList(book.layersOf(row));
    // The prefixes keep the two media lists apart, so a name missing from one cannot be made up
    // for by the other. The register is taken unsorted, so a change of its order shows too.
    state << QStringLiteral("video ") + filesIn(videoFolder()).join(',');
    state << QStringLiteral("register ") + paths()->usedMediaFiles().join(',');
    return state;
}

} // namespace

// The tests share the `work` folder and state that belongs to the whole process: the archiver
// program, its time limit, the temporary tree and the media register. init() and cleanup() reset
// all of these but `work` around each test and each data row, so a test may change them freely but
// must not count on files it left in the tree.
class TestProjectPacking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void archiveHoldsTheBookAndEachMediumOnce();
    void saveAcrossFileSystemsReplacesTheTarget();
    // Qt Test calls a slot with the "_data" suffix to fill a table, then runs the slot of the same
    // name once for each row, with init() and cleanup() around each run.
    void failedSavesLeaveTheTargetAlone_data();
    void failedSavesLeaveTheTargetAlone();
    void stuckArchiverFailsTheSaveInTime_data();
    void stuckArchiverFailsTheSaveInTime();
    void staleProjectFileDoesNotSpoilAnOpen();
    void bareProjectFileOpensAndSavesWithoutItsMedia();
    void failedMediaExtractionLeavesTheBook_data();
    void failedMediaExtractionLeavesTheBook();
    void saveWritesTheBookAsItWasAtTheCall();
    void oneSaveAtATime();
    void saveEndsWhateverTheCallbackDoes_data();
    void saveEndsWhateverTheCallbackDoes();
    void openWaitsForTheRunningSave();
    void openGoesOnAfterTheFrameWithoutNestedLoop();
    void specialFilesOpenNothing_data();
    void specialFilesOpenNothing();
    void underlayIsSavedFromTheProgramsOwnCopy();
    void galleryPictureWithoutACopyIsStillSaved();
    void galleryPicturesKeepTheirNamesThroughManySaves_data();
    void galleryPicturesKeepTheirNamesThroughManySaves();
    void libraryFilesAreTheBooksOwnFromTheirInsertion_data();
    void libraryFilesAreTheBooksOwnFromTheirInsertion();
    void galleryPicturesThatCannotBeHeldAreNamed_data();
    void galleryPicturesThatCannotBeHeldAreNamed();

private:
    // Lasts for the whole run and is not emptied between tests, so a test has to write over or
    // remove whatever an earlier one may have left under the same name.
    QTemporaryDir work;
};

// A failed check here keeps Qt Test from running the test functions at all, so a missing archiver
// is reported once instead of as a failure in each of them.
void TestProjectPacking::initTestCase()
{
    QVERIFY(work.isValid());
    QVERIFY2(!ArchiverRun::program().isEmpty(), "the archiver must be installed");
}

// Brings back the starting state before each test and each data row. An empty program name selects
// the real archiver, and 30000 is the time limit in milliseconds.
void TestProjectPacking::init()
{
    clearTree();
    paths()->appVersion = QStringLiteral("1.6.0");
    ArchiverRun::setProgram(QString());
    ArchiverRun::setTimeLimit(30000);
}

// Runs after a failed test too, so a script or a short time limit set by one test does not reach
// the next.
void TestProjectPacking::cleanup()
{
    ArchiverRun::setProgram(QString());
    ArchiverRun::setTimeLimit(30000);
    // The register belongs to paths(), not to a Book, so names would otherwise carry over into the
    // next test's comparisons.
    paths()->usedMediaFiles().clear();
}

// Follows one book through a save and an open. The archive must hold the project file and each
// used medium once, and the reopened book must have the same layer records, media files and
// register.
void TestProjectPacking::archiveHoldsTheBookAndEachMediumOnce()
{
    QVERIFY(writeFile(videoFolder() + "/clip.mp4", "video bytes"));
    QVERIFY(QFile::copy(PAGEMOOR_TEST_DATA_DIR "/canvas/anim_endless.gif", videoFolder() + "/anim.gif"));
    // Lies in the same folder as the used media but in no layer, so packing the folder as a whole
    // would show up in the entry list.
    QVERIFY(writeFile(videoFolder() + "/unused.mp4", "not in the book"));
    const QString target = work.filePath("book.kelm");
    QStringList expected;
    {
        Book b;
        b.grow(2);
        // Two layers share "clip.mp4". The archive must hold that file once, while the register
        // after the open counts it once for each layer.
        b.fill(1, {placed(new VideoLayer("clip.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8)),
                   placed(new VideoLayer("clip.mp4", QSize(8, 8), QImage(), false), QRectF(10, 0, 8, 8)),
                   placed(new AnimatedLayer("anim.gif", QSize(16, 12), false, true), QRectF(20, 0, 16, 12))});
        // The target exists already and is no archive, so the save has to replace it rather than
        // add entries to it.
        QVERIFY(writeFile(target, "OLD"));
        // An archive left by an earlier failed save must not lend its entries to this one.
        QVERIFY(writeFile(work.filePath("stale.txt"), "stale"));
        QVERIFY(ArchiverRun::run({"a", "-tzip", tmpRoot() + "/tmp.kelm", work.filePath("stale.txt")}, 30000).succeeded);
        QVERIFY(save(b.model, target));
        // The records are taken while the Book is alive, because its layers go with it at the end
        // of this block.
        for (const QPointer<ImageLayer>& layer : b.layersOf(1))
            expected << LayerFields::of(*layer, LayerFields::Record);
    }
    QCOMPARE(archiveEntries(target), (QStringList{"anim.gif", "clip.mp4", "kelm.kelm"}));
    // Neither working file, the written project nor the archive in the making, may stay in the
    // temporary root after a save that succeeded.
    QVERIFY(!QFile::exists(tmpRoot() + "/kelm.kelm"));
    QVERIFY(!QFile::exists(tmpRoot() + "/tmp.kelm"));

    Book opened;
    QSignalSpy done(&opened.model, &SlideModel::projectOpened);
    opened.model.unpackProject(LocalUrl::fromPath(target));
    // The signal has already come when the call returns, since no window is shown and no save is
    // running.
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().toUrl(), LocalUrl::fromPath(target));
    // Holds the two packed media and nothing else; "unused.mp4" must not turn up beside the opened
    // book.
    QCOMPARE(filesIn(videoFolder()), (QStringList{"anim.gif", "clip.mp4"}));
    QCOMPARE(readFile(videoFolder() + "/clip.mp4"), QByteArray("video bytes"));
    QStringList media = paths()->usedMediaFiles();
    // The order in which the layers enter their media does not matter here, but the count does:
    // "clip.mp4" has to appear twice.
    media.sort();
    QCOMPARE(media, (QStringList{"anim.gif", "clip.mp4", "clip.mp4"}));
    QVERIFY(!QFile::exists(tmpRoot() + "/kelm.kelm"));
    QStringList read;
    for (const QPointer<ImageLayer>& layer : opened.model.slideList().at(1).layers)
        read << LayerFields::of(*layer, LayerFields::Record);
    QCOMPARE(read, expected);
}

// A rename cannot cross from one file system to another, so the finished archive has to reach the
// target in another way. The test checks that it replaces the old file and leaves nothing beside
// it.
void TestProjectPacking::saveAcrossFileSystemsReplacesTheTarget()
{
    // A memory file system is another file system than the temporary tree's.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/pagemoor-XXXXXX"));
    // Where there is no writable /dev/shm the test is skipped, as saving inside the ordinary
    // temporary tree would prove nothing about crossing.
    if (!elsewhere.isValid())
        QSKIP("no memory file system to save to");
    const QString target = elsewhere.filePath("book.kelm");
    QVERIFY(writeFile(target, "OLD"));
    Book b;
    b.grow(2);
    QVERIFY(save(b.model, target));
    QCOMPARE(archiveEntries(target), QStringList{"kelm.kelm"});
    // Hidden files are listed too, so a temporary file left next to the target under a dotted name
    // would be found.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.kelm"});
    QVERIFY(!QFile::exists(tmpRoot() + "/tmp.kelm"));
}

// Each row breaks the save at another point: the start of the program, its exit code, the listing
// of the finished archive, a death by signal, and the step that puts the archive in place.
void TestProjectPacking::failedSavesLeaveTheTargetAlone_data()
{
    QTest::addColumn<QString>("archiver");
    QTest::addColumn<bool>("targetIsFolder");
    QTest::newRow("no archiver on the system") << "no-such-archiver" << false;
    // The standard command "false" starts normally, does nothing and exits with 1.
    QTest::newRow("archiver fails") << "false" << false;
    QTest::newRow("listing never names the book") << "listing" << false;
    QTest::newRow("archiver crashes") << "crash" << false;
    // The empty name keeps the real archiver, so the packing itself works and the folder standing
    // at the target is what makes the save fail.
    QTest::newRow("target is a folder") << "" << true;
}

void TestProjectPacking::failedSavesLeaveTheTargetAlone()
{
    QFETCH(QString, archiver);
    QFETCH(bool, targetIsFolder);
    // The two script rows get their program here. The listing script writes its junk to the sixth
    // argument, so it depends on the packing call naming the archive in that place. Its listing
    // has "kelm.kelm" only inside the path of the heading, so a plain search for the name would
    // wrongly accept it. The crash script ends itself by a signal.
    if (archiver == "listing")
        archiver = script(work.path(), "listing.sh",
                          "if [ \"$1\" = a ]; then echo junk > \"$6\"; fi\n"
                          "if [ \"$1\" = l ]; then echo \"Listing archive: /home/kelm.kelm/tmp.kelm\"; fi\nexit 0");
    else if (archiver == "crash")
        archiver = script(work.path(), "crash.sh", "kill -SEGV $$");
    ArchiverRun::setProgram(archiver);

    const QString target = work.filePath(targetIsFolder ? "folder.kelm" : "old.kelm");
    // The folder gets a subfolder, so the check afterwards shows that its contents were left in
    // place and not just that something of that name exists.
    if (targetIsFolder)
        QVERIFY(QDir().mkpath(target + "/inside"));
    else
        QVERIFY(writeFile(target, "OLD PROJECT"));
    Book b;
    b.fill(0, {placed(new ImageLayer(QImage()), QRectF(1, 1, 5, 5))});
    // A false result also covers a failed writing, but the writing does not use the archiver, so
    // the failure meant here is the one in the packing.
    QVERIFY(!save(b.model, target));
    if (targetIsFolder)
        QVERIFY(QFileInfo(target + "/inside").isDir());
    else
        QCOMPARE(readFile(target), QByteArray("OLD PROJECT"));
    // This script does leave a file where the archive should be, so the row can also check that a
    // failed save removes it from the temporary root.
    if (archiver.endsWith("listing.sh"))
        QVERIFY(!QFile::exists(tmpRoot() + "/tmp.kelm"));
}

// Both rows hang well past the limit, one in the first archiver run and one in the check that
// follows a packing that worked.
void TestProjectPacking::stuckArchiverFailsTheSaveInTime_data()
{
    QTest::addColumn<QString>("body");
    // With exec the sleep takes the place of the shell, so ending the started process ends the
    // sleep too. As a child it would live on and could hold the output pipe open.
    QTest::newRow("packing never ends") << "exec sleep 1000";
    // Any command but "l" goes to the real 7z with its arguments unchanged, so a proper archive
    // exists by the time the listing hangs.
    QTest::newRow("listing never ends") << "if [ \"$1\" = l ]; then exec sleep 1000; fi\nexec 7z \"$@\"";
}

// An archiver that hangs: the save goes on beside the window's thread, which keeps taking its events,
// and fails once the run has passed its time; the file saved before stays as it was.
void TestProjectPacking::stuckArchiverFailsTheSaveInTime()
{
    QFETCH(QString, body);
    ArchiverRun::setProgram(script(work.path(), "stuck.sh", body));
    // Half a second is long enough for the event loop to show that it keeps turning and short
    // enough that the test need not wait the usual 30 seconds.
    ArchiverRun::setTimeLimit(500);
    const QString target = work.filePath("old.kelm");
    QVERIFY(writeFile(target, "OLD PROJECT"));
    Book b;
    b.fill(0, {placed(new ImageLayer(QImage()), QRectF(1, 1, 5, 5))});

    QJSEngine engine;
    engine.globalObject().setProperty("result", QJSValue());
    b.model.saveToFile(engine.evaluate("(function(ok) { result = ok; })"));
    // The writing succeeds with the stuck script already in place, so the failure seen later can
    // come from the packing alone.
    QTRY_VERIFY_WITH_TIMEOUT(engine.globalObject().property("result").toBool(), 30000);
    QSignalSpy saved(&b.model, &SlideModel::projectSaved);
    QSignalSpy failed(&b.model, &SlideModel::projectSaveErrored);
    // Counts timer events on this thread. At one every 20 ms, a run cut off at 500 ms leaves room
    // for about 25; asking for more than 5 allows for a slow machine.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    b.model.packProject(LocalUrl::fromPath(target));
    // The call returns with the archiver still at work; the end comes from the event loop.
    QCOMPARE(failed.count() + saved.count(), 0);
    // The bound lies far above the 500 ms limit, so reaching it means that the limit did not end
    // the run.
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1, 20000);
    QVERIFY2(ticks > 5, "the thread took no events while the archiver ran");
    QCOMPARE(saved.count(), 0);
    // The failed packing must also have ended the save itself, or the model would go on refusing
    // new ones.
    QVERIFY(!b.model.property("saving").toBool());
    QCOMPARE(readFile(target), QByteArray("OLD PROJECT"));
}

// An open extracts a "kelm.kelm", so an old one lying in the temporary root could be read in its
// place. The row count tells the two books apart: the archive holds 3 spreads, and the other book
// was not grown.
void TestProjectPacking::staleProjectFileDoesNotSpoilAnOpen()
{
    const QString target = work.filePath("fresh.kelm");
    {
        Book b;
        b.grow(3);
        QVERIFY(save(b.model, target));
    }
    // A "kelm.kelm" of another book left in the temporary root.
    {
        Book other;
        // writeProject puts the project file at the given path directly, with no archiver in
        // between, which places the wrong book exactly where the working file goes.
        QVERIFY(other.model.writeProject(LocalUrl::fromPath(tmpRoot() + "/kelm.kelm")));
    }
    Book b;
    QSignalSpy done(&b.model, &SlideModel::projectOpened);
    b.model.unpackProject(LocalUrl::fromPath(target));
    QCOMPARE(done.count(), 1);
    QCOMPARE(b.model.rowCount(), 3);
}

// A project file that was never packed into an archive still opens. Its media cannot come along,
// so the register names a file that is not there, and a later save must pack the book without it
// instead of failing.
void TestProjectPacking::bareProjectFileOpensAndSavesWithoutItsMedia()
{
    const QString bare = work.filePath("bare.kelm");
    {
        QVERIFY(writeFile(videoFolder() + "/far.mp4", "v"));
        Book b;
        b.fill(0, {placed(new VideoLayer("far.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8))});
        // This writes the project file alone; the video's bytes are not in it.
        QVERIFY(b.model.writeProject(LocalUrl::fromPath(bare)));
    }
    Book b;
    QStringList logged;
    QSignalSpy done(&b.model, &SlideModel::projectOpened);
    {
        // The log gathers messages while it is alive, so it covers the open only. Its lines are
        // copied out before the block ends.
        MessageLog log;
        b.model.unpackProject(LocalUrl::fromPath(bare));
        logged = log.lines();
    }
    QCOMPARE(done.count(), 1);
    // The file not being an archive is reported in the log, while the open itself counts as a
    // success.
    QVERIFY2(!logged.filter("7z not open file").isEmpty(), qPrintable(logged.join('\n')));
    QCOMPARE(paths()->usedMediaFiles(), QStringList{"far.mp4"});
    QVERIFY(!QFile::exists(videoFolder() + "/far.mp4"));

    const QString target = work.filePath("resaved.kelm");
    QVERIFY(save(b.model, target));
    // The register still names "far.mp4", but there is no such file to pack, so the project file
    // is the one entry.
    QCOMPARE(archiveEntries(target), QStringList{"kelm.kelm"});
}

// In each row the script interferes with the command "x" and passes the rest to the real 7z, so
// the archive is recognised as usual and the trouble begins with the extraction.
void TestProjectPacking::failedMediaExtractionLeavesTheBook_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("extraction fails") << "if [ \"$1\" = x ]; then exit 2; fi\nexec 7z \"$@\"";
    // Five seconds of sleep stand against the limit of 400 ms that the test sets.
    QTest::newRow("extraction outlasts its limit") << "if [ \"$1\" = x ]; then exec sleep 5; fi\nexec 7z \"$@\"";
    // The exit code says success although nothing was extracted, so the open has to look for the
    // project file and not trust the code.
    QTest::newRow("extraction brings no book") << "if [ \"$1\" = x ]; then exit 0; fi\nexec 7z \"$@\"";
    // The third argument is the output folder with "-o" before it, and ${3#-o} strips that:
    // "-o/tmp/a" gives "/tmp/a". A folder then has the project file's name, so a check that the
    // name exists is not enough.
    QTest::newRow("extracted book is a folder")
        << "if [ \"$1\" = x ]; then mkdir -p \"${3#-o}/kelm.kelm\"; exit 0; fi\nexec 7z \"$@\"";
}

// Saves one book with a medium, puts another on screen with media of its own, then lets the
// extraction fail. The book on screen, its files and the register must be the same afterwards, and
// no working file may remain.
void TestProjectPacking::failedMediaExtractionLeavesTheBook()
{
    QFETCH(QString, body);
    const QString target = work.filePath("media.kelm");
    QVERIFY(writeFile(videoFolder() + "/theirs.mp4", "theirs"));
    {
        Book b;
        b.fill(0, {placed(new VideoLayer("theirs.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8))});
        QVERIFY(save(b.model, target));
    }
    // The saved book's medium is gone from this run's folder (its canvas may take it when destroyed).
    QFile::remove(videoFolder() + "/theirs.mp4");
    QVERIFY(!QFile::exists(videoFolder() + "/theirs.mp4"));
    // Without this the first book's entry would still be in the register when the state of the
    // second is recorded.
    paths()->usedMediaFiles().clear();

    QVERIFY(writeFile(videoFolder() + "/mine.mp4", "mine"));
    QVERIFY(QFile::copy(PAGEMOOR_TEST_DATA_DIR "/canvas/anim_once.gif", videoFolder() + "/mine.gif"));
    Book b;
    b.grow(2);
    b.fill(1, {placed(new VideoLayer("mine.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8)),
               placed(new AnimatedLayer("mine.gif", QSize(16, 12), false, true), QRectF(9, 0, 16, 12))});
    // Taken after the book is complete and before the script is set, so that any difference later
    // comes from the open.
    const QStringList before = bookState(b);

    ArchiverRun::setProgram(script(work.path(), "wrapper.sh", body));
    // The limit holds for the commands that the script passes on to the real 7z as well, not just
    // for the sleeping extraction.
    ArchiverRun::setTimeLimit(400);
    QSignalSpy failed(&b.model, &SlideModel::projectOpenErrored);
    QSignalSpy opened(&b.model, &SlideModel::projectOpened);
    b.model.unpackProject(LocalUrl::fromPath(target));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(bookState(b), before);
    QCOMPARE(readFile(videoFolder() + "/mine.mp4"), QByteArray("mine"));
    QVERIFY(!QFile::exists(tmpRoot() + "/kelm.kelm"));
    // The archive is called "media.kelm", and the filter looks for folders of that base name in
    // the temporary root, where none may be left from the extraction.
    QCOMPARE(QDir(tmpRoot()).entryList({"media.*"}, QDir::Dirs), QStringList());
}

// Changes the book in several ways right after asking for a save and then compares the written
// file with records taken before the call. The file must match those records.
void TestProjectPacking::saveWritesTheBookAsItWasAtTheCall()
{
    QImage big(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter painter(&big);
        // Lays 200 translucent rectangles over one another. For i = 20 the rectangle is at (140,
        // 60) and measures 60 x 50. The largest right edge is 1799 + 99 and the largest lower edge
        // 999 + 69, so each lies within the picture.
        for (int i = 0; i < 200; ++i)
            painter.fillRect(QRect((i * 97) % 1800, (i * 53) % 1000, 40 + i % 60, 30 + i % 40),
                             QColor::fromHsv(i % 360, 200, 200, 180));
    }
    Book b;
    b.grow(3);
    b.fill(1, {placed(new ImageLayer(QImage()), QRectF(0, 0, 1920, 1080), big)});
    // Two full-size pictures on the last spread give the writing more work to do while the edits
    // below take place.
    b.fill(2, {placed(new ImageLayer(QImage()), QRectF(0, 0, 1920, 1080), big),
               placed(new ImageLayer(QImage()), QRectF(5, 5, 1920, 1080), big)});
    // The records are collected before saveToFile is called, since the edits below change the same
    // layer objects.
    QStringList expected;
    for (int row = 0; row < 3; ++row) {
        for (const QPointer<ImageLayer>& layer : b.layersOf(row))
            expected << LayerFields::of(*layer, LayerFields::Record);
    }

    QJSEngine engine;
    engine.globalObject().setProperty("result", QJSValue());
    b.model.saveToFile(engine.evaluate("(function(ok) { result = ok; })"));
    // The user goes on working while the pool writes.
    ImageLayer* edited = b.canvas.layers().first();
    {
        // Painting goes into the layer's own image in place. The pixels already handed to the save
        // must not change with it.
        QPainter painter(&edited->image());
        painter.fillRect(edited->image().rect(), Qt::red);
    }
    // The edits go on from pixels to geometry, to the list of layers and to clearing the spread,
    // so sharing any of these with the running save would show in the comparison.
    edited->setRect(QRectF(50, 50, 100, 100));
    b.canvas.layers().append(placed(new ImageLayer(QImage()), QRectF(1, 1, 2, 2), big));
    b.canvas.clearSlide(false);
    // The event loop has not turned since the save was asked for, so the answer cannot have
    // arrived before the edits.
    QTRY_VERIFY_WITH_TIMEOUT(!engine.globalObject().property("result").isUndefined(), 30000);
    QVERIFY(engine.globalObject().property("result").toBool());

    Book opened;
    // The written file is read where saveToFile left it. Nothing packs it here, so it is still in
    // the temporary root.
    QVERIFY(opened.model.loadFromFile(LocalUrl::fromPath(tmpRoot() + "/kelm.kelm")));
    opened.model.recalcCoords(QSize(1280, 720));
    QStringList read;
    for (int row = 0; row < 3; ++row) {
        // A spread's pictures are decoded when it is shown.
        opened.activate(row);
        for (const QPointer<ImageLayer>& layer : opened.layersOf(row))
            read << LayerFields::of(*layer, LayerFields::Record);
    }
    QCOMPARE(read, expected);
    // No packing follows that would take the working file away, so the test removes it.
    QFile::remove(tmpRoot() + "/kelm.kelm");
}

// A save asked for while one runs, written or packing, is refused without an answer; once the
// running one has ended, by its packing or by a failed writing, the next is taken.
void TestProjectPacking::oneSaveAtATime()
{
    Book b;
    b.fill(0, {placed(new ImageLayer(QImage()), QRectF(1, 2, 3, 4), QImage(QSize(8, 8), QImage::Format_ARGB32))});
    QJSEngine engine;
    expose(engine, b.model);
    engine.globalObject().setProperty("calls", engine.newArray());
    // Each callback notes its own number with its answer, so a refused save shows up as a number
    // that is missing from `calls`.
    auto callback = [&engine](int n) {
        return engine.evaluate(QStringLiteral("(function(ok) { calls.push([%1, ok]); })").arg(n));
    };
    auto calls = [&engine] { return engine.globalObject().property("calls").toVariant().toList(); };
    const QString target = work.filePath(QStringLiteral("once.kelm"));
    engine.globalObject().setProperty("target", engine.toScriptValue(LocalUrl::fromPath(target)));

    QSignalSpy saved(&b.model, &SlideModel::projectSaved);
    // The third is asked for while the first packs.
    b.model.saveToFile(engine.evaluate("(function(ok) { calls.push([1, ok]); model.packProject(target);"
                                       " model.saveToFile(function(ok) { calls.push([3, ok]); }); })"));
    // Asked for while the first save is still writing; the third is asked for inside the first
    // one's callback, after packProject has started.
    b.model.saveToFile(callback(2));
    QTRY_COMPARE(saved.count(), 1);
    // Leaves time for a late answer from the second or third save, which would otherwise come
    // after the count was checked.
    QTest::qWait(100);
    QCOMPARE(calls().size(), 1);
    QCOMPARE(calls().first().toList(), (QVariantList{1, true}));
    QVERIFY(archiveEntries(target).contains(QStringLiteral("kelm.kelm")));

    // A writing that fails ends its save as well.
    QVERIFY(QFile::remove(tmpRoot() + QStringLiteral("/kelm.kelm")) || !QFile::exists(tmpRoot() + "/kelm.kelm"));
    // A folder standing where the project file goes makes the writing fail.
    QVERIFY(QDir().mkpath(tmpRoot() + QStringLiteral("/kelm.kelm")));
    b.model.saveToFile(callback(4));
    QTRY_COMPARE(calls().size(), 2);
    QCOMPARE(calls().last().toList(), (QVariantList{4, false}));
    QVERIFY(QDir(tmpRoot() + QStringLiteral("/kelm.kelm")).removeRecursively());
    // Follows a writing that failed, where the first save ended by its packing, so both ways for a
    // save to end are shown to free the model.
    b.model.saveToFile(callback(5));
    QTRY_COMPARE(calls().size(), 3);
    QCOMPARE(calls().last().toList(), (QVariantList{5, true}));
}

// `failed` tells whether the save is expected to end in projectSaveErrored.
void TestProjectPacking::saveEndsWhateverTheCallbackDoes_data()
{
    QTest::addColumn<QString>("callback");
    QTest::addColumn<bool>("failed");
    QTest::newRow("throws") << "(function(ok) { throw new Error('broken'); })" << true;
    // Has the same callback as the row above. The difference is in its name: the test looks for
    // "failed writing" in it and then makes the writing fail, so renaming the row would change
    // what it tests.
    QTest::newRow("throws after a failed writing") << "(function(ok) { throw new Error('broken'); })" << true;
    QTest::newRow("packs nothing") << "(function(ok) { answered = ok; })" << false;
    // Evaluates to a number, which cannot be called. The save still has to end, without an error.
    QTest::newRow("no function") << "42" << false;
}

// However the callback ends, the save ends with it when it started no packing: the next save is
// taken. A callback that throws fails the save, so that the page panel closes its busy popup and
// says so; one that packs nothing keeps "kelm.kelm" for itself.
void TestProjectPacking::saveEndsWhateverTheCallbackDoes()
{
    QFETCH(QString, callback);
    QFETCH(bool, failed);
    const bool writingFails = QString(QTest::currentDataTag()).contains("failed writing");
    const QString projectFile = tmpRoot() + QStringLiteral("/kelm.kelm");
    if (writingFails)
        QVERIFY(QDir().mkpath(projectFile));
    // Removes the folder even when a check below returns early, so a failing row does not leave it
    // in the way.
    auto removeFolder = qScopeGuard([&] { QDir(projectFile).removeRecursively(); });

    Book b;
    b.fill(0, {placed(new ImageLayer(QImage()), QRectF(1, 2, 3, 4), QImage(QSize(8, 8), QImage::Format_ARGB32))});
    QJSEngine engine;
    QSignalSpy errored(&b.model, &SlideModel::projectSaveErrored);
    // Two changes are expected in all, one when the save begins and one when it ends; a third
    // would mean that the state flickered.
    QSignalSpy savingChanges(&b.model, &SlideModel::savingChanged);
    b.model.saveToFile(engine.evaluate(callback));
    // The state is already set when the call returns, before the pool has answered.
    QVERIFY(b.model.isSaving());
    QTRY_VERIFY_WITH_TIMEOUT(!b.model.isSaving(), 30000);
    QCOMPARE(savingChanges.count(), 2);
    QCOMPARE(errored.count(), failed ? 1 : 0);
    // After a throwing callback the written file has to be gone; after one that merely packed
    // nothing it has to be there. The row with the failed writing is left out, because the folder
    // made by the test stands at that path.
    if (!writingFails)
        QCOMPARE(QFileInfo(projectFile).isFile(), !failed);
    if (callback.contains("answered"))
        QCOMPARE(engine.globalObject().property("answered").toBool(), true);

    // The obstacle has to go first, or the next save would fail for the same reason and say
    // nothing about being accepted.
    if (writingFails)
        QVERIFY(QDir(projectFile).removeRecursively());
    engine.globalObject().setProperty("answer", QJSValue());
    b.model.saveToFile(engine.evaluate("(function(ok) { answer = ok; })"));
    QTRY_VERIFY_WITH_TIMEOUT(!engine.globalObject().property("answer").isUndefined(), 30000);
    QVERIFY(engine.globalObject().property("answer").toBool());
    QVERIFY(!b.model.isSaving());
}

// An open asked for while a save writes or packs the working "kelm.kelm" (the one an open extracts)
// waits: the save packs the book it was asked for, then the other book opens.
void TestProjectPacking::openWaitsForTheRunningSave()
{
    // "kelm.kelm" is the working file of both actions, so an open that did not wait could have the
    // save pack the wrong book. The test checks the order of events, the book on screen afterwards
    // and the contents of the saved archive.
    const QString other = work.filePath(QStringLiteral("other.kelm"));
    const QStringList otherSpreads = savedOtherBook(other);
    QVERIFY(!otherSpreads.isEmpty());

    const QString target = work.filePath(QStringLiteral("saved.kelm"));
    Book b;
    b.grow(3);
    // Two large pictures keep the writing busy, so the open below is asked for while it is still
    // running.
    b.fill(2, {placed(new ImageLayer(QImage()), QRectF(10, 20, 400, 300), busyPicture()),
               placed(new ImageLayer(QImage()), QRectF(30, 40, 400, 300), busyPicture().mirrored())});
    // Taken before the save begins and before the other book replaces this one.
    const QStringList ownSpreads = spreadsAsOpened(b, work.path());

    QJSEngine engine;
    // One list for four signals keeps the order between them, which a separate spy for each would
    // not show.
    QStringList events;
    connect(&b.model, &SlideModel::projectSaved, &b.model, [&] { events << "saved"; });
    connect(&b.model, &SlideModel::projectSaveErrored, &b.model, [&] { events << "save failed"; });
    connect(&b.model, &SlideModel::projectOpened, &b.model, [&] { events << "opened"; });
    connect(&b.model, &SlideModel::projectOpenErrored, &b.model, [&] { events << "open failed"; });
    b.model.saveToFile(packingInto(engine, b.model, target));
    b.model.unpackProject(LocalUrl::fromPath(other));
    // Neither action has finished when the calls return, and the book on screen is still the one
    // with 3 spreads.
    QCOMPARE(events, QStringList());
    QCOMPARE(b.model.rowCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 30000);
    QCOMPARE(events, (QStringList{"saved", "opened"}));
    QCOMPARE(spreadsOf(b), otherSpreads);
    QVERIFY(!QFile::exists(tmpRoot() + QStringLiteral("/kelm.kelm")));

    // The archive must hold the book the save was asked for, although the other one was already
    // waiting to open.
    QCOMPARE(openedSpreads(target), ownSpreads);
}

// With the book's window on screen, the open lets the window draw its busy popup from the event
// loop, not from a loop of its own inside the call: nothing else runs half way through an open.
// A save asked for meanwhile goes first, of the book still on screen.
void TestProjectPacking::openGoesOnAfterTheFrameWithoutNestedLoop()
{
    const QString other = work.filePath(QStringLiteral("other.kelm"));
    const QStringList otherSpreads = savedOtherBook(other);
    QVERIFY(!otherSpreads.isEmpty());

    // Declared before the Book, so it is destroyed after it and the canvas never outlives the item
    // it is placed in.
    QQuickWindow window;
    window.resize(1280, 720);
    Book b;
    b.grow(3);
    // Puts the canvas into the window's scene. With the window exposed, the open waits for a frame
    // instead of finishing inside the call as it does in the other tests.
    b.canvas.setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList ownSpreads = spreadsAsOpened(b, work.path());

    bool queuedRan = false;
    // A timer of zero runs as soon as an event loop turns. It is started just before the open, so
    // finding it not yet run after the call shows that the call had no loop of its own.
    QTimer::singleShot(0, &b.model, [&] { queuedRan = true; });
    QSignalSpy started(&b.model, &SlideModel::projectOpeningStarted);
    QSignalSpy opened(&b.model, &SlideModel::projectOpened);
    QSignalSpy saved(&b.model, &SlideModel::projectSaved);
    b.model.unpackProject(LocalUrl::fromPath(other));
    // The start is announced inside the call, so the busy popup can be shown, while the open
    // itself is still to come.
    QCOMPARE(started.count(), 1);
    QVERIFY(!queuedRan);
    QCOMPARE(opened.count(), 0);

    const QString target = work.filePath(QStringLiteral("before.kelm"));
    QJSEngine engine;
    // Asked for between the start of the open and its completion. The later comparisons show that
    // it packed the old book and that the open followed.
    b.model.saveToFile(packingInto(engine, b.model, target));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
    QCOMPARE(saved.count(), 1);
    // Waiting for the save must not make the open announce its start a second time.
    QCOMPARE(started.count(), 1);
    QCOMPARE(spreadsOf(b), otherSpreads);

    QCOMPARE(openedSpreads(target), ownSpreads);
}

void TestProjectPacking::specialFilesOpenNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe without a writer") << "pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("endless device") << "device";
}

// A path given with -f or picked under "Все файлы (*)" may name something that is not a file. None
// reaches the archiver, which would wait on a pipe until its time limit with the interface frozen;
// the open fails at once and the book on screen stays.
void TestProjectPacking::specialFilesOpenNothing()
{
    QFETCH(QString, kind);
    QString path = work.filePath("special.kelm");
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does so here.
    if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else
        path = QStringLiteral("/dev/zero");
    // Removes what this row made, also after a failed check, since `work` outlives the row and the
    // next one uses the same path. The device is not the test's own and is left alone.
    auto removeIt = qScopeGuard([&] {
        if (kind == "pipe")
            QFile::remove(path);
        else if (kind == "folder")
            QDir(path).removeRecursively();
    });

    // The archiver as a wrapper that notes each start.
    const QString calls = work.filePath("calls.txt");
    // The file would still hold the notes of an earlier row, and the last check relies on its
    // absence.
    QFile::remove(calls);
    ArchiverRun::setProgram(script(work.path(), "noting.sh", "echo \"$1\" >> '" + calls + "'\nexec 7z \"$@\""));
    // Bounds the wait should the archiver be started after all, so the row fails in seconds.
    ArchiverRun::setTimeLimit(2000);

    Book b;
    b.grow(2);
    const QStringList before = bookState(b);
    QSignalSpy failed(&b.model, &SlideModel::projectOpenErrored);
    QSignalSpy opened(&b.model, &SlideModel::projectOpened);
    b.model.unpackProject(LocalUrl::fromPath(path));
    // The failure has to come within the call, without the event loop and without waiting for any
    // limit.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(bookState(b), before);
    // No file means that the script was not started even once. Otherwise the message shows which
    // archiver commands were run.
    QVERIFY2(!QFile::exists(calls), qPrintable(readFile(calls)));
}

// Generates main() for the class. It needs just the declaration above, so test functions may be
// defined after it.
QTEST_MAIN(TestProjectPacking)
// The underlay shown is the one saved: its library picture may go before the save.
void TestProjectPacking::underlayIsSavedFromTheProgramsOwnCopy()
{
    QTemporaryDir library;
    QVERIFY(library.isValid());
    // Spaces, Cyrillic letters and a "#" test the way from path to URL and back. Taken as raw URL
    // text, the name would be cut at the "#", where a fragment begins.
    const QString source = library.filePath(QStringLiteral("под ложка #1.png"));
    QImage picture(QSize(40, 30), QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 90));
    QVERIFY(picture.save(source));
    // The file's bytes are compared, not its pixels, so a picture decoded and encoded again on the
    // way would be noticed.
    const QByteArray bytes = readFile(source);
    const QString target = work.filePath("underlay.kelm");
    {
        Book b;
        QSignalSpy errors(&b.model, &SlideModel::errored);
        b.model.setBackgroundUrl(LocalUrl::fromPath(source));
        QCOMPARE(errors.count(), 0);
        // The model must point to another file than the one in the library, with the same bytes.
        // That is what allows the library's file to be deleted before the save.
        QVERIFY(b.model.backgroundUrl() != LocalUrl::fromPath(source));
        QCOMPARE(readFile(LocalUrl::toPath(b.model.backgroundUrl())), bytes);
        QVERIFY(QFile::remove(source));
        QVERIFY(save(b.model, target));
    }
    Book opened;
    QSignalSpy done(&opened.model, &SlideModel::projectOpened);
    opened.model.unpackProject(LocalUrl::fromPath(target));
    QCOMPARE(done.count(), 1);
    QCOMPARE(readFile(LocalUrl::toPath(opened.model.backgroundUrl())), bytes);

    // A picture that cannot be read leaves the underlay as it was, with a word.
    const QUrl before = opened.model.backgroundUrl();
    QSignalSpy errors(&opened.model, &SlideModel::errored);
    // The source was deleted above, so this call has nothing to read. The error must name the
    // file, and the underlay must stay as it was.
    opened.model.setBackgroundUrl(LocalUrl::fromPath(source));
    QCOMPARE(errors.count(), 1);
    QVERIFY2(errors.first().first().toString().contains(QStringLiteral("под ложка #1.png")),
             qPrintable(errors.first().first().toString()));
    QCOMPARE(opened.model.backgroundUrl(), before);
}

// A gallery picture whose copy cannot be made is held as the file's bytes and saved from them.
void TestProjectPacking::galleryPictureWithoutACopyIsStillSaved()
{
    const QByteArray bytes("gallery picture bytes");
    const QString stored = QStringLiteral("/home/someone/Pictures/Веск/photo.jpg");
    // The folder does not exist, so no copy can be written into it. An object comes back all the
    // same, with the error set and the bytes kept in memory.
    const auto copy = GalleryCopy::create(work.filePath("no such folder"), stored, bytes);
    QVERIFY(copy);
    QVERIFY(!copy->error().isEmpty());
    QVERIFY(!QFileInfo::exists(copy->fileName()));
    QCOMPARE(copy->storedName(), stored);

    ProjectSnapshot snapshot;
    snapshot.version = QStringLiteral("1.6.0");
    // The entry carries the name of a copy that does not exist along with the held bytes, so the
    // writer has to take the bytes and not read the file.
    snapshot.gallery.append({copy->storedName(), copy->fileName(), copy->heldBytes()});
    const QString path = work.filePath("held.kelm");
    QVERIFY(writeProjectFile(snapshot, path));
    const auto table = galleryTable(path);
    QCOMPARE(table.size(), 1);
    QCOMPARE(table.first().first, stored);
    QCOMPARE(table.first().second, bytes);
}

void TestProjectPacking::galleryPicturesKeepTheirNamesThroughManySaves_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("photo.jpg");
    // 196 letters and the 4 bytes of ".jpg" make 200 bytes.
    QTest::newRow("200 bytes Latin") << QString(196, QLatin1Char('a')) + QStringLiteral(".jpg");
    QTest::newRow("250 bytes Latin") << QString(246, QLatin1Char('b')) + QStringLiteral(".jpg");
    // Each of the 123 letters takes two bytes in UTF-8, so the name has 246 + 4 = 250 bytes but
    // just 127 characters. Common Linux file systems allow 255 bytes, which leaves 5 for anything
    // added to the name.
    QTest::newRow("250 bytes Cyrillic") << QString(123, QChar(0x0436)) + QStringLiteral(".jpg");
    // A command given such a name by itself would take it for an option.
    QTest::newRow("leading dash") << QStringLiteral("-rf photo.png");
    // The spaces at the start and the doubled one inside would be lost to any trimming or
    // simplifying of the name.
    QTest::newRow("spaces") << QStringLiteral("  море и  небо .jpeg");
}

// Every save writes a gallery picture under the name the file carried it under, whatever the name
// of the temporary copy the gallery shows; a name at the file system's limit survives as well.
void TestProjectPacking::galleryPicturesKeepTheirNamesThroughManySaves()
{
    QFETCH(QString, name);
    QTemporaryDir library;
    QVERIFY(library.isValid());
    const QString source = library.filePath(name);
    QCOMPARE(QFileInfo(source).fileName().toUtf8().size(), name.toUtf8().size());
    QByteArray picture;
    // The step of 37 is odd, so any 256 bytes in a row hold each value once, zero included. For
    // "photo.jpg", 9 characters long, the first bytes are 9 and 46.
    for (int i = 0; i < 3000; ++i)
        picture.append(char((i * 37 + name.size()) % 256));
    QVERIFY(writeFile(source, picture));

    const QString target = work.filePath("gallery.kelm");
    const QString written = work.filePath("written.kelm");
    // Held by pointer because the book opened in one cycle becomes the one saved in the next, so
    // any small change to a name or its bytes would add up over 50 cycles.
    auto book = std::make_unique<Book>();
    book->grow(2);
    book->fill(1, {placed(new GalleryLayer({source}, QSize(300, 200)), QRectF(5, 5, 30, 20),
                          QImage(QSize(30, 20), QImage::Format_ARGB32_Premultiplied))});
    // The library's file goes; the book keeps what it carries.
    for (int cycle = 1; cycle <= 50; ++cycle) {
        QVERIFY2(save(book->model, target), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        auto opened = std::make_unique<Book>();
        QSignalSpy errors(&opened->model, &SlideModel::errored);
        QSignalSpy done(&opened->model, &SlideModel::projectOpened);
        opened->model.unpackProject(LocalUrl::fromPath(target));
        QCOMPARE(done.count(), 1);
        QCOMPARE(errors.count(), 0);
        // Replacing the pointer destroys the earlier Book, so the later checks look at the
        // reopened one alone.
        book = std::move(opened);
        // From here on the picture exists in the project file and in the program's copies, but not
        // in the library.
        if (cycle == 1)
            QVERIFY(QFile::remove(source));

        GalleryLayer* gallery = galleryOf(book->layersOf(1));
        QVERIFY(gallery);
        QCOMPARE(gallery->files().size(), 1);
        const QString copy = gallery->files().first();
        QCOMPARE(readFile(copy), picture);
        // The limit of 24 characters covers the whole file name of the copy, so the name cannot
        // grow from cycle to cycle or take over a long original.
        QVERIFY2(QFileInfo(copy).fileName().size() <= 24, qPrintable(copy));
        QCOMPARE(QFileInfo(copy).suffix(), QFileInfo(name).suffix());

        // Written without the archiver, because galleryTable reads the bare project file and not
        // an archive.
        QVERIFY(book->model.writeProject(LocalUrl::fromPath(written)));
        const auto table = galleryTable(written);
        QCOMPARE(table.size(), 1);
        // The stored name is the full path in the library, as the user picked it, and not the path
        // of the temporary copy.
        QCOMPARE(table.first().first, source);
        QCOMPARE(table.first().second, picture);
    }
}

namespace {

// Every kind of thing the user puts into a book from a file of the library or the disk.
enum LibraryKind
{
    GalleryPicture,
    AnimatedPicture,
    // The kinds up to this one become a layer on the spread and the later ones do not. The test
    // counts layers with `kind <= VideoFile`, so the order of the list matters when a kind is
    // added.
    VideoFile,
    Narration,
    Underlay,
    SpreadBackground,
    CoverBackground
};

// A 1 x 1 GIF.
const char kGif[] = "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";

// Encodes a plain picture in memory, so the tests can write valid image bytes to a file of any
// name.
QByteArray pngOf(QColor colour)
{
    QImage picture(QSize(64, 48), QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Finds the first layer of type T and gives null when there is none. It relies on qobject_cast, so
// T has to be a QObject class with its own Q_OBJECT macro.
template <typename T>
T* layerOf(const QList<QPointer<ImageLayer>>& layers)
{
    for (const QPointer<ImageLayer>& layer : layers) {
        if (auto* found = qobject_cast<T*>(layer.data()))
            return found;
    }
    return nullptr;
}

} // namespace

void TestProjectPacking::libraryFilesAreTheBooksOwnFromTheirInsertion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("gallery picture") << int(GalleryPicture) << "png" << pngOf(QColor(20, 160, 90));
    QTest::newRow("animated picture") << int(AnimatedPicture) << "gif" << QByteArray::fromBase64(kGif);
    // These bytes are no playable video. They are copied, packed and compared here, and the still
    // picture for the layer is made by the test.
    QTest::newRow("video") << int(VideoFile) << "mp4" << QByteArray("a video's bytes, ").repeated(40);
    QTest::newRow("narration") << int(Narration) << "wav" << QByteArray("a narration's bytes, ").repeated(40);
    QTest::newRow("underlay") << int(Underlay) << "png" << pngOf(QColor(200, 40, 60));
    QTest::newRow("spread background") << int(SpreadBackground) << "png" << pngOf(QColor(30, 60, 200));
    // The contents are PNG although the suffix says "jpg", so the two disagree in this row.
    QTest::newRow("cover background") << int(CoverBackground) << "jpg" << pngOf(QColor(230, 200, 30));
}

// What the book shows from a library file is the book's own from the moment it is put in: the file
// deleted before the save, the saved and reopened book still has it, byte for byte as the book held
// it (the file's own bytes, or for a background the page-sized picture made of it).
void TestProjectPacking::libraryFilesAreTheBooksOwnFromTheirInsertion()
{
    QFETCH(int, kind);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, bytes);
    QTemporaryDir library;
    QVERIFY(library.isValid());
    // The name is full of characters that mean something in a URL: "#" starts a fragment, "?" a
    // query, and "%41" would decode to "A". Each step from insertion to reopening has to keep them
    // as plain text.
    const QString source = library.filePath(QStringLiteral("из библиотеки #1 ?a%41.") + suffix);
    QVERIFY(writeFile(source, bytes));
    const QUrl url = LocalUrl::fromPath(source);
    // The cover is row 0; the other kinds go to the first spread after it.
    const int row = kind == CoverBackground ? 0 : 1;
    const QString target = work.filePath("library.kelm");

    QByteArray held;
    {
        Book book;
        book.grow(2);
        // An empty fill leaves the spread without layers, so the count checked after the insertion
        // is the insertion's own.
        book.fill(row, {});
        QSignalSpy copyErrors(&book.canvas, &PaintCanvas::copyingErrored);
        QSignalSpy backgroundErrors(&book.canvas, &PaintCanvas::backgroundErrored);
        QSignalSpy modelErrors(&book.model, &SlideModel::errored);
        switch (LibraryKind(kind)) {
        case GalleryPicture:
            book.canvas.addGallery({url});
            break;
        case AnimatedPicture:
            book.canvas.addImages({url});
            break;
        case VideoFile: {
            // The video is copied outside the call. The signal brings the URL of the finished
            // copy, and the layer is then made from that copy and not from the library's file.
            QSignalSpy copied(&book.canvas, &PaintCanvas::createVideoThumbnail);
            book.canvas.addVideo(url.toString());
            QTRY_COMPARE_WITH_TIMEOUT(copied.count(), 1, 10000);
            // The still the preview player would hand back.
            QImage still(QSize(32, 18), QImage::Format_RGB32);
            still.fill(Qt::darkGray);
            book.canvas.addVideoLayer(still, copied.first().first().toUrl().toLocalFile());
            break;
        }
        case Narration:
            book.model.setSound(url);
            break;
        case Underlay:
            book.model.setBackgroundUrl(url);
            break;
        case SpreadBackground:
        case CoverBackground:
            book.canvas.setBackground(url, -1);
            break;
        }
        // An insertion that was refused is caught here, before the source is deleted and the cause
        // becomes harder to see.
        QCOMPARE(copyErrors.count() + backgroundErrors.count() + modelErrors.count(), 0);
        const Slide& slide = book.model.slideList().at(row);
        if (kind == SpreadBackground || kind == CoverBackground) {
            // A background taken from a picture file has the id -1, and its URL says where the
            // picture is.
            QCOMPARE(slide.backgroundId, -1);
            // A background is not kept as the file's own bytes, so what to expect is read from the
            // book's picture before the save.
            held = readFile(LocalUrl::toPath(slide.backgroundUrl));
            QVERIFY(!QImage::fromData(held).isNull());
        } else {
            held = bytes;
        }
        // Gallery, animated picture and video each add one layer; narration, underlay and the two
        // backgrounds add none.
        QCOMPARE(book.layersOf(row).size(), kind <= VideoFile ? 1 : 0);

        QVERIFY(QFile::remove(source));
        QVERIFY(save(book.model, target));
    }
    // What the reopened book has comes from the saved file alone.
    clearTree();

    Book opened;
    QSignalSpy done(&opened.model, &SlideModel::projectOpened);
    QSignalSpy errors(&opened.model, &SlideModel::errored);
    opened.model.unpackProject(LocalUrl::fromPath(target));
    QCOMPARE(done.count(), 1);
    QCOMPARE(errors.count(), 0);
    const QList<QPointer<ImageLayer>> layers = opened.layersOf(row);
    const Slide& slide = opened.model.slideList().at(row);
    QString found;
    // Each kind leads to the path from which the reopened book takes its contents, so one
    // comparison of bytes serves them all.
    switch (LibraryKind(kind)) {
    case GalleryPicture: {
        GalleryLayer* gallery = galleryOf(layers);
        QVERIFY(gallery);
        QCOMPARE(gallery->files().size(), 1);
        found = gallery->files().first();
        break;
    }
    case AnimatedPicture:
        QVERIFY(layerOf<AnimatedLayer>(layers));
        found = layerOf<AnimatedLayer>(layers)->fullPath();
        break;
    case VideoFile:
        QVERIFY(layerOf<VideoLayer>(layers));
        found = layerOf<VideoLayer>(layers)->fullPath();
        break;
    case Narration:
        found = LocalUrl::toPath(slide.soundUrl);
        break;
    case Underlay:
        found = LocalUrl::toPath(opened.model.backgroundUrl());
        break;
    case SpreadBackground:
    case CoverBackground:
        QCOMPARE(slide.backgroundId, -1);
        found = LocalUrl::toPath(slide.backgroundUrl);
        break;
    }
    // A kind whose URL came back empty would otherwise fail below as a mere difference in bytes.
    QVERIFY2(!found.isEmpty(), "nothing of the picture in the reopened book");
    QCOMPARE(readFile(found), held);
}

void TestProjectPacking::galleryPicturesThatCannotBeHeldAreNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("make");
    QTest::addColumn<bool>("withReadable");
    // "gone" has no branch of its own in the test: the file is simply never made, so the chosen
    // path leads nowhere.
    QTest::newRow("gone, beside a readable one") << QStringLiteral("ушла #2.png") << "gone" << true;
    QTest::newRow("gone, alone") << QStringLiteral("ушла #2.png") << "gone" << false;
    QTest::newRow("a pipe") << QStringLiteral("труба.png") << "fifo" << true;
    QTest::newRow("empty") << QStringLiteral("пустая.png") << "empty" << true;
    QTest::newRow("unreadable") << QStringLiteral("закрыта.png") << "mode 000" << true;
}

// A gallery picture the book cannot take a copy of is left out with a message that names it; the
// pictures it could take are in the gallery, and a gallery of none is not added.
void TestProjectPacking::galleryPicturesThatCannotBeHeldAreNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, make);
    QFETCH(bool, withReadable);
    QTemporaryDir library;
    QVERIFY(library.isValid());
    const QString bad = library.filePath(name);
    if (make == QLatin1String("fifo")) {
        // Opening the pipe for reading would wait for a writer that never comes, so the gallery
        // has to turn it down without trying.
        QVERIFY(mkfifo(QFile::encodeName(bad).constData(), 0600) == 0);
    } else if (make == QLatin1String("empty")) {
        QVERIFY(writeFile(bad, QByteArray()));
    } else if (make == QLatin1String("mode 000")) {
        // Permissions do not stop root from reading, so the failure this row needs would not
        // happen.
        if (geteuid() == 0)
            QSKIP("root reads any file");
        QVERIFY(writeFile(bad, pngOf(Qt::red)));
        QVERIFY(QFile::setPermissions(bad, QFileDevice::Permissions()));
    }
    const QString good = library.filePath(QStringLiteral("хорошая.png"));
    const QByteArray goodBytes = pngOf(Qt::green);
    QVERIFY(writeFile(good, goodBytes));
    // The bad picture comes first, so the readable one is reached only if the gallery goes on
    // after a failure.
    QList<QUrl> chosen{LocalUrl::fromPath(bad)};
    if (withReadable)
        chosen.append(LocalUrl::fromPath(good));

    Book book;
    book.fill(0, {});
    QSignalSpy errors(&book.canvas, &PaintCanvas::copyingErrored);
    book.canvas.addGallery(chosen);
    // One message is expected in each row, with or without a readable picture beside the bad one.
    QCOMPARE(errors.count(), 1);
    QVERIFY2(errors.first().first().toString().contains(name), qPrintable(errors.first().first().toString()));
    GalleryLayer* gallery = galleryOf(book.layersOf(0));
    if (!withReadable) {
        QVERIFY(!gallery);
        return;
    }
    QVERIFY(gallery);
    QCOMPARE(gallery->files().size(), 1);
    QCOMPARE(readFile(gallery->files().first()), goodBytes);
    // The readable picture too is held as a copy: same bytes, but another path than the library's.
    QVERIFY(gallery->files().first() != good);
}

#include "tst_projectpacking.moc"
