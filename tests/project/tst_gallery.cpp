/*
 * Drives the picture library through adding, pasting, renaming, removing, counting and naming
 * folders, and compares the disk before and after. Before each test or data row the library root
 * is emptied and the message log cleared, while a single Gallery object serves the whole run. The
 * helpers turn names relative to the root into URLs and results back into relative names, so the
 * tables stay independent of where the root lies. Outcomes are read from three places: the
 * returned path, which is empty on refusal, the errored signal, and the info lines in the log.
 * Because the set-up deletes the root, the first check makes sure that it lies in the test's own
 * home.
 */
#include "gallery.h"
#include "localurl.h"
#include "messagelog.h"
#include "pathsingleton.h"

#include <QtTest>

#include <memory>
#include <sys/stat.h>

// The picture library's file operations on a temporary tree under the test's own library root.

namespace {

// The path has no slash at its end, so callers put one before each name.
QString root()
{
    return LocalUrl::toPath(PathSingleton::instance()->getPituresLocationUrl());
}

// An empty name gives the root itself. The name is joined as it is, so a test can also pass ".."
// or go through a link.
QUrl url(const QString& relative)
{
    return LocalUrl::fromPath(root() + QLatin1Char('/') + relative);
}

// Makes missing parent folders and overwrites a file that is already there. A QVERIFY that fails
// in here leaves just this helper: the test is marked as failed but runs on.
void touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An empty path stays empty, so a refused operation can be told from a path inside the library.
QString rel(const QString& path)
{
    return path.isEmpty() ? QString() : QDir(root()).relativeFilePath(path);
}

// Every entry under `folder`, hidden ones included, relative and sorted.
QStringList tree(const QString& folder)
{
    QStringList out;
    // System brings in pipes and broken links too. Links are listed but not entered, as
    // FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order. This sort puts capitals before small letters, so "B.png"
    // comes before "a.png" in the expected lists.
    out.sort();
    return out;
}

} // namespace

class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void uniqueNames_data();
    void uniqueNames();
    void newFolders();
    void pasteInPlace();
    void rename_data();
    void rename();
    void navigation_data();
    void navigation();
    void countsFiles();
    void copiesFolders();
    void folderIntoItself_data();
    void folderIntoItself();
    void staysInTheRoot();
    void failuresAreTold_data();
    void failuresAreTold();
    void rootIsMadeWithItsParents();

private:
    // Shared by all tests, so each test that counts errors makes a spy of its own and sees just
    // the signals sent after that.
    Gallery gallery;
    // Made once the test runner has installed its own handler.
    std::unique_ptr<MessageLog> log;
    // The steps and results compared in these tests are logged at info level; warnings and other
    // levels are left out.
    QStringList infoLines() const { return log->lines(QtInfoMsg); }
};

void TestGallery::initTestCase()
{
    // The set-up empties the library root: it must be the one of this run's own home.
    // Every test runs on a home of its own (run_isolated.sh, or tests/common/ownhome.cpp by hand).
    QVERIFY(root().startsWith(qEnvironmentVariable("PAGEMOOR_TEST_HOME") + QLatin1Char('/')));
    QVERIFY(QFileInfo(root()).isDir());
    QVERIFY(root().endsWith(QStringLiteral("/Веск")));
    log = std::make_unique<MessageLog>();
}

void TestGallery::init()
{
    // Runs before each data row as well, so a row never finds files of the row before it. The log
    // is cleared last, which makes the first info line belong to the test itself.
    QDir(root()).removeRecursively();
    QVERIFY(QDir().mkpath(root()));
    log->clear();
}

void TestGallery::uniqueNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("result");

    QTest::newRow("free name") << QStringList() << "a.png"
                               << "a.png";
    // Both the plain name and (1) are taken, so the counter goes on to the first free number, 2.
    QTest::newRow("a (2)") << QStringList{"a.png", "a (1).png"} << "a.png"
                           << "a (2).png";
    // The suffix starts at the first dot: "photo.final.png" splits into "photo" and ".final.png",
    // and the number goes between them.
    QTest::newRow("complete suffix") << QStringList{"photo.final.png"} << "photo.final.png"
                                     << "photo (1).final.png";
    QTest::newRow("no suffix") << QStringList{"notes"} << "notes"
                               << "notes (1)";
    // A folder of that name takes the name as well.
    QTest::newRow("folder in the way") << QStringList{"b.png/"} << "b.png"
                                       << "b (1).png";
}

void TestGallery::uniqueNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, added);
    QFETCH(QString, result);

    for (const QString& name : existing) {
        // A slash at the end of a table entry asks for a folder instead of a file.
        if (name.endsWith(QLatin1Char('/')))
            QDir().mkpath(root() + QLatin1Char('/') + name);
        else
            touch(root() + QLatin1Char('/') + name, "old");
    }
    // The added file lies outside the library, where copying from is allowed, and has other
    // content than the existing ones.
    const QString outside = QDir::homePath() + QStringLiteral("/elsewhere/") + added;
    touch(outside, "new");
    const QString path = gallery.addFile(LocalUrl::fromPath(outside), url(QString()));
    QCOMPARE(rel(path), result);
    QFile copy(path);
    // The content shows that the returned path is the new copy and not the file that already had
    // the name.
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("new"));
    for (const QString& name : existing) {
        if (!name.endsWith(QLatin1Char('/')))
            QCOMPARE(QFileInfo(root() + QLatin1Char('/') + name).size(), qint64(3));
    }
}

void TestGallery::newFolders()
{
    QCOMPARE(rel(gallery.addFolder(url(QString()))), QStringLiteral("Новая папка"));
    // The same call again must not return the folder made before: it makes a second one with a
    // number.
    QCOMPARE(rel(gallery.addFolder(url(QString()))), QStringLiteral("Новая папка (1)"));
    QVERIFY(QFileInfo(root() + QStringLiteral("/Новая папка (1)")).isDir());
    // A folder that does not exist gets nothing.
    QCOMPARE(gallery.addFolder(url(QStringLiteral("missing/deeper"))), QString());
    QVERIFY(infoLines().last().startsWith(QStringLiteral("error addFolder: ")));
}

void TestGallery::pasteInPlace()
{
    touch(root() + QStringLiteral("/a/p.png"));
    // The last argument tells a move (true) from a copy (false). Moving a file to where it already
    // is must leave it alone, without a number added to its name.
    gallery.pasteFile(url(QStringLiteral("a/p.png")), url(QStringLiteral("a")), true);
    QCOMPARE(infoLines(), QStringList{QStringLiteral("paste into same folder, useless")});
    QCOMPARE(tree(root() + QStringLiteral("/a")), QStringList{"p.png"});

    // Copying in place does make a second file, under the next free name.
    gallery.pasteFile(url(QStringLiteral("a/p.png")), url(QStringLiteral("a")), false);
    QCOMPARE(tree(root() + QStringLiteral("/a")), QStringList({"p (1).png", "p.png"}));

    // Moved into another folder: gone from the first.
    QDir().mkpath(root() + QStringLiteral("/b"));
    gallery.pasteFile(url(QStringLiteral("a/p.png")), url(QStringLiteral("b")), true);
    QCOMPARE(tree(root()), QStringList({"a", "a/p (1).png", "b", "b/p.png"}));
    // QDebug puts a space between items and quotes strings, which is where the double space and
    // the quotation marks come from.
    QVERIFY(infoLines().contains(QStringLiteral("moveFile from:  \"%1\"").arg(root() + QStringLiteral("/a/p.png"))));
    QCOMPARE(infoLines().last(), QStringLiteral("result:  true"));
}

void TestGallery::rename_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("result");
    // What the message of a refused rename says besides the entry's name.
    QTest::addColumn<QString>("reason");

    // A new name replaces just the part before the first dot: "trip" becomes "sea" and ".2023.jpg"
    // is kept.
    QTest::newRow("keeps the complete suffix") << "trip.2023.jpg"
                                               << "sea"
                                               << "sea.2023.jpg"
                                               << "";
    // The name is checked with the kept suffix added: "taken" becomes "taken.2023.jpg", which
    // exists.
    QTest::newRow("onto an existing name") << "trip.2023.jpg"
                                           << "taken"
                                           << ""
                                           << "«taken.2023.jpg» уже занято";
    // A file's present name counts as taken by the file itself, so this is refused like any other
    // clash.
    QTest::newRow("onto its own name") << "trip.2023.jpg"
                                       << "trip"
                                       << ""
                                       << "«trip.2023.jpg» уже занято";
    QTest::newRow("folder") << "folder"
                            << "Лето"
                            << "Лето"
                            << "";
    // A folder has no suffix to keep. The new name is used whole, and files and folders share one
    // set of names.
    QTest::newRow("folder onto a file's name") << "folder"
                                               << "taken.2023.jpg"
                                               << ""
                                               << "уже занято";
    // A separator in the name would turn a rename into a move to another folder, so it is refused
    // whichever way it points.
    QTest::newRow("up a level") << "trip.2023.jpg"
                                << "../x"
                                << ""
                                << "не может содержать «/» или «\\»";
    QTest::newRow("into a folder") << "trip.2023.jpg"
                                   << "a/b"
                                   << ""
                                   << "не может содержать «/» или «\\»";
    QTest::newRow("backslash") << "trip.2023.jpg"
                               << "a\\b"
                               << ""
                               << "не может содержать «/» или «\\»";
    QTest::newRow("empty") << "folder"
                           << ""
                           << ""
                           << "не может быть пустым";
    QTest::newRow("dot") << "folder"
                         << "."
                         << ""
                         << "не может начинаться с точки";
    QTest::newRow("dot dot") << "folder"
                             << ".."
                             << ""
                             << "не может начинаться с точки";
    // A leading dot would hide the entry from the library.
    QTest::newRow("hidden file") << "trip.2023.jpg"
                                 << ".x"
                                 << ""
                                 << "не может начинаться с точки";
    QTest::newRow("hidden folder") << "folder"
                                   << ".Лето"
                                   << ""
                                   << "не может начинаться с точки";
    QTest::newRow("gone") << "missing.jpg"
                          << "sea"
                          << ""
                          << "не найдено";
}

void TestGallery::rename()
{
    QFETCH(QString, entry);
    QFETCH(QString, newName);
    QFETCH(QString, result);
    QFETCH(QString, reason);

    touch(root() + QStringLiteral("/trip.2023.jpg"));
    touch(root() + QStringLiteral("/taken.2023.jpg"));
    touch(root() + QStringLiteral("/folder/inside.png"));
    // Taken after the three entries are made, so a refused rename can be checked against the whole
    // tree and not just the one entry.
    const QStringList before = tree(root());
    QSignalSpy errors(&gallery, &Gallery::errored);

    QCOMPARE(rel(gallery.renameFile(url(entry), newName)), result);
    // The result line comes last in both cases, also when the name was refused before the disk was
    // touched.
    QCOMPARE(infoLines().last(), result.isEmpty() ? QStringLiteral("result:  false") : QStringLiteral("result:  true"));
    if (result.isEmpty()) {
        QCOMPARE(tree(root()), before);
        // One refusal gives one message, which starts with the entry's name and then tells the
        // reason from the table.
        QCOMPARE(errors.count(), 1);
        const QString message = errors.first().first().toString();
        QVERIFY2(message.startsWith(QStringLiteral("Не удалось переименовать «%1»: ").arg(entry)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    } else {
        QCOMPARE(errors.count(), 0);
        QVERIFY(!QFileInfo::exists(root() + QLatin1Char('/') + entry));
        QVERIFY(QFileInfo::exists(root() + QLatin1Char('/') + result));
    }
}

void TestGallery::failuresAreTold_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");

    // The operation column is a key for the chain of branches in the test. The messages are
    // compared whole, so a change of wording in Gallery has to be made here too.
    QTest::newRow("paste of a copied file that is gone") << "paste copy gone"
                                                         << "Не удалось вставить «gone.png»: файл не найден";
    QTest::newRow("paste of a cut file that is gone") << "paste cut gone"
                                                      << "Не удалось вставить «gone.png»: файл не найден";
    QTest::newRow("paste into a folder that is gone") << "paste into gone"
                                                      << "Не удалось вставить «a.png»: папка «нет» не найдена";
    QTest::newRow("paste of a folder into itself") << "paste into itself"
                                                   << "Не удалось вставить папку «folder» в саму себя";
    QTest::newRow("add a file that is gone") << "add gone"
                                             << "Не удалось скопировать файл «gone.png»: файл не найден";
    // Adding takes files; a folder is refused here although pasteFile copies folders.
    QTest::newRow("add a folder, not a file") << "add folder"
                                              << "Не удалось скопировать файл «folder»: это не файл";
    QTest::newRow("add into a folder that is gone") << "add into gone"
                                                    << "Не удалось добавить файл «a.png»: папка «нет» не найдена";
    QTest::newRow("new folder in a folder that is gone") << "new folder in gone"
                                                         << "Не удалось создать папку: папка «нет» не найдена";
    QTest::newRow("remove what is gone") << "remove gone"
                                         << "Не удалось удалить «gone.png»: не найдено в библиотеке";
}

// Every library operation that cannot be done says so, with the entry's name and the reason, and
// changes nothing on disk.
void TestGallery::failuresAreTold()
{
    QFETCH(QString, operation);
    QFETCH(QString, message);
    touch(root() + QStringLiteral("/a.png"));
    touch(root() + QStringLiteral("/folder/inside.png"));
    const QStringList before = tree(root());
    QSignalSpy errors(&gallery, &Gallery::errored);

    if (operation == "paste copy gone")
        gallery.pasteFile(url("gone.png"), url("folder"), false);
    else if (operation == "paste cut gone")
        gallery.pasteFile(url("gone.png"), url("folder"), true);
    else if (operation == "paste into gone")
        gallery.pasteFile(url("a.png"), url("нет"), false);
    else if (operation == "paste into itself")
        gallery.pasteFile(url("folder"), url("folder"), false);
    else if (operation == "add gone")
        QCOMPARE(gallery.addFile(url("gone.png"), url("folder")), QString());
    else if (operation == "add folder")
        QCOMPARE(gallery.addFile(url("folder"), url("")), QString());
    else if (operation == "add into gone")
        QCOMPARE(gallery.addFile(url("a.png"), url("нет")), QString());
    else if (operation == "new folder in gone")
        QCOMPARE(gallery.addFolder(url("нет")), QString());
    else if (operation == "remove gone")
        gallery.removeFile(url("gone.png"));

    // A row whose key matches no branch fails here too, since no call was made and no error was
    // sent.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), message);
    QCOMPARE(tree(root()), before);
}

// A new account has no picture folder: the library root is made with its parents, and files go in.
void TestGallery::rootIsMadeWithItsParents()
{
    QVERIFY(QDir(root()).removeRecursively());
    // Takes away the folder above the root as well, so making the root alone would fail and its
    // parent has to be made first.
    QVERIFY(QDir(QFileInfo(root()).absolutePath()).removeRecursively());
    const QString source = QDir::temp().filePath(QStringLiteral("pagemoor-gallery-source.png"));
    touch(source, "picture");
    QSignalSpy errors(&gallery, &Gallery::errored);
    const QString added = gallery.addFile(LocalUrl::fromPath(source), url(""));
    // Removed before the checks, because a failing check leaves the function and the file in the
    // shared temporary folder would stay behind.
    QFile::remove(source);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(rel(added), QStringLiteral("pagemoor-gallery-source.png"));
    QCOMPARE(tree(root()), QStringList{QStringLiteral("pagemoor-gallery-source.png")});
}

void TestGallery::navigation_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");

    // The root has no name of its own to show and gives a single dot.
    QTest::newRow("the root") << ""
                              << ".";
    QTest::newRow("one level") << "a"
                               << "a";
    QTest::newRow("two levels") << "a/b"
                                << "a / b";
    QTest::newRow("Cyrillic") << "Лето/море"
                              << "Лето / море";
}

void TestGallery::navigation()
{
    QFETCH(QString, folder);
    QFETCH(QString, text);
    QDir().mkpath(root() + QLatin1Char('/') + folder);
    // The text is the way from the second folder down to the first, with " / " between the levels.
    QCOMPARE(gallery.getNavigationText(url(folder), LocalUrl::fromPath(root())), text);
    // Upwards, as the window's back button asks for the name of the folder it leaves.
    if (folder == QLatin1String("a/b"))
        QCOMPARE(gallery.getNavigationText(url("a/b"), url("a")), QStringLiteral("b"));
}

void TestGallery::countsFiles()
{
    touch(root() + QStringLiteral("/f/one.png"));
    touch(root() + QStringLiteral("/f/two.jpg"));
    touch(root() + QStringLiteral("/f/.hidden.png"));
    touch(root() + QStringLiteral("/f/sub/three.png"));
    // A pipe is neither a folder nor a regular file, so it shows that entries are counted by what
    // they are.
    QVERIFY(::mkfifo(qPrintable(root() + QStringLiteral("/f/pipe")), 0600) == 0);
    // one.png and two.jpg count. The hidden file, the pipe, the folder "sub" and the file inside
    // it do not.
    QCOMPARE(gallery.getNumFilesInFolder(url("f")), 2);
    QCOMPARE(gallery.getNumFilesInFolder(url("f/sub")), 1);
    QCOMPARE(gallery.getNumFilesInFolder(url("missing")), 0);
}

void TestGallery::copiesFolders()
{
    // By character code "B.png" would come before "a.png"; with case ignored it comes after. That
    // makes the copying order checked below visible.
    touch(root() + QStringLiteral("/F/B.png"));
    touch(root() + QStringLiteral("/F/a.png"));
    touch(root() + QStringLiteral("/F/.secret"));
    touch(root() + QStringLiteral("/F/sub/c.png"));
    touch(QDir::homePath() + QStringLiteral("/private/key.txt"));
    // One link to a folder and one to a file, both leading out of the library. Following them
    // while copying would bring private files into it.
    QVERIFY(QFile::link(QDir::homePath() + QStringLiteral("/private"), root() + QStringLiteral("/F/link")));
    QVERIFY(QFile::link(QDir::homePath() + QStringLiteral("/private/key.txt"), root() + QStringLiteral("/F/kl")));

    // "F" already lies in the root, so the copy made beside it is called "F (1)".
    gallery.pasteFile(url("F"), url(QString()), false);
    // Hidden entries and links stay behind.
    QCOMPARE(tree(root() + QStringLiteral("/F (1)")), QStringList({"B.png", "a.png", "sub", "sub/c.png"}));
    QVERIFY(
        infoLines().contains(QStringLiteral("paste folder newPath:  \"%1\"").arg(root() + QStringLiteral("/F (1)"))));
    // Files in name order, case ignored.
    const int a = infoLines().indexOf(QStringLiteral("urlSrc:  QUrl(\"%1\")")
                                          .arg(LocalUrl::fromPath(root() + QStringLiteral("/F/a.png")).toString()));
    const int b = infoLines().indexOf(QStringLiteral("urlSrc:  QUrl(\"%1\")")
                                          .arg(LocalUrl::fromPath(root() + QStringLiteral("/F/B.png")).toString()));
    // A line that is not found has index -1, so a >= 0 together with b > a also proves that both
    // files were logged.
    QVERIFY2(a >= 0 && b > a, qPrintable(infoLines().join('\n')));

    // Moved folder: taken away from its place, kept whole.
    QDir().mkpath(root() + QStringLiteral("/G"));
    gallery.pasteFile(url("F (1)"), url("G"), true);
    QCOMPARE(tree(root() + QStringLiteral("/G")),
             QStringList({"F (1)", "F (1)/B.png", "F (1)/a.png", "F (1)/sub", "F (1)/sub/c.png"}));
    QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/F (1)")));

    // Removing a folder removes a link in it, not what it points at.
    gallery.removeFile(url("F"));
    QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/F")));
    // Deleting through the link would have emptied the folder it leads to.
    QVERIFY(QFileInfo::exists(QDir::homePath() + QStringLiteral("/private/key.txt")));
    QCOMPARE(infoLines().last(), QStringLiteral("result:  true"));
}

void TestGallery::folderIntoItself_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("into itself") << "F";
    QTest::newRow("into its sub-folder") << "F/sub";
}

void TestGallery::folderIntoItself()
{
    QFETCH(QString, target);
    touch(root() + QStringLiteral("/F/sub/c.png"));
    const QStringList before = tree(root());
    // A copy into itself would keep finding its own new files, and a move would put the folder
    // below itself. Both are refused before anything is made.
    for (bool move : {false, true}) {
        log->clear();
        gallery.pasteFile(url("F"), url(target), move);
        QCOMPARE(tree(root()), before);
        // One line in all: after the refusal no copying or moving is logged. The log is cleared on
        // each pass to make this count hold.
        QCOMPARE(infoLines().size(), 1);
        QVERIFY(infoLines().first().startsWith(QStringLiteral("error copy:")));
    }
}

void TestGallery::staysInTheRoot()
{
    const QString outside = QDir::homePath() + QStringLiteral("/outside");
    touch(outside + QStringLiteral("/keep.png"));
    touch(root() + QStringLiteral("/in.png"));
    // A path through this link begins with the root but ends outside, so comparing the beginning
    // of the text is not enough to keep operations inside.
    QVERIFY(QFile::link(outside, root() + QStringLiteral("/door")));
    QVERIFY(::mkfifo(qPrintable(outside + QStringLiteral("/pipe")), 0600) == 0);
    // Listed after the pipe is made, so that the pipe belongs to the expected state.
    const QStringList outsideBefore = tree(outside);

    // Nothing outside is removed, renamed or moved, also through ".." or a link.
    gallery.removeFile(LocalUrl::fromPath(outside + QStringLiteral("/keep.png")));
    gallery.removeFile(url("../../outside/keep.png"));
    gallery.removeFile(url("door/keep.png"));
    // The root is refused as well: it is the library itself and not an entry in it.
    gallery.removeFile(LocalUrl::fromPath(root()));
    QCOMPARE(gallery.renameFile(url("door/keep.png"), QStringLiteral("gone")), QString());
    QCOMPARE(gallery.renameFile(LocalUrl::fromPath(outside + QStringLiteral("/keep.png")), QStringLiteral("x")),
             QString());
    // Moving in from outside would delete the original there, so it is refused, while copying the
    // same file is accepted further down.
    gallery.pasteFile(LocalUrl::fromPath(outside + QStringLiteral("/keep.png")), url(QString()), true);
    QCOMPARE(tree(outside), outsideBefore);
    QVERIFY(QFileInfo::exists(root()));

    // Nothing is created outside.
    gallery.pasteFile(url("in.png"), LocalUrl::fromPath(outside), false);
    // As a move this could lose the file twice over: put outside and taken from the library. The
    // check on in.png below covers that.
    gallery.pasteFile(url("in.png"), url("door"), true);
    QCOMPARE(gallery.addFile(url("in.png"), LocalUrl::fromPath(outside)), QString());
    QCOMPARE(gallery.addFolder(url("..")), QString());
    // A URL that names no local file has no folder to work in.
    QCOMPARE(gallery.addFolder(QUrl(QStringLiteral("http://example.org/x"))), QString());
    QCOMPARE(tree(outside), outsideBefore);
    QVERIFY(QFileInfo::exists(root() + QStringLiteral("/in.png")));

    // Copies may come from anywhere, but only plain files are read: a pipe would never end.
    QCOMPARE(rel(gallery.addFile(LocalUrl::fromPath(outside + QStringLiteral("/keep.png")), url(QString()))),
             QStringLiteral("keep.png"));
    // Opening a pipe for reading waits until somebody writes to it, so a copy that did not look at
    // the kind of entry would hang the test here.
    QCOMPARE(gallery.addFile(LocalUrl::fromPath(outside + QStringLiteral("/pipe")), url(QString())), QString());
    QCOMPARE(gallery.addFile(LocalUrl::fromPath(outside + QStringLiteral("/missing.png")), url(QString())), QString());
    // The link itself may go: the folder it points at stays.
    gallery.removeFile(url("door"));
    // isSymLink looks at the link itself, whereas exists() would follow it to the folder behind
    // it.
    QVERIFY(!QFileInfo(root() + QStringLiteral("/door")).isSymLink());
    QCOMPARE(tree(outside), outsideBefore);
}

int main(int argc, char** argv)
{
    // A core application is enough, as the library works on files and opens no window. It is made
    // before the test object, whose Gallery member is built along with it.
    QCoreApplication app(argc, argv);
    TestGallery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gallery.moc"
