// The start-up sequence's steps that stand on their own, in process: command line, scaling rule,
// stale temporary folders and fonts.

#include "pathsingleton.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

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
    void fonts();
};

void TestStartupSteps::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("Kelm"));
}

void TestStartupSteps::commandLine_data()
{
    // "{dir}" stands for a temporary folder holding "book.kelm", "my book #1.kelm", "книга.kelm" and
    // the folder "sub"; it is also the working folder. The URL is the expected one in its encoded form.
    QTest::addColumn<QStringList>("arguments");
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
    QTest::newRow("-f through .. of a missing folder") << QStringList{"-f", "{dir}/none/../book.kelm"} << true
                                                       << QByteArray();
    QTest::newRow("-f with a blank and #") << QStringList{"-f", "{dir}/my book #1.kelm"} << true
                                           << QByteArray("file://{dir}/my%20book%20%231.kelm");
    QTest::newRow("-f a Cyrillic name") << QStringList{"-f", "{dir}/книга.kelm"} << true
                                        << QByteArray("file://{dir}/%D0%BA%D0%BD%D0%B8%D0%B3%D0%B0.kelm");
    QTest::newRow("-f a missing file") << QStringList{"-f", "{dir}/none.kelm"} << true << QByteArray();
    QTest::newRow("-f an empty value") << QStringList{"-f", ""} << true << QByteArray();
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
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    QStringList line{"Pagemoor"};
    for (const QString& argument : qAsConst(arguments))
        line << QString(argument).replace("{dir}", dir.path());
    const Startup::CommandLine read = Startup::readCommandLine(line);
    QCOMPARE(read.valid, valid);
    QCOMPARE(read.error.isEmpty(), valid);
    QCOMPARE(read.initialFileToOpen.toEncoded(), QByteArray(url).replace("{dir}", dir.path().toUtf8()));
    if (!url.isEmpty())
        QVERIFY(read.initialFileToOpen.isLocalFile());
}

void TestStartupSteps::scaleFactor_data()
{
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
    QDir().mkpath(dataDir + "/tmpdir.dead01/video");
    QFile leftover(dataDir + "/tmpdir.dead01/video/clip.mp4");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QDir().mkpath(dataDir + "/notatmp");

    // A link named like a temporary folder must not lead the sweep out of the data folder.
    QTemporaryDir outside;
    QFile precious(outside.path() + "/precious.txt");
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();
    QVERIFY(QFile::link(outside.path(), dataDir + "/tmpdir.link"));

    Startup::removeStaleTempFolders(PathSingleton::instance()->getTmpDirUrl());

    QVERIFY(!QFileInfo::exists(dataDir + "/tmpdir.dead01"));
    QVERIFY(QFileInfo(current).isDir());
    QVERIFY(QFileInfo(current + "/video").isDir());
    QVERIFY(QFileInfo(dataDir + "/notatmp").isDir());
    QVERIFY(QFileInfo::exists(outside.path() + "/precious.txt"));
    QFile::remove(dataDir + "/tmpdir.link");
}

void TestStartupSteps::fonts()
{
    const QStringList families = Startup::loadApplicationFonts();
    QVERIFY(!families.isEmpty());
    QCOMPARE(families.first(), QStringLiteral("Calibri"));
    QCOMPARE(families.count(QStringLiteral("Calibri")), 1);
    QCOMPARE(QSet<QString>(families.begin(), families.end()).size(), families.size());
    QVERIFY(families.contains(QStringLiteral("DejaVu Sans")));
    // The interface keeps the name "Calibri"; the free stand-in draws it.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Calibri"))).family(), QStringLiteral("Carlito"));
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TestStartupSteps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startupsteps.moc"
