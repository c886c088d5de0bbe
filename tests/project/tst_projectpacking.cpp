// Packing and opening project archives through the real archiver, and what is left when the
// archiver fails: the old target byte for byte, the book on screen as it was.

#include "../canvas/layerfields.h"
#include "archiverrun.h"
#include "bookfixture.h"
#include "messagelog.h"

#include <QJSEngine>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace BookFixture;

namespace {

// The entry names the archiver lists for an archive, sorted.
QStringList archiveEntries(const QString& archive)
{
    QProcess lister;
    lister.start(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    lister.waitForFinished(30000);
    QStringList names;
    for (const QString& line : QString::fromUtf8(lister.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("Path = ")) && !line.contains('/'))
            names << line.mid(7).trimmed();
    }
    names.sort();
    return names;
}

QString script(const QString& folder, const QString& name, const QString& body)
{
    const QString path = folder + QLatin1Char('/') + name;
    writeFile(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Saves the book as the page panel does: "kelm.kelm" on the pool, then the archive.
bool save(SlideModel& model, const QString& target)
{
    QJSEngine engine;
    engine.globalObject().setProperty("result", QJSValue());
    model.saveToFile(engine.evaluate("(function(ok) { result = ok; })"));
    if (!QTest::qWaitFor([&] { return !engine.globalObject().property("result").isUndefined(); }, 30000) ||
        !engine.globalObject().property("result").toBool())
        return false;
    QSignalSpy saved(&model, &SlideModel::projectSaved);
    QSignalSpy failed(&model, &SlideModel::projectSaveErrored);
    model.packProject(LocalUrl::fromPath(target));
    return QTest::qWaitFor([&] { return saved.count() + failed.count() > 0; }, 30000) && saved.count() == 1 &&
           failed.count() == 0;
}

QStringList bookState(Book& book)
{
    QStringList state;
    for (int row = 0; row < book.model.rowCount(); ++row)
        state << LayerFields::ofList(book.layersOf(row));
    state << QStringLiteral("video ") + filesIn(videoFolder()).join(',');
    state << QStringLiteral("register ") + paths()->usedMediaFiles().join(',');
    return state;
}

} // namespace

class TestProjectPacking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void archiveHoldsTheBookAndEachMediumOnce();
    void saveAcrossFileSystemsReplacesTheTarget();
    void failedSavesLeaveTheTargetAlone_data();
    void failedSavesLeaveTheTargetAlone();
    void staleProjectFileDoesNotSpoilAnOpen();
    void bareProjectFileOpensAndSavesWithoutItsMedia();
    void failedMediaExtractionLeavesTheBook_data();
    void failedMediaExtractionLeavesTheBook();
    void saveWritesTheBookAsItWasAtTheCall();
    void oneSaveAtATime();
    void specialFilesOpenNothing_data();
    void specialFilesOpenNothing();

private:
    QTemporaryDir work;
};

void TestProjectPacking::initTestCase()
{
    QVERIFY(work.isValid());
    QVERIFY2(!ArchiverRun::program().isEmpty(), "the archiver must be installed");
}

void TestProjectPacking::init()
{
    clearTree();
    paths()->appVersion = QStringLiteral("1.6.0");
    ArchiverRun::setProgram(QString());
    ArchiverRun::setTimeLimit(30000);
}

void TestProjectPacking::cleanup()
{
    ArchiverRun::setProgram(QString());
    ArchiverRun::setTimeLimit(30000);
    paths()->usedMediaFiles().clear();
}

void TestProjectPacking::archiveHoldsTheBookAndEachMediumOnce()
{
    QVERIFY(writeFile(videoFolder() + "/clip.mp4", "video bytes"));
    QVERIFY(QFile::copy(PAGEMOOR_TEST_DATA_DIR "/canvas/anim_endless.gif", videoFolder() + "/anim.gif"));
    QVERIFY(writeFile(videoFolder() + "/unused.mp4", "not in the book"));
    const QString target = work.filePath("book.kelm");
    QStringList expected;
    {
        Book b;
        b.grow(2);
        b.fill(1, {placed(new VideoLayer("clip.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8)),
                   placed(new VideoLayer("clip.mp4", QSize(8, 8), QImage(), false), QRectF(10, 0, 8, 8)),
                   placed(new AnimatedLayer("anim.gif", QSize(16, 12), false, true), QRectF(20, 0, 16, 12))});
        QVERIFY(writeFile(target, "OLD"));
        // An archive left by an earlier failed save must not lend its entries to this one.
        QVERIFY(writeFile(work.filePath("stale.txt"), "stale"));
        QVERIFY(ArchiverRun::run({"a", "-tzip", tmpRoot() + "/tmp.kelm", work.filePath("stale.txt")}, 30000).succeeded);
        QVERIFY(save(b.model, target));
        for (const QPointer<ImageLayer>& layer : b.layersOf(1))
            expected << LayerFields::of(*layer, LayerFields::Record);
    }
    QCOMPARE(archiveEntries(target), (QStringList{"anim.gif", "clip.mp4", "kelm.kelm"}));
    QVERIFY(!QFile::exists(tmpRoot() + "/kelm.kelm"));
    QVERIFY(!QFile::exists(tmpRoot() + "/tmp.kelm"));

    Book opened;
    QSignalSpy done(&opened.model, &SlideModel::projectOpened);
    opened.model.unpackProject(LocalUrl::fromPath(target));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().toUrl(), LocalUrl::fromPath(target));
    QCOMPARE(filesIn(videoFolder()), (QStringList{"anim.gif", "clip.mp4"}));
    QCOMPARE(readFile(videoFolder() + "/clip.mp4"), QByteArray("video bytes"));
    QStringList media = paths()->usedMediaFiles();
    media.sort();
    QCOMPARE(media, (QStringList{"anim.gif", "clip.mp4", "clip.mp4"}));
    QVERIFY(!QFile::exists(tmpRoot() + "/kelm.kelm"));
    QStringList read;
    for (const QPointer<ImageLayer>& layer : opened.model.slideList().at(1).layers)
        read << LayerFields::of(*layer, LayerFields::Record);
    QCOMPARE(read, expected);
}

void TestProjectPacking::saveAcrossFileSystemsReplacesTheTarget()
{
    // A memory file system is another file system than the temporary tree's.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/pagemoor-XXXXXX"));
    if (!elsewhere.isValid())
        QSKIP("no memory file system to save to");
    const QString target = elsewhere.filePath("book.kelm");
    QVERIFY(writeFile(target, "OLD"));
    Book b;
    b.grow(2);
    QVERIFY(save(b.model, target));
    QCOMPARE(archiveEntries(target), QStringList{"kelm.kelm"});
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.kelm"});
    QVERIFY(!QFile::exists(tmpRoot() + "/tmp.kelm"));
}

void TestProjectPacking::failedSavesLeaveTheTargetAlone_data()
{
    QTest::addColumn<QString>("archiver");
    QTest::addColumn<bool>("targetIsFolder");
    QTest::newRow("no archiver on the system") << "no-such-archiver" << false;
    QTest::newRow("archiver fails") << "false" << false;
    QTest::newRow("listing never names the book") << "listing" << false;
    QTest::newRow("archiver crashes") << "crash" << false;
    QTest::newRow("target is a folder") << "" << true;
}

void TestProjectPacking::failedSavesLeaveTheTargetAlone()
{
    QFETCH(QString, archiver);
    QFETCH(bool, targetIsFolder);
    if (archiver == "listing")
        archiver = script(work.path(), "listing.sh",
                          "if [ \"$1\" = a ]; then echo junk > \"$6\"; fi\n"
                          "if [ \"$1\" = l ]; then echo \"Listing archive: /home/kelm.kelm/tmp.kelm\"; fi\nexit 0");
    else if (archiver == "crash")
        archiver = script(work.path(), "crash.sh", "kill -SEGV $$");
    ArchiverRun::setProgram(archiver);

    const QString target = work.filePath(targetIsFolder ? "folder.kelm" : "old.kelm");
    if (targetIsFolder)
        QVERIFY(QDir().mkpath(target + "/inside"));
    else
        QVERIFY(writeFile(target, "OLD PROJECT"));
    Book b;
    b.fill(0, {placed(new ImageLayer(QImage()), QRectF(1, 1, 5, 5))});
    QVERIFY(!save(b.model, target));
    if (targetIsFolder)
        QVERIFY(QFileInfo(target + "/inside").isDir());
    else
        QCOMPARE(readFile(target), QByteArray("OLD PROJECT"));
    if (archiver.endsWith("listing.sh"))
        QVERIFY(!QFile::exists(tmpRoot() + "/tmp.kelm"));
}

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
        QVERIFY(other.model.writeProject(LocalUrl::fromPath(tmpRoot() + "/kelm.kelm")));
    }
    Book b;
    QSignalSpy done(&b.model, &SlideModel::projectOpened);
    b.model.unpackProject(LocalUrl::fromPath(target));
    QCOMPARE(done.count(), 1);
    QCOMPARE(b.model.rowCount(), 3);
}

void TestProjectPacking::bareProjectFileOpensAndSavesWithoutItsMedia()
{
    const QString bare = work.filePath("bare.kelm");
    {
        QVERIFY(writeFile(videoFolder() + "/far.mp4", "v"));
        Book b;
        b.fill(0, {placed(new VideoLayer("far.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8))});
        QVERIFY(b.model.writeProject(LocalUrl::fromPath(bare)));
    }
    Book b;
    QStringList logged;
    QSignalSpy done(&b.model, &SlideModel::projectOpened);
    {
        MessageLog log;
        b.model.unpackProject(LocalUrl::fromPath(bare));
        logged = log.lines();
    }
    QCOMPARE(done.count(), 1);
    QVERIFY2(!logged.filter("7z not open file").isEmpty(), qPrintable(logged.join('\n')));
    QCOMPARE(paths()->usedMediaFiles(), QStringList{"far.mp4"});
    QVERIFY(!QFile::exists(videoFolder() + "/far.mp4"));

    const QString target = work.filePath("resaved.kelm");
    QVERIFY(save(b.model, target));
    QCOMPARE(archiveEntries(target), QStringList{"kelm.kelm"});
}

void TestProjectPacking::failedMediaExtractionLeavesTheBook_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("media extraction fails") << "if [ \"$1\" = x ]; then exit 2; fi\nexec 7z \"$@\"";
    QTest::newRow("media extraction outlasts its limit") << "if [ \"$1\" = x ]; then exec sleep 5; fi\nexec 7z \"$@\"";
    QTest::newRow("book extraction outlasts its limit") << "if [ \"$1\" = e ]; then exec sleep 5; fi\nexec 7z \"$@\"";
}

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
    paths()->usedMediaFiles().clear();

    QVERIFY(writeFile(videoFolder() + "/mine.mp4", "mine"));
    QVERIFY(QFile::copy(PAGEMOOR_TEST_DATA_DIR "/canvas/anim_once.gif", videoFolder() + "/mine.gif"));
    Book b;
    b.grow(2);
    b.fill(1, {placed(new VideoLayer("mine.mp4", QSize(8, 8), QImage(), false), QRectF(0, 0, 8, 8)),
               placed(new AnimatedLayer("mine.gif", QSize(16, 12), false, true), QRectF(9, 0, 16, 12))});
    const QStringList before = bookState(b);

    ArchiverRun::setProgram(script(work.path(), "wrapper.sh", body));
    ArchiverRun::setTimeLimit(400);
    QSignalSpy failed(&b.model, &SlideModel::projectOpenErrored);
    QSignalSpy opened(&b.model, &SlideModel::projectOpened);
    b.model.unpackProject(LocalUrl::fromPath(target));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(bookState(b), before);
    QCOMPARE(readFile(videoFolder() + "/mine.mp4"), QByteArray("mine"));
    QVERIFY(!QFile::exists(tmpRoot() + "/kelm.kelm"));
    QCOMPARE(QDir(tmpRoot()).entryList({"media.*"}, QDir::Dirs), QStringList());
}

void TestProjectPacking::saveWritesTheBookAsItWasAtTheCall()
{
    QImage big(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter painter(&big);
        for (int i = 0; i < 200; ++i)
            painter.fillRect(QRect((i * 97) % 1800, (i * 53) % 1000, 40 + i % 60, 30 + i % 40),
                             QColor::fromHsv(i % 360, 200, 200, 180));
    }
    Book b;
    b.grow(3);
    b.fill(1, {placed(new ImageLayer(QImage()), QRectF(0, 0, 1920, 1080), big)});
    b.fill(2, {placed(new ImageLayer(QImage()), QRectF(0, 0, 1920, 1080), big),
               placed(new ImageLayer(QImage()), QRectF(5, 5, 1920, 1080), big)});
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
        QPainter painter(&edited->image());
        painter.fillRect(edited->image().rect(), Qt::red);
    }
    edited->setRect(QRectF(50, 50, 100, 100));
    b.canvas.layers().append(placed(new ImageLayer(QImage()), QRectF(1, 1, 2, 2), big));
    b.canvas.clearSlide(false);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.globalObject().property("result").isUndefined(), 30000);
    QVERIFY(engine.globalObject().property("result").toBool());

    Book opened;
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
    QFile::remove(tmpRoot() + "/kelm.kelm");
}

// A save asked for while one runs is refused without an answer; once the running one has ended, by
// its packing or by a failed writing, the next is taken.
void TestProjectPacking::oneSaveAtATime()
{
    Book b;
    b.fill(0, {placed(new ImageLayer(QImage()), QRectF(1, 2, 3, 4), QImage(QSize(8, 8), QImage::Format_ARGB32))});
    QJSEngine engine;
    engine.globalObject().setProperty("calls", engine.newArray());
    auto callback = [&engine](int n) {
        return engine.evaluate(QStringLiteral("(function(ok) { calls.push([%1, ok]); })").arg(n));
    };
    auto calls = [&engine] { return engine.globalObject().property("calls").toVariant().toList(); };
    const QString target = work.filePath(QStringLiteral("once.kelm"));

    b.model.saveToFile(callback(1));
    b.model.saveToFile(callback(2));
    QTRY_COMPARE(calls().size(), 1);
    QCOMPARE(calls().first().toList(), (QVariantList{1, true}));
    b.model.saveToFile(callback(3));
    QSignalSpy saved(&b.model, &SlideModel::projectSaved);
    b.model.packProject(LocalUrl::fromPath(target));
    QTRY_COMPARE(saved.count(), 1);
    QTest::qWait(100);
    QCOMPARE(calls().size(), 1);
    QVERIFY(archiveEntries(target).contains(QStringLiteral("kelm.kelm")));

    // A writing that fails ends its save as well.
    QVERIFY(QFile::remove(tmpRoot() + QStringLiteral("/kelm.kelm")) || !QFile::exists(tmpRoot() + "/kelm.kelm"));
    QVERIFY(QDir().mkpath(tmpRoot() + QStringLiteral("/kelm.kelm")));
    b.model.saveToFile(callback(4));
    QTRY_COMPARE(calls().size(), 2);
    QCOMPARE(calls().last().toList(), (QVariantList{4, false}));
    QVERIFY(QDir(tmpRoot() + QStringLiteral("/kelm.kelm")).removeRecursively());
    b.model.saveToFile(callback(5));
    QTRY_COMPARE(calls().size(), 3);
    QCOMPARE(calls().last().toList(), (QVariantList{5, true}));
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
    if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else
        path = QStringLiteral("/dev/zero");
    auto removeIt = qScopeGuard([&] {
        if (kind == "pipe")
            QFile::remove(path);
        else if (kind == "folder")
            QDir(path).removeRecursively();
    });

    // The archiver as a wrapper that notes each start.
    const QString calls = work.filePath("calls.txt");
    QFile::remove(calls);
    ArchiverRun::setProgram(script(work.path(), "noting.sh", "echo \"$1\" >> '" + calls + "'\nexec 7z \"$@\""));
    ArchiverRun::setTimeLimit(2000);

    Book b;
    b.grow(2);
    const QStringList before = bookState(b);
    QSignalSpy failed(&b.model, &SlideModel::projectOpenErrored);
    QSignalSpy opened(&b.model, &SlideModel::projectOpened);
    b.model.unpackProject(LocalUrl::fromPath(path));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(bookState(b), before);
    QVERIFY2(!QFile::exists(calls), qPrintable(readFile(calls)));
}

QTEST_MAIN(TestProjectPacking)
#include "tst_projectpacking.moc"
