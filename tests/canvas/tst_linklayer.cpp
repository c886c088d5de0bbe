#include "canvaswindow.h"
#include "linklayer.h"
#include "webenginesandbox.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>
#include <QtTest>
#include <QtWebEngine>

#include <memory>

namespace {

constexpr QRgb pageBlue = 0xff3366cc;

int liveWebViews()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<QWebEngineView*>(widget) != nullptr;
    return count;
}

void dropReleasedObjects()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool hasNonWhitePixel(const QImage& picture, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((picture.pixel(x, y) & 0xffffff) != 0xffffff)
                return true;
    return false;
}

// Accepts connections and never answers: a page that never finishes loading.
class SilentServer : public QTcpServer
{
public:
    SilentServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                m_sockets.append(socket);
        });
    }

private:
    QList<QTcpSocket*> m_sockets;
};

} // namespace

class TestLinkLayer : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void awaitingLinkIsNotReady();
    void localPageBecomesThumbnail();
    void failedPageGetsPlaceholderAndIsReady_data();
    void failedPageGetsPlaceholderAndIsReady();
    void pageThatNeverFinishesTimesOut();
    void deletedWhileLoadingReleasesView();
    void loadedStateLoadsNothing();
    void pageReachesTheCanvasShowingIt();
};

void TestLinkLayer::cleanup()
{
    LinkLayer::setPageLoadTimeLimit(30000);
    dropReleasedObjects();
}

void TestLinkLayer::awaitingLinkIsNotReady()
{
    LinkLayer layer(QUrl::fromLocalFile(PAGEMOOR_TEST_DATA_DIR "/canvas/page_blue.html").toString(), 0);
    QCOMPARE(layer.type(), int(ImageLayer::ImageLayerLink));
    QCOMPARE(layer.state(), int(LinkLayer::Awaiting));
    QVERIFY(!layer.isReady());
    QVERIFY(!layer.isFinished());
    QVERIFY(!layer.playButton()->isShown());
    QCOMPARE(layer.rect(), QRectF(0, 0, 576, 324));
    // The awaiting picture: the await sprite (grey in the test icons), fitted and centred.
    QCOMPARE(layer.image().size(), QSize(576, 324));
    QCOMPARE(layer.image().pixel(288, 162), QRgb(0xff808080));
}

void TestLinkLayer::localPageBecomesThumbnail()
{
    const QString url = QUrl::fromLocalFile(PAGEMOOR_TEST_DATA_DIR "/canvas/page_blue.html").toString();
    LinkLayer layer(url, QSize(400, 225), 0);
    QSignalSpy loaded(&layer, &LinkLayer::loadedThumbnail);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 60000);

    QCOMPARE(layer.state(), int(LinkLayer::Loaded));
    QVERIFY(layer.isReady());
    QVERIFY(layer.isFinished());
    QVERIFY(layer.playButton()->isShown());
    QCOMPARE(layer.url(), url);
    // The picture is the page at the screen's size, really painted; the rectangle is unchanged.
    QCOMPARE(layer.imageSize(), QApplication::primaryScreen()->size());
    QCOMPARE(layer.rect(), QRectF(0, 0, 400, 225));
    const QImage& page = layer.image();
    QCOMPARE(page.pixel(page.width() - 5, page.height() - 5), pageBlue);
    QCOMPARE(page.pixel(page.width() / 2, page.height() * 3 / 4), pageBlue);
    // The heading is drawn in yellow near the top-left.
    bool heading = false;
    for (int y = 0; y < 150 && !heading; ++y)
        for (int x = 0; x < 600 && !heading; ++x)
            heading = QColor(page.pixel(x, y)).red() > 200 && QColor(page.pixel(x, y)).blue() < 80;
    QVERIFY(heading);

    // The off-screen view is released once the picture is out.
    dropReleasedObjects();
    QTRY_COMPARE(liveWebViews(), 0);
    QTest::qWait(300);
    QCOMPARE(loaded.count(), 1);
}

void TestLinkLayer::failedPageGetsPlaceholderAndIsReady_data()
{
    QTest::addColumn<QString>("url");

    // A port nobody listens on refuses the connection.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1/page.html").arg(closedPort);
    QTest::newRow("missing local file")
        << QUrl::fromLocalFile(PAGEMOOR_TEST_DATA_DIR "/canvas/no_such_page.html").toString();
}

void TestLinkLayer::failedPageGetsPlaceholderAndIsReady()
{
    QFETCH(QString, url);
    LinkLayer layer(url, 0);
    QSignalSpy loaded(&layer, &LinkLayer::loadedThumbnail);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 60000);

    QCOMPARE(layer.state(), int(LinkLayer::Failed));
    // Ready all the same: the link goes into the undo history and the saved book.
    QVERIFY(layer.isReady());
    QVERIFY(layer.isFinished());
    QVERIFY(layer.playButton()->isShown());
    QCOMPARE(layer.playButton()->picture().size(), QSize(30, 30));

    // The placeholder: the layer's own size; the error sprite (orange in the test icons, of the
    // layer's aspect) fitted and raised by an eighth of the height, so its lower edge is at 283.5;
    // white below it, with the address written there.
    const QImage& picture = layer.image();
    QCOMPARE(picture.size(), QSize(576, 324));
    QCOMPARE(picture.pixel(2, 2), QRgb(0xffff8000));
    QCOMPARE(picture.pixel(2, 280), QRgb(0xffff8000));
    QCOMPARE(picture.pixel(2, 290), QRgb(0xffffffff));
    QCOMPARE(picture.pixel(2, 320), QRgb(0xffffffff));
    QVERIFY(hasNonWhitePixel(picture, QRect(20, 288, 536, 34)));

    // A copy, as the history and the project reader make them, is a loaded link with that picture.
    std::unique_ptr<ImageLayer> copy(layer.makeCopy(ImageLayer::CopyPurpose::History, QSize()));
    QVERIFY(copy->isReady());
    QCOMPARE(copy->image(), picture);
    QCOMPARE(static_cast<LinkLayer*>(copy.get())->url(), url);
}

void TestLinkLayer::pageThatNeverFinishesTimesOut()
{
    SilentServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    LinkLayer::setPageLoadTimeLimit(1500);

    LinkLayer layer(QStringLiteral("http://127.0.0.1:%1/slow.html").arg(server.serverPort()), 0);
    QSignalSpy loaded(&layer, &LinkLayer::loadedThumbnail);
    QVERIFY(!layer.isReady());
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 60000);
    QCOMPARE(layer.state(), int(LinkLayer::Failed));
    QVERIFY(layer.isReady());

    dropReleasedObjects();
    QTRY_COMPARE(liveWebViews(), 0);
}

void TestLinkLayer::deletedWhileLoadingReleasesView()
{
    SilentServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    auto* layer = new LinkLayer(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()), 0);
    QTRY_COMPARE(liveWebViews(), 1);
    delete layer;
    dropReleasedObjects();
    QTRY_COMPARE(liveWebViews(), 0);
}

void TestLinkLayer::loadedStateLoadsNothing()
{
    LinkLayer layer("https://example.org/", QSize(320, 180), LinkLayer::Loaded);
    QVERIFY(layer.isReady());
    QVERIFY(layer.isFinished());
    QVERIFY(layer.playButton()->isShown());
    QCOMPARE(layer.playButton()->picture().size(), QSize(40, 40));
    QCOMPARE(layer.imageSize(), QSize(320, 180));
    QCOMPARE(liveWebViews(), 0);
}

// A link on the page whose page arrives later, put there as an opened book puts it (not by the
// canvas's own insertion): the canvas, at rest meanwhile, shows the page once it has come.
void TestLinkLayer::pageReachesTheCanvasShowingIt()
{
    CanvasWindow::Window w;
    QVERIFY(w.ready());
    auto* link = new LinkLayer(QUrl::fromLocalFile(PAGEMOOR_TEST_DATA_DIR "/canvas/page_blue.html").toString(),
                               QSize(400, 225), 0);
    link->setRect(QRectF(100, 100, 400, 225));
    QList<QPointer<ImageLayer>> layers{link};
    w.canvas->loadSlide(layers, QUrl(), 2, 4);
    // A corner of the layer, away from the play button in its middle.
    const QPoint corner(130, 130);
    QVERIFY(w.grab().pixel(corner) != pageBlue);
    QTRY_COMPARE_WITH_TIMEOUT(link->state(), int(LinkLayer::Loaded), 60000);
    QTRY_COMPARE(w.grab().pixel(corner), pageBlue);
}

int main(int argc, char** argv)
{
    // The web engine wants shared GL contexts set and itself initialised before the application
    // object, and a real X display for its off-screen views.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "tst_linklayer needs an X display: run it under xvfb-run\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    allowWebEngineAsRoot();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngine::initialize();
    QApplication app(argc, argv);
    TestLinkLayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linklayer.moc"
