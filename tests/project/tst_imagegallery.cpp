#include "gallery.h"
#include "localurl.h"
#include "pathsingleton.h"
#include "projectqml.h"
#include "quickscene.h"

#include <QtTest>

// The picture library window, real QML over a real folder tree under the test's own library root.

namespace {

QString root()
{
    return LocalUrl::toPath(PathSingleton::instance()->getPituresLocationUrl());
}

QString urlOf(const QString& relative)
{
    return LocalUrl::fromPath(root() + QLatin1Char('/') + relative).toString();
}

void picture(const QString& relative, QColor colour, QSize size = QSize(160, 90))
{
    const QString path = root() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // Written as PNG whatever the name says: the listing goes by name, the loader by content.
    QVERIFY(image.save(path, "PNG"));
}

} // namespace

class TestImageGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsByCaseSensitiveFilters();
    void foldersHomeAndBack();
    void folderCountsItsPictures();
    void newFolderIsRenamedAtOnce();
    void clashingRenameKeepsTheName();
    void nameMenuWhileRenaming();
    void clipboard();
    void addEmitsFileUrls();
    void searchAndDelete();
    void maximiseAndResize();

private:
    QQuickItem* tile(const QString& name) { return scene->item(QStringLiteral("tile:") + name); }
    bool shown(const char* button) { return scene->item(button)->isVisible(); }
    // A bar button once it has faded in and its row has placed it.
    void press(const char* button)
    {
        QTRY_VERIFY2(scene->item(button)->opacity() == 1.0, button);
        scene->click(scene->item(button));
    }
    bool selected(const QString& name) { return tile(name)->property("selected").toBool(); }
    QString breadcrumb() { return scene->item("breadcrumb")->property("text").toString(); }
    void clickTile(const QString& name) { scene->click(tile(name), QPointF(40, 20)); }
    void holdTile(const QString& name)
    {
        const QPoint p = QuickScene::at(tile(name), QPointF(40, 20));
        QTest::mousePress(&scene->view, Qt::LeftButton, {}, p);
        QTest::qWait(450);
        QTest::mouseRelease(&scene->view, Qt::LeftButton, {}, p);
    }
    // Tiles show once the folder has been read, and settle in their places within 200 ms.
    bool waitForTile(const QString& name)
    {
        const bool found = QTest::qWaitFor([&] { return tile(name) != nullptr; }, 10000);
        QTest::qWait(300);
        return found;
    }

    Gallery gallery;
    QuickScene* scene = nullptr;
    QQuickItem* library = nullptr;
};

void TestImageGallery::initTestCase()
{
    registerProjectQmlTypes();
    QVERIFY(root().endsWith(QStringLiteral("/Веск")));
}

void TestImageGallery::init()
{
    QDir(root()).removeRecursively();
    QDir().mkpath(root());
    picture(QStringLiteral("x.GIF"), Qt::green);
    picture(QStringLiteral("y.Png"), Qt::green);
    picture(QStringLiteral("z.gif"), Qt::red);
    picture(QStringLiteral("w.JPEG"), Qt::blue);
    picture(QStringLiteral("a.png"), Qt::yellow);
    picture(QStringLiteral("b.png"), Qt::cyan);
    picture(QStringLiteral("sub/one.png"), Qt::red);
    picture(QStringLiteral("sub/two.jpg"), Qt::red);
    picture(QStringLiteral("sub/three.jpeg"), Qt::red);
    picture(QStringLiteral("sub/.hidden.png"), Qt::red);

    scene = new QuickScene;
    scene->context()->setContextProperty(QStringLiteral("gallery"), &gallery);
    scene->context()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
    QVERIFY(scene->load(QStringLiteral("LibraryScene.qml")));
    library = scene->item("library");
    QMetaObject::invokeMethod(library, "show");
    QTRY_COMPARE(library->opacity(), 1.0);
    QVERIFY(waitForTile(QStringLiteral("sub")));
}

void TestImageGallery::cleanup()
{
    delete scene;
    scene = nullptr;
}

void TestImageGallery::listsByCaseSensitiveFilters()
{
    for (const char* name : {"z.gif", "w.JPEG", "a.png", "sub"})
        QVERIFY2(tile(QLatin1String(name)), name);
    for (const char* name : {"x.GIF", "y.Png"})
        QVERIFY2(!tile(QLatin1String(name)), name);
    QCOMPARE(breadcrumb(), QStringLiteral("Главная страница"));
    QVERIFY(!shown("homeButton"));
    QVERIFY(!shown("backButton"));
    // The tiles show the pictures themselves, and base names under them.
    QTest::qWait(300);
    const QImage grab = scene->screenshot(QStringLiteral("image_gallery"));
    QVERIFY(QuickScene::near(grab.pixelColor(QuickScene::at(tile("z.gif"), QPointF(80, 45))), Qt::red));
    QVERIFY(QuickScene::near(grab.pixelColor(QuickScene::at(tile("w.JPEG"), QPointF(80, 45))), Qt::blue));
    QCOMPARE(scene->item<QObject>("nameField", tile("w.JPEG"))->property("text").toString(), QStringLiteral("w"));
}

void TestImageGallery::foldersHomeAndBack()
{
    clickTile(QStringLiteral("sub"));
    QVERIFY(waitForTile(QStringLiteral("one.png")));
    QCOMPARE(breadcrumb(), QStringLiteral("Главная страница / sub"));
    QVERIFY(shown("homeButton"));
    QVERIFY(shown("backButton"));

    scene->click(scene->item("homeButton"));
    QVERIFY(waitForTile(QStringLiteral("sub")));
    QCOMPARE(breadcrumb(), QStringLiteral("Главная страница"));
    QVERIFY(!shown("homeButton"));
    QVERIFY(!shown("backButton"));

    // Back from the folder selects it, alone.
    clickTile(QStringLiteral("sub"));
    QVERIFY(waitForTile(QStringLiteral("one.png")));
    scene->click(scene->item("backButton"));
    QVERIFY(waitForTile(QStringLiteral("sub")));
    QTRY_VERIFY(selected(QStringLiteral("sub")));
    QCOMPARE(library->property("selectedElements").toList().size(), 1);
    QVERIFY(scene->item("grid")->property("isUniqueSelection").toBool());
}

void TestImageGallery::folderCountsItsPictures()
{
    holdTile(QStringLiteral("sub"));
    QVERIFY(selected(QStringLiteral("sub")));
    QCOMPARE(library->property("selectedFileCount").toInt(), 3);
    QTRY_VERIFY(shown("createGalleryButton"));
    QVERIFY(shown("addButton"));
    QVERIFY(!shown("backgroundButton"));
    QVERIFY(!shown("underlayButton"));
    QVERIFY(shown("renameButton"));

    // A plain click on a file in multiple mode adds it.
    clickTile(QStringLiteral("a.png"));
    QVERIFY(selected(QStringLiteral("a.png")));
    QCOMPARE(library->property("selectedFileCount").toInt(), 4);
    QTRY_VERIFY(!shown("renameButton"));

    // One file alone offers the background and underlay buttons.
    scene->click(scene->item("grid"), QPointF(5, 5));
    QTRY_COMPARE(library->property("selectedElements").toList().size(), 0);
    clickTile(QStringLiteral("a.png"));
    QTRY_VERIFY(shown("backgroundButton"));
    QVERIFY(shown("underlayButton"));
    QTRY_VERIFY(!shown("createGalleryButton"));
    QSignalSpy background(library, SIGNAL(setBackgroundImage(QVariant)));
    QSignalSpy underlay(library, SIGNAL(setCoverImage(QVariant)));
    press("backgroundButton");
    press("underlayButton");
    QCOMPARE(background.count(), 1);
    QCOMPARE(background.first().first().toString(), urlOf("a.png"));
    QCOMPARE(underlay.first().first().toString(), urlOf("a.png"));
}

void TestImageGallery::newFolderIsRenamedAtOnce()
{
    press("createFolderButton");
    QVERIFY(QFileInfo(root() + QStringLiteral("/Новая папка")).isDir());
    QVERIFY(waitForTile(QStringLiteral("Новая папка")));
    QTRY_VERIFY(selected(QStringLiteral("Новая папка")));
    QVERIFY(tile(QStringLiteral("Новая папка"))->property("editing").toBool());

    scene->type(QStringLiteral("Лето"));
    QTest::keyClick(&scene->view, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo(root() + QStringLiteral("/Лето")).isDir());
    QVERIFY(waitForTile(QStringLiteral("Лето")));
    QTRY_VERIFY(selected(QStringLiteral("Лето")));
    QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/Новая папка")));
}

void TestImageGallery::clashingRenameKeepsTheName()
{
    clickTile(QStringLiteral("a.png"));
    press("renameButton");
    QVERIFY(tile(QStringLiteral("a.png"))->property("editing").toBool());
    scene->type(QStringLiteral("b"));
    QTest::keyClick(&scene->view, Qt::Key_Return);
    QObject* field = scene->item<QObject>("nameField", tile(QStringLiteral("a.png")));
    QCOMPARE(field->property("text").toString(), QStringLiteral("a"));
    QVERIFY(field->property("readOnly").toBool());
    QVERIFY(QFileInfo::exists(root() + QStringLiteral("/a.png")));
    QVERIFY(QFileInfo::exists(root() + QStringLiteral("/b.png")));
}

void TestImageGallery::nameMenuWhileRenaming()
{
    clickTile(QStringLiteral("a.png"));
    press("renameButton");
    QQuickItem* field = scene->item("nameField", tile(QStringLiteral("a.png")));
    const QPoint on = QuickScene::at(field);
    QTest::mousePress(&scene->view, Qt::RightButton, {}, on);
    QTest::mouseRelease(&scene->view, Qt::RightButton, {}, on);
    QQuickItem* clear = nullptr;
    QTRY_VERIFY((clear = scene->item("nameMenu_clear")) && clear->isVisible());
    // The whole name is selected: copy and cut are offered, clearing too.
    QCOMPARE(scene->item("nameMenu_copy")->opacity(), 1.0);
    QCOMPARE(clear->opacity(), 1.0);
    scene->screenshot(QStringLiteral("image_gallery_name_menu"));
    scene->click(clear);
    QCOMPARE(field->property("text").toString(), QString());
    QTRY_VERIFY(field->hasActiveFocus());
    scene->type(QStringLiteral("c"));
    QTest::keyClick(&scene->view, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo::exists(root() + QStringLiteral("/c.png")));
    QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/a.png")));
}

void TestImageGallery::clipboard()
{
    QVERIFY(!shown("pasteButton"));
    clickTile(QStringLiteral("a.png"));
    press("copyButton");
    QTRY_VERIFY(shown("pasteButton"));
    press("pasteButton");
    QVERIFY(waitForTile(QStringLiteral("a (1).png")));
    press("pasteButton");
    QVERIFY(waitForTile(QStringLiteral("a (2).png")));
    QVERIFY(QFileInfo::exists(root() + QStringLiteral("/a.png")));

    // A cut, pasted in a folder, moves the file and empties the clipboard.
    clickTile(QStringLiteral("b.png"));
    press("cutButton");
    clickTile(QStringLiteral("sub"));
    QVERIFY(waitForTile(QStringLiteral("one.png")));
    press("pasteButton");
    QVERIFY(waitForTile(QStringLiteral("b.png")));
    QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/b.png")));
    QCOMPARE(library->property("copiedElements").toList().size(), 0);
    QTRY_VERIFY(!shown("pasteButton"));
}

void TestImageGallery::addEmitsFileUrls()
{
    QSignalSpy added(library, SIGNAL(addElementsToCanvas(QVariant)));
    QSignalSpy gallery(library, SIGNAL(addGalleryToCanvas(QVariant)));
    holdTile(QStringLiteral("z.gif"));
    clickTile(QStringLiteral("w.JPEG"));
    QTRY_VERIFY(shown("addButton"));
    press("addButton");
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toStringList(), QStringList({urlOf("z.gif"), urlOf("w.JPEG")}));
    QCOMPARE(gallery.count(), 0);
    // The window fades out.
    QTRY_VERIFY(!library->isVisible());
}

void TestImageGallery::searchAndDelete()
{
    holdTile(QStringLiteral("a.png"));
    QVERIFY(selected(QStringLiteral("a.png")));
    scene->click(scene->item("searchField"));
    scene->type(QStringLiteral("Z"));
    QTRY_VERIFY(!tile(QStringLiteral("a.png"))->isVisible());
    QVERIFY(tile(QStringLiteral("z.gif"))->isVisible());
    QVERIFY(!tile(QStringLiteral("w.JPEG"))->isVisible());
    // Hidden by the search, the tile leaves the selection.
    QVERIFY(!selected(QStringLiteral("a.png")));

    holdTile(QStringLiteral("z.gif"));
    press("deleteButton");
    QQuickItem* yes = nullptr;
    QTRY_VERIFY((yes = scene->item("deleteYes")) && yes->isVisible());
    scene->screenshot(QStringLiteral("image_gallery_delete"));
    scene->click(yes);
    QTRY_VERIFY(!QFileInfo::exists(root() + QStringLiteral("/z.gif")));
    QVERIFY(QFileInfo::exists(root() + QStringLiteral("/a.png")));
}

void TestImageGallery::maximiseAndResize()
{
    const QRectF normal(library->x(), library->y(), library->width(), library->height());
    QCOMPARE(normal.size(), QSizeF(930, 560));
    QCOMPARE(normal.topLeft(), QPointF(185, 170));

    scene->click(scene->item("maximiseButton"));
    QTRY_COMPARE(QSizeF(library->width(), library->height()), QSizeF(1300, 900));
    QCOMPARE(library->z(), 2.0);
    QVERIFY(!scene->item("resize_right")->isVisible());
    scene->click(scene->item("maximiseButton"));
    QTRY_COMPARE(QRectF(library->x(), library->y(), library->width(), library->height()), normal);

    // The right handle: right and bottom edges, never below the smallest size nor out of the parent.
    const QPoint right = QuickScene::at(scene->item("resize_right"));
    scene->drag(right, {right + QPoint(100, 50)});
    QCOMPARE(QSizeF(library->width(), library->height()), QSizeF(1030, 610));
    const QPoint right2 = QuickScene::at(scene->item("resize_right"));
    scene->drag(right2, {right2 + QPoint(-900, 900)});
    QCOMPARE(QSizeF(library->width(), library->height()), QSizeF(900, 730));

    // The left handle moves the left edge.
    const QPoint left = QuickScene::at(scene->item("resize_left"));
    scene->drag(left, {left + QPoint(-500, 0)});
    QCOMPARE(library->x(), 0.0);
    QCOMPARE(library->width(), 1085.0);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestImageGallery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imagegallery.moc"
