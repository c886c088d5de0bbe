#include "gallery.h"
#include "itemsettling.h"
#include "librarythumbnails.h"
#include "localurl.h"
#include "pathsingleton.h"
#include "projectqml.h"
#include "quickscene.h"
#include "urllikenames.h"

#include <QQuickAsyncImageProvider>
#include <QtTest>

#include <atomic>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// The picture library window, real QML over a real folder tree under the test's own library root.

namespace {

// The run's own home (made in main).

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

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// How many tiles the window has made, shown or not.
int tileCount(QQuickItem* item)
{
    int count = item->objectName().startsWith(QLatin1String("tile:")) ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        count += tileCount(child);
    return count;
}

// Blue pixels of the scroll handle ("#1f75de") in a column of the grab.
int handlePixels(const QImage& grab, QRect column)
{
    int count = 0;
    for (int y = column.top(); y <= column.bottom(); ++y) {
        for (int x = column.left(); x <= column.right(); ++x)
            count += QuickScene::near(grab.pixelColor(x, y), QColor(0x1f, 0x75, 0xde)) ? 1 : 0;
    }
    return count;
}

// Tile pictures that come only once the test lets them: the library's own decoding, held back.
class HeldThumbnails : public QObject, public QQuickAsyncImageProvider
{
    Q_OBJECT

public:
    class Response : public QQuickImageResponse
    {
    public:
        Response(const QString& path, const QSize& size, HeldThumbnails* gate) : m_path(path), m_size(size)
        {
            connect(gate, &HeldThumbnails::opened, this, &Response::finish, Qt::QueuedConnection);
            if (gate->m_open)
                QMetaObject::invokeMethod(this, &Response::finish, Qt::QueuedConnection);
        }
        QQuickTextureFactory* textureFactory() const override
        {
            return QQuickTextureFactory::textureFactoryForImage(m_image);
        }

    private:
        void finish()
        {
            if (m_done)
                return;
            m_done = true;
            m_image = LibraryThumbnails::decode(m_path, m_size);
            emit finished();
        }

        const QString m_path;
        const QSize m_size;
        QImage m_image;
        bool m_done = false;
    };

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& size) override
    {
        return new Response(LibraryThumbnails::pathOf(id), size, this);
    }
    void open()
    {
        m_open = true;
        emit opened();
    }

signals:
    void opened();

private:
    std::atomic<bool> m_open{false};
};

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
    void namesThatLookLikeUrls_data();
    void namesThatLookLikeUrls();
    void closedWindowHoldsNothing();
    void bigFolderMakesOnlyTheTilesInView();
    void changedAndBrokenFiles();
    void linksHiddenAndSpecialEntries();
    void picturesInViewAreReadOnce();
    void waitingDotsOnlyForSlowPictures();
    void bottomBarLabelsStandApart();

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
    // Tiles show once the folder has been read, and move into their places; the window fades in.
    bool waitForTile(const QString& name)
    {
        return QTest::qWaitFor([&] { return tile(name) != nullptr; }, 10000) && waitStill(tile(name)) &&
               QTest::qWaitFor([&] { return library->opacity() == 1.0; }, 10000);
    }

    // The library window in a scene of its own, with the objects it reaches; not shown yet. Its
    // tiles' pictures come from `thumbnails` when given.
    bool loadLibrary(QQuickImageProvider* thumbnails = nullptr)
    {
        scene = new QuickScene;
        scene->context()->setContextProperty(QStringLiteral("gallery"), &gallery);
        scene->context()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
        if (thumbnails)
            scene->engine()->addImageProvider(LibraryThumbnails::providerName, thumbnails);
        else
            addLibraryThumbnails(scene->engine());
        if (!scene->load(QStringLiteral("LibraryScene.qml")))
            return false;
        library = scene->item("library");
        return library != nullptr;
    }

    Gallery gallery;
    QuickScene* scene = nullptr;
    QQuickItem* library = nullptr;
};

void TestImageGallery::initTestCase()
{
    registerProjectQmlTypes();
    QVERIFY(root().endsWith(QStringLiteral("/Веск")));
    // Every set-up empties the library root: it must be the one of this run's own home.
    // Every test runs on a home of its own (run_isolated.sh, or tests/common/ownhome.cpp by hand).
    QVERIFY(root().startsWith(qEnvironmentVariable("PAGEMOOR_TEST_HOME") + QLatin1Char('/')));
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

    QVERIFY(loadLibrary());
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
    for (const char* name : {"z.gif", "w.JPEG"}) {
        QTRY_COMPARE(scene->item("picture", tile(QLatin1String(name)))->property("status").toInt(), 1);
        QVERIFY(waitStill(tile(QLatin1String(name))));
    }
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
    // The search leaves only the matching tiles in the grid.
    QTRY_VERIFY(!tile(QStringLiteral("a.png")) || !tile(QStringLiteral("a.png"))->isVisible());
    QVERIFY(tile(QStringLiteral("z.gif"))->isVisible());
    QVERIFY(!tile(QStringLiteral("w.JPEG")) || !tile(QStringLiteral("w.JPEG"))->isVisible());
    // Hidden by the search, the tile leaves the selection.
    QCOMPARE(library->property("selectedElements").toList().size(), 0);

    holdTile(QStringLiteral("z.gif"));
    press("deleteButton");
    // The shared yes/no question.
    QQuickItem* yes = nullptr;
    QTRY_VERIFY((yes = scene->item("yesButton")) && yes->isVisible());
    QCOMPARE(scene->item<QObject>("deleteDialog")->property("message").value<QObject*>()->property("text").toString(),
             QStringLiteral("Удалить?"));
    QTRY_VERIFY(scene->item<QObject>("deleteDialog")->property("opened").toBool());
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
    QCOMPARE(library->position(), QPointF(0, 0));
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

void TestImageGallery::namesThatLookLikeUrls_data()
{
    QTest::addColumn<QString>("name");
    // A neighbour that a name read as a URL would reach instead ("" for none); it must stay as it is.
    QTest::addColumn<QString>("decoy");

    for (const UrlLikeName& name : kUrlLikeNames)
        QTest::newRow(name.stem) << QString::fromUtf8(name.stem) + QStringLiteral(".png")
                                 << QString::fromUtf8(name.decoy);
}

// Every route of the window acts on exactly the named file: its tile's picture, the background and
// underlay buttons, adding to the page, copy and paste, deleting a copy, renaming a copy, cutting
// the file and pasting it into a folder, deleting it there, and opening a folder whose name holds "#".
void TestImageGallery::namesThatLookLikeUrls()
{
    QFETCH(QString, name);
    QFETCH(QString, decoy);

    picture(name, Qt::green);
    const QString file = root() + QLatin1Char('/') + name;
    const QByteArray original = contentOf(file);
    QString decoyPath;
    if (!decoy.isEmpty()) {
        decoyPath = root() + QLatin1Char('/') + decoy;
        if (decoy.endsWith(QLatin1String(".png")))
            picture(decoy, Qt::magenta);
        else
            QVERIFY(QFile(decoyPath).open(QIODevice::WriteOnly));
    }
    const QByteArray decoyBefore = decoyPath.isEmpty() ? QByteArray() : contentOf(decoyPath);

    const QString folder = QFileInfo(file).absolutePath();
    const QString fileName = QFileInfo(file).fileName();
    if (folder != root()) {
        const QString folderName = QFileInfo(folder).fileName();
        QVERIFY(waitForTile(folderName));
        clickTile(folderName);
        const bool opened = waitForTile(fileName);
        QCOMPARE(breadcrumb(), QStringLiteral("Главная страница / ") + folderName);
        QVERIFY2(opened, qPrintable(library->property("currentFolder").toString() + QLatin1Char(' ') +
                                    library->property("listing").value<QObject*>()->property("folder").toString()));
        QVERIFY(!tile(QFileInfo(decoy).fileName()));
    }
    QVERIFY(waitForTile(fileName));
    QTRY_COMPARE(scene->item("picture", tile(fileName))->property("status").toInt(), 1);
    const QImage shown = scene->grab();
    QVERIFY(QuickScene::near(shown.pixelColor(QuickScene::at(tile(fileName), QPointF(80, 45))), Qt::green));

    QSignalSpy background(library, SIGNAL(setBackgroundImage(QVariant)));
    QSignalSpy underlay(library, SIGNAL(setCoverImage(QVariant)));
    clickTile(fileName);
    press("backgroundButton");
    press("underlayButton");
    QCOMPARE(QUrl(background.first().first().toString()).toLocalFile(), file);
    QCOMPARE(QUrl(underlay.first().first().toString()).toLocalFile(), file);

    // To the page.
    QSignalSpy added(library, SIGNAL(addElementsToCanvas(QVariant)));
    press("addButton");
    QCOMPARE(added.count(), 1);
    const QStringList urls = added.first().first().toStringList();
    QCOMPARE(urls.size(), 1);
    QCOMPARE(QUrl(urls.first()).toLocalFile(), file);
    // Adding closes the window; it opens again on the same folder.
    QTRY_VERIFY(!library->isVisible());
    QMetaObject::invokeMethod(library, "show");
    QTRY_COMPARE(library->opacity(), 1.0);
    QVERIFY(waitForTile(fileName));

    // A click on the empty area ends the selection, so the next click selects one tile alone.
    const auto selectOnly = [&](const QString& name) {
        QQuickItem* grid = scene->item("grid");
        scene->click(grid, QPointF(5, 5));
        QVERIFY(waitForTile(name));
        QTRY_VERIFY(!selected(name));
        // Scrolled to its row: a rename or paste brings the view to the tile it made.
        grid->setProperty("contentY", tile(name)->y() - grid->property("topMargin").toReal());
        QVERIFY(waitForTile(name));
        clickTile(name);
        QTRY_VERIFY(selected(name));
    };

    // A copy beside it keeps the name with " (1)" and is deleted again, beside the decoy.
    const QString base = fileName.left(fileName.indexOf(QLatin1Char('.')));
    const QString copyName = base + QStringLiteral(" (1).png");
    const QString copyPath = folder + QLatin1Char('/') + copyName;
    const auto copyBeside = [&] {
        selectOnly(fileName);
        press("copyButton");
        press("pasteButton");
        QVERIFY(waitForTile(copyName));
        QCOMPARE(contentOf(copyPath), original);
    };
    const auto deleteSelected = [&](const QString& path) {
        press("deleteButton");
        QQuickItem* yes = nullptr;
        QTRY_VERIFY((yes = scene->item("yesButton")) && yes->isVisible());
        QTRY_VERIFY(scene->item<QObject>("deleteDialog")->property("opened").toBool());
        scene->click(yes);
        QTRY_VERIFY(!QFileInfo::exists(path));
        // The question fades out before the window takes presses again.
        QTRY_VERIFY(!scene->item<QObject>("deleteDialog")->property("visible").toBool());
    };
    copyBeside();
    if (QTest::currentTestFailed())
        return;
    selectOnly(copyName);
    deleteSelected(copyPath);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!tile(copyName));
    QCOMPARE(contentOf(file), original);
    if (!decoyPath.isEmpty())
        QCOMPARE(contentOf(decoyPath), decoyBefore);

    // Copied again and renamed.
    copyBeside();
    if (QTest::currentTestFailed())
        return;
    selectOnly(copyName);
    press("renameButton");
    scene->type(QStringLiteral("renamed"));
    QTest::keyClick(&scene->view, Qt::Key_Return);
    QVERIFY(waitForTile(QStringLiteral("renamed.png")));
    QVERIFY(!QFileInfo::exists(copyPath));
    QCOMPARE(contentOf(folder + QStringLiteral("/renamed.png")), original);
    // The folder read again without the copy ("100% (1).png" stood before "100%.png").
    QTRY_VERIFY(!tile(copyName));

    // The file itself cut and pasted into a folder, and deleted there.
    selectOnly(fileName);
    press("cutButton");
    QVERIFY(scene->item("homeButton")->isVisible() == (folder != root()));
    if (folder != root()) {
        scene->click(scene->item("homeButton"));
        QVERIFY(waitForTile(QStringLiteral("sub")));
    }
    // A click on the empty area ends the selection, so the next click opens the folder; the
    // folders are in the first row.
    scene->click(scene->item("grid"), QPointF(5, 5));
    QMetaObject::invokeMethod(scene->item("grid"), "positionViewAtBeginning");
    QVERIFY(waitForTile(QStringLiteral("sub")));
    clickTile(QStringLiteral("sub"));
    QVERIFY(waitForTile(QStringLiteral("one.png")));
    press("pasteButton");
    const QString moved = root() + QStringLiteral("/sub/") + fileName;
    QVERIFY(waitForTile(fileName));
    QCOMPARE(contentOf(moved), original);
    QVERIFY(!QFileInfo::exists(file));
    selectOnly(fileName);
    deleteSelected(moved);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo::exists(root() + QStringLiteral("/sub/one.png")));
    QCOMPARE(contentOf(folder + QStringLiteral("/renamed.png")), original);
    if (!decoyPath.isEmpty())
        QCOMPARE(contentOf(decoyPath), decoyBefore);
}

// Nothing of the library's folders is read while the window is closed: at start and after it has
// been shown and closed again, it holds no listing and no tiles, and the root is not opened.
void TestImageGallery::closedWindowHoldsNothing()
{
    QMetaObject::invokeMethod(library, "hide");
    QTRY_VERIFY(!library->isVisible());
    QVERIFY(library->property("listing").value<QObject*>() == nullptr);
    QTRY_COMPARE(tileCount(library), 0);
    delete scene;
    scene = nullptr;
    // Pictures of the closed window still being decoded would be seen opening files.
    QThreadPool::globalInstance()->waitForDone();

    const int watch = inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(root()).constData(), IN_OPEN | IN_ACCESS) >= 0);
    QVERIFY(loadLibrary());
    QTest::qWait(500);
    char events[4096];
    const ssize_t closedBytes = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < closedBytes;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        qWarning("opened: %s (mask %x)", event->len ? event->name : ".", event->mask);
        at += sizeof(inotify_event) + event->len;
    }
    QCOMPARE(closedBytes, ssize_t(-1));
    QCOMPARE(tileCount(library), 0);

    // The same watch sees the root read once the window opens.
    QMetaObject::invokeMethod(library, "show");
    QVERIFY(waitForTile(QStringLiteral("sub")));
    QVERIFY(read(watch, events, sizeof events) > 0);
    close(watch);
}

// 3,000 pictures: only the tiles in view (and a few rows around them) exist, also after scrolling to
// the end; the scroll handle shows for this folder and not for one that fits.
void TestImageGallery::bigFolderMakesOnlyTheTilesInView()
{
    const int kFiles = 3000;
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(QDir().mkpath(root() + QStringLiteral("/big")));
    QVERIFY(image.save(root() + QStringLiteral("/big/p0000.png")));
    for (int i = 1; i < kFiles; ++i) {
        QVERIFY(QFile::copy(root() + QStringLiteral("/big/p0000.png"),
                            root() + QStringLiteral("/big/p%1.png").arg(i, 4, 10, QLatin1Char('0'))));
    }
    QQuickItem* bar = scene->item("scrollBar");
    const QRect barColumn(QuickScene::at(bar, QPointF(0, 0)),
                          QuickScene::at(bar, QPointF(bar->width() - 1, bar->height() - 1)));
    // "sub" fits in one row: no handle.
    clickTile(QStringLiteral("sub"));
    QVERIFY(waitForTile(QStringLiteral("one.png")));
    QCOMPARE(handlePixels(scene->grab(), barColumn), 0);
    scene->click(scene->item("homeButton"));
    QVERIFY(waitForTile(QStringLiteral("big")));

    clickTile(QStringLiteral("big"));
    QVERIFY(waitForTile(QStringLiteral("p0000.png")));
    QTRY_COMPARE(library->property("listing").value<QObject*>()->property("count").toInt(), kFiles);
    QVERIFY2(tileCount(library) < 120, qPrintable(QString::number(tileCount(library))));
    QTRY_COMPARE(scene->item("picture", tile(QStringLiteral("p0000.png")))->property("status").toInt(), 1);
    QImage grab = scene->screenshot(QStringLiteral("image_gallery_big_top"));
    QVERIFY(handlePixels(grab, barColumn) > 0);
    QVERIFY(QuickScene::near(grab.pixelColor(QuickScene::at(tile(QStringLiteral("p0000.png")), QPointF(80, 45))),
                             Qt::darkCyan));

    // A press at the bottom of the scroll bar takes the view to the end.
    scene->click(bar, QPointF(bar->width() / 2, bar->height() - 2));
    QVERIFY(waitForTile(QStringLiteral("p2999.png")));
    QVERIFY(!tile(QStringLiteral("p0000.png")));
    QVERIFY2(tileCount(library) < 120, qPrintable(QString::number(tileCount(library))));
    QTRY_COMPARE(scene->item("picture", tile(QStringLiteral("p2999.png")))->property("status").toInt(), 1);
    grab = scene->screenshot(QStringLiteral("image_gallery_big_end"));
    QVERIFY(QuickScene::near(grab.pixelColor(QuickScene::at(tile(QStringLiteral("p2999.png")), QPointF(80, 45))),
                             Qt::darkCyan));

    // Home: the big folder's listing and tiles are gone.
    QPointer<QObject> bigListing = library->property("listing").value<QObject*>();
    scene->click(scene->item("homeButton"));
    QVERIFY(waitForTile(QStringLiteral("sub")));
    QTRY_VERIFY(bigListing.isNull());
    QVERIFY(tileCount(library) < 20);
}

// A picture replaced on disk shows its new picture the next time its folder opens; files that
// cannot be read as pictures (garbage, a cut-off PNG) show the broken-picture mark.
void TestImageGallery::changedAndBrokenFiles()
{
    const QString a = root() + QStringLiteral("/a.png");
    QTRY_COMPARE(scene->item("picture", tile(QStringLiteral("a.png")))->property("status").toInt(), 1);
    QVERIFY(QuickScene::near(scene->grab().pixelColor(QuickScene::at(tile(QStringLiteral("a.png")), QPointF(80, 45))),
                             Qt::yellow));
    QMetaObject::invokeMethod(library, "hide");
    QTRY_VERIFY(!library->isVisible());
    picture(QStringLiteral("a.png"), Qt::magenta);
    {
        QFile file(a);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    {
        QFile garbage(root() + QStringLiteral("/garbage.png"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a picture at all");
    }
    {
        const QByteArray png = contentOf(a);
        QFile cut(root() + QStringLiteral("/cut.png"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(png.left(40));
    }
    // A pipe is no plain file: it is not listed at all.
    QCOMPARE(mkfifo(QFile::encodeName(root() + QStringLiteral("/pipe.png")).constData(), 0600), 0);

    QMetaObject::invokeMethod(library, "show");
    QVERIFY(waitForTile(QStringLiteral("cut.png")));
    QVERIFY(!tile(QStringLiteral("pipe.png")));
    QTRY_COMPARE(scene->item("picture", tile(QStringLiteral("a.png")))->property("status").toInt(), 1);
    const QImage grab = scene->screenshot(QStringLiteral("image_gallery_changed_and_broken"));
    QVERIFY(
        QuickScene::near(grab.pixelColor(QuickScene::at(tile(QStringLiteral("a.png")), QPointF(80, 45))), Qt::magenta));
    for (const char* name : {"garbage.png", "cut.png"}) {
        QQuickItem* mark = nullptr;
        QTRY_VERIFY2((mark = scene->item("brokenMark", tile(QLatin1String(name)))) && mark->isVisible(), name);
        QVERIFY2(QuickScene::near(scene->grab().pixelColor(QuickScene::at(mark)), QColor(0xad, 0x09, 0x09), 30), name);
    }
}

// The folder's entries by their kind, not their names: links count as what they lead to, broken
// links, hidden entries and pipes are left out; folders come first whatever their names, then files
// by suffix and name.
void TestImageGallery::linksHiddenAndSpecialEntries()
{
    QMetaObject::invokeMethod(library, "hide");
    QTRY_VERIFY(!library->isVisible());
    const auto linkAt = [](const QString& target, const QString& name) {
        return symlink(QFile::encodeName(target).constData(),
                       QFile::encodeName(root() + QLatin1Char('/') + name).constData()) == 0;
    };
    QVERIFY(linkAt(root() + QStringLiteral("/sub"), QStringLiteral("linked")));
    QVERIFY(linkAt(root() + QStringLiteral("/b.png"), QStringLiteral("alias.png")));
    QVERIFY(linkAt(root() + QStringLiteral("/nowhere.png"), QStringLiteral("gone.png")));
    QVERIFY(QDir(root()).mkdir(QStringLiteral("holiday.png")));
    QVERIFY(QDir(root()).mkdir(QStringLiteral(".cache")));
    picture(QStringLiteral(".secret.png"), Qt::red);
    QCOMPARE(mkfifo(QFile::encodeName(root() + QStringLiteral("/fifo.png")).constData(), 0600), 0);

    QMetaObject::invokeMethod(library, "show");
    QVERIFY(waitForTile(QStringLiteral("alias.png")));
    QObject* listing = library->property("listing").value<QObject*>();
    QStringList names;
    for (int i = 0; i < listing->property("count").toInt(); ++i) {
        QVariant name;
        QMetaObject::invokeMethod(listing, "get", Q_RETURN_ARG(QVariant, name), Q_ARG(int, i),
                                  Q_ARG(QString, QStringLiteral("fileName")));
        names << name.toString();
    }
    QCOMPARE(names, QStringList({"holiday.png", "linked", "sub", "w.JPEG", "z.gif", "a.png", "alias.png", "b.png"}));
    QTRY_COMPARE(scene->item("picture", tile(QStringLiteral("alias.png")))->property("status").toInt(), 1);
    const QImage grab = scene->screenshot(QStringLiteral("image_gallery_links"));
    QVERIFY(QuickScene::near(grab.pixelColor(QuickScene::at(tile(QStringLiteral("alias.png")), QPointF(80, 45))),
                             Qt::cyan));

    // The link to a folder opens as that folder.
    clickTile(QStringLiteral("linked"));
    QVERIFY(waitForTile(QStringLiteral("one.png")));
    QVERIFY(tile(QStringLiteral("two.jpg")));
    QVERIFY(!tile(QStringLiteral(".hidden.png")));
}

// Opening a folder reads each picture in view once: the decode started as soon as the folder was
// read is the one its tile shows.
void TestImageGallery::picturesInViewAreReadOnce()
{
    const int kPictures = 30;
    for (int i = 0; i < kPictures; ++i)
        picture(QStringLiteral("many/p%1.png").arg(i, 2, 10, QLatin1Char('0')), Qt::darkGreen);
    QVERIFY(waitForTile(QStringLiteral("many")));
    const int watch = inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(root() + QStringLiteral("/many")).constData(), IN_OPEN) >= 0);

    clickTile(QStringLiteral("many"));
    QVERIFY(waitForTile(QStringLiteral("p00.png")));
    QStringList withTiles;
    for (int i = 0; i < kPictures; ++i) {
        const QString name = QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
        if (tile(name))
            withTiles << name;
    }
    QVERIFY2(withTiles.size() >= 8 && withTiles.size() < kPictures, qPrintable(withTiles.join(' ')));
    for (const QString& name : withTiles)
        QTRY_COMPARE(scene->item("picture", tile(name))->property("status").toInt(), 1);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    scene->screenshot(QStringLiteral("image_gallery_read_once"));

    QHash<QString, int> opens;
    char events[16384];
    ssize_t bytes;
    while ((bytes = read(watch, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < bytes;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len)
                ++opens[QFile::decodeName(event->name)];
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    for (const QString& name : withTiles)
        QVERIFY2(opens.value(name) == 1, qPrintable(name + QStringLiteral(": ") + QString::number(opens.value(name))));
    for (auto it = opens.cbegin(); it != opens.cend(); ++it)
        QVERIFY2(it.value() <= 1, qPrintable(it.key()));
}

// A picture that takes a moment shows bouncing dots until it comes; one that comes at once never
// shows them.
void TestImageGallery::waitingDotsOnlyForSlowPictures()
{
    delete scene;
    scene = nullptr;
    auto* held = new HeldThumbnails;
    QVERIFY(loadLibrary(held));
    QMetaObject::invokeMethod(library, "show");
    QVERIFY(QTest::qWaitFor([&] { return tile(QStringLiteral("a.png")) != nullptr; }, 10000));
    QQuickItem* picture = scene->item("picture", tile(QStringLiteral("a.png")));
    QQuickItem* dots = scene->item("waitingDots", tile(QStringLiteral("a.png")));
    QCOMPARE(picture->property("status").toInt(), 2);
    QVERIFY(!dots->property("active").toBool());

    // The dots' colour within the picture's frame.
    const auto dotPixels = [this](const QString& name) {
        QQuickItem* frame = scene->item("picture", tile(name));
        const QImage grab = scene->grab();
        int count = 0;
        for (int y = 0; y < int(frame->height()); ++y) {
            for (int x = 0; x < int(frame->width()); ++x)
                count +=
                    QuickScene::near(grab.pixelColor(QuickScene::at(frame, QPointF(x, y))), QColor(0x9d, 0xb2, 0xb2))
                        ? 1
                        : 0;
        }
        return count;
    };
    QTRY_VERIFY(dots->property("active").toBool());
    QTRY_VERIFY(dotPixels(QStringLiteral("a.png")) > 60);
    scene->screenshot(QStringLiteral("image_gallery_waiting"));

    held->open();
    QTRY_COMPARE(picture->property("status").toInt(), 1);
    QVERIFY(!dots->property("active").toBool());
    QTRY_COMPARE(dotPixels(QStringLiteral("a.png")), 0);
    QVERIFY(QuickScene::near(scene->grab().pixelColor(QuickScene::at(picture, QPointF(80, 45))), Qt::yellow));

    // Pictures that come at once: no tile ever shows the dots.
    clickTile(QStringLiteral("sub"));
    QVERIFY(waitForTile(QStringLiteral("one.png")));
    QTest::qWait(400);
    for (const char* name : {"one.png", "two.jpg", "three.jpeg"}) {
        QCOMPARE(scene->item("picture", tile(QLatin1String(name)))->property("status").toInt(), 1);
        QVERIFY2(!scene->item("waitingDots", tile(QLatin1String(name)))->property("late").toBool(), name);
    }
}

// The bottom bar's buttons, labels included, never overlap each other nor a resize handle.
void TestImageGallery::bottomBarLabelsStandApart()
{
    clickTile(QStringLiteral("a.png"));
    QTRY_VERIFY(shown("backgroundButton"));
    const char* buttons[] = {"copyButton",          "pasteButton", "cutButton",        "selectAllButton",
                             "createGalleryButton", "addButton",   "backgroundButton", "underlayButton",
                             "renameButton",        "deleteButton"};
    QList<QPair<QString, QRectF>> rects;
    for (const char* name : buttons) {
        QQuickItem* button = scene->item(name);
        if (!button->isVisible())
            continue;
        QTRY_COMPARE(button->opacity(), 1.0);
        rects.append({QLatin1String(name), button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))});
    }
    for (const char* name : {"resize_left", "resize_right"}) {
        QQuickItem* handle = scene->item(name);
        rects.append({QLatin1String(name), handle->mapRectToScene(QRectF(0, 0, handle->width(), handle->height()))});
    }
    QVERIFY(rects.size() >= 9);
    for (int i = 0; i < rects.size(); ++i) {
        for (int j = i + 1; j < rects.size(); ++j) {
            QVERIFY2(!rects[i].second.intersects(rects[j].second),
                     qPrintable(rects[i].first + QStringLiteral(" / ") + rects[j].first));
        }
    }
    scene->screenshot(QStringLiteral("image_gallery_bottom_bar"));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    TestImageGallery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imagegallery.moc"
