#include "../canvas/videoclips.h"
#include "filedialogtyping.h"
#include "itemsettling.h"
#include "localurl.h"
#include "pathsingleton.h"
#include "shellwindow.h"
#include "urllikenames.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>

// Files whose names hold URL syntax ("#", "?", "%41", "%", a space, Cyrillic, a folder "f#g"),
// picked in the editor screen's real file dialogs or handed over as the picture library hands them:
// each route must act on exactly that file. Also the book dialogs: where they start, the suffix of
// a typed name and a failed "Сохранить как".

namespace {

void addNames()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QColor>("colour");
    for (const UrlLikeName& name : kUrlLikeNames)
        QTest::newRow(name.stem) << QString::fromUtf8(name.stem) << name.colour;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString videoFolder()
{
    return LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl());
}

// The names the dialog's list shows in its current folder, under its current filter.
QStringList listedNames(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!view)
        return names;
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        names << model->index(row, 0, view->rootIndex()).data().toString();
    return names;
}

} // namespace

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dialogsStartWhereTheUserWorks();
    void insertedPictures_data() { addNames(); }
    void insertedPictures();
    void insertedFromTheLibrary_data() { addNames(); }
    void insertedFromTheLibrary();
    void backgroundAndUnderlay_data() { addNames(); }
    void backgroundAndUnderlay();
    void videos_data() { addNames(); }
    void videos();
    void narration_data() { addNames(); }
    void narration();
    void saveAsAndOpen_data() { addNames(); }
    void saveAsAndOpen();
    void typedNameGetsTheFilterSuffix_data();
    void typedNameGetsTheFilterSuffix();
    void failedSaveAsKeepsTheLastGoodFile();

private:
    QString path(const QString& stem, const QString& suffix) const { return names + '/' + stem + '.' + suffix; }
    QObject* canvas() { return shell->byId(QStringLiteral("paint_canvas")); }
    QAbstractItemModel* model() { return qobject_cast<QAbstractItemModel*>(shell->byId("left_menu.slideModel")); }
    QQuickItem* canvasItem() { return shell->item(QStringLiteral("paintCanvas")); }
    QColor canvasPixel(QPointF local)
    {
        const QImage grab = shell->window->grabWindow();
        return grab.pixelColor(ShellWindow::scenePoint(canvasItem(), local));
    }
    QFileDialog* waitForDialog();
    void clickPanelButton(const QString& objectName);
    void saveAs(const QString& typed, int filter = 0);

    std::unique_ptr<ShellWindow> shell;
    QString names;
    QString home;
    QByteArray sibling;
};

void TestFileNames::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    home = QDir::homePath();
    names = home + QStringLiteral("/names");
    // The sibling that a name cut at its "#" would reach.
    sibling = QByteArray("not a picture, a sound, a video or a book");
    QVERIFY(writeBytes(names + QStringLiteral("/note"), sibling));
    const QString clip = home + QStringLiteral("/clip.mp4");
    QVERIFY(VideoClips::make(clip, QStringLiteral("mp4")));
    const QByteArray wave = QByteArray("RIFF") + QByteArray(40, '\0');
    for (const UrlLikeName& name : kUrlLikeNames) {
        const QString stem = QString::fromUtf8(name.stem);
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(name.colour);
        QDir().mkpath(QFileInfo(path(stem, "png")).absolutePath());
        QVERIFY(picture.save(path(stem, "png")));
        QVERIFY(QFile::copy(clip, path(stem, "mp4")));
        QVERIFY(writeBytes(path(stem, "wav"), wave + stem.toUtf8()));
    }
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")));

    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
}

void TestFileNames::cleanupTestCase()
{
    shell.reset();
    QCOMPARE(contents(names + QStringLiteral("/note")), sibling);
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

QFileDialog* TestFileNames::waitForDialog()
{
    QFileDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = shownFileDialog()) != nullptr; }, 5000)) {
        shell->window->grabWindow().save(grabPath(QStringLiteral("filenames_no_dialog.png")));
        return nullptr;
    }
    return QTest::qWaitForWindowExposed(dialog) ? dialog : nullptr;
}

void TestFileNames::clickPanelButton(const QString& objectName)
{
    QQuickItem* button = shell->item(objectName);
    QVERIFY(button && button->isVisible());
    // The busy popup of a save or an open takes every press until it has faded out.
    QTRY_VERIFY(!shell->eval(QStringLiteral("main_window.loading_popup.visible")).toBool());
    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
    shell->click(ShellWindow::scenePoint(button));
}

// "Сохранить как" pressed, `typed` entered under the filter at `filter` (chosen with the keys).
void TestFileNames::saveAs(const QString& typed, int filter)
{
    clickPanelButton(QStringLiteral("btnSaveAs"));
    QFileDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    types->setFocus();
    for (int i = types->currentIndex(); i < filter; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(dialog->selectedNameFilter(), dialog->nameFilters().at(filter));
    typeName(dialog, typed);
    QTRY_VERIFY(!dialog->isVisible());
}

// The video dialog starts on the desktop at its first opening already, the book dialogs too; without
// a desktop folder they start at home. The narration's starts in home + "/Music", else at home.
void TestFileNames::dialogsStartWhereTheUserWorks()
{
    const QString desktop = home + QStringLiteral("/Desktop");
    const QString music = home + QStringLiteral("/Music");
    struct Opening
    {
        QString how;        // QML that opens the dialog
        QString withFolder; // the folder it starts in when that folder exists
    };
    const QList<Opening> openings = {
        {"right_menu.rightMenuToolsClicked('btn_video')", desktop},
        {"left_menu.saveAs()", desktop},
        {"left_menu.showOpenDialog()", desktop},
        {"soundWorkerQml.show()", music},
    };
    QVERIFY(!QFileInfo::exists(music));
    for (const bool exists : {true, false}) {
        if (exists)
            QVERIFY(QDir().mkpath(music));
        else
            QVERIFY(QDir(desktop).removeRecursively() && QDir(music).removeRecursively());
        for (const Opening& opening : openings) {
            // The Music folder is made after the first round's narration dialog had shown home.
            shell->eval(opening.how);
            QFileDialog* dialog = waitForDialog();
            QVERIFY2(dialog, qPrintable(opening.how));
            const QString expected = exists ? opening.withFolder : home;
            QCOMPARE(dialog->directory().absolutePath(), expected);
            if (exists && opening.how.contains("btn_video"))
                dialog->grab().save(grabPath(QStringLiteral("filenames_video_dialog_first.png")));
            dialog->reject();
            QTRY_VERIFY(!shownFileDialog());
            QTest::qWait(100);
        }
    }
    QVERIFY(QDir().mkpath(desktop));
}

// The picture library hands the canvas local-file URLs of pictures and folders: the picture of that
// very name is inserted, also from the folder "f#g".
void TestFileNames::insertedPictures()
{
    QFETCH(QString, stem);
    QFETCH(QColor, colour);
    const QString file = path(stem, "png");
    const QList<QUrl> pick = stem.contains('/') ? QList<QUrl>{LocalUrl::fromPath(QFileInfo(file).absolutePath())}
                                                : QList<QUrl>{LocalUrl::fromPath(file)};
    QVERIFY(QMetaObject::invokeMethod(canvas(), "addImages", Q_ARG(QList<QUrl>, pick)));
    QCOMPARE(canvas()->property("selectedLayersSize").toInt(), 1);
    QTest::qWait(150);
    // Inside the centred 320 x 180 picture, clear of the selection frame's handles.
    const QColor shown = canvasPixel(QPointF(canvasItem()->width() / 2 - 50, canvasItem()->height() / 2 - 55));
    if (QTest::currentDataTag() == QByteArray("note#1"))
        shell->window->grabWindow().save(grabPath(QStringLiteral("filenames_inserted_note1.png")));
    QVERIFY2(near(shown.rgb(), colour), qPrintable(shown.name()));
    shell->eval(QStringLiteral("paint_canvas.deleteSelectedLayers()"));
    QTRY_COMPARE(canvas()->property("selectedLayersSize").toInt(), 0);
}

// Through the library window of the editor screen as a user goes: "Библиотека", the picture's tile
// (inside the folder "f#g" for that row), "Добавить". The picture of that very name is on the page.
void TestFileNames::insertedFromTheLibrary()
{
    QFETCH(QString, stem);
    QFETCH(QColor, colour);
    const QString libraryRoot = LocalUrl::toPath(PathSingleton::instance()->getPituresLocationUrl());
    QVERIFY(libraryRoot.startsWith(home + '/'));
    // Only this row's files: every tile in view.
    QVERIFY(QDir(libraryRoot).removeRecursively() && QDir().mkpath(libraryRoot));
    const QString inLibrary = libraryRoot + '/' + stem + QStringLiteral(".png");
    QVERIFY(QDir().mkpath(QFileInfo(inLibrary).absolutePath()));
    QFile::remove(inLibrary);
    QVERIFY(QFile::copy(path(stem, "png"), inLibrary));
    // The sibling a name cut at "#" or "?" would reach, a picture of another colour.
    QImage decoy(320, 180, QImage::Format_RGB32);
    decoy.fill(Qt::black);
    for (const char* sibling : {"/note.png", "/a.png", "/xA.png", "/f/inside.png"}) {
        QVERIFY(QDir().mkpath(QFileInfo(libraryRoot + QLatin1String(sibling)).absolutePath()));
        QVERIFY(decoy.save(libraryRoot + QLatin1String(sibling)));
    }
    auto* library = qobject_cast<QQuickItem*>(shell->byId(QStringLiteral("image_gallery")));
    QVERIFY(library);
    auto tile = [library](const QString& name) {
        return ShellWindow::findItem(library, QStringLiteral("tile:") + name);
    };

    shell->setMenuState(true, true);
    QQuickItem* button = shell->item(QStringLiteral("btn_show_gallery"));
    QVERIFY(button);
    shell->click(ShellWindow::scenePoint(button, QPointF(button->width() / 2, button->width() / 2)));
    QTRY_COMPARE(library->opacity(), 1.0);
    auto closeLibrary = qScopeGuard([this] { shell->eval(QStringLiteral("image_gallery.hide()")); });
    if (stem.contains('/')) {
        const QString folder = QFileInfo(inLibrary).absoluteDir().dirName();
        QTRY_VERIFY(tile(folder));
        QVERIFY(waitStill(tile(folder)));
        shell->click(ShellWindow::scenePoint(tile(folder), QPointF(40, 20)));
    }
    const QString fileName = QFileInfo(inLibrary).fileName();
    QTRY_VERIFY(tile(fileName));
    QVERIFY(waitStill(tile(fileName)));
    shell->click(ShellWindow::scenePoint(tile(fileName), QPointF(40, 20)));
    QTRY_COMPARE(shell->eval(QStringLiteral("image_gallery.selectedFileCount")).toInt(), 1);
    QQuickItem* add = ShellWindow::findItem(library, QStringLiteral("addButton"));
    QVERIFY(add);
    QTRY_COMPARE(add->opacity(), 1.0);
    shell->click(ShellWindow::scenePoint(add));
    QTRY_COMPARE(canvas()->property("selectedLayersSize").toInt(), 1);
    QTRY_VERIFY(!library->isVisible());
    QTest::qWait(150);
    const QColor shown = canvasPixel(QPointF(canvasItem()->width() / 2 - 50, canvasItem()->height() / 2 - 55));
    if (QTest::currentDataTag() == QByteArray("note#1"))
        shell->window->grabWindow().save(grabPath(QStringLiteral("filenames_library_note1.png")));
    QVERIFY2(near(shown.rgb(), colour), qPrintable(shown.name()));
    shell->eval(QStringLiteral("paint_canvas.deleteSelectedLayers()"));
    QTRY_COMPARE(canvas()->property("selectedLayersSize").toInt(), 0);
}

// The library's background and underlay buttons give the canvas and the book model the URL of the
// chosen picture: the page and the window behind it show exactly that picture.
void TestFileNames::backgroundAndUnderlay()
{
    QFETCH(QString, stem);
    QFETCH(QColor, colour);
    const QUrl url = LocalUrl::fromPath(path(stem, "png"));
    QVERIFY(QMetaObject::invokeMethod(canvas(), "setBackground", Q_ARG(QUrl, url), Q_ARG(int, -1)));
    QVERIFY(QMetaObject::invokeMethod(model(), "setBackgroundUrl", Q_ARG(QUrl, url)));
    QTRY_COMPARE(shell->eval(QStringLiteral("back_image.status === Image.Ready")).toBool(), true);
    QTest::qWait(150);
    const QImage grab = shell->window->grabWindow();
    // A page point away from any layer (the picture is fitted to the page's width, centred); just
    // above the page, the underlay.
    const QColor page = grab.pixelColor(
        ShellWindow::scenePoint(canvasItem(), QPointF(canvasItem()->width() / 4, canvasItem()->height() / 2 - 100)));
    QVERIFY2(near(page.rgb(), colour), qPrintable(page.name()));
    const QPoint below = ShellWindow::scenePoint(canvasItem(), QPointF(canvasItem()->width() / 2, 0)) - QPoint(0, 8);
    const QColor underlay = grab.pixelColor(below);
    if (QTest::currentDataTag() == QByteArray("x%41"))
        grab.save(grabPath(QStringLiteral("filenames_background_x41.png")));
    QVERIFY2(near(underlay.rgb(), colour), qPrintable(underlay.name()));
}

// The video dialog's pick is copied into the temporary video folder byte for byte, under its own
// name, and becomes the selected video layer.
void TestFileNames::videos()
{
    QFETCH(QString, stem);
    QSignalSpy added(canvas(), SIGNAL(videoLayerAdded()));
    QSignalSpy failed(canvas(), SIGNAL(copyingErrored(QString)));
    shell->eval(QStringLiteral("right_menu.rightMenuToolsClicked('btn_video')"));
    QFileDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    typeName(dialog, path(stem, "mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 20000);
    QCOMPARE(failed.count(), 0);
    const QString copy = videoFolder() + '/' + QFileInfo(path(stem, "mp4")).fileName();
    QCOMPARE(contents(copy), contents(path(stem, "mp4")));
    QTRY_VERIFY(!shell->eval(QStringLiteral("main_window.loading_popup.visible")).toBool());
    QCOMPARE(canvas()->property("selectedLayersSize").toInt(), 1);
    shell->eval(QStringLiteral("paint_canvas.deleteSelectedLayers()"));
    QTRY_COMPARE(canvas()->property("selectedLayersSize").toInt(), 0);
}

// The narration dialog's pick becomes the active spread's sound: a copy of exactly that file.
void TestFileNames::narration()
{
    QFETCH(QString, stem);
    shell->eval(QStringLiteral("soundWorkerQml.show()"));
    QFileDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    typeName(dialog, path(stem, "wav"));
    QTRY_VERIFY(!shownFileDialog());
    const int role = model()->roleNames().key("sound_path");
    const int row = shell->eval(QStringLiteral("left_menu.activeSlideArrayId")).toInt();
    QString sound;
    QTRY_VERIFY(!(sound = model()->index(row, 0).data(role).toString()).isEmpty());
    QCOMPARE(contents(sound), contents(path(stem, "wav")));
    QVERIFY(shell->eval(QStringLiteral("soundPlayer.hasSound")).toBool());
    const QUrl playing = shell->eval(QStringLiteral("soundPlayer.source")).toUrl();
    QCOMPARE(LocalUrl::toPath(playing), sound);
}

// A book saved under the name through "Сохранить как" lands in that file and opens from it.
void TestFileNames::saveAsAndOpen()
{
    QFETCH(QString, stem);
    const QString book = path(stem, "kelm");
    QSignalSpy saved(model(), SIGNAL(projectSaved()));
    QSignalSpy opened(model(), SIGNAL(projectOpened(QUrl)));
    saveAs(names + '/' + stem);
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 30000);
    QVERIFY(QFileInfo(book).size() > 0);
    QCOMPARE(shell->eval(QStringLiteral("left_menu.openFile")).toUrl(), LocalUrl::fromPath(book));
    QVERIFY(!shell->eval(QStringLiteral("left_menu.hasChanges")).toBool());

    shell->eval(QStringLiteral("left_menu.createNewProject(); left_menu.hasChanges = false"));
    clickPanelButton(QStringLiteral("btnOpen"));
    QFileDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    typeName(dialog, book);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
    QCOMPARE(LocalUrl::toPath(opened.at(0).at(0).toUrl()), book);
    QTRY_VERIFY(!shell->eval(QStringLiteral("main_window.loading_popup.visible")).toBool());
    QCOMPARE(shell->eval(QStringLiteral("left_menu.openFile")).toUrl(), LocalUrl::fromPath(book));
}

void TestFileNames::typedNameGetsTheFilterSuffix_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("project") << 0 << "mybook"
                             << "mybook.kelm";
    QTest::newRow("project, another suffix") << 0 << "mybook.old"
                                             << "mybook.old.kelm";
    QTest::newRow("project, a dot in the title") << 0 << QString::fromUtf8("Глава 1. Начало") << "Глава 1. Начало.kelm";
    QTest::newRow("pdf") << 1 << "mybook"
                         << "mybook.pdf";
    QTest::newRow("all files: as typed") << 2 << "plainbook"
                                         << "plainbook";
}

// "mybook" with the project filter writes "mybook.kelm", which the Open dialog's filter lists.
void TestFileNames::typedNameGetsTheFilterSuffix()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    const QString folder = home + QStringLiteral("/Desktop");
    QSignalSpy saved(model(), SIGNAL(projectSaved()));
    saveAs(typed, filter);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder + '/' + written).size() > 0, 30000);
    QVERIFY(!QFileInfo::exists(folder + '/' + typed + (filter == 1 ? ".pdf.pdf" : ".kelm.kelm")));
    if (filter == 1) {
        QCOMPARE(contents(folder + '/' + written).left(5), QByteArray("%PDF-"));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 30000);
    QTRY_VERIFY(!shell->eval(QStringLiteral("main_window.loading_popup.visible")).toBool());

    shell->eval(QStringLiteral("left_menu.showOpenDialog()"));
    QFileDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Проект (*.kelm)"));
    QTRY_VERIFY(listedNames(dialog).contains("mybook.kelm"));
    QCOMPARE(listedNames(dialog).contains(written), written.endsWith(".kelm"));
    QVERIFY(!listedNames(dialog).contains("mybook.old"));
    QVERIFY(!listedNames(dialog).contains("plainbook"));
    dialog->reject();
    QTRY_VERIFY(!shownFileDialog());
}

// A "Сохранить как" that fails (its target is taken by a folder) leaves the next "Сохранить" on the
// last file that was saved.
void TestFileNames::failedSaveAsKeepsTheLastGoodFile()
{
    const QString good = home + QStringLiteral("/Desktop/good.kelm");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop/taken.kelm")));
    QSignalSpy saved(model(), SIGNAL(projectSaved()));
    QSignalSpy failed(model(), SIGNAL(projectSaveErrored()));
    saveAs(QStringLiteral("good"));
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 30000);
    const QByteArray before = contents(good);
    QVERIFY(!before.isEmpty());

    saveAs(QStringLiteral("taken"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QCOMPARE(shell->eval(QStringLiteral("notification.text")).toString(), QStringLiteral("Ошибка при сохранении!"));
    QCOMPARE(shell->eval(QStringLiteral("left_menu.openFile")).toUrl(), LocalUrl::fromPath(good));

    QFile::remove(good);
    clickPanelButton(QStringLiteral("btnSave"));
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 2, 30000);
    QCOMPARE(failed.count(), 1);
    QVERIFY(QFileInfo(good).size() > 0);
    QVERIFY(!shownFileDialog());
    // The failed save said why in the log, once.
    QCOMPARE(takeWarnings(QStringLiteral("failed to put the archive in place of")), 1);
}

int main(int argc, char** argv)
{
    return runShellTest<TestFileNames>(argc, argv);
}

#include "tst_filenames.moc"
