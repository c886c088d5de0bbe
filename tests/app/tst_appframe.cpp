// The application frame's own pieces, in process: scaling rule, log lines, folder service, stale
// temporary folders, fonts, shell utilities and the path <-> URL helper.

#include "clipboardobserver.h"
#include "extramath.h"
#include "localurl.h"
#include "loghandler.h"
#include "pathsingleton.h"
#include "startup.h"
#include "utils.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <cstdio>

class TestAppFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void scaleFactor_data();
    void scaleFactor();

    void commandLine_data();
    void commandLine();

    void logLines();

    void backgroundUrls_data();
    void backgroundUrls();
    void coverColours();
    void temporaryTree();
    void temporaryTreeRemovedAtExit();
    void foldersUnderAnyHomeName_data();
    void foldersUnderAnyHomeName();
    void exitButtonEmitsAlways();
    void renderTextDocument();

    void staleTempFolders();
    void fonts();

    void ofMap_data();
    void ofMap();
    void fromUserInput();
    void clipboardLosesFormatting();
    void clipboardKeepsPicture();
    void desktopCaptureSize_data();
    void desktopCaptureSize();
    void virtualKeyboardSetting();

    void localUrl();
    void typedNameSuffix_data();
    void typedNameSuffix();
};

void TestAppFrame::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("Kelm"));
}

void TestAppFrame::commandLine_data()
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
    QTest::newRow("-f a path through ..")
        << QStringList{"-f", "{dir}/sub/../book.kelm"} << true << QByteArray("file://{dir}/book.kelm");
    QTest::newRow("-f through .. of a missing folder")
        << QStringList{"-f", "{dir}/none/../book.kelm"} << true << QByteArray();
    QTest::newRow("-f with a blank and #")
        << QStringList{"-f", "{dir}/my book #1.kelm"} << true << QByteArray("file://{dir}/my%20book%20%231.kelm");
    QTest::newRow("-f a Cyrillic name") << QStringList{"-f", "{dir}/книга.kelm"} << true
                                        << QByteArray("file://{dir}/%D0%BA%D0%BD%D0%B8%D0%B3%D0%B0.kelm");
    QTest::newRow("-f a missing file") << QStringList{"-f", "{dir}/none.kelm"} << true << QByteArray();
    QTest::newRow("-f an empty value") << QStringList{"-f", ""} << true << QByteArray();
    QTest::newRow("-f a file URL") << QStringList{"-f", "file://{dir}/book.kelm"} << true << QByteArray();
    QTest::newRow("-f a web address") << QStringList{"-f", "https://example.org/book.kelm"} << true << QByteArray();
    QTest::newRow("a bare path without -f") << QStringList{"{dir}/book.kelm"} << true << QByteArray();
    QTest::newRow("-f after a bare path")
        << QStringList{"other", "-f", "{dir}/book.kelm"} << true << QByteArray("file://{dir}/book.kelm");
    QTest::newRow("unknown option") << QStringList{"--no-such-option"} << false << QByteArray();
    QTest::newRow("unknown short option") << QStringList{"-x", "{dir}/book.kelm"} << false << QByteArray();
    QTest::newRow("-f without its value") << QStringList{"-f"} << false << QByteArray();
    QTest::newRow("no help option") << QStringList{"--help"} << false << QByteArray();
    QTest::newRow("no version option") << QStringList{"--version"} << false << QByteArray();
}

void TestAppFrame::commandLine()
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

void TestAppFrame::scaleFactor_data()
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

void TestAppFrame::scaleFactor()
{
    QFETCH(int, height);
    QFETCH(QString, factor);
    QCOMPARE(Startup::scaleFactorFor(height), factor);
}

void TestAppFrame::logLines()
{
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QString path = LogHandler::logFilePath();
    QFile::remove(path);
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("earlier line\n");
    existing.close();

    QtMessageHandler previous = qInstallMessageHandler(LogHandler::handleMessage);
    qDebug("a debug %d", 1);
    qInfo("an info");
    qWarning("a warning");
    qCritical("Попытка заблокировать не группу");
    qInstallMessageHandler(previous);

    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The file only grows, one line per message, nothing but the prefix and the text.
    QCOMPARE(QString::fromUtf8(log.readAll()), QStringLiteral("earlier line\n"
                                                              "Debug: a debug 1\n"
                                                              "info: an info\n"
                                                              "Warning: a warning\n"
                                                              "Critical: Попытка заблокировать не группу\n"));
    QCOMPARE(LogHandler::formatLine(QtFatalMsg, QStringLiteral("end")), QStringLiteral("Fatal: end"));
}

void TestAppFrame::backgroundUrls_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("cover");
    const QString base = QStringLiteral("qrc:/files/backgrounds/");
    QTest::newRow("0") << 0 << base + "back0.jpg" << base + "cover0.jpg";
    QTest::newRow("5") << 5 << base + "back5.jpg" << base + "cover5.jpg";
    QTest::newRow("-1") << -1 << base + "back-1.jpg" << base + "cover-1.jpg";
    QTest::newRow("31") << 31 << base + "back31.jpg" << base + "cover31.jpg";
    QTest::newRow("first colour") << 32 << base + "ffffff.jpg" << base + "ffffff.jpg";
    QTest::newRow("33") << 33 << base + "070267.jpg" << base + "070267.jpg";
    QTest::newRow("last colour") << 43 << base + "9e2525.jpg" << base + "9e2525.jpg";
    QTest::newRow("past the colours") << 44 << base + "ffffff.jpg" << base + "ffffff.jpg";
    QTest::newRow("far past") << 1000 << base + "ffffff.jpg" << base + "ffffff.jpg";
}

void TestAppFrame::backgroundUrls()
{
    QFETCH(int, id);
    QFETCH(QString, back);
    QFETCH(QString, cover);
    PathSingleton* paths = PathSingleton::instance();
    QCOMPARE(paths->getBackgroundUrl(id).toString(), back);
    QCOMPARE(paths->getCoverUrl(id).toString(), cover);
}

void TestAppFrame::coverColours()
{
    PathSingleton* paths = PathSingleton::instance();
    const QStringList expected = {"#ffffff", "#070267", "#ffc000", "#ffff00", "#225e0c", "#ff0000",
                                  "#000000", "#c351d0", "#059e8f", "#00b0f0", "#604014", "#9e2525"};
    QCOMPARE(paths->getCoverColorsList(), expected);
    QCOMPARE(paths->getFirstColorId(), 32);
    QVERIFY(paths->isFirstColorId(32));
    QVERIFY(!paths->isFirstColorId(33));
}

void TestAppFrame::temporaryTree()
{
    PathSingleton* paths = PathSingleton::instance();
    QVERIFY(paths->isTmpDirValid());
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString tmp = paths->getTmpDirUrl().toString();
    QVERIFY(tmp.startsWith(dataDir + "/tmpdir."));
    QVERIFY(QFileInfo(tmp).isDir());

    // Folder URLs are parsed from the plain path: their string form is the path itself.
    const QList<QPair<QUrl, QString>> folders = {{paths->getTmpCoverDirUrl(), "/covers"},
                                                 {paths->getTmpSoundDirUrl(), "/sounds"},
                                                 {paths->getTmpBookmarksDirUrl(), "/bookmarks"},
                                                 {paths->getTmpPreviewDirUrl(), "/previews"},
                                                 {paths->getTmpVideoDirUrl(), "/video"}};
    for (const auto& folder : folders) {
        QCOMPARE(folder.first.toString(), tmp + folder.second);
        QVERIFY2(QFileInfo(folder.first.toString()).isDir(), qPrintable(folder.second));
    }

    // The library root is a real local-file URL of the "Веск" folder under Pictures, made at start.
    const QUrl root = paths->getPituresLocationUrl();
    QVERIFY(root.isLocalFile());
    QCOMPARE(root.toLocalFile(), QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).first() + "/Веск");
    QVERIFY(QFileInfo(root.toLocalFile()).isDir());
}

// Run as a child: the child's folder service makes a tree and prints it; the tree must be gone
// when the child has exited normally.
void TestAppFrame::temporaryTreeRemovedAtExit()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-tmpdir")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QString printed = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QVERIFY2(printed.contains("/tmpdir."), qPrintable(printed));
    QVERIFY(!QFileInfo::exists(printed));
}

void TestAppFrame::foldersUnderAnyHomeName_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"h%41#x", "a?b", "100%", "with space", "Кириллица"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

// A child run on a home of that name: its library root and temporary folders lie under that very
// folder, the stale-folder sweep at start keeps the new tree, and nothing is made beside the home.
void TestAppFrame::foldersUnderAnyHomeName()
{
    QFETCH(QString, name);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString home = base.path() + '/' + name;
    QVERIFY(QDir().mkpath(home + "/Pictures"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_PICTURES_DIR", home + "/Pictures");
    env.insert("PAGEMOOR_TEST_HOME", home);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-folders")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList printed = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), 8);
    QCOMPARE(printed.at(0), home + "/Pictures/Веск");
    const QString tmp = printed.at(1);
    QVERIFY2(tmp.startsWith(home + "/.local/share/Kelm/"), qPrintable(tmp));
    const QStringList sub{"/covers", "/sounds", "/bookmarks", "/previews", "/video"};
    for (int i = 0; i < sub.size(); ++i)
        QCOMPARE(printed.at(2 + i), tmp + sub.at(i));
    QCOMPARE(printed.at(7), QStringLiteral("kept"));
    QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});
}

void TestAppFrame::exitButtonEmitsAlways()
{
    PathSingleton* paths = PathSingleton::instance();
    QSignalSpy spy(paths, &PathSingleton::exitBtnEnabledChanged);
    paths->setExitBtnEnabled(false);
    paths->setExitBtnEnabled(false);
    paths->setExitBtnEnabled(true);
    QCOMPARE(spy.count(), 3);
    QVERIFY(paths->exitBtnEnabled());
    paths->setExitBtnEnabled(false);
}

void TestAppFrame::renderTextDocument()
{
    PathSingleton* paths = PathSingleton::instance();
    QTextDocument empty;
    const QImage emptyImage = paths->renderTextDocument(&empty);
    QCOMPARE(emptyImage.size(), QSize(int(empty.size().width()), int(empty.size().height())));

    QTextDocument document;
    document.setHtml(QStringLiteral("<p style='color:#ff0000;font-size:40px'>Жжж</p>"));
    const QImage image = paths->renderTextDocument(&document);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    bool red = false;
    int nearlyClear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() > 200 && c.green() < 60)
                red = true;
            if (c.alpha() == 1)
                ++nearlyClear;
        }
    }
    QVERIFY(red);
    // The area behind the characters carries alpha 1, not full transparency.
    QVERIFY(nearlyClear > 0);
}

void TestAppFrame::staleTempFolders()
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

void TestAppFrame::fonts()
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

void TestAppFrame::ofMap_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("inMin");
    QTest::addColumn<float>("inMax");
    QTest::addColumn<float>("outMin");
    QTest::addColumn<float>("outMax");
    QTest::addColumn<bool>("clamp");
    QTest::addColumn<float>("expected");
    QTest::newRow("middle") << 5.f << 0.f << 10.f << 0.f << 100.f << false << 50.f;
    QTest::newRow("clamped high") << 15.f << 0.f << 10.f << 0.f << 100.f << true << 100.f;
    QTest::newRow("unclamped high") << 15.f << 0.f << 10.f << 0.f << 100.f << false << 150.f;
    QTest::newRow("reversed output clamped") << 15.f << 0.f << 10.f << 100.f << 0.f << true << 0.f;
    QTest::newRow("reversed output below") << -5.f << 0.f << 10.f << 100.f << 0.f << true << 100.f;
    QTest::newRow("empty input range") << 3.f << 2.f << 2.f << 7.f << 9.f << false << 7.f;
}

void TestAppFrame::ofMap()
{
    QFETCH(float, value);
    QFETCH(float, inMin);
    QFETCH(float, inMax);
    QFETCH(float, outMin);
    QFETCH(float, outMax);
    QFETCH(bool, clamp);
    QFETCH(float, expected);
    ExtraMath math;
    QCOMPARE(math.ofMap(value, inMin, inMax, outMin, outMax, clamp), expected);
    QCOMPARE(math.ofLerp(2.f, 6.f, 0.25f), 3.f);
}

void TestAppFrame::fromUserInput()
{
    Utils utils;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkdir("Книги");

    const QUrl web = utils.fromUserInput(QStringLiteral("example.org/page"));
    QCOMPARE(web.scheme(), QStringLiteral("http"));
    QCOMPARE(web.host(), QStringLiteral("example.org"));

    const QUrl word = utils.fromUserInput(QStringLiteral("котики"));
    QCOMPARE(QUrlQuery(word).queryItemValue("text", QUrl::FullyDecoded), QStringLiteral("котики"));
    QCOMPARE(word.path(), QStringLiteral("/search/"));
    QCOMPARE(word.scheme(), QStringLiteral("https"));

    const QUrl hostWithoutDot = utils.fromUserInput(QStringLiteral("intranet"));
    QCOMPARE(QUrlQuery(hostWithoutDot).queryItemValue("text"), QStringLiteral("intranet"));

    const QUrl folder = utils.fromUserInput(QStringLiteral("Книги"));
    QVERIFY(folder.isLocalFile());
    QCOMPARE(folder.toLocalFile(), QDir(dir.path()).absoluteFilePath("Книги"));

    const QUrl empty = utils.fromUserInput(QString());
    QVERIFY(empty.toString().endsWith("/search/?text="));
}

void TestAppFrame::clipboardLosesFormatting()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>жирный</b> текст"));
    data->setText(QStringLiteral("жирный текст"));
    clipboard->setMimeData(data);
    QVERIFY(clipboard->mimeData()->hasHtml());

    ClipboardObserver observer;
    observer.clearFormatingText();
    QCOMPARE(clipboard->text(), QStringLiteral("жирный текст"));
    QVERIFY(!clipboard->mimeData()->hasHtml());
}

void TestAppFrame::clipboardKeepsPicture()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    clipboard->setImage(picture);
    ClipboardObserver observer;
    observer.clearFormatingText();
    QVERIFY(clipboard->mimeData()->hasImage());
    QCOMPARE(clipboard->image().pixelColor(1, 1), QColor(Qt::red));
}

void TestAppFrame::desktopCaptureSize_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QSize>("size");
    QTest::newRow("plain") << QRectF(10, 20, 30, 40) << QSize(30, 40);
    QTest::newRow("negative width") << QRectF(50, 20, -30, 40) << QSize(30, 40);
    QTest::newRow("negative height") << QRectF(50, 60, 30, -40) << QSize(30, 40);
    QTest::newRow("fractions truncate") << QRectF(0.5, 0.5, 10.9, 5.9) << QSize(10, 5);
}

void TestAppFrame::desktopCaptureSize()
{
    QFETCH(QRectF, area);
    QFETCH(QSize, size);
    Utils utils;
    const QImage image = utils.takeDesktopScreenshot(area);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    // Inserted as a picture layer, so every captured pixel must be opaque.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 255);
}

void TestAppFrame::virtualKeyboardSetting()
{
    Utils utils;
    QVERIFY(!utils.getEnabledVirtualKeyboard());
    utils.setEnabledVirtualKeyboard(true);
    QVERIFY(utils.getEnabledVirtualKeyboard());
    QVERIFY(QSettings().value("useVirtualKeyboard").toBool());
    utils.setEnabledVirtualKeyboard(false);
    QVERIFY(!utils.getEnabledVirtualKeyboard());
}

void TestAppFrame::localUrl()
{
    QCOMPARE(LocalUrl::fromPath("/home/u/x y.png").toString(), QStringLiteral("file:///home/u/x y.png"));
    QCOMPARE(LocalUrl::toPath(QUrl("file:///home/u/x.png")), QStringLiteral("/home/u/x.png"));
    QCOMPARE(LocalUrl::toPath(QUrl("qrc:/files/a.svg")), QStringLiteral(":/files/a.svg"));
    QCOMPARE(LocalUrl::toPath(QUrl("/tmp/tmpdir.x/video")), QStringLiteral("/tmp/tmpdir.x/video"));
    QCOMPARE(LocalUrl::toPath(QUrl("https://example.org/a")), QString());
    QCOMPARE(LocalUrl::fromPath(":/files/a.svg").toString(), QStringLiteral("qrc:/files/a.svg"));
    // A folder URL plus a file name becomes a loadable local URL.
    const QString folder = PathSingleton::instance()->getTmpPreviewDirUrl().toString();
    const QUrl preview = LocalUrl::fromPath(folder + "/slide_preview_1.png");
    QVERIFY(preview.isLocalFile());
    QCOMPARE(preview.toLocalFile(), folder + "/slide_preview_1.png");

    // Where a file dialog starts: the folder when it exists, else the fallback.
    const QUrl home = LocalUrl::fromPath(QDir::homePath());
    QTemporaryDir odd(QDir::homePath() + "/d#%41.XXXXXX");
    QVERIFY(odd.isValid());
    QCOMPARE(LocalUrl::existingFolder(LocalUrl::fromPath(odd.path()), home), LocalUrl::fromPath(odd.path()));
    QCOMPARE(LocalUrl::existingFolder(LocalUrl::fromPath(odd.path() + "/Music"), home), home);
    QCOMPARE(LocalUrl::existingFolder(QUrl(), home), home);
    QCOMPARE(LocalUrl::existingFolder(QUrl("https://example.org/"), home), home);
}

void TestAppFrame::typedNameSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no suffix") << "/d/mybook"
                               << "/d/mybook.kelm";
    QTest::newRow("own suffix kept") << "/d/mybook.old"
                                     << "/d/mybook.old";
    QTest::newRow("the suffix already") << "/d/mybook.kelm"
                                        << "/d/mybook.kelm";
    QTest::newRow("hash") << "/d/note#1"
                          << "/d/note#1.kelm";
    QTest::newRow("percent") << "/d/x%41"
                             << "/d/x%41.kelm";
    QTest::newRow("question mark") << "/d/a?b"
                                   << "/d/a?b.kelm";
    QTest::newRow("dot in a folder only") << "/d.e/book"
                                          << "/d.e/book.kelm";
    QTest::newRow("cyrillic") << "/d/Книга"
                              << "/d/Книга.kelm";
}

// A name typed in the save dialog without a suffix gets the filter's; the URL stays a local-file URL
// of exactly that name.
void TestAppFrame::typedNameSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    const QUrl result = LocalUrl::withSuffix(QUrl::fromLocalFile(typed), "kelm");
    QVERIFY(result.isLocalFile());
    QCOMPARE(result.toLocalFile(), expected);
    QCOMPARE(LocalUrl::withSuffix(QUrl("https://example.org/book"), "kelm"), QUrl("https://example.org/book"));
}

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--print-tmpdir") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
        std::printf("%s\n", qPrintable(PathSingleton::instance()->getTmpDirUrl().toString()));
        return 0;
    }
    if (argc == 2 && qstrcmp(argv[1], "--print-folders") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
        PathSingleton* paths = PathSingleton::instance();
        const QString tmp = LocalUrl::toPath(paths->getTmpDirUrl());
        Startup::removeStaleTempFolders(paths->getTmpDirUrl());
        for (const QUrl& folder : {paths->getPituresLocationUrl(), paths->getTmpDirUrl(), paths->getTmpCoverDirUrl(),
                                   paths->getTmpSoundDirUrl(), paths->getTmpBookmarksDirUrl(),
                                   paths->getTmpPreviewDirUrl(), paths->getTmpVideoDirUrl()}) {
            const QString path = LocalUrl::toPath(folder);
            std::printf("%s\n", qPrintable(QFileInfo(path).isDir() ? path : QStringLiteral("missing ") + path));
        }
        std::printf("%s\n", QFileInfo(tmp + "/video").isDir() ? "kept" : "swept");
        return 0;
    }
    QApplication app(argc, argv);
    TestAppFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appframe.moc"
