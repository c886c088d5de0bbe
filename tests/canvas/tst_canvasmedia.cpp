// Videos, links and QR codes put on the spread through the real canvas in a window: videos made by
// ffmpeg and stilled by GStreamer, links against a loopback HTTP server and a closed port.
#include "canvasqml.h"
#include "linklayer.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "qrpicture.h"
#include "videoclips.h"
#include "videolayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Expected text of the toast, compared word for word with the first argument of copyingErrored.
// The same text is expected for a failed copy, an unplayable file, a missing file and a web
// address.
const QString kCopyFailed = QStringLiteral("Не удалось добавить видео в проект");
const QString kLimit = QStringLiteral("Превышен лимит на совокупный размер добавленных видеофайлов");

// The string goes straight into QDir and QFile, so the tests count on it being a plain path
// without a scheme.
QString videoFolder()
{
    return PathSingleton::instance()->getTmpVideoDirUrl().toString();
}

// Hidden files are listed too, so that a hidden leftover of a failed copy would show up in the
// comparisons. Directories are not listed. Sorting by name fixes the order the tests compare
// against.
QStringList videoFiles()
{
    return QDir(videoFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Removes plain and hidden files only. A directory made in this folder survives, so a test that
// makes one has to remove it itself.
void emptyVideoFolder()
{
    QDir folder(videoFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

// Port 0 lets the system choose a free port. The listening socket closes when the function
// returns, so the port can then be bound by the HTTP server, or used as it is as a port where
// nobody listens.
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The canvas and the preview player wired as the main window wires them.
struct Scene
{
    // Kept as a member because a failed QVERIFY in the constructor would only leave the
    // constructor, not the test. Each test checks it right after building the scene.
    bool exposed = false;
    QQuickView view;
    // Both pointers are looked up by objectName in the loaded QML and belong to the view, so they
    // are valid only as long as the scene lives.
    PaintCanvas* canvas = nullptr;
    QObject* player = nullptr;

    // Builds the QML text with the source path and the size filled in, loads it from a temporary
    // file and shows the window. The Connections block passes the canvas's createVideoThumbnail on
    // to the player; without it no still would be taken and no video layer would ever come.
    explicit Scene(QSize size)
    {
        const QString qml =
            QString("import QtQuick 2.15\n"
                    "import PaintCanvas 1.0\n"
                    "import \"file://%1/qml\"\n"
                    "Item {\n"
                    "    width: %2; height: %3\n"
                    "    PaintCanvas { id: paint_canvas; objectName: \"canvas\"; anchors.fill: parent }\n"
                    "    PreviewPlayer { id: previewPlayer; objectName: \"player\" }\n"
                    "    Connections {\n"
                    "        target: paint_canvas\n"
                    "        function onCreateVideoThumbnail(filePath) { previewPlayer.start(filePath) }\n"
                    "    }\n"
                    "}\n")
                .arg(PAGEMOOR_SOURCE_DIR)
                .arg(size.width())
                .arg(size.height());
        // The file is needed only until setSource returns, since QML loads a local file
        // synchronously. That is why the directory can be deleted right after it.
        QTemporaryDir* dir = new QTemporaryDir;
        QFile f(dir->path() + "/scene.qml");
        f.open(QIODevice::WriteOnly);
        f.write(qml.toUtf8());
        f.close();
        view.setSource(QUrl::fromLocalFile(f.fileName()));
        delete dir;
        canvas = view.rootObject()->findChild<PaintCanvas*>("canvas");
        player = view.rootObject()->findChild<QObject*>("player");
        // The window has to be exposed before a test grabs its picture, because nothing is drawn
        // until then.
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
    }

    // Null entries are dropped and raw pointers returned, so tests can compare and cast directly.
    // An index found in this list matches the canvas's own list only while that one holds no null
    // entries.
    QList<ImageLayer*> layers()
    {
        QList<ImageLayer*> out;
        for (const auto& l : canvas->layers())
            if (l)
                out << l.data();
        return out;
    }
};

} // namespace

// The clips, the web page and the HTTP server are made once and shared by the tests. Each test
// builds its own Scene, and the video folder is emptied between them, so that no test sees the
// layers or copies of another.
class TestCanvasMedia : public QObject
{
    Q_OBJECT

    QTemporaryDir clips;
    // Runs from initTestCase() to cleanupTestCase(), with the site folder as its root.
    QProcess server;
    // Zero until initTestCase() has picked the port. Test rows build their addresses from it when
    // they run.
    int serverPort = 0;

private slots:
    // A failed check here makes QtTest skip the tests, so they can count on the clips and the
    // server being there.
    void initTestCase()
    {
        // The backend must be chosen before the first window creates its scene graph, and the QML
        // types must be registered before the first Scene loads its QML.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::OpenGL);
        registerCanvasQmlTypes();
        QVERIFY(VideoClips::make(clips.path() + "/clip.mp4", "mp4"));
        QVERIFY(VideoClips::make(clips.path() + "/clip.avi", "avi"));
        // The page gets a folder of its own because the server hands out its whole working
        // directory.
        QDir(clips.path()).mkdir("site");
        QFile page(clips.path() + "/site/index.html");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body style='background:#ff8800'><h1>Page</h1></body></html>");
        page.close();
        serverPort = freePort();
        server.setWorkingDirectory(clips.path() + "/site");
        server.start("/usr/bin/python3", {"-m", "http.server", "--bind", "127.0.0.1", QString::number(serverPort)});
        QVERIFY(server.waitForStarted());
        // waitForStarted() only says that the process runs, not that it listens yet. The macro
        // calls the lambda anew on each try, with a fresh socket and up to 200 ms to connect,
        // until 10 s are over.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTcpSocket s;
                s.connectToHost("127.0.0.1", quint16(serverPort));
                return s.waitForConnected(200);
            }(),
            10000);
    }
    void cleanupTestCase()
    {
        // Waiting after the kill lets the process end before the QProcess member is destroyed.
        server.kill();
        server.waitForFinished();
    }
    // Runs before each data row, not just before each test. Without it a second row could find the
    // clip's name taken and get a copy with another name.
    void init() { emptyVideoFolder(); }

    // A third of 3 s falls in the green part; the layer is 576 x 324 in the middle of 1000 x 600.
    void videoEndToEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("H.264 mp4") << "clip.mp4";
        QTest::newRow("MJPEG avi") << "clip.avi";
    }
    // Follows one video from the file to the window: copy, still, layer, selection, undo state and
    // drawn pixels.
    void videoEndToEnd()
    {
        QFETCH(QString, file);
        Scene scene(QSize(1000, 600));
        QVERIFY(scene.exposed);
        // Both spies are set up before addVideo(), so that even a signal sent from within the call
        // is counted.
        QSignalSpy added(scene.canvas, &PaintCanvas::videoLayerAdded);
        QSignalSpy errors(scene.canvas, &PaintCanvas::copyingErrored);
        // Taken as a baseline, so the test needs to know only the difference and not how many
        // states a fresh canvas has.
        const int statesBefore = scene.canvas->actionHistory().stateCount();
        scene.canvas->addVideo(QUrl::fromLocalFile(clips.path() + "/" + file).toString());
        // Copying and taking the still go on after addVideo() has returned. The macro keeps the
        // event loop running meanwhile and gives up after 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 30000);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(scene.layers().size(), 1);
        auto* video = qobject_cast<VideoLayer*>(scene.layers().first());
        QVERIFY(video);
        QCOMPARE(video->fileName(), file);
        // Comparing the whole listing also proves that no second or temporary file stays beside
        // the copy.
        QCOMPARE(videoFiles(), QStringList{file});
        QVERIFY(VideoClips::isClipGreen(video->image()));
        // Centred: (1000 - 576) / 2 = 212 and (600 - 324) / 2 = 138.
        QCOMPARE(video->rect(), QRectF(212, 138, 576, 324));
        QCOMPARE(scene.canvas->selection().size(), 1);
        QCOMPARE(scene.canvas->selection().first().data(), video);
        // The new layer comes selected, and a selected layer hides its play button.
        QVERIFY(!video->playButton()->isShown());
        QCOMPARE(scene.canvas->videoCopyProgress(), 100);
        // Copying, the still and the selection together make one undo step.
        QCOMPARE(scene.canvas->actionHistory().stateCount(), statesBefore + 1);

        // What the window shows: green where the layer lies, the button hidden in its middle.
        QTest::qWait(150);
        // The wait before this gives the canvas time to paint the new layer. The layer's
        // coordinates are used on the picture as they are, which needs one picture pixel for each
        // unit of the item.
        const QImage shot = scene.view.grabWindow();
        QVERIFY(VideoClips::isClipGreen(shot.copy(212, 138, 576, 324)));
        // A small patch 38 pixels from the layer's left edge (250 - 212) and 12 from its top (150
        // - 138), well away from the button in the middle.
        QVERIFY(VideoClips::isClipGreen(shot.copy(250, 150, 10, 10)));

        // True means undo. The one step back must take the video layer away again.
        scene.canvas->historyAction(true);
        QVERIFY(scene.layers().isEmpty());
    }

    // A video may be added again once the first copy is done, and it then gets a file of its own
    // instead of sharing or replacing the first.
    void sameVideoTwiceGivesTwoFiles()
    {
        Scene scene(QSize(1000, 600));
        QVERIFY(scene.exposed);
        QSignalSpy added(scene.canvas, &PaintCanvas::videoLayerAdded);
        const QString url = QUrl::fromLocalFile(clips.path() + "/clip.mp4").toString();
        scene.canvas->addVideo(url);
        scene.canvas->addVideo(url); // refused: the first copy still runs
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 30000);
        // Leaves time for a second layer to turn up late, in case the refused call had only been
        // delayed.
        QTest::qWait(300);
        QCOMPARE(added.count(), 1);
        // Accepted now, because the first video has its layer and no copy runs any more.
        scene.canvas->addVideo(url);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 30000);
        // The suffix goes before the extension. In the sorted listing clip.mp4 comes first because
        // a full stop sorts before an underscore.
        QCOMPARE(videoFiles(), (QStringList{"clip.mp4", "clip_copy.mp4"}));
        // Each layer must name its own copy, in the order in which they were added.
        QCOMPARE(qobject_cast<VideoLayer*>(scene.layers().at(0))->fileName(), QString("clip.mp4"));
        QCOMPARE(qobject_cast<VideoLayer*>(scene.layers().at(1))->fileName(), QString("clip_copy.mp4"));
    }

    // What cannot become a video ends with one toast, no layer and no copy left.
    void unplayableOrMissing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("random bytes named .mp4") << "random";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("a web address") << "web";
    }
    void unplayableOrMissing()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The name holds a space and a percent sign, and the latter has to be escaped in a URL.
        // For the "missing" row this stays the address of a file that is never made.
        QString url = QUrl::fromLocalFile(dir.path() + "/bad 100%.mp4").toString();
        if (kind == "random") {
            QFile f(dir.path() + "/bad 100%.mp4");
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A fixed seed gives the same 300,000 bytes in each run, so a failure can be repeated.
            QRandomGenerator gen(3);
            QByteArray bytes(300000, '\0');
            for (char& b : bytes)
                b = char(gen.bounded(256));
            f.write(bytes);
        } else if (kind == "web") {
            // The server does answer at this address, so the row is about web addresses being
            // refused and not about a dead link.
            url = "http://127.0.0.1:" + QString::number(serverPort) + "/index.html";
        }
        Scene scene(QSize(1000, 600));
        QVERIFY(scene.exposed);
        QSignalSpy errors(scene.canvas, &PaintCanvas::copyingErrored);
        scene.canvas->addVideo(url);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
        // The first wait ends as soon as one error has come. This one gives a second toast the
        // time to show itself.
        QTest::qWait(500);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), kCopyFailed);
        QVERIFY(scene.layers().isEmpty());
        QCOMPARE(videoFiles(), QStringList());
        // The player must be idle again, not stuck on a still that will never come.
        QCOMPARE(scene.player->property("grabbing").toBool(), false);
    }

    // A copy onto a name already there fails: one toast, the old file kept, no still asked for.
    void existingCopyIsNoSuccess()
    {
        // A directory with the clip's name already stands in the video folder, so no file of that
        // name can be written there. One error is expected and createVideoThumbnail must stay
        // silent, since that signal is what starts the player.
        Scene scene(QSize(1000, 600));
        QVERIFY(scene.exposed);
        QSignalSpy errors(scene.canvas, &PaintCanvas::copyingErrored);
        QSignalSpy thumbnail(scene.canvas, &PaintCanvas::createVideoThumbnail);
        QTemporaryDir dir;
        QFile::copy(clips.path() + "/clip.mp4", dir.path() + "/clip.mp4");
        // The folder is made read-only, so the copy itself fails (as root: a directory for a file).
        QVERIFY(QDir(videoFolder()).mkdir("clip.mp4"));
        scene.canvas->addVideo(QUrl::fromLocalFile(dir.path() + "/clip.mp4").toString());
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
        QTest::qWait(300);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(thumbnail.count(), 0);
        QVERIFY(QFileInfo(videoFolder() + "/clip.mp4").isDir());
        // emptyVideoFolder() deletes files only, so the directory has to go here or it would block
        // clip.mp4 in later tests.
        QDir(videoFolder()).rmdir("clip.mp4");
    }

    // The folder plus the new file must stay below 4,000,000,000 bytes; sparse files stand for big ones.
    void videoFolderLimit_data()
    {
        QTest::addColumn<qint64>("sourceBytes");
        QTest::addColumn<bool>("refused");
        // The filler is 4,000,000,000 - 1000 = 3,999,999,000 bytes. With 1000 more the sum reaches
        // the limit and is refused; with 999 it is 3,999,999,999 and passes.
        QTest::newRow("exactly the limit") << qint64(1000) << true;
        QTest::newRow("one byte less") << qint64(999) << false;
    }
    void videoFolderLimit()
    {
        QFETCH(qint64, sourceBytes);
        QFETCH(bool, refused);
        QFile filler(videoFolder() + "/filler.bin");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // The LL suffix keeps the number 64 bits wide, since it does not fit a signed 32-bit
        // integer. resize() sets the length without writing the bytes.
        QVERIFY(filler.resize(4000000000LL - 1000));
        filler.close();
        QTemporaryDir dir;
        QFile source(dir.path() + "/v.mp4");
        QVERIFY(source.open(QIODevice::WriteOnly));
        QVERIFY(source.resize(sourceBytes));
        source.close();
        Scene scene(QSize(1000, 600));
        QVERIFY(scene.exposed);
        QSignalSpy errors(scene.canvas, &PaintCanvas::copyingErrored);
        scene.canvas->addVideo(QUrl::fromLocalFile(source.fileName()).toString());
        // Checked without any wait: the refusal has to come from within addVideo(), before a copy
        // begins. The folder must then hold the filler alone.
        if (refused) {
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.first().first().toString(), kLimit);
            QCOMPARE(videoFiles(), QStringList{"filler.bin"});
        } else {
            // The copy starts; zero bytes play nothing, so it ends as a failed video.
            QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
            // This text, and not the limit's, shows that the size check let the file through.
            QCOMPARE(errors.first().first().toString(), kCopyFailed);
        }
        QFile::remove(videoFolder() + "/filler.bin");
    }

    // Loaded, failed, left before the load, pressed while loading: one hand-over, one undo state.
    void links_data()
    {
        // An empty action leaves the link alone until its load has ended. The state is the one
        // expected after that.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("state");
        QTest::newRow("loaded") << "server"
                                << "" << int(LinkLayer::Loaded);
        QTest::newRow("closed port") << "closed"
                                     << "" << int(LinkLayer::Failed);
        QTest::newRow("spread left before the load") << "server"
                                                     << "leave" << int(LinkLayer::Loaded);
        QTest::newRow("button pressed while loading") << "server"
                                                      << "press" << int(LinkLayer::Loaded);
        QTest::newRow("undo while loading") << "server"
                                            << "undo" << int(LinkLayer::Loaded);
    }
    // The link's layer is there at once, but its undo state comes only when the load has ended,
    // well or badly. The actions step in between the two.
    void links()
    {
        QFETCH(QString, target);
        QFETCH(QString, action);
        QFETCH(int, state);
        Scene scene(QSize(1000, 600));
        QVERIFY(scene.exposed);
        const QString address = target == "server" ? QString("127.0.0.1:%1/index.html").arg(serverPort)
                                                   : QString("http://127.0.0.1:%1/").arg(freePort());
        QSignalSpy browser(scene.canvas, &PaintCanvas::openBrowserAndSendLink);
        // A link still loading has no undo state of its own, so the QR code is added first to give
        // the undo something to take back.
        if (action == "undo")
            scene.canvas->addQRImage("<p>x</p>");
        const int statesBefore = scene.canvas->actionHistory().stateCount();
        scene.canvas->addLink("<p>" + address + "</p>");
        QList<ImageLayer*> layers = scene.layers();
        auto* link = qobject_cast<LinkLayer*>(layers.last());
        QVERIFY(link);
        // Becomes null if the layer is deleted, while the raw pointer keeps the address for
        // comparisons.
        QPointer<LinkLayer> guarded(link);
        QCOMPARE(link->url().startsWith("http://"), true);
        QCOMPARE(link->rect(), QRectF(212, 138, 576, 324));
        QCOMPARE(scene.canvas->actionHistory().stateCount(), statesBefore);
        QList<QPointer<ImageLayer>> otherSpread;
        if (action == "leave")
            scene.canvas->loadSlide(otherSpread, QUrl(), 1, 4);
        // A press during the load must open nothing, neither now nor once the page has loaded; the
        // browser count below is still 0 after the load.
        if (action == "press")
            scene.canvas->pressLayerButton(scene.layers().indexOf(link));
        if (action == "undo") {
            scene.canvas->historyAction(true);
            QCOMPARE(scene.layers(), QList<ImageLayer*>{link}); // the code went, the link stays
        }
        // The pointer is tested first, so a deleted layer makes the wait time out instead of being
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(guarded && guarded->state() != LinkLayer::Awaiting, 60000);
        QTest::qWait(100);
        QCOMPARE(link->state(), state);
        QCOMPARE(browser.count(), 0);
        // The link is no longer on the canvas, so the checks on its button and on undo further
        // down do not apply. It keeps its size but ends at the origin instead of the middle.
        if (action == "leave") {
            QCOMPARE(link->rect(), QRectF(0, 0, 576, 324));
            QCOMPARE(scene.canvas->actionHistory().stateCount(), 1); // the other spread's start only
            return;
        }
        // In the undo row the count ends where it began: the QR code's step was taken back and the
        // link's own step was added.
        QCOMPARE(scene.canvas->actionHistory().stateCount(), (action == "undo" ? statesBefore : statesBefore + 1));
        // Selected, the button is hidden; an undo meanwhile emptied the selection.
        QCOMPARE(link->playButton()->isShown(), action == "undo");
        // The same button now opens the browser once for a loaded page and not at all for a failed
        // one.
        scene.canvas->pressLayerButton(scene.layers().indexOf(link));
        QCOMPARE(browser.count(), state == LinkLayer::Loaded ? 1 : 0);
        // One undo takes the link away again, whether it loaded or failed.
        scene.canvas->historyAction(true);
        // Only the address is compared, so the check also works when the undo has deleted the
        // layer.
        QVERIFY(!scene.layers().contains(link) || !guarded);
    }

    void typedLinks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("url"); // empty: no layer, the toast
        // The .invalid domain is reserved and never resolves. That does not matter here, since
        // only the completed address is checked and no load is awaited.
        QTest::newRow("bare host") << "<p>example.invalid</p>"
                                   << "http://example.invalid";
        QTest::newRow("javascript") << "<p>javascript:alert(1)</p>"
                                    << "";
        QTest::newRow("file") << "<p>file:///etc/passwd</p>"
                              << "";
        QTest::newRow("data") << "<p>data:text/html,hi</p>"
                              << "";
        QTest::newRow("text with spaces") << "<p>my favourite page</p>"
                                          << "";
    }
    // Judges the typed text alone: the layer or the toast must be there as soon as addLink()
    // returns.
    void typedLinks()
    {
        QFETCH(QString, html);
        QFETCH(QString, url);
        Scene scene(QSize(1000, 600));
        QVERIFY(scene.exposed);
        QSignalSpy errors(scene.canvas, &PaintCanvas::copyingErrored);
        scene.canvas->addLink(html);
        if (url.isEmpty()) {
            QVERIFY(scene.layers().isEmpty());
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.first().first().toString(), QString("Некорректная ссылка"));
        } else {
            QCOMPARE(scene.layers().size(), 1);
            QCOMPARE(qobject_cast<LinkLayer*>(scene.layers().first())->url(), url);
            QCOMPARE(errors.count(), 0);
        }
    }

    // 293 x 376 in the middle. The centring takes the layer's whole-pixel box, whose polygon of
    // corners spans 294 x 377 pixels: (1000 / 2 - 294 / 2, 600 / 2 - 377 / 2) = (353, 112). On
    // 200 x 300 the frame is fitted to 200 x 256 (376 * 200 / 293): (100 - 100, 150 - 128) = (0, 22).
    void qrCodes_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("link") << QSize(1000, 600) << "<p>https://example.org</p>"
                              << "https://example.org" << QRectF(353, 112, 293, 376);
        // The markup is stripped before encoding, so the bold word and the rest come back as one
        // plain text.
        QTest::newRow("cyrillic") << QSize(1000, 600) << "<p><b>Привет</b>, книга</p>"
                                  << "Привет, книга" << QRectF(353, 112, 293, 376);
        QTest::newRow("small canvas") << QSize(200, 300) << "<p>hello</p>"
                                      << "hello" << QRectF(0, 22, 200, 256);
    }
    // Decodes the code twice on the large canvas, from the layer's own picture and from the
    // window, so a fault in drawing is told apart from one in encoding. Unlike videos and links, a
    // QR code is complete, selected and in the history when the call returns.
    void qrCodes()
    {
        QFETCH(QSize, canvas);
        QFETCH(QString, html);
        QFETCH(QString, text);
        QFETCH(QRectF, rect);
        Scene scene(canvas);
        QVERIFY(scene.exposed);
        const int statesBefore = scene.canvas->actionHistory().stateCount();
        scene.canvas->addQRImage(html);
        QCOMPARE(scene.layers().size(), 1);
        ImageLayer* layer = scene.layers().first();
        QCOMPARE(layer->type(), int(ImageLayer::ImageLayerGeneral));
        QCOMPARE(layer->rect(), rect);
        QCOMPARE(QrPicture::decode(layer->image()), text);
        QCOMPARE(scene.canvas->selection().size(), 1);
        QCOMPARE(scene.canvas->actionHistory().stateCount(), statesBefore + 1);
        QTest::qWait(150);
        const QImage shot = scene.view.grabWindow();
        if (canvas.width() >= 1000) {
            QCOMPARE(QrPicture::decode(shot), text);
        } else {
            // The cover's mark lies over the small frame's code; the frame's blue head shows.
            const QColor head = shot.pixelColor(int(rect.center().x()), int(rect.top()) + 8);
            // The pixel read is at x = 100, the middle of the 200 wide frame, and y = 22 + 8 = 30.
            // Loose bounds allow for scaling, and the colour's name is printed on failure.
            QVERIFY2(head.blue() > 180 && head.red() < 60, qPrintable(head.name()));
        }
    }

    void qrNothingToAdd_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("toast");
        QTest::newRow("only markup") << "<p></p>"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // Lower-case letters need a full byte each, and the largest QR code holds fewer than 3,000
        // bytes, so 3,500 cannot fit at any size.
        QTest::newRow("3,500 characters") << QString(3500, 'q') << "Слишком длинный текст для QR-кода";
    }
    void qrNothingToAdd()
    {
        QFETCH(QString, html);
        QFETCH(QString, toast);
        Scene scene(QSize(1000, 600));
        QVERIFY(scene.exposed);
        QSignalSpy errors(scene.canvas, &PaintCanvas::copyingErrored);
        const int statesBefore = scene.canvas->actionHistory().stateCount();
        scene.canvas->addQRImage(html);
        QVERIFY(scene.layers().isEmpty());
        QCOMPARE(scene.canvas->actionHistory().stateCount(), statesBefore);
        // An empty text gives neither a layer nor a toast, while one that is too long gives
        // exactly one toast. In both cases the history stays as it was.
        QCOMPARE(errors.count(), toast.isEmpty() ? 0 : 1);
        if (!toast.isEmpty())
            QCOMPARE(errors.first().first().toString(), toast);
    }
};

// Makes the application object and runs the test slots. The .moc file is included after it because
// a class with Q_OBJECT declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestCanvasMedia)
#include "tst_canvasmedia.moc"
