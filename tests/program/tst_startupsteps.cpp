// The start-up sequence's steps that stand on their own, in process: command line, scaling rule,
// stale temporary folders and fonts.

#include "localurl.h"
#include "pathsingleton.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

// Qt Test runs the private slots in order, and a slot ending in _data fills the rows for the slot
// of the same name. The steps are called directly in this process, except that
// foldersUnderAnyHomeName starts this same program again with --print-folders, which main answers
// without running tests.
class TestStartupSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void scaleFactor_data();
    void scaleFactor();

    void commandLine_data();
    void commandLine();

    void staleTempFolders();
    void foldersUnderAnyHomeName_data();
    void foldersUnderAnyHomeName();
    void fonts();
};

void TestStartupSteps::initTestCase()
{
    // AppLocalDataLocation contains the organization name, so it is set before staleTempFolders
    // asks for the data folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("Kelm"));
}

void TestStartupSteps::commandLine_data()
{
    // "{dir}" stands for a temporary folder holding "book.kelm", "my book #1.kelm", "книга.kelm" and
    // the folder "sub"; it is also the working folder. The URL is the expected one in its encoded form.
    QTest::addColumn<QStringList>("arguments");
    // A path that leads nowhere is still a valid command line: valid stays true and the URL is
    // empty. Only options that cannot be parsed make it false.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("nothing") << QStringList() << true << QByteArray();
    QTest::newRow("-f an existing file") << QStringList{"-f", "{dir}/book.kelm"} << true
                                         << QByteArray("file://{dir}/book.kelm");
    QTest::newRow("-f an existing folder") << QStringList{"-f", "{dir}"} << true << QByteArray("file://{dir}");
    QTest::newRow("-f a relative path") << QStringList{"-f", "book.kelm"} << true
                                        << QByteArray("file://{dir}/book.kelm");
    QTest::newRow("-f a path through ..") << QStringList{"-f", "{dir}/sub/../book.kelm"} << true
                                          << QByteArray("file://{dir}/book.kelm");
    // Folding ".." as text would give {dir}/book.kelm, which exists. The empty URL expected here
    // means that the missing folder "none" must make the path fail.
    QTest::newRow("-f through .. of a missing folder") << QStringList{"-f", "{dir}/none/../book.kelm"} << true
                                                       << QByteArray();
    // An unencoded # would start the URL's fragment and cut the name to "my book ", so it has to
    // arrive as %23.
    QTest::newRow("-f with a blank and #") << QStringList{"-f", "{dir}/my book #1.kelm"} << true
                                           << QByteArray("file://{dir}/my%20book%20%231.kelm");
    QTest::newRow("-f a Cyrillic name") << QStringList{"-f", "{dir}/книга.kelm"} << true
                                        << QByteArray("file://{dir}/%D0%BA%D0%BD%D0%B8%D0%B3%D0%B0.kelm");
    QTest::newRow("-f a missing file") << QStringList{"-f", "{dir}/none.kelm"} << true << QByteArray();
    QTest::newRow("-f an empty value") << QStringList{"-f", ""} << true << QByteArray();
    // The value of -f is a path, not a URL: even a file URL naming an existing file gives an empty
    // result.
    QTest::newRow("-f a file URL") << QStringList{"-f", "file://{dir}/book.kelm"} << true << QByteArray();
    QTest::newRow("-f a web address") << QStringList{"-f", "https://example.org/book.kelm"} << true
                                      << QByteArray();
    QTest::newRow("a bare path without -f") << QStringList{"{dir}/book.kelm"} << true << QByteArray();
    QTest::newRow("-f after a bare path") << QStringList{"other", "-f", "{dir}/book.kelm"} << true
                                          << QByteArray("file://{dir}/book.kelm");
    QTest::newRow("unknown option") << QStringList{"--no-such-option"} << false << QByteArray();
    QTest::newRow("unknown short option") << QStringList{"-x", "{dir}/book.kelm"} << false << QByteArray();
    QTest::newRow("-f without its value") << QStringList{"-f"} << false << QByteArray();
    QTest::newRow("no help option") << QStringList{"--help"} << false << QByteArray();
    QTest::newRow("no version option") << QStringList{"--version"} << false << QByteArray();
}

// Builds the folder the rows speak of, puts its path in place of "{dir}" in both the arguments and
// the expected URL, then compares what readCommandLine returns.
void TestStartupSteps::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(QByteArray, url);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"book.kelm", "my book #1.kelm", "книга.kelm"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The guard also runs when a failing check returns early. Being declared after dir, it is
    // destroyed first, so the working folder is left before the temporary folder is deleted.
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    // The first entry is the program name, as in QCoreApplication::arguments(), so the row's
    // arguments start at index 1.
    QStringList line{"Pagemoor"};
    for (const QString& argument : qAsConst(arguments))
        line << QString(argument).replace("{dir}", dir.path());
    const Startup::CommandLine read = Startup::readCommandLine(line);
    QCOMPARE(read.valid, valid);
    QCOMPARE(read.error.isEmpty(), valid);
    // The folder's path goes into the expected URL unencoded, so the comparison relies on a
    // temporary path without characters that a URL must escape.
    QCOMPARE(read.initialFileToOpen.toEncoded(), QByteArray(url).replace("{dir}", dir.path().toUtf8()));
    if (!url.isEmpty())
        QVERIFY(read.initialFileToOpen.isLocalFile());
}

void TestStartupSteps::scaleFactor_data()
{
    // The factor is the height divided by 1080, and empty up to 1080, where no scaling is wanted.
    // 1200 / 1080 = 1.1111 gives "1.111", 1081 / 1080 = 1.0009 rounds up to "1.001", and 2160
    // gives "2" without trailing zeros.
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("factor");
    QTest::newRow("no screen") << 0 << QString();
    QTest::newRow("1080") << 1080 << QString();
    QTest::newRow("1081") << 1081 << QStringLiteral("1.001");
    QTest::newRow("1200") << 1200 << QStringLiteral("1.111");
    QTest::newRow("1440") << 1440 << QStringLiteral("1.333");
    QTest::newRow("2160") << 2160 << QStringLiteral("2");
}

void TestStartupSteps::scaleFactor()
{
    QFETCH(int, height);
    QFETCH(QString, factor);
    QCOMPARE(Startup::scaleFactorFor(height), factor);
}

void TestStartupSteps::staleTempFolders()
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString current = PathSingleton::instance()->getTmpDirUrl().toString();
    // The leftover holds a subfolder with a file in it, so the sweep must remove it with its
    // contents; a plain rmdir fails on a folder that is not empty.
    QDir().mkpath(dataDir + "/tmpdir.dead01/video");
    QFile leftover(dataDir + "/tmpdir.dead01/video/clip.mp4");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    // Lies beside the temporary folders but lacks their "tmpdir." prefix, so it has to survive.
    QDir().mkpath(dataDir + "/notatmp");

    // A link named like a temporary folder must not lead the sweep out of the data folder.
    QTemporaryDir outside;
    QFile precious(outside.path() + "/precious.txt");
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();
    QVERIFY(QFile::link(outside.path(), dataDir + "/tmpdir.link"));

    // The URL of the folder in use is passed in so that the sweep can tell it from the stale ones,
    // which carry the same prefix.
    Startup::removeStaleTempFolders(PathSingleton::instance()->getTmpDirUrl());

    QVERIFY(!QFileInfo::exists(dataDir + "/tmpdir.dead01"));
    QVERIFY(QFileInfo(current).isDir());
    QVERIFY(QFileInfo(current + "/video").isDir());
    QVERIFY(QFileInfo(dataDir + "/notatmp").isDir());
    QVERIFY(QFileInfo::exists(outside.path() + "/precious.txt"));
    // Removes the link itself, not the folder it points to. QFile::link does not overwrite, so a
    // link left here would fail the next run on the same data folder.
    QFile::remove(dataDir + "/tmpdir.link");
}

void TestStartupSteps::foldersUnderAnyHomeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dataHome");
    // These names change if a path is read as a URL: "h%41#x" would become "hA" with the fragment
    // "x", "a?b" would lose "b" to the query, and "100%" ends in an incomplete escape.
    for (const char* name : {"h%41#x", "a?b", "100%", "with space", "Кириллица"})
        QTest::newRow(name) << QString::fromUtf8(name) << QStringLiteral("/.local/share");
    // The data folder as a user may write it in the environment.
    QTest::newRow("data folder with a trailing slash") << QStringLiteral("h") << QStringLiteral("/.local/share/");
    QTest::newRow("data folder with a double slash") << QStringLiteral("h") << QStringLiteral("/.local//share");
}

// A child run on a home of that name: its library root and temporary folders lie under that very
// folder, the stale-folder sweep at start keeps the new tree, and nothing is made beside the home.
void TestStartupSteps::foldersUnderAnyHomeName()
{
    QFETCH(QString, name);
    QFETCH(QString, dataHome);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString home = base.path() + '/' + name;
    QVERIFY(QDir().mkpath(home + "/Pictures"));
    // The home is changed in the child's environment only, so this process and the tests after it
    // keep their own folders.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + dataHome);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_PICTURES_DIR", home + "/Pictures");
    env.insert("PAGEMOOR_TEST_HOME", home);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-folders")});
    // Returns false when the child did not start or runs longer than 30 seconds, so the exit code
    // below is that of a finished run.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList printed = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One line each for the library root, the temporary folder and its five subfolders, then the
    // word on the sweep: 1 + 1 + 5 + 1 = 8. The order is that of the list in main.
    QCOMPARE(printed.size(), 8);
    QCOMPARE(printed.at(0), home + "/Pictures/Веск");
    const QString tmp = printed.at(1);
    // The rows with extra slashes may leave them in the printed path, so it is cleaned before its
    // start is compared.
    QVERIFY2(QDir::cleanPath(tmp).startsWith(home + "/.local/share/Kelm/"), qPrintable(tmp));
    const QStringList sub{"/covers", "/sounds", "/bookmarks", "/previews", "/video"};
    for (int i = 0; i < sub.size(); ++i)
        QCOMPARE(printed.at(2 + i), tmp + sub.at(i));
    QCOMPARE(printed.at(7), QStringLiteral("kept"));
    // A name decoded or cut on the way would leave a second folder here, such as "hA" beside
    // "h%41#x". Hidden entries are listed too, so one starting with a dot would show.
    QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});
}


void TestStartupSteps::fonts()
{
    const QStringList families = Startup::loadApplicationFonts();
    QVERIFY(!families.isEmpty());
    QCOMPARE(families.first(), QStringLiteral("Calibri"));
    QCOMPARE(families.count(QStringLiteral("Calibri")), 1);
    // A set drops duplicates, so equal sizes mean that no family is listed twice.
    QCOMPARE(QSet<QString>(families.begin(), families.end()).size(), families.size());
    QVERIFY(families.contains(QStringLiteral("DejaVu Sans")));
    // The interface keeps the name "Calibri"; the free stand-in draws it.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Calibri"))).family(), QStringLiteral("Carlito"));
}

// Runs the tests, or with the single argument --print-folders acts as the child of
// foldersUnderAnyHomeName.
int main(int argc, char* argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--print-folders") == 0) {
        QCoreApplication app(argc, argv);
        // initTestCase does not run in this branch, so the name is set here, before PathSingleton
        // is first used.
        QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
        PathSingleton* paths = PathSingleton::instance();
        const QString tmp = LocalUrl::toPath(paths->getTmpDirUrl());
        // Sweeps before anything is printed, so the lines below tell which folders are left after
        // it.
        Startup::removeStaleTempFolders(paths->getTmpDirUrl());
        for (const QUrl& folder : {paths->getPituresLocationUrl(), paths->getTmpDirUrl(), paths->getTmpCoverDirUrl(),
                                   paths->getTmpSoundDirUrl(), paths->getTmpBookmarksDirUrl(),
                                   paths->getTmpPreviewDirUrl(), paths->getTmpVideoDirUrl()}) {
            const QString path = LocalUrl::toPath(folder);
            // A folder that does not exist gets a prefix, which makes the parent's comparison of
            // that line fail. qPrintable writes the local encoding and the parent reads UTF-8, so
            // Cyrillic names need a UTF-8 locale.
            std::printf("%s\n", qPrintable(QFileInfo(path).isDir() ? path : QStringLiteral("missing ") + path));
        }
        std::printf("%s\n", QFileInfo(tmp + "/video").isDir() ? "kept" : "swept");
        return 0;
    }
    QApplication app(argc, argv);
    TestStartupSteps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startupsteps.moc"
