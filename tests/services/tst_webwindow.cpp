/*
 * Exercises the browser window's bookmark list and the close button that floats over the kiosk
 * browser, with typed keys and mouse clicks in a live QML scene. Pages come from a loopback
 * server, and addresses sent to the desktop are caught by a handler that records them. Each test
 * calls openScene() itself, after writing any bookmark files the scene should find at loading;
 * init() empties the bookmark folder beforehand and cleanup() destroys the scene. Results are
 * checked both in the QML properties and in the bookmark files. main() prepares the display and
 * the web engine before the application object exists.
 */
#include "browserfavorites.h"
#include "browsersmanager.h"
#include "owndisplay.h"
#include "quickscene.h"
#include "testsupport.h"
#include "utils.h"
#include "webenginesandbox.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <QtWebEngine>

namespace {

// Accepts each channel within 29 of #3070c0, the background that initTestCase() gives the test
// page, so red may lie from 19 to 77. A change of the page's colour has to be made here too.
bool isPageBlue(const QColor& c)
{
    return qAbs(c.red() - 0x30) < 30 && qAbs(c.green() - 0x70) < 30 && qAbs(c.blue() - 0xc0) < 30;
}

} // namespace

class TestWebWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gridColumns_data();
    void gridColumns();
    void addBookmarkFromTypedAddress();
    void selectRenameAndDelete();
    void entryClickOpensOnlyWebPages();
    void browserCloseButton();

private:
    void openScene();
    QQuickItem* entry(int index) const;
    void pressAndHold(QQuickItem* item);

    LoopbackPage m_loopback;
    QString m_address;
    // Records the addresses that would otherwise leave the program through QDesktopServices.
    UrlHandlerSpy m_handler;
    std::unique_ptr<QuickScene> m_scene;
    // Owned by the scene's engine, so it is valid only from openScene() until cleanup() resets
    // m_scene.
    BrowserFavorites* m_favorites = nullptr;
    Utils m_utils;
};

void TestWebWindow::initTestCase()
{
    m_loopback.start("<html><head><title>Test Page</title></head>"
                     "<body style='margin:0;background:#3070c0'><h1 style='color:white'>Test</h1></body></html>");
    m_address = m_loopback.address();
    // All three schemes go to the spy, so no outside program starts. "file" is included so that a
    // local address that got through would show up in the recorded list.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_handler, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_handler, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_handler, "open");
}

void TestWebWindow::init()
{
    QDir(BrowserFavorites::bookmarkFolder()).removeRecursively();
    m_handler.urls.clear();
}

// Runs after a failed test as well, and takes the scene down while m_utils, which its QML uses,
// still exists.
void TestWebWindow::cleanup()
{
    m_scene.reset();
}

// The objects are published before load(), since the QML looks them up while it is being created.
// The window must be active at the end, or typed keys would not reach it.
void TestWebWindow::openScene()
{
    m_scene = std::make_unique<QuickScene>();
    // As at start-up: the engine is the bookmarks' parent.
    m_favorites = new BrowserFavorites(m_scene->engine());
    m_scene->publish(QStringLiteral("browserFavorites"), m_favorites);
    m_scene->publish(QStringLiteral("utils"), &m_utils);
    // Bookmarks go out through the browser manager's check of the address.
    m_scene->publish(QStringLiteral("browserManager"), new BrowsersManager(m_scene->engine()));
    QVERIFY(m_scene->load(QStringLiteral("test/WebScene.qml"), QPoint(0, 0)));
    m_scene->view.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&m_scene->view));
}

// Gives null while the grid has not yet created that entry, so callers wait for a non-null result
// even when the model's count is already right.
QQuickItem* TestWebWindow::entry(int index) const
{
    QQuickItem* grid = m_scene->item(QStringLiteral("bookmarkGrid"));
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// qWait() keeps the event loop running, which lets the entry's hold timer fire before the release.
// The 450 ms must stay longer than the entry's hold interval, or this turns into a plain click.
void TestWebWindow::pressAndHold(QQuickItem* item)
{
    const QPoint at = QuickScene::at(item) - QPoint(0, 20);
    QTest::mousePress(&m_scene->view, Qt::LeftButton, {}, at);
    QTest::qWait(450);
    QTest::mouseRelease(&m_scene->view, Qt::LeftButton, {}, at);
}

// columns = floor((A − B − 15) / (w + s)), spacing = round(((A − B − 10) − w × columns) / columns),
// w = 260, s = 20, B = 20 at scale 1.
void TestWebWindow::gridColumns_data()
{
    QTest::addColumn<int>("areaWidth");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("spacing");
    // The three rows cover rounding down (63.3 to 63), rounding up (54.7 to 55) and an exact
    // result (152).
    QTest::newRow("A = 1000") << 1000 << 3 << 63; // 965 / 280; (970 − 780) / 3 = 63.3
    QTest::newRow("A = 1918") << 1918 << 6 << 55; // 1883 / 280; (1888 − 1560) / 6 = 54.7
    QTest::newRow("A = 854") << 854 << 2 << 152;  // 819 / 280; (824 − 520) / 2 = 152
}

// The properties are read right after the width is set, with no wait, so the list has to recompute
// its columns in the same step.
void TestWebWindow::gridColumns()
{
    QFETCH(int, areaWidth);
    QFETCH(int, columns);
    QFETCH(int, spacing);
    openScene();
    QQuickItem* window = m_scene->item(QStringLiteral("browserWindow"));
    QObject* favorites = qvariant_cast<QObject*>(window->property("favoritesList"));
    QVERIFY(favorites);
    // The list fills the content area, one pixel in from the window's border on each side.
    window->setWidth(areaWidth + 2);
    QCOMPARE(favorites->property("width").toInt(), areaWidth);
    QCOMPARE(favorites->property("columns").toInt(), columns);
    QCOMPARE(favorites->property("columnSpacing").toInt(), spacing);
}

void TestWebWindow::addBookmarkFromTypedAddress()
{
    openScene();
    QQuickItem* window = m_scene->item(QStringLiteral("browserWindow"));
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    QCOMPARE(window->size(), QSizeF(990, 750));
    // Centred in the 1920 × 1080 scene, which puts the window at (465, 165).
    QCOMPARE(window->position(), QPointF((1920 - 990) / 2, (1080 - 750) / 2));

    QQuickItem* bookmarkButton = m_scene->item(QStringLiteral("bookmarkButton"));
    QVERIFY(!bookmarkButton->isEnabled());
    QTRY_COMPARE(bookmarkButton->opacity(), 0.3);

    QQuickItem* field = m_scene->item(QStringLiteral("addressField"));
    m_scene->moveAndClick(field);
    m_scene->type(m_address);
    QVERIFY(bookmarkButton->isEnabled());
    QTRY_COMPARE(bookmarkButton->opacity(), 1.0);
    QTest::keyClick(&m_scene->view, Qt::Key_Return);
    QVERIFY(window->property("isPanelOpen").toBool());

    // The name takes the page's title.
    QQuickItem* name = m_scene->item(QStringLiteral("bookmarkName"));
    QTRY_COMPARE_WITH_TIMEOUT(name->property("text").toString(), QStringLiteral("Test Page"), 20000);

    // Typing closes the panel; Enter opens it again.
    m_scene->moveAndClick(field);
    // The click may have put the cursor anywhere in the address; End makes sure that the "?" is
    // appended. The empty query changes the address but not the page that is served.
    QTest::keyClick(&m_scene->view, Qt::Key_End);
    m_scene->type(QStringLiteral("?"));
    QVERIFY(!window->property("isPanelOpen").toBool());
    QTest::keyClick(&m_scene->view, Qt::Key_Return);
    QVERIFY(window->property("isPanelOpen").toBool());
    QObject* webView = qvariant_cast<QObject*>(window->property("webView"));
    // The title alone would prove nothing, as the earlier load had the same one. The new address
    // and a finished load must hold as well.
    QTRY_VERIFY_WITH_TIMEOUT(webView->property("url").toUrl().toString().endsWith(QLatin1Char('?')) &&
                                 !webView->property("loading").toBool() &&
                                 name->property("text").toString() == QStringLiteral("Test Page"),
                             20000);
    QQuickItem* panel = m_scene->item(QStringLiteral("bookmarkPanel"));
    QTRY_COMPARE(panel->opacity(), 1.0);

    // The live preview shows the page.
    QQuickItem* preview = m_scene->item(QStringLiteral("bookmarkPreview"));
    // Assigned inside the condition below, so each retry takes a new picture until the page has
    // been painted.
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(isPageBlue((shot = m_scene->screenshot(QStringLiteral("web_window_panel")))
                                            .pixelColor(QuickScene::at(preview) + QPoint(0, 20))),
                             20000);

    QSignalSpy added(m_favorites, &BrowserFavorites::bookmarkAdded);
    QObject* notification = m_scene->item<QObject>(QStringLiteral("notification"));
    m_scene->moveAndClick(m_scene->item(QStringLiteral("doneButton")));
    QTRY_COMPARE(added.size(), 1);
    const QList<QVariant> args = added.first();
    QCOMPARE(args.at(0).toString(), QStringLiteral("http://") + m_address + QStringLiteral("?"));
    QCOMPARE(args.at(1).toString(), QStringLiteral("Test Page"));
    // The third argument is a file URL and needs toLocalFile(), while the fourth is a plain path.
    // The pixel is taken 5 px above the bottom edge, far from the white heading at the top of the
    // page.
    const QImage picture(QUrl(args.at(2).toString()).toLocalFile());
    QVERIFY(!picture.isNull());
    QVERIFY(isPageBlue(picture.pixelColor(picture.width() / 2, picture.height() - 5)));
    QVERIFY(QFileInfo::exists(args.at(3).toString()));
    QCOMPARE(notification->property("texts").toStringList(), QStringList{"Закладка сохранена"});
    QCOMPARE(name->property("text").toString(), QString());
    QVERIFY(!window->property("isPanelOpen").toBool());

    QObject* favorites = qvariant_cast<QObject*>(window->property("favoritesList"));
    QObject* model = qvariant_cast<QObject*>(favorites->property("model"));
    QCOMPARE(model->property("count").toInt(), 1);
    // Serves the picture only; no check depends on this pause.
    QTest::qWait(300);
    m_scene->screenshot(QStringLiteral("web_window_bookmark"));
}

void TestWebWindow::selectRenameAndDelete()
{
    // A second instance fills the folder before the scene loads. Later its unpackBookmarks() shows
    // what is really in the files, independently of the scene's own object.
    BrowserFavorites writer;
    QImage picture(160, 90, QImage::Format_ARGB32);
    picture.fill(QColor(200, 60, 40));
    writer.addBookmarkImage(QUrl(QStringLiteral("https://one.example/")), QStringLiteral("Первая"), picture);
    writer.addBookmarkImage(QUrl(QStringLiteral("https://two.example/")), QStringLiteral("Вторая"), picture);
    openScene();
    QQuickItem* window = m_scene->item(QStringLiteral("browserWindow"));
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    QObject* favorites = qvariant_cast<QObject*>(window->property("favoritesList"));
    QObject* model = qvariant_cast<QObject*>(favorites->property("model"));
    QTRY_COMPARE(model->property("count").toInt(), 2);
    QCOMPARE(m_favorites->bookmarkId(), 2);
    QTRY_VERIFY(entry(1));

    pressAndHold(entry(1));
    QCOMPARE(favorites->property("selectedIndex").toInt(), 1);
    QQuickItem* rename = m_scene->item(QStringLiteral("renameButton"));
    QTRY_COMPARE(rename->parentItem()->parentItem()->opacity(), 1.0);
    m_scene->screenshot(QStringLiteral("web_window_selected"));

    // Renaming to nothing keeps the old name; a new name goes into the file.
    const QString path =
        BrowserFavorites::bookmarkFolder() + QLatin1Char('/') +
        QDir(BrowserFavorites::bookmarkFolder()).entryList({"*.bookmark"}, QDir::Files, QDir::Name).at(1);
    m_scene->moveAndClick(rename);
    // Renaming selects the whole name, so a single Delete empties the field, and in the second
    // round the typed text replaces the old name.
    QTest::keyClick(&m_scene->view, Qt::Key_Delete);
    QTest::keyClick(&m_scene->view, Qt::Key_Return);
    // The list is flat with four strings for each bookmark: index 5 = 4 + 1 is the second
    // bookmark's name and index 7 = 4 + 3 its file path.
    QCOMPARE(writer.unpackBookmarks().at(5), QStringLiteral("Вторая"));
    QQuickItem* nameField = qvariant_cast<QQuickItem*>(entry(1)->property("nameField"));
    QCOMPARE(nameField->property("text").toString(), QStringLiteral("Вторая"));
    m_scene->moveAndClick(rename);
    m_scene->type(QStringLiteral("Новая"));
    QTest::keyClick(&m_scene->view, Qt::Key_Return);
    QCOMPARE(writer.unpackBookmarks().at(5), QStringLiteral("Новая"));
    QCOMPARE(writer.unpackBookmarks().at(7), path);
    QCOMPARE(nameField->property("text").toString(), QStringLiteral("Новая"));

    // Delete asks first; "Да" removes the file and the entry.
    m_scene->moveAndClick(m_scene->item(QStringLiteral("deleteButton")));
    QObject* dialog = qvariant_cast<QObject*>(favorites->property("deleteDialog"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(qvariant_cast<QObject*>(dialog->property("message"))->property("text").toString(),
             QStringLiteral("Удалить закладку?"));
    m_scene->screenshot(QStringLiteral("web_window_delete"));
    QQuickItem* yes = dialog->findChild<QQuickItem*>(QStringLiteral("yesButton"));
    QVERIFY(yes);
    m_scene->moveAndClick(yes);
    QTRY_COMPARE(model->property("count").toInt(), 1);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(favorites->property("selectedIndex").toInt(), -1);
    // Four strings are left, which is one bookmark.
    QCOMPARE(writer.unpackBookmarks().size(), 4);
}

void TestWebWindow::entryClickOpensOnlyWebPages()
{
    BrowserFavorites writer;
    QImage picture(160, 90, QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    writer.addBookmarkImage(QUrl(QStringLiteral("https://one.example/path")), QStringLiteral("web"), picture);
    writer.addBookmarkImage(QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("local"), picture);
    openScene();
    QQuickItem* window = m_scene->item(QStringLiteral("browserWindow"));
    QMetaObject::invokeMethod(window, "show");
    QTRY_COMPARE(window->opacity(), 1.0);
    QTRY_VERIFY(entry(1));
    // The host-less "file:" bookmark sorts first ("_.bookmark" after the stamp).
    for (int i = 0; i < 2; ++i) {
        m_scene->moveAndClick(QuickScene::at(entry(i)) - QPoint(0, 20));
        // Puts the view back to its normal state after each click, so that the second entry can be
        // clicked too.
        m_scene->view.showNormal();
    }
    // Both entries were clicked and "file" has a handler as well, so a single recorded address
    // means that the local one was held back before it reached the desktop.
    QCOMPARE(m_handler.urls, QList<QUrl>{QUrl(QStringLiteral("https://one.example/path"))});
}

// The close button over the kiosk browser: a window of its own at the top menu's right end.
void TestWebWindow::browserCloseButton()
{
    openScene();
    // A window and not an item, so it is searched for from the root by its window type.
    auto* controller = m_scene->root()->findChild<QQuickWindow*>(QStringLiteral("browserController"));
    QVERIFY(controller);
    QVERIFY(!controller->isVisible());
    QCOMPARE(controller->size(), QSize(40, 40));
    // The editor screen places it over the top menu when the browser opens:
    // x = top menu's x + its width − 1.2 × 40 = 1500 + 400 − 48; y = the top menu's y.
    QVERIFY(QMetaObject::invokeMethod(controller, "placeOverAnchor"));
    QCOMPARE(controller->position(), QPoint(1852, 10));

    controller->setVisible(true);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    QTRY_COMPARE(controller->opacity(), 1.0);
    QQuickItem* button = controller->contentItem()->childItems().first();
    // The point (20, 20) is the middle of the 40 × 40 window. The click goes to this window, not
    // to the main view.
    QTest::mouseClick(controller, Qt::LeftButton, {}, button->mapToScene(QPointF(20, 20)).toPoint());
    // The click only raises a request; hiding the window is left to whoever handles it, which the
    // test plays below.
    QCOMPARE(controller->property("closeRequests").toInt(), 1);

    // The editor screen fades it out; at opacity 0 it hides itself.
    controller->setOpacity(0);
    QTRY_VERIFY(!controller->isVisible());
}

int main(int argc, char** argv)
{
    // Typed keys need the keyboard focus, which windows of tests running in parallel would take.
    runOnOwnDisplay(argv);
    allowWebEngineAsRoot();
    // Context sharing and QtWebEngine::initialize() must both come before the application object
    // is constructed, which is why this test has its own main() in place of QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngine::initialize();
    QGuiApplication app(argc, argv);
    // Created after the application and so destroyed before it, as its members need a living
    // application.
    TestWebWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webwindow.moc"
