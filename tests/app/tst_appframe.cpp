// The application foundation's own pieces, in process: log lines, folder service, shell utilities
// and the path <-> URL helper.

#include "clipboardobserver.h"
#include "extramath.h"
#include "localurl.h"
#include "loghandler.h"
#include "pathsingleton.h"
#include "utils.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <cstdio>
#include <memory>

// Qt Test runs initTestCase() first and then the private slots in order of declaration, calling a
// slot once for each row of its _data partner. All of them share one process, and with it the
// PathSingleton instance, the clipboard, the settings and the log file, so a test that changes a
// shared setting puts it back.
class TestAppFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void logLines();
    void soundServerMissing();

    void backgroundUrls_data();
    void backgroundUrls();
    void coverColours();
    void temporaryTree();
    void temporaryTreeRemovedAtExit();
    void libraryRootMadeOnAFreshHome();
    void exitButtonEmitsAlways();
    void renderTextDocument();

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
    // The organization name is part of the AppLocalDataLocation path and decides where a plain
    // QSettings() stores its values, so it is set before a test asks for either.
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("Kelm"));
}

void TestAppFrame::logLines()
{
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QString path = LogHandler::logFilePath();
    // The whole file is compared at the end, so it must start with known content. The one line
    // written here by hand shows that the handler appends and does not truncate.
    QFile::remove(path);
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("earlier line\n");
    existing.close();

    // Only messages between the two qInstallMessageHandler() calls reach the log. The former
    // handler is back before the checks, so that the test framework's own output does not land in
    // the file.
    QtMessageHandler previous = qInstallMessageHandler(LogHandler::handleMessage);
    qDebug("a debug %d", 1);
    qInfo("an info");
    qWarning("a warning");
    qCritical("Попытка заблокировать не группу");
    // Texts that name a level themselves: their own level's prefix is not written twice.
    qWarning("Warning: \"Failed to connect\"");
    // Only the message's own level is recognised. A debug text that begins with "Warning:"
    // therefore still gets its "Debug:" in front.
    qDebug("Warning: a debug text");
    qInstallMessageHandler(previous);

    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The file only grows, one line per message, nothing but the prefix and the text.
    QCOMPARE(QString::fromUtf8(log.readAll()), QStringLiteral("earlier line\n"
                                                              "Debug: a debug 1\n"
                                                              "info: an info\n"
                                                              "Warning: a warning\n"
                                                              "Critical: Попытка заблокировать не группу\n"
                                                              "Warning: \"Failed to connect\"\n"
                                                              "Debug: Warning: a debug text\n"));
    // A real qFatal() would end the process, so the fatal prefix is checked on the formatting
    // function alone.
    QCOMPARE(LogHandler::formatLine(QtFatalMsg, QStringLiteral("end")), QStringLiteral("Fatal: end"));
}

// No sound server (the test has a runtime folder of its own and names none): Qt's sound effects,
// 32 as the virtual keyboard keeps for its key sounds, and the media player playing the page-turn
// sound all report it. The log says it once, and no line carries two level prefixes.
void TestAppFrame::soundServerMissing()
{
    // The variable could point the sound client to a server elsewhere, and the refused connection
    // that this test waits for would never come.
    qunsetenv("PULSE_SERVER");
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QString path = LogHandler::logFilePath();
    QFile::remove(path);
    QTemporaryDir dir;
    // The player is given a local-file URL, so the sound is first copied out of the resources into
    // a real file.
    const QString sound = dir.filePath(QStringLiteral("flip.mp3"));
    QVERIFY(QFile::copy(QStringLiteral(":/files/sound/Flipping_sound_2.mp3"), sound));
    // Reads the file anew on each call, as the log grows while the test waits. A log that cannot
    // be opened counts as having no lines.
    auto lines = [&path] {
        QFile log(path);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)
                                             : QStringList();
    };

    QtMessageHandler previous = qInstallMessageHandler(LogHandler::handleMessage);
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import QtQuick 2.12\n"
                                            "import QtMultimedia 5.12\n"
                                            "Item {\n"
                                            "    property alias player: player\n"
                                            "    Repeater { model: 32; Item { SoundEffect {} } }\n"
                                            "    Audio { id: player; autoPlay: true }\n"
                                            "}\n"),
                          QUrl());
        // Declared after the engine, the root object is destroyed before it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // With autoPlay on, setting the source is what starts the player.
        root->property("player").value<QObject*>()->setProperty("source", QUrl::fromLocalFile(sound));
        // The refusal comes in later, through the event loop. The macro keeps that loop running
        // and looks at the log again and again, for 15 seconds at most.
        QTRY_VERIFY_WITH_TIMEOUT(lines().contains(QStringLiteral("Warning: \"Failed to connect: Connection refused\"")),
                                 15000);
    }
    qInstallMessageHandler(previous);

    // A snapshot of the log before the two lines below are added by hand. The check for doubled
    // prefixes at the end runs over this list.
    const QStringList log = lines();
    QCOMPARE(log.filter(QStringLiteral("PulseAudioService:")),
             QStringList{QStringLiteral("Warning: PulseAudioService: pa_context_connect() failed")});
    // Another sound-server failure is a finding of its own, written once too.
    for (int i = 0; i < 2; ++i)
        LogHandler::handleMessage(QtWarningMsg, QMessageLogContext(), QStringLiteral("PulseAudioService: stream lost"));
    // Two identical calls add one line. Together with the connection failure from before that
    // makes 2, where a handler that wrote repeats would give 3.
    QCOMPARE(lines().filter(QStringLiteral("PulseAudioService:")).size(), 2);
    QCOMPARE(lines().filter(QStringLiteral("PulseAudioService:")).last(),
             QStringLiteral("Warning: PulseAudioService: stream lost"));
    for (const QString& line : log)
        QVERIFY2(!line.startsWith(QStringLiteral("Warning: Warning:")), qPrintable(line));
}

// The rows sit on the borders between the ranges. Ids up to 31 name numbered pictures, and 32 to
// 43 are the twelve colours. The file is found by the distance from 32, so 33 gives the second
// colour, 070267. From 44 on the result is white, the first colour. For a colour, background and
// cover are the same file.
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
    // The order counts: a colour's id is 32 plus its place in this list, so the last entry, at
    // place 11, has the id 43 used in backgroundUrls_data().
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
    // This URL has no scheme, so toString() gives a path that can be used directly, while
    // toLocalFile() would give an empty text.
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
        // Each folder must lie directly in the temporary folder and exist already, without a first
        // use to create it.
        QCOMPARE(folder.first.toString(), tmp + folder.second);
        QVERIFY2(QFileInfo(folder.first.toString()).isDir(), qPrintable(folder.second));
    }

    // The library root is a real local-file URL of the "Веск" folder under Pictures, made at start.
    const QUrl root = paths->getPituresLocationUrl();
    // Unlike the temporary folders, this URL carries the file scheme, so its path is read with
    // toLocalFile().
    QVERIFY(root.isLocalFile());
    QCOMPARE(root.toLocalFile(), QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).first() + "/Веск");
    QVERIFY(QFileInfo(root.toLocalFile()).isDir());
}

// Run as a child: the child's folder service makes a tree and prints it; the tree must be gone
// when the child has exited normally.
void TestAppFrame::temporaryTreeRemovedAtExit()
{
    QProcess child;
    // The test program starts itself. With this argument main() prints the folder and returns
    // without running a test.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-tmpdir")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QString printed = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    // Checked before the folder's absence: with empty output the last check would pass although no
    // tree had ever been made.
    QVERIFY2(printed.contains("/tmpdir."), qPrintable(printed));
    QVERIFY(!QFileInfo::exists(printed));
}

// A new account has no picture folder at all: the folder service makes the library root with every
// folder above it.
void TestAppFrame::libraryRootMadeOnAFreshHome()
{
    QTemporaryDir fresh;
    QVERIFY(fresh.isValid());
    // The child gets a copy of the environment in which only the folder variables differ, so the
    // library path and everything else it needs to run stays as it is here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), fresh.path());
    // The child's home is this one as it is (see ownhome.cpp).
    env.insert(QStringLiteral("PAGEMOOR_TEST_HOME"), fresh.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), fresh.path() + QStringLiteral("/.local/share"));
    // The desktop's folder names are read from the configuration folder. An empty one leaves the
    // picture folder at its default, "Pictures" under the home folder, which is what the
    // comparison below expects.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), fresh.path() + QStringLiteral("/.config"));
    env.remove(QStringLiteral("XDG_PICTURES_DIR"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-library")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QString printed = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QCOMPARE(printed, fresh.path() + QStringLiteral("/Pictures/Веск"));
    // The child has exited by now, so this also shows that the library root outlives the process,
    // unlike the temporary tree.
    QVERIFY(QFileInfo(printed).isDir());
}

void TestAppFrame::exitButtonEmitsAlways()
{
    PathSingleton* paths = PathSingleton::instance();
    QSignalSpy spy(paths, &PathSingleton::exitBtnEnabledChanged);
    paths->setExitBtnEnabled(false);
    paths->setExitBtnEnabled(false);
    paths->setExitBtnEnabled(true);
    // Three calls give three signals, although the second sets the value that is already there.
    // Signalling only on a change would give 2 at most.
    QCOMPARE(spy.count(), 3);
    QVERIFY(paths->exitBtnEnabled());
    // The object is shared by the whole process, so the button is left disabled for the tests that
    // follow.
    paths->setExitBtnEnabled(false);
}

void TestAppFrame::renderTextDocument()
{
    PathSingleton* paths = PathSingleton::instance();
    QTextDocument empty;
    const QImage emptyImage = paths->renderTextDocument(&empty);
    // The image takes the document's size with the fractions cut off, not rounded.
    QCOMPARE(emptyImage.size(), QSize(int(empty.size().width()), int(empty.size().height())));

    QTextDocument document;
    // At 40 pixels the strokes are wide enough to have fully covered pixels inside; small text
    // might show nothing but blended edges.
    document.setHtml(QStringLiteral("<p style='color:#ff0000;font-size:40px'>Жжж</p>"));
    const QImage image = paths->renderTextDocument(&document);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    bool red = false;
    int nearlyClear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // pixelColor() undoes the premultiplied storage, so the colour values can be compared
            // whatever the alpha.
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for small differences in rendering, while full alpha keeps the
            // blended edges of the characters out.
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

// The value's share of the input range is carried over to the output range: 15 in 0 to 10 is a
// share of 1.5, so 0 to 100 gives 150, or 100 when clamped. With the output reversed, 15 gives 100
// - 150 = -50, clamped to 0, and -5 gives 150, clamped to 100. An input range of no width would
// mean dividing by 0, and gives the lower output value, 7, instead.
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
    // A quarter of the way from 2 to 6: 2 + 4 * 0.25 = 3.
    QCOMPARE(math.ofLerp(2.f, 6.f, 0.25f), 3.f);
}

// Covers the three readings of a typed text: a name with a dot becomes a web address, an existing
// folder becomes a local-file URL, and anything else goes to the search page as its "text"
// parameter.
void TestAppFrame::fromUserInput()
{
    Utils utils;
    QTemporaryDir dir;
    // Relative names are looked up in the current folder, so the test moves to one where "Книги"
    // is the only entry.
    QDir::setCurrent(dir.path());
    QDir().mkdir("Книги");

    const QUrl web = utils.fromUserInput(QStringLiteral("example.org/page"));
    QCOMPARE(web.scheme(), QStringLiteral("http"));
    QCOMPARE(web.host(), QStringLiteral("example.org"));

    const QUrl word = utils.fromUserInput(QStringLiteral("котики"));
    // The query is read fully decoded, so the Cyrillic word is compared as typed and not in its
    // percent-encoded form.
    QCOMPARE(QUrlQuery(word).queryItemValue("text", QUrl::FullyDecoded), QStringLiteral("котики"));
    QCOMPARE(word.path(), QStringLiteral("/search/"));
    QCOMPARE(word.scheme(), QStringLiteral("https"));

    // A single word could also be a host in a local network; without a dot it is still searched
    // for.
    const QUrl hostWithoutDot = utils.fromUserInput(QStringLiteral("intranet"));
    QCOMPARE(QUrlQuery(hostWithoutDot).queryItemValue("text"), QStringLiteral("intranet"));

    // This word has no dot either. That it exists as a folder is what sets it apart from the
    // searches above.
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
    // The clipboard takes ownership of the data, so the test does not delete it.
    clipboard->setMimeData(data);
    // Makes sure the formatting really arrived; without this, the last check could pass on a
    // clipboard that never held any HTML.
    QVERIFY(clipboard->mimeData()->hasHtml());

    ClipboardObserver observer;
    observer.clearFormatingText();
    QCOMPARE(clipboard->text(), QStringLiteral("жирный текст"));
    QVERIFY(!clipboard->mimeData()->hasHtml());
}

// The counterpart to the test above: a clipboard that holds a picture and no text must come
// through the same call with its picture intact.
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

// A rectangle dragged to the left or upwards has a negative side: x = 50 with width -30 covers 20
// to 50, so the image is 30 wide. Fractions are cut, not rounded: 10.9 by 5.9 gives 10 by 5, where
// rounding would give 11 by 6.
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
    // This format has an alpha channel, so the right format alone does not prove an opaque
    // picture; the pixels are checked one by one.
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    // Inserted as a picture layer, so every captured pixel must be opaque.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 255);
}

void TestAppFrame::virtualKeyboardSetting()
{
    Utils utils;
    // Relies on the setting being off or unset at the start, as it is kept in the stored settings
    // and not just in this object.
    QVERIFY(!utils.getEnabledVirtualKeyboard());
    utils.setEnabledVirtualKeyboard(true);
    QVERIFY(utils.getEnabledVirtualKeyboard());
    // Read through a separate QSettings object, to show that the value is stored under this key
    // and not merely remembered by utils.
    QVERIFY(QSettings().value("useVirtualKeyboard").toBool());
    // Switches the stored setting off again, since it would outlast this test.
    utils.setEnabledVirtualKeyboard(false);
    QVERIFY(!utils.getEnabledVirtualKeyboard());
}

void TestAppFrame::localUrl()
{
    // toString() shows the blank in readable form; the URL itself holds it encoded.
    QCOMPARE(LocalUrl::fromPath("/home/u/x y.png").toString(), QStringLiteral("file:///home/u/x y.png"));
    QCOMPARE(LocalUrl::toPath(QUrl("file:///home/u/x.png")), QStringLiteral("/home/u/x.png"));
    // Qt knows a resource by two names, "qrc:/..." as a URL and ":/..." as a file path. Both
    // directions are checked here and below.
    QCOMPARE(LocalUrl::toPath(QUrl("qrc:/files/a.svg")), QStringLiteral(":/files/a.svg"));
    // A URL without a scheme gives its path back, which is the form the temporary folders' URLs
    // have.
    QCOMPARE(LocalUrl::toPath(QUrl("/tmp/tmpdir.x/video")), QStringLiteral("/tmp/tmpdir.x/video"));
    // A web address has no local path, and the empty text says so.
    QCOMPARE(LocalUrl::toPath(QUrl("https://example.org/a")), QString());
    QCOMPARE(LocalUrl::fromPath(":/files/a.svg").toString(), QStringLiteral("qrc:/files/a.svg"));
    // A folder URL plus a file name becomes a loadable local URL.
    const QString folder = PathSingleton::instance()->getTmpPreviewDirUrl().toString();
    const QUrl preview = LocalUrl::fromPath(folder + "/slide_preview_1.png");
    QVERIFY(preview.isLocalFile());
    QCOMPARE(preview.toLocalFile(), folder + "/slide_preview_1.png");

    // Where a file dialog starts: the folder when it exists, else the fallback.
    const QUrl home = LocalUrl::fromPath(QDir::homePath());
    // The name holds "#" and "%41" on purpose. Parsed as URL text, "#" would begin a fragment and
    // "%41" would turn into "A", and the folder would no longer be found. The X's are replaced by
    // random characters.
    QTemporaryDir odd(QDir::homePath() + "/d#%41.XXXXXX");
    QVERIFY(odd.isValid());
    QCOMPARE(LocalUrl::existingFolder(LocalUrl::fromPath(odd.path()), home), LocalUrl::fromPath(odd.path()));
    // The parent folder exists but "Music" in it does not: the answer is the fallback, not the
    // nearest folder that exists.
    QCOMPARE(LocalUrl::existingFolder(LocalUrl::fromPath(odd.path() + "/Music"), home), home);
    // An empty URL and a web address name no local folder, so they give the fallback as well.
    QCOMPARE(LocalUrl::existingFolder(QUrl(), home), home);
    QCOMPARE(LocalUrl::existingFolder(QUrl("https://example.org/"), home), home);
}

// Only the filter's own suffix, in capitals or not, counts as already there. Any other ending is
// taken as part of the name, so "mybook.old" and "Глава 1. Начало" are added to, not cut. "#", "?"
// and "%41" mean something in a URL but are plain characters in a file name, and must come through
// unchanged.
void TestAppFrame::typedNameSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no suffix") << "/d/mybook"
                               << "/d/mybook.kelm";
    QTest::newRow("another suffix") << "/d/mybook.old"
                                    << "/d/mybook.old.kelm";
    QTest::newRow("dotted title") << "/d/Глава 1. Начало"
                                  << "/d/Глава 1. Начало.kelm";
    QTest::newRow("the suffix in capitals") << "/d/Book.KELM"
                                            << "/d/Book.KELM";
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
    // fromLocalFile() takes the name literally and encodes what a URL would misread, so the typed
    // characters reach withSuffix() intact.
    const QUrl result = LocalUrl::withSuffix(QUrl::fromLocalFile(typed), "kelm");
    QVERIFY(result.isLocalFile());
    QCOMPARE(result.toLocalFile(), expected);
    // A URL that is not a local file comes back as it was, without a suffix.
    QCOMPARE(LocalUrl::withSuffix(QUrl("https://example.org/book"), "kelm"), QUrl("https://example.org/book"));
}

// Serves as the child process too: the two print modes are recognised before the test object
// exists, so a child never runs the tests itself. They need no window system and make do with
// QCoreApplication.
int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--print-tmpdir") == 0) {
        QCoreApplication app(argc, argv);
        // Set before the folder service is first asked, because the place of its temporary tree
        // depends on this name.
        QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
        std::printf("%s\n", qPrintable(PathSingleton::instance()->getTmpDirUrl().toString()));
        // Leaving main() normally matters here: temporaryTreeRemovedAtExit() expects the tree to
        // be cleared away at a normal exit.
        return 0;
    }
    if (argc == 2 && qstrcmp(argv[1], "--print-library") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
        // qPrintable() writes the locale's encoding and the parent reads UTF-8, so the Cyrillic
        // folder name comes through whole when the locale uses UTF-8.
        std::printf("%s\n", qPrintable(PathSingleton::instance()->getPituresLocationUrl().toLocalFile()));
        return 0;
    }
    // The clipboard, the screen capture and the text rendering need a full GUI application, unlike
    // the print modes above.
    QApplication app(argc, argv);
    TestAppFrame test;
    // The exit code is the number of failed tests, so 0 means that all have passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appframe.moc"
