// Layer buttons and the kiosk browser in the program's own window: presses on the play buttons of a
// gallery, a video and a link layer, links as a hostile book would carry them, real chromium in
// kiosk mode over the editor screen, the window flags in their order, the log lines, and the
// interface coming back however the browser ends.

#include "../canvas/videoclips.h"
#include "browsersmanager.h"
#include "gallerylayer.h"
#include "linklayer.h"
#include "localurl.h"
#include "loghandler.h"
#include "pathsingleton.h"
#include "shellwindow.h"
#include "videolayer.h"
#include "wiringprobe.h"

#include <QDesktopServices>
#include <QQmlContext>
#include <QScreen>
#include <QTemporaryDir>

#include <csignal>

#include "browserprocesses.h"

using namespace fixture;

namespace {

QString logText()
{
    QFile log(LogHandler::logFilePath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Where the buttons are: each layer's button sits in the middle of its rectangle.
const QRectF galleryRect(100, 100, 400, 300);  // button centre (300, 250)
const QRectF videoRect(650, 100, 400, 225);    // button centre (850, 212.5)
const QRectF linkRect(350, 450, 400, 225);     // button centre (550, 562.5)
const QString webLink = QStringLiteral("https://example.org/a?b=1");

} // namespace

// Records what the editor screen shows right after each of the manager's signals has been handled
// (it connects after the editor screen, so it runs after the screen's handlers).
class FlagRecorder : public QObject
{
    Q_OBJECT
public:
    FlagRecorder(ShellWindow* shell, BrowsersManager* manager) : shell(shell)
    {
        connect(manager, &BrowsersManager::browserCalled, this, [this] { note("called"); });
        connect(manager, &BrowsersManager::browserOpened, this, [this] { note("opened"); });
        connect(manager, &BrowsersManager::browserNotFounded, this, [this] { note("notFounded"); });
        connect(manager, &BrowsersManager::browserClosed, this, [this] { note("closed"); });
    }
    QStringList steps;

private:
    void note(const QString& signal)
    {
        const Qt::WindowFlags flags = shell->window->flags();
        steps << QStringLiteral("%1: top %2, through %3, mode %4, page %5")
                     .arg(signal)
                     .arg(flags.testFlag(Qt::WindowStaysOnTopHint))
                     .arg(flags.testFlag(Qt::WindowTransparentForInput))
                     .arg(shell->eval("browserMode").toBool())
                     .arg(shell->eval("page_area.visible").toBool());
    }
    ShellWindow* shell;
};

class UrlHandlerRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestBrowserMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pressOutsideEveryButtonReachesTheCanvas();
    void slidingOffAButtonOpensNothing_data();
    void slidingOffAButtonOpensNothing();
    void galleryAndVideoButtonsOpenTheirViewers();
    void hostileLinksStartNothing_data();
    void hostileLinksStartNothing();
    void linkButtonOpensTheKioskBrowser_data();
    void linkButtonOpensTheKioskBrowser();

private:
    PaintCanvas* canvas() { return qobject_cast<PaintCanvas*>(shell->item("paintCanvas")); }
    QPoint onCanvas(QPointF p) { return ShellWindow::scenePoint(canvas(), p); }
    void loadSpread(const QString& link = webLink);
    void pressAndRelease(QPointF press, QPointF release);

    std::unique_ptr<ShellWindow> shell;
    std::unique_ptr<WiringProbe> probe;
    BrowsersManager* manager = nullptr;
    UrlHandlerRecorder handler;
    QTemporaryDir dir;
    QStringList galleryFiles;
};

void TestBrowserMode::initTestCase()
{
    QVERIFY(dir.isValid());
    // Every message also goes to kelm.log, as the program writes it.
    installQmlWarningCollector(LogHandler::handleMessage);
    for (const char* scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &handler, "open");

    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
    probe = WiringProbe::attach(*shell);
    manager = shell->engine.rootContext()->contextProperty("browserManager").value<BrowsersManager*>();
    QVERIFY(manager);
    manager->setBrowserCommand(testCommand);

    for (const QString& name : {QStringLiteral("one.png"), QStringLiteral("two.png")}) {
        QImage picture(160, 120, QImage::Format_ARGB32);
        picture.fill(name == "one.png" ? Qt::red : Qt::blue);
        QVERIFY(picture.save(dir.filePath(name)));
        galleryFiles << dir.filePath(name);
    }
    QVERIFY(VideoClips::make(LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl()) + "/clip.mp4", "mp4"));
}

void TestBrowserMode::cleanupTestCase()
{
    for (const char* scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    probe.reset();
    shell.reset();
    QVERIFY(browserProcesses("-kiosk").isEmpty());
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestBrowserMode::init()
{
    // Changing the window flags makes a new native window: wait until it takes input again.
    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowExposed(shell->window));
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
    QTest::qWait(300);
    loadSpread();
    QTRY_COMPARE(shell->item("layerTransform")->opacity(), 0.0);
}

// A spread with a gallery, a video and a link layer, none selected.
void TestBrowserMode::loadSpread(const QString& link)
{
    const QSize gallerySize = galleryRect.size().toSize();
    auto* gallery = placed(new GalleryLayer(galleryFiles, gallerySize), "G", galleryRect, solid(gallerySize, Qt::gray));
    const QSize videoSize = videoRect.size().toSize();
    auto* video = placed(new VideoLayer(QStringLiteral("clip.mp4"), videoSize, QImage(), false), "V", videoRect,
                         solid(videoSize, Qt::darkGreen));
    const QSize linkSize = linkRect.size().toSize();
    auto* linkLayer = placed(new LinkLayer(link, linkSize, LinkLayer::Loaded), "L", linkRect,
                             solid(linkSize, Qt::darkCyan));
    load(*canvas(), {gallery, video, linkLayer});
}

void TestBrowserMode::pressAndRelease(QPointF press, QPointF release)
{
    shell->drag(onCanvas(press), onCanvas(release));
}

void TestBrowserMode::pressOutsideEveryButtonReachesTheCanvas()
{
    // On the gallery's picture, away from its button: the canvas selects the layer.
    shell->click(onCanvas(QPointF(150, 150)));
    QTRY_COMPARE(canvas()->selectedLayersSize(), 1);
    QCOMPARE(names(canvas()->selection()), QStringList{"G"});
    QTRY_COMPARE(shell->item("layerTransform")->opacity(), 1.0);
    QVERIFY(!shell->eval("gallery_viewer.visible").toBool());
}

void TestBrowserMode::slidingOffAButtonOpensNothing_data()
{
    QTest::addColumn<QPointF>("button");
    QTest::addColumn<int>("id");
    // Button ids are the layers' places in the spread: G, V, L as loaded.
    QTest::newRow("gallery") << QPointF(300, 250) << 0;
    QTest::newRow("video") << QPointF(850, 212) << 1;
    QTest::newRow("link") << QPointF(550, 562) << 2;
}

void TestBrowserMode::slidingOffAButtonOpensNothing()
{
    QFETCH(QPointF, button);
    QFETCH(int, id);
    QSignalSpy called(manager, &BrowsersManager::browserCalled);
    // Pressed, the button is drawn smaller: the grab under the press changes.
    const QRect buttonArea(onCanvas(button) - QPoint(40, 40), QSize(80, 80));
    const QImage unpressed = shell->window->grabWindow().copy(buttonArea);
    QTest::mousePress(shell->window, Qt::LeftButton, Qt::NoModifier, onCanvas(button));
    QTRY_VERIFY(shell->eval("layer_button_area.pressedId").toInt() == id);
    QTRY_VERIFY(shell->window->grabWindow().copy(buttonArea) != unpressed);
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(shell->window, onCanvas(button + QPointF(step * 8, 0)), 5);
    QTest::mouseRelease(shell->window, Qt::LeftButton, Qt::NoModifier, onCanvas(button + QPointF(160, 0)), 20);
    QTest::qWait(1500);
    QCOMPARE(shell->eval("layer_button_area.pressedId").toInt(), -1);
    QVERIFY(!shell->eval("gallery_viewer.visible").toBool());
    QCOMPARE(shell->eval("videoPlayer.opacity").toDouble(), 0.0);
    QCOMPARE(called.count(), 0);
    QVERIFY(browserProcesses("-kiosk").isEmpty());
    // The press went to the button, not to the canvas: nothing got selected.
    QCOMPARE(canvas()->selectedLayersSize(), 0);
}

void TestBrowserMode::galleryAndVideoButtonsOpenTheirViewers()
{
    pressAndRelease(QPointF(300, 250), QPointF(302, 251));
    QTRY_VERIFY(shell->eval("gallery_viewer.visible").toBool());
    QCOMPARE(shell->eval("gallery_viewer.images.join('|')").toString(), galleryFiles.join('|'));
    QTRY_COMPARE(shell->eval("gallery_viewer.opacity").toDouble(), 0.98);
    QTest::qWait(400);
    const QImage viewer = shell->window->grabWindow();
    viewer.save(grabPath("browsermode_gallery_viewer.png"));
    // The first file, one.png, is red.
    const QColor middle(viewer.pixel(viewer.rect().center()));
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
    shell->eval("gallery_viewer.close()");
    QTRY_VERIFY(!shell->eval("gallery_viewer.visible").toBool());
    QCOMPARE(canvas()->selectedLayersSize(), 0);

    pressAndRelease(QPointF(850, 212), QPointF(851, 213));
    QTRY_COMPARE(shell->eval("videoPlayer.opacity").toDouble(), 1.0);
    QCOMPARE(shell->eval("videoPlayer.layerId").toInt(), 1);
    QCOMPARE(shell->eval("videoPlayer.videoLink").toString(),
             LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl()) + "/clip.mp4");
    shell->eval("videoPlayer.close()");
    QTRY_VERIFY(!shell->eval("videoPlayer.visible").toBool());
}

// Links as a book file may carry them: the link layer's button and the canvas's own signal both
// start nothing, and the refusal is logged with the link.
void TestBrowserMode::hostileLinksStartNothing_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("empty") << "";
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("a browser switch") << "--disable-web-security";
}

void TestBrowserMode::hostileLinksStartNothing()
{
    QFETCH(QString, link);
    QSignalSpy called(manager, &BrowsersManager::browserCalled);
    loadSpread(link);
    QSignalSpy sent(canvas(), &PaintCanvas::openBrowserAndSendLink);
    pressAndRelease(QPointF(550, 562), QPointF(551, 563));
    QTest::qWait(300);
    // The canvas itself passes no such link on.
    QCOMPARE(sent.count(), 0);

    const QString logBefore = logText();
    shell->engine.rootContext()->setContextProperty("hostileLink", link);
    shell->eval("paint_canvas.openBrowserAndSendLink(hostileLink)");
    QTest::qWait(1000);
    QCOMPARE(called.count(), 0);
    QVERIFY(browserProcesses("-kiosk").isEmpty());
    QCOMPARE(handler.urls, QList<QUrl>());
    QVERIFY(!shell->eval("browserMode").toBool());
    const QString added = logText().mid(logBefore.size());
    QVERIFY2(added.contains(QStringLiteral("Warning: BrowsersManager: refused the link \"%1\"").arg(link)),
             qPrintable(added));
    QVERIFY(takeWarnings(QStringLiteral("BrowsersManager: refused the link")) >= 1);
}

void TestBrowserMode::linkButtonOpensTheKioskBrowser_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("its window closed from outside") << "window";
    QTest::newRow("its process ended from outside") << "process";
    QTest::newRow("the close button") << "button";
}

void TestBrowserMode::linkButtonOpensTheKioskBrowser()
{
    QFETCH(QString, ending);
    FlagRecorder recorder(shell.get(), manager);
    QSignalSpy closed(manager, &BrowsersManager::browserClosed);
    const int logStart = logText().size();
    const QPoint pagePoint = ShellWindow::scenePoint(shell->item("pageArea"), QPointF(1100, 780));
    const QColor pageBefore(shell->window->grabWindow().pixel(pagePoint));

    QSignalSpy sent(canvas(), &PaintCanvas::openBrowserAndSendLink);
    pressAndRelease(QPointF(550, 562), QPointF(551, 563));
    QTRY_COMPARE(sent.count(), 1);
    QCOMPARE(sent.first().first().toString(), webLink);
    QList<qint64> pids;
    QTRY_VERIFY_WITH_TIMEOUT(!(pids = browserProcesses("-kiosk")).isEmpty(), 20000);
    QCOMPARE(pids.size(), 1);
    // The link is one argument, right after the kiosk switch (the launcher script moves the "--"
    // switches behind the others).
    const QStringList args = arguments(pids.first());
    const int kiosk = args.indexOf(QStringLiteral("-kiosk"));
    QVERIFY(kiosk >= 0);
    QCOMPARE(args.value(kiosk + 1), webLink);

    QTRY_VERIFY_WITH_TIMEOUT(shell->eval("browserMode").toBool(), 30000);
    QObject* controller = shell->byId("browserController");
    auto* controllerWindow = qobject_cast<QQuickWindow*>(controller);
    QVERIFY(controllerWindow);
    QTRY_VERIFY(controllerWindow->isVisible());
    // Over the top menu's close button, in the screen's top right corner.
    QVERIFY2(controllerWindow->x() > 1700 && controllerWindow->y() < 60,
             qPrintable(QString("%1, %2").arg(controllerWindow->x()).arg(controllerWindow->y())));
    QCOMPARE(shell->window->color().alpha(), 0);
    QVERIFY(!shell->item("pageArea")->isVisible());
    QVERIFY(!shell->item("rightMenu")->isVisible());
    QVERIFY(!shell->item("leftMenu")->isVisible());
    QTest::qWait(500);
    QImage screen = grabScreen();
    screen.save(grabPath(QStringLiteral("browsermode_kiosk_%1.png").arg(ending)));

    if (ending == "window") {
        askWindowsToClose(pids.first());
    } else if (ending == "process") {
        QVERIFY(pids.first() > 1);
        QVERIFY(::kill(pid_t(pids.first()), SIGTERM) == 0);
    } else {
        QQuickItem* button = ShellWindow::findItem(controllerWindow->contentItem(), "closeBrowserButton");
        QVERIFY(button);
        // The interface comes back first; the browser is closed after it.
        QQuickItem* page = shell->item("pageArea");
        int closedWhenBack = -1;
        QMetaObject::Connection back = connect(page, &QQuickItem::visibleChanged, this, [&] {
            if (page->isVisible() && closedWhenBack < 0)
                closedWhenBack = closed.count();
        });
        QTest::mouseClick(controllerWindow, Qt::LeftButton, Qt::NoModifier, ShellWindow::scenePoint(button));
        QTRY_VERIFY(page->isVisible());
        disconnect(back);
        QCOMPARE(closedWhenBack, 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(closed.count() == 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(browserProcesses("-kiosk").isEmpty(), 15000);
    QTRY_VERIFY(!controllerWindow->isVisible());
    QVERIFY(shell->item("pageArea")->isVisible());
    QVERIFY(shell->item("rightMenu")->isVisible());
    QVERIFY(shell->item("leftMenu")->isVisible());
    QCOMPARE(shell->window->color(), QColor(Qt::white));
    QVERIFY(!shell->window->flags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(!shell->window->flags().testFlag(Qt::WindowStaysOnTopHint));

    // The order of the window flags and the mode; the browser that went away from outside is
    // reported as not found first, which brings the interface back before the flags are cleared.
    QStringList expected{"called: top 1, through 0, mode 0, page 1", "opened: top 1, through 1, mode 1, page 0"};
    if (ending != "button")
        expected << "notFounded: top 1, through 1, mode 1, page 1";
    expected << "closed: top 0, through 0, mode 0, page 1";
    QCOMPARE(recorder.steps, expected);

    const QString log = logText().mid(logStart);
    const int opened = log.indexOf("Debug: browser opened\n");
    const int closedLine = log.indexOf("Debug: browser closed\n");
    QVERIFY2(opened >= 0 && closedLine > opened, qPrintable(log));
    QCOMPARE(handler.urls, QList<QUrl>());
    const QImage back = shell->window->grabWindow();
    back.save(grabPath(QStringLiteral("browsermode_back_%1.png").arg(ending)));
    QCOMPARE(QColor(back.pixel(pagePoint)), pageBefore);
}

int main(int argc, char** argv)
{
    return runShellTest<TestBrowserMode>(argc, argv);
}

#include "tst_browsermode.moc"
