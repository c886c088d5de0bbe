/*
 * Drives the page panel and its sound picker inside a live QML scene with mouse events, invoked
 * QML functions and property writes, then judges the result by the model's rows, its signals, the
 * toasts shown and the files left on disk. init builds a fresh scene for each test function or
 * data row and cleanup destroys it, so a test starts with one spread, id 1, on row 0. The
 * temporary folder, the registered types and the path singleton live through the whole run, so
 * tests remove old files or use distinct names. Rows count from 0 and spread ids from 1, and both
 * kinds of number appear side by side.
 */
#include "archiverrun.h"
#include "bookfixture.h"
#include "canvasqml.h"
#include "picturefileprovider.h"
#include "projectqml.h"
#include "quickscene.h"

#include <QProcess>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QtTest>

#include <atomic>

using namespace BookFixture;

// The page panel and the sound picker in a real window over the real canvas and book model; saving
// and opening run through the real archiver.

class TestLeftMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startAndAddedSpreads();
    void newBookAsksAboutChanges_data();
    void newBookAsksAboutChanges();
    void openAsksAboutChanges_data();
    void openAsksAboutChanges();
    void saveDialogFilters_data();
    void saveDialogFilters();
    void failedSaveConsumesQuitAndNew_data();
    void failedSaveConsumesQuitAndNew();
    void rejectedSaveDialogClearsRequests();
    void removingSpreads();
    void reorderByHolding();
    void duplicateAndReaderMode();
    void handleAndOutsidePress();
    void openingAtAnotherWidthWarns_data();
    void openingAtAnotherWidthWarns();
    void soundPickerGivesTheSpreadItsSound();
    void secondSaveWhileOneRuns_data();
    void secondSaveWhileOneRuns();
    void openPaintsTheBusyPopupFirst();
    void everyChangeOfTheBookIsNoticed_data();
    void everyChangeOfTheBookIsNoticed();

private:
    QQuickItem* panel() { return scene->item(QStringLiteral("leftMenu")); }
    // The model belongs to the panel and is looked up again on each call, so a new scene needs no
    // stored pointer refreshed. The cast gives null for a foreign type, which init checks before a
    // test relies on it.
    SlideModel* model() { return qobject_cast<SlideModel*>(panel()->property("slideModel").value<QObject*>()); }
    QQuickItem* tile(int row) { return scene->item(QStringLiteral("slideTile%1").arg(row)); }
    // The search starts at the row's tile because the tiles share the object name tileLabel.
    QString label(int row) { return scene->item(QStringLiteral("tileLabel"), tile(row))->property("text").toString(); }
    // The list grows over the life of a scene: two saves leave two equal entries. Comparing it
    // with a one-entry list therefore also proves that no other message was shown.
    QStringList toasts()
    {
        return scene->item<QObject>(QStringLiteral("notification"))->property("shown").toStringList();
    }
    bool busy() { return scene->item<QObject>(QStringLiteral("busyPopup"))->property("opened").toBool(); }
    QObject* dialog() { return scene->item<QObject>(QStringLiteral("leftMenuDialog")); }
    QString question() { return dialog()->property("message").value<QObject*>()->property("text").toString(); }
    // Waits for the dialog to open, clicks a button, then waits until the dialog is gone, so that
    // the caller's next click cannot land on it. A failed check in here marks the test as failed
    // but returns only from this helper, and the caller goes on.
    void answer(bool yes)
    {
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QTest::qWait(50);
        scene->click(scene->item(yes ? QStringLiteral("yesButton") : QStringLiteral("noButton")));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
    }
    // Ids are listed in row order, so one comparison checks both which spreads exist and how they
    // are arranged.
    QList<int> ids()
    {
        QList<int> list;
        for (const Slide& slide : model()->slideList())
            list << slide.id;
        return list;
    }
    int activeRow() { return BookFixture::activeRow(*model()); }
    // Adds spreads one at a time through the add tile and waits for the row count to grow before
    // the next click. A new spread goes to the end and becomes the active one; many tests build on
    // that, for example addSpreads(2) on a new book leaves ids 1, 2, 3 with row 2 active.
    void addSpreads(int n)
    {
        for (int i = 0; i < n; ++i) {
            const int before = model()->rowCount();
            // The add tile is the strip's footer: brought into view as a user scrolls to it.
            QMetaObject::invokeMethod(scene->item(QStringLiteral("slideStrip")), "positionViewAtEnd");
            // Lets the strip settle after the jump, because the click is aimed at where the tile
            // stands at that moment.
            QTest::qWait(50);
            scene->click(scene->item(QStringLiteral("addSlideTile")));
            QTRY_COMPARE(model()->rowCount(), before + 1);
        }
        QTest::qWait(250);
    }
    // Saves through the panel to `url` and waits for the model's answer.
    bool saveTo(const QUrl& url)
    {
        // The spies are set up before the save is asked for, so an answer given during the call
        // itself is counted too. With openFile set, saveOrShowDialog writes to that file without
        // asking for a name. False means either an error from the model or no answer within 30
        // seconds.
        QSignalSpy saved(model(), &SlideModel::projectSaved);
        QSignalSpy failed(model(), &SlideModel::projectSaveErrored);
        panel()->setProperty("openFile", url);
        QMetaObject::invokeMethod(panel(), "saveOrShowDialog");
        if (!QTest::qWaitFor([&] { return saved.count() + failed.count() > 0; }, 30000))
            return false;
        return saved.count() == 1;
    }
    void openMenuItem(int row, const QString& item)
    {
        // Opens the tile's context menu with a right click near its top, at half its width.
        QTest::mouseClick(&scene->view, Qt::RightButton, {},
                          QuickScene::at(tile(row), QPointF(tile(row)->width() / 2, 30)));
        QQuickItem* entry = scene->item(item);
        // Visibility alone is not enough: a height above zero shows that the menu has laid the
        // entry out, so the click has an area to hit.
        QTRY_VERIFY(entry && entry->isVisible() && entry->height() > 0);
        QTest::qWait(100);
        scene->click(entry);
    }

    // Runs script in the scene's own scope, where its ids are known.
    QVariant run(const QString& script)
    {
        // Evaluates at once and in the root's context. A script error goes to the log as a warning
        // and yields an invalid value instead of failing the test, so look at the log first when a
        // scripted action seems to do nothing.
        QQmlExpression expression(qmlContext(scene->root()), scene->root(), script);
        const QVariant value = expression.evaluate();
        if (expression.hasError())
            qWarning() << expression.error().toString();
        return value;
    }

    // Owned by the test object: created in init and deleted in cleanup. The helpers above
    // dereference it unchecked, so they may be called only between the two.
    QuickScene* scene = nullptr;
    // Shared by all the tests and deleted with the test object, so a file written by one data row
    // is still there for the next.
    QTemporaryDir work;
};

void TestLeftMenu::initTestCase()
{
    // A failure here stops the run before the first test, since saving and opening need both the
    // folder and the archiver.
    QVERIFY(work.isValid());
    QVERIFY2(!ArchiverRun::program().isEmpty(), "the archiver must be installed");
    paths()->appVersion = QStringLiteral("1.6.0");
    // QML types are registered once per process and have to be known before init loads the first
    // scene.
    registerCanvasQmlTypes();
    registerProjectQmlTypes();
}

void TestLeftMenu::init()
{
    clearTree();
    scene = new QuickScene;
    // Context properties and the picture provider must be in place before load, because bindings
    // in the scene may read them while it is being created.
    scene->context()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
    scene->context()->setContextProperty(QStringLiteral("initialFileToOpen"), QUrl());
    addPictureFileProvider(scene->view.engine());
    QVERIFY(scene->load(QStringLiteral("PanelScene.qml")));
    QVERIFY(panel() && model());
    // The panel has to be at rest at the left edge before a test starts. Click points are computed
    // from item positions, so a click during the slide would miss its target.
    QTRY_COMPARE(panel()->x(), 0.0);
}

void TestLeftMenu::cleanup()
{
    // The scene goes first, and with it the panel and the model; the used-media list sits in the
    // path object that outlives them and is emptied so the next test starts without this one's
    // entries.
    delete scene;
    scene = nullptr;
    paths()->usedMediaFiles().clear();
}

void TestLeftMenu::startAndAddedSpreads()
{
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(panel()->property("slidesCount").toInt(), 1);
    QCOMPARE(ids(), QList<int>{1});
    QVERIFY(model()->slideList().at(0).active && model()->slideList().at(0).last);
    QVERIFY(panel()->property("isShow").toBool() && panel()->property("isLocked").toBool());
    // A new book counts as changed from the start. That is why tests that need a quiet beginning
    // set hasChanges to false or save first.
    QVERIFY(panel()->property("hasChanges").toBool());
    QTRY_VERIFY(tile(0));
    QCOMPARE(label(0), QStringLiteral("Обложки"));

    addSpreads(1);
    QCOMPARE(ids(), (QList<int>{1, 2}));
    QCOMPARE(activeRow(), 1);
    // Despite its name, activeSlideArrayId is the row and not the id: the active spread here has
    // id 2 and stands at row 1.
    QCOMPARE(panel()->property("activeSlideArrayId").toInt(), 1);
    // The last flag does not mark the end of the list. It is set while a single spread remains, so
    // with two spreads neither has it, and it comes back when removal or a new book leaves one.
    QVERIFY(!model()->slideList().at(0).last && !model()->slideList().at(1).last);
    // Past the covers, row r carries pages 2r and 2r+1: row 1 gives 2-3 and row 2 gives 4-5.
    QCOMPARE(label(1), QStringLiteral("Стр.2-3"));

    addSpreads(1);
    QCOMPARE(ids(), (QList<int>{1, 2, 3}));
    QCOMPARE(activeRow(), 2);
    QCOMPARE(label(2), QStringLiteral("Стр.4-5"));
    QCOMPARE(panel()->property("slidesCount").toInt(), 3);

    // The active tile has the 2-pixel blue border, the others the grey one.
    const QImage shot = scene->screenshot(QStringLiteral("page_panel_three_tiles"));
    // The sample point is the tile's leftmost pixel column, 20 pixels down, which falls inside the
    // 2-pixel border and clear of the corner.
    const QPoint selected = QuickScene::at(tile(2), QPointF(0, 20));
    const QPoint other = QuickScene::at(tile(1), QPointF(0, 20));
    QVERIFY2(QuickScene::near(shot.pixelColor(selected), QColor("#106b9c"), 12),
             qPrintable(shot.pixelColor(selected).name()));
    QVERIFY2(QuickScene::near(shot.pixelColor(other), QColor("#999999"), 12),
             qPrintable(shot.pixelColor(other).name()));

    // Clicking a tile makes its spread active.
    scene->click(tile(1));
    QTRY_COMPARE(activeRow(), 1);
    QCOMPARE(panel()->property("activeSlideArrayId").toInt(), 1);
}

void TestLeftMenu::newBookAsksAboutChanges_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no: a new book at once") << false;
    QTest::newRow("yes: saved, then a new book") << true;
}

void TestLeftMenu::newBookAsksAboutChanges()
{
    QFETCH(bool, yes);
    addSpreads(2);
    // Both data rows use this path, so a file from an earlier row is removed first; otherwise the
    // size check could pass on an old save.
    const QUrl target = QUrl::fromLocalFile(work.filePath(QStringLiteral("before_new.kelm")));
    QFile::remove(target.toLocalFile());
    if (yes)
        panel()->setProperty("openFile", target);
    QSignalSpy saved(model(), &SlideModel::projectSaved);

    scene->click(scene->item(QStringLiteral("btnNew")));
    QTRY_VERIFY(dialog()->property("opened").toBool());
    QCOMPARE(question(), QStringLiteral("Сохранить изменения?"));
    answer(yes);
    if (yes) {
        // wait sees only a signal that arrives after it is called. If the save finished while
        // answer was still running the event loop, the count is what shows it.
        QVERIFY(saved.wait(30000) || saved.count() == 1);
        QVERIFY(QFileInfo(target.toLocalFile()).size() > 0);
        QCOMPARE(toasts(), QStringList{QStringLiteral("Проект сохранен")});
        // The request to start a new book is used up by the save that served it, so a later
        // ordinary save does not empty the book.
        QVERIFY(!panel()->property("flagCreateNew").toBool());
    }
    QTRY_COMPARE(model()->rowCount(), 1);
    QCOMPARE(ids(), QList<int>{1});
    QCOMPARE(activeRow(), 0);
    QVERIFY(model()->slideList().at(0).last);
    // The new book has no file of its own. With the old path kept, its next save would overwrite
    // the book just left.
    QCOMPARE(panel()->property("openFile").toUrl(), QUrl());
    // The next spread gets id 2 again.
    addSpreads(1);
    QCOMPARE(ids(), (QList<int>{1, 2}));
}

void TestLeftMenu::openAsksAboutChanges_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("no: opened at once") << "no";
    QTest::newRow("yes: saved, then opened") << "yes";
    QTest::newRow("closed: the book stays") << "closed";
}

// Open over unsaved work asks "Сохранить изменения?" before the book is replaced.
void TestLeftMenu::openAsksAboutChanges()
{
    QFETCH(QString, reply);
    addSpreads(2);
    const QUrl book = QUrl::fromLocalFile(work.filePath(QStringLiteral("three_%1.kelm").arg(reply)));
    const QUrl current = QUrl::fromLocalFile(work.filePath(QStringLiteral("current_%1.kelm").arg(reply)));
    // Two files are prepared: a three-spread book to open and a one-spread book that stays loaded.
    // The row counts 3 and 1 then tell which of them the model holds.
    QVERIFY(saveTo(book));
    QMetaObject::invokeMethod(panel(), "createNewProject");
    QVERIFY(saveTo(current));
    // The current book's file is deleted after its save, so finding it again at the end proves
    // that the answer caused a new save. The save had also cleared hasChanges, hence it is set
    // again by hand.
    QVERIFY(QFile::remove(current.toLocalFile()));
    panel()->setProperty("hasChanges", true);
    // These spies are created after the preparing saves, so their counts start at zero for the
    // part under test.
    QSignalSpy opened(model(), &SlideModel::projectOpened);
    QSignalSpy saved(model(), &SlideModel::projectSaved);

    QMetaObject::invokeMethod(panel(), "openDialogAccepted", Q_ARG(QVariant, book));
    QTRY_VERIFY(dialog()->property("opened").toBool());
    QCOMPARE(question(), QStringLiteral("Сохранить изменения?"));
    QCOMPARE(opened.count(), 0);
    if (reply == "closed") {
        // Closing the dialog without either button cancels the whole request: nothing is saved,
        // nothing is opened, and the current file stays attached.
        QMetaObject::invokeMethod(dialog(), "close");
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        // A check that nothing happened would pass at once if it were polled. Drawing frames first
        // gives a wrongly queued action time to run; the same pattern comes before the other
        // negative checks.
        QVERIFY(scene->framesDrawn());
        QVERIFY(!busy());
        QCOMPARE(opened.count(), 0);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(model()->rowCount(), 1);
        QCOMPARE(panel()->property("openFile").toUrl(), current);
        return;
    }
    answer(reply == "yes");
    QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1, 30000);
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(panel()->property("openFile").toUrl(), book);
    // "Да" wrote the book being replaced to its file first.
    QCOMPARE(saved.count(), reply == "yes" ? 1 : 0);
    QCOMPARE(QFileInfo::exists(current.toLocalFile()), reply == "yes");
}

void TestLeftMenu::saveDialogFilters_data()
{
    // filter is an index into the dialog's nameFilters: 0 is the project, 1 the PDF and 2 all
    // files, which saves a project as well. printerWrites matters for the PDF rows alone.
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("printerWrites");
    QTest::addColumn<QString>("toast");
    QTest::newRow("project") << 0 << false << QStringLiteral("Проект сохранен");
    QTest::newRow("all files") << 2 << false << QStringLiteral("Проект сохранен");
    QTest::newRow("pdf written") << 1 << true << QStringLiteral("Сохранение завершено");
    QTest::newRow("pdf not written") << 1 << false << QStringLiteral("Ошибка при сохранении!");
}

void TestLeftMenu::saveDialogFilters()
{
    QFETCH(int, filter);
    QFETCH(bool, printerWrites);
    QFETCH(QString, toast);
    const bool pdf = filter == 1;
    // The model's own export writes the PDF book; a folder that does not exist makes it fail.
    const QString folder = (pdf && !printerWrites) ? QStringLiteral("missing/") : QString();
    const QUrl target = QUrl::fromLocalFile(
        work.filePath(folder + QStringLiteral("saved_%1.%2").arg(filter).arg(pdf ? "pdf" : "kelm")));
    QFile::remove(target.toLocalFile());

    QObject* canvas = scene->item<QObject>(QStringLiteral("canvas"));
    // The canvas is held as a plain QObject, which has no such member to point to, so the signal
    // is named by its text signature.
    QSignalSpy printed(canvas, SIGNAL(startPrintPdfAsBook(QUrl)));
    QSignalSpy saved(model(), &SlideModel::projectSaved);
    const QStringList filters =
        scene->item<QObject>(QStringLiteral("saveDialog"))->property("nameFilters").toStringList();
    // The order is checked along with the texts, because the rows of this test choose a filter by
    // its position.
    QCOMPARE(filters, (QStringList{QStringLiteral("Проект (*.kelm)"), QStringLiteral("PDF для печати (*.pdf)"),
                                   QStringLiteral("Все файлы (*)")}));

    // Calls the panel's handler with the values an accepted file dialog would pass, so no dialog
    // has to be operated.
    QMetaObject::invokeMethod(panel(), "saveDialogAccepted", Q_ARG(QVariant, target),
                              Q_ARG(QVariant, filters.at(filter)));
    if (pdf) {
        // The export is finished when the call returns, so the signal and the toast are compared
        // without waiting.
        QCOMPARE(printed.count(), 1);
        QCOMPARE(printed.at(0).at(0).toUrl(), target);
        // A PDF is an export and not a save of the book: no file becomes attached, the book stays
        // changed and projectSaved is not emitted, whether or not the export worked.
        QCOMPARE(panel()->property("openFile").toUrl(), QUrl());
        QCOMPARE(toasts(), QStringList{toast});
        QVERIFY(panel()->property("hasChanges").toBool());
        QVERIFY(scene->framesDrawn());
        QVERIFY(!model()->property("saving").toBool());
        QCOMPARE(saved.count(), 0);
    } else {
        QVERIFY(saved.wait(30000) || saved.count() == 1);
        QCOMPARE(printed.count(), 0);
        QCOMPARE(panel()->property("openFile").toUrl(), target);
        QCOMPARE(toasts(), QStringList{toast});
        QVERIFY(!panel()->property("hasChanges").toBool());
        QVERIFY(!busy());
        QVERIFY(QFileInfo(target.toLocalFile()).size() > 0);
        // The covers tile's preview was grabbed before the save: a picture of the tile's preview size.
        const QImage preview(previewFile(1));
        QVERIFY(!preview.isNull());
        // previewFile takes the spread's id and tile takes the row, so 1 and 0 both mean the
        // covers. The one pixel of slack allows for rounding of the scaled width.
        QVERIFY(qAbs(preview.width() - tile(0)->width() * 0.5976) <= 1);
    }
}

void TestLeftMenu::failedSaveConsumesQuitAndNew_data()
{
    QTest::addColumn<QByteArray>("flag");
    QTest::newRow("quit") << QByteArray("flagQuit");
    QTest::newRow("new book") << QByteArray("flagCreateNew");
    QTest::newRow("update") << QByteArray("flagUpdate");
}

void TestLeftMenu::failedSaveConsumesQuitAndNew()
{
    QFETCH(QByteArray, flag);
    // Qt.quit() in QML arrives as this signal of the engine, so a request to quit can be counted.
    QSignalSpy quit(scene->view.engine(), &QQmlEngine::quit);
    QSignalSpy fileSaved(panel(), SIGNAL(fileSaved()));
    addSpreads(1);

    panel()->setProperty(flag, true);
    // A file inside a regular file cannot be written.
    writeFile(work.filePath(QStringLiteral("plain")), "x");
    // The failed save has to drop the requests to quit and to start a new book. Left set, they
    // would be carried out by some later save that the user made for another reason.
    QVERIFY(!saveTo(QUrl::fromLocalFile(work.filePath(QStringLiteral("plain/book.kelm")))));
    QCOMPARE(toasts(), QStringList{QStringLiteral("Ошибка при сохранении!")});
    QVERIFY(!busy());
    QVERIFY(!panel()->property("flagQuit").toBool());
    QVERIFY(!panel()->property("flagCreateNew").toBool());
    // The update flow waits for the next good save.
    QCOMPARE(panel()->property("flagUpdate").toBool(), flag == "flagUpdate");

    // The later good save shows the effect: the engine is not asked to quit and the book keeps its
    // two spreads. Only the waiting update request is served, by one fileSaved.
    QVERIFY(saveTo(QUrl::fromLocalFile(work.filePath(QStringLiteral("good.kelm")))));
    QVERIFY(scene->framesDrawn());
    QCOMPARE(quit.count(), 0);
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(fileSaved.count(), flag == "flagUpdate" ? 1 : 0);

    // A save asked for with the quit request does quit.
    panel()->setProperty("flagUpdate", false);
    // The counterpart of the check above: with the flag set just before a good save, quit does
    // arrive, so the zero count earlier was not due to a dead signal.
    panel()->setProperty("flagQuit", true);
    QVERIFY(saveTo(QUrl::fromLocalFile(work.filePath(QStringLiteral("good.kelm")))));
    QTRY_COMPARE(quit.count(), 1);
}

void TestLeftMenu::rejectedSaveDialogClearsRequests()
{
    // Cancelling the save dialog cancels what was to follow the save. Quit and new book are
    // cleared, because a flag left behind would act on the next good save, while the update
    // request is kept just as after a failed save.
    panel()->setProperty("flagQuit", true);
    panel()->setProperty("flagCreateNew", true);
    panel()->setProperty("flagUpdate", true);
    QMetaObject::invokeMethod(panel(), "saveDialogRejected");
    QVERIFY(!panel()->property("flagQuit").toBool());
    QVERIFY(!panel()->property("flagCreateNew").toBool());
    QVERIFY(panel()->property("flagUpdate").toBool());
}

void TestLeftMenu::removingSpreads()
{
    addSpreads(2);
    QCOMPARE(activeRow(), 2);

    openMenuItem(2, QStringLiteral("menuRemove"));
    QCOMPARE(question(), QStringLiteral("Удалить слайд?"));
    answer(true);
    QTRY_COMPARE(model()->rowCount(), 2);
    QCOMPARE(ids(), (QList<int>{1, 2}));
    // The removed tile was the last: the new last tile is active.
    QCOMPARE(activeRow(), 1);
    QCOMPARE(panel()->property("activeSlideArrayId").toInt(), 1);
    // The model has already moved the active mark; the tile follows through its bindings, so this
    // one is polled.
    QTRY_VERIFY(tile(1)->property("isSelected").toBool());

    openMenuItem(1, QStringLiteral("menuRemove"));
    answer(true);
    QTRY_COMPARE(model()->rowCount(), 1);
    QCOMPARE(activeRow(), 0);
    QVERIFY(model()->slideList().at(0).last);
    QTRY_VERIFY(tile(0)->property("isLast").toBool());
    // With one spread left its menu has no "Удалить".
    QTest::mouseClick(&scene->view, Qt::RightButton, {}, QuickScene::at(tile(0), QPointF(tile(0)->width() / 2, 30)));
    // Waiting for the duplicate entry proves that the menu is open. Without that, the remove entry
    // would also count as invisible simply because no menu was shown.
    QTRY_VERIFY(scene->item(QStringLiteral("menuDuplicate")) &&
                scene->item(QStringLiteral("menuDuplicate"))->isVisible());
    QVERIFY(!scene->item(QStringLiteral("menuRemove"))->isVisible());
}

void TestLeftMenu::reorderByHolding()
{
    addSpreads(2);
    QCOMPARE(ids(), (QList<int>{1, 2, 3}));
    // Adding spreads left the book changed, so the flag is cleared to let the later check credit
    // the change to the reorder.
    panel()->setProperty("hasChanges", false);
    // Gives the middle of a tile's picture. Its height is 9/16 of the width, so half of it is
    // 9/32: a tile 160 wide has a picture 90 high and the point lies 45 down.
    auto centre = [this](int row) {
        return QuickScene::at(tile(row), QPointF(tile(row)->width() / 2, tile(row)->width() * 9 / 32));
    };

    // The covers tile cannot be picked up.
    // Put down, no tile held, the strip at rest: the next drag starts from where the tiles stand.
    QObject* strip = scene->item<QObject>(QStringLiteral("slideStrip"));
    const auto settled = [strip] {
        return strip->property("heldTile").value<QObject*>() == nullptr && !strip->property("moving").toBool();
    };
    scene->drag(centre(0), {centre(2)}, 450);
    QVERIFY(scene->framesDrawn());
    QCOMPARE(ids(), (QList<int>{1, 2, 3}));
    QTRY_VERIFY(settled());

    // Spread 3 held and taken over spread 2's drop zone swaps with it.
    scene->drag(centre(2), {centre(1)}, 450);
    QTRY_COMPARE(ids(), (QList<int>{1, 3, 2}));
    // The active mark travels with its spread: spread 3 was active at row 2 and is still active at
    // row 1.
    QCOMPARE(panel()->property("activeSlideArrayId").toInt(), 1);
    QVERIFY(panel()->property("hasChanges").toBool());
    // The page label belongs to the position and not to the spread: row 1 still reads 2-3 although
    // the tile there now shows spread 3.
    QTRY_COMPARE(label(1), QStringLiteral("Стр.2-3"));
    QCOMPARE(tile(1)->property("slideId").toInt(), 3);
    QTRY_VERIFY(settled());

    // Nothing is dropped on the covers.
    scene->drag(centre(1), {centre(0)}, 450);
    QVERIFY(scene->framesDrawn());
    QCOMPARE(ids(), (QList<int>{1, 3, 2}));
    QTRY_VERIFY(settled());

    // A tile that is not active moved past the active one: the active spread (3) is now at row 2.
    scene->drag(centre(2), {centre(1)}, 450);
    QTRY_COMPARE(ids(), (QList<int>{1, 2, 3}));
    QCOMPARE(activeRow(), 2);
    QCOMPARE(panel()->property("activeSlideArrayId").toInt(), 2);
}

void TestLeftMenu::duplicateAndReaderMode()
{
    addSpreads(2);
    scene->click(tile(1));
    QTRY_COMPARE(activeRow(), 1);
    openMenuItem(1, QStringLiteral("menuDuplicate"));
    // The copy goes directly after its original, takes the next unused id, 4, and becomes active.
    // The spread added afterwards gets 5, so ids follow a counter and not the row.
    QTRY_COMPARE(ids(), (QList<int>{1, 2, 4, 3}));
    QCOMPARE(activeRow(), 2);
    QCOMPARE(panel()->property("activeSlideArrayId").toInt(), 2);
    addSpreads(1);
    QCOMPARE(ids().last(), 5);

    // In reader mode a click turns the reader to the spread, and nothing is picked up.
    panel()->setProperty("isReaderMode", true);
    // Spreads have to be added before this point, since reader mode hides the tile that adds them.
    QTRY_VERIFY(!scene->item(QStringLiteral("addSlideTile"))->isVisible());
    QObject* reader = scene->item<QObject>(QStringLiteral("reader"));
    scene->click(tile(1));
    QTRY_COMPARE(reader->property("turnedTo").toInt(), 1);
    // The click turned the reader and left the panel's active spread at row 4, the one added last.
    QCOMPARE(activeRow(), 4);
    // Held and moved from the middle of one picture to the middle of the other, as a drag that
    // reorders outside reader mode goes.
    const auto middle = [this](int row) {
        return QuickScene::at(tile(row), QPointF(tile(row)->width() / 2, tile(row)->width() * 9 / 32));
    };
    QSignalSpy pickedUp(tile(2), SIGNAL(pickedUp()));
    // A spy on a misspelt signal stays at zero, and the check below would then pass without
    // testing anything.
    QVERIFY(pickedUp.isValid());
    scene->drag(middle(2), {middle(1)}, 450);
    QVERIFY(scene->framesDrawn());
    QCOMPARE(pickedUp.count(), 0);
    QCOMPARE(ids(), (QList<int>{1, 2, 4, 3, 5}));
    // Had the release been taken for a click on the tile where the press began, the reader would
    // have turned to 2.
    QCOMPARE(reader->property("turnedTo").toInt(), 1);
}

void TestLeftMenu::openingAtAnotherWidthWarns_data()
{
    // 1148 is the canvas width at which the scene saves the book, so opening at 1148 gives no
    // warning and at 1000 it does. keep is not used in the first row, which returns before the
    // question.
    QTest::addColumn<int>("openWidth");
    QTest::addColumn<bool>("keep");
    QTest::newRow("same width") << 1148 << true;
    QTest::newRow("other width, yes keeps") << 1000 << true;
    QTest::newRow("other width, no starts anew") << 1000 << false;
}

void TestLeftMenu::openingAtAnotherWidthWarns()
{
    QFETCH(int, openWidth);
    QFETCH(bool, keep);
    addSpreads(2);
    const QUrl book = QUrl::fromLocalFile(work.filePath(QStringLiteral("width_book.kelm")));
    QFile::remove(book.toLocalFile());
    QVERIFY(saveTo(book));
    // The width changes between the save and the open, so the book on disk carries the old width
    // and the canvas has the new one.
    scene->item(QStringLiteral("canvas"))->setWidth(openWidth);
    QMetaObject::invokeMethod(panel(), "createNewProject");
    QCOMPARE(model()->rowCount(), 1);

    QSignalSpy opened(model(), &SlideModel::projectOpened);
    // Nothing to save: the open goes ahead without the question about changes.
    panel()->setProperty("hasChanges", false);
    QMetaObject::invokeMethod(panel(), "openDialogAccepted", Q_ARG(QVariant, book));
    QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1, 30000);
    // The book is loaded in full before the warning appears. The question is whether to keep it,
    // not whether to open it.
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(panel()->property("openFile").toUrl(), book);
    QVERIFY(!panel()->property("hasChanges").toBool());
    QTRY_VERIFY(!busy());
    if (openWidth == 1148) {
        QVERIFY(scene->framesDrawn());
        QVERIFY(!dialog()->property("opened").toBool());
        // A spread that was not on the canvas shows its saved preview from the previews folder.
        QTRY_VERIFY(tile(1));
        QObject* saved = scene->item<QObject>(QStringLiteral("savedPreview"), tile(1));
        QVERIFY(QFile::exists(previewFile(2)));
        // Status 1 is Image.Ready; the picture loads in its own time, so it is polled.
        QTRY_COMPARE(saved->property("status").toInt(), 1);
        // Decoded at the tile's size by the picture provider, from the preview file.
        const QUrl source = saved->property("source").toUrl();
        QCOMPARE(source.scheme(), QStringLiteral("image"));
        QCOMPARE(source.host(), PictureFileProvider::providerName);
        QCOMPARE(PictureFileProvider::urlOf(source.path().mid(1)).toLocalFile(), previewFile(2));
        // A new spread after the open gets the next id.
        addSpreads(1);
        // Ids continue from those read from the file: 1 to 3 came with the book, so the next is 4.
        QCOMPARE(ids().last(), 4);
        return;
    }
    QTRY_VERIFY(dialog()->property("opened").toBool());
    QCOMPARE(question(), QStringLiteral("Предупреждаем!\n Проект был сохранен с другим разрешением.\n"
                                        "Элементы проекта могут отображаться не правильно!\nХотите продолжить? "));
    QCOMPARE(dialog()->property("width").toInt(), 600);
    QCOMPARE(dialog()->property("height").toInt(), 240);
    scene->screenshot(QStringLiteral("page_panel_resolution_warning"));
    answer(keep);
    // Refusing throws the loaded book away for a new one of a single spread and detaches the file,
    // so the next save cannot overwrite the refused book.
    QCOMPARE(model()->rowCount(), keep ? 3 : 1);
    QCOMPARE(panel()->property("openFile").toUrl(), keep ? book : QUrl());
}

void TestLeftMenu::soundPickerGivesTheSpreadItsSound()
{
    QObject* picker = scene->item<QObject>(QStringLiteral("soundDialog"));
    QCOMPARE(picker->property("nameFilters").toStringList(),
             QStringList{QStringLiteral("(*.mp3 *.aac *.wav *.wma *m4a)")});
    QCOMPARE(picker->property("title").toString(), QStringLiteral("Выберите звуковой файл"));
    addSpreads(1);
    const QString sound = work.filePath(QStringLiteral("voice.wav"));
    // The file is just four letters and 40 zero bytes. The test looks at the spread's flag and the
    // player's source, not at playback.
    QVERIFY(writeFile(sound, QByteArray("RIFF") + QByteArray(40, '\0')));
    // The chosen sound goes to the active spread, which is the one just added at row 1.
    QMetaObject::invokeMethod(scene->item(QStringLiteral("soundWorker")), "soundChosen",
                              Q_ARG(QVariant, QUrl::fromLocalFile(sound)));
    QTRY_VERIFY(model()->data(model()->index(1), SlideModel::HasSoundRole).toBool());
    const QUrl playing(scene->item<QObject>(QStringLiteral("soundPlayer"))->property("source").toString());
    QVERIFY2(playing.isLocalFile() && QFile::exists(playing.toLocalFile()), qPrintable(playing.toString()));

    openMenuItem(1, QStringLiteral("menuRemoveSound"));
    QCOMPARE(question(), QStringLiteral("Удалить озвучку?"));
    answer(true);
    QTRY_VERIFY(!model()->data(model()->index(1), SlideModel::HasSoundRole).toBool());
    // Removing the narration also empties the player's source, so the removed sound does not stay
    // loaded.
    QCOMPARE(scene->item<QObject>(QStringLiteral("soundPlayer"))->property("source").toString(), QString());
}

void TestLeftMenu::handleAndOutsidePress()
{
    QQuickItem* handle = scene->item(QStringLiteral("leftMenuHandle"));
    QQuickItem* canvas = scene->item(QStringLiteral("canvas"));
    // Locked, a press elsewhere leaves the panel in.
    scene->click(canvas);
    QVERIFY(scene->framesDrawn());
    QVERIFY(panel()->property("isShow").toBool());
    QCOMPARE(panel()->x(), 0.0);

    panel()->setProperty("isLocked", false);
    // Once unlocked, a press on the panel itself must not count as a press outside it.
    scene->click(panel(), QPointF(100, 5));
    QVERIFY(scene->framesDrawn());
    QVERIFY(panel()->property("isShow").toBool());
    QCOMPARE(panel()->x(), 0.0);
    scene->click(canvas);
    // Hidden means moved left by the panel's full width: it rests at x = -width, and the handle
    // remains within reach to bring it back.
    QTRY_COMPARE(panel()->x(), -panel()->width());
    QVERIFY(!panel()->property("isShow").toBool());

    // The handle works only while the canvas is in selection mode.
    canvas->setProperty("selectionMode", false);
    scene->click(handle);
    QVERIFY(scene->framesDrawn());
    QVERIFY(!panel()->property("isShow").toBool());
    QCOMPARE(panel()->x(), -panel()->width());
    canvas->setProperty("selectionMode", true);
    scene->click(handle);
    QTRY_COMPARE(panel()->x(), 0.0);
}

void TestLeftMenu::secondSaveWhileOneRuns_data()
{
    // All three delays fall within the four seconds of the slow listing, so the second request
    // comes while the first save still runs.
    QTest::addColumn<int>("delay");
    QTest::newRow("at once") << 0;
    QTest::newRow("300 ms later") << 300;
    QTest::newRow("1500 ms later") << 1500;
}

// The first save's archive is confirmed by a listing that takes four seconds; a second press (the
// Save shortcut: the popup keeps the button from the pointer) comes while it runs. One save writes
// the file, once, and says so once.
void TestLeftMenu::secondSaveWhileOneRuns()
{
    QFETCH(int, delay);
    const QString slowListing = work.filePath(QStringLiteral("slow7z.sh"));
    // The wrapper delays the list command alone, so writing the archive keeps its normal speed.
    // exec replaces the shell with 7z, and output and exit code are therefore those of 7z itself.
    QVERIFY(writeFile(slowListing, "#!/bin/sh\nif [ \"$1\" = l ]; then sleep 4; fi\nexec 7z \"$@\"\n"));
    QVERIFY(QFile::setPermissions(slowListing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ArchiverRun::setProgram(slowListing);
    // The program is set for the whole process. The guard also runs when a failed check returns
    // early, so later tests do not inherit the slow script.
    auto restore = qScopeGuard([] { ArchiverRun::setProgram(QString()); });

    const QUrl target = QUrl::fromLocalFile(work.filePath(QStringLiteral("twice_%1.kelm").arg(delay)));
    QFile::remove(target.toLocalFile());
    panel()->setProperty("openFile", target);
    QSignalSpy saved(model(), &SlideModel::projectSaved);
    QSignalSpy failed(model(), &SlideModel::projectSaveErrored);
    QObject* popup = scene->item<QObject>(QStringLiteral("busyPopup"));

    scene->click(scene->item(QStringLiteral("btnSave")));
    QVERIFY(popup->property("opened").toBool());
    if (delay > 0) {
        QTest::qWait(delay);
        scene->screenshot(QStringLiteral("leftmenu_saving_%1").arg(delay));
        QVERIFY(popup->property("opened").toBool());
    }
    // Confirms the premise of the test: the first save has given no answer yet when the second
    // request is made.
    QCOMPARE(saved.count() + failed.count(), 0);
    // Goes past the button on purpose, since the open popup would catch the click.
    QMetaObject::invokeMethod(panel(), "saveOrShowDialog");

    QTRY_VERIFY_WITH_TIMEOUT(saved.count() + failed.count() > 0, 30000);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(toasts(), QStringList{QStringLiteral("Проект сохранен")});
    QTRY_VERIFY(!popup->property("opened").toBool());
    // No second save follows the first one.
    QVERIFY(scene->framesDrawn());
    QVERIFY(!model()->property("saving").toBool());

    // The archive that was confirmed is in place, whole, and holds the book.
    for (const char* command : {"t", "l"}) {
        QProcess check;
        // Uses 7z directly and not the slow wrapper: t tests the archive's integrity and l lists
        // its contents.
        check.start(QStringLiteral("7z"), {QString::fromLatin1(command), target.toLocalFile()});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 0);
        if (QByteArray(command) == "l")
            QVERIFY(QString::fromUtf8(check.readAllStandardOutput()).contains(QStringLiteral("kelm.kelm")));
    }
    QVERIFY(!QFile::exists(tmpRoot() + QStringLiteral("/tmp.kelm")));

    // The next save, after the first one ended, runs; the model takes saves one after the other, so
    // a second save kept from the press while the first ran would have come before it.
    QVERIFY(saveTo(target));
    // These spies have been counting since before the first save, so 2 means one save for each of
    // the two that were meant to run.
    QCOMPARE(saved.count(), 2);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(toasts(), (QStringList{QStringLiteral("Проект сохранен"), QStringLiteral("Проект сохранен")}));
}

// The archiver and the reading hold the window's thread; the busy popup is on the screen before they
// start, not only once the book is open, and the open call itself returns before they start.
void TestLeftMenu::openPaintsTheBusyPopupFirst()
{
    addSpreads(2);
    const QUrl target = QUrl::fromLocalFile(work.filePath(QStringLiteral("open.kelm")));
    QVERIFY(saveTo(target));
    // The popup and the frames of the preparing save have to be over, or they could be mistaken
    // for those of the open.
    QTRY_VERIFY(!busy());
    QTest::qWait(200);

    // With a threaded render loop frameSwapped comes from the render thread. The direct connection
    // counts there, even while the window's own thread is held by the archiver, and this needs an
    // atomic counter.
    std::atomic<int> frames{0};
    QObject guard;
    connect(
        &scene->view, &QQuickWindow::frameSwapped, &guard, [&frames] { ++frames; }, Qt::DirectConnection);
    // -1 stands for not yet happened, which a frame count cannot be.
    int framesAtStart = -1;
    int framesAtOpen = -1;
    bool popupAtStart = false;
    connect(model(), &SlideModel::projectOpeningStarted, &guard, [&] {
        // Keeps the first start only, so a repeated signal cannot move the starting point.
        if (framesAtStart < 0) {
            framesAtStart = frames;
            popupAtStart = busy();
        }
    });
    connect(model(), &SlideModel::projectOpened, &guard, [&] { framesAtOpen = frames; });
    QMetaObject::invokeMethod(panel(), "openVeskFile", Q_ARG(QVariant, target));
    // The start is announced within the call itself, so no wait is needed here.
    QVERIFY(framesAtStart >= 0);
    // The open goes on from the event loop once the frame is drawn.
    QCOMPARE(framesAtOpen, -1);
    QTRY_VERIFY(framesAtOpen >= 0);
    // At least one frame must have reached the screen between start and finish: 40 at the start
    // and 41 at the end passes, 40 and 40 fails. Together with popupAtStart this shows that the
    // popup was open before that frame.
    QVERIFY2(framesAtOpen > framesAtStart, qPrintable(QStringLiteral("%1 frames").arg(framesAtOpen - framesAtStart)));
    QVERIFY(popupAtStart);
    QCOMPARE(model()->rowCount(), 3);
    QTRY_VERIFY(!busy());
}

// Supplies main(), which runs the test slots in the order of their declaration in the class; the
// position of their definitions makes no difference.
QTEST_MAIN(TestLeftMenu)
void TestLeftMenu::everyChangeOfTheBookIsNoticed_data()
{
    // action is a script run in the scene, with picture and sound defined as URLs. The numbers
    // passed to the model are rows, and the prepared book has its picture, narration and curtain
    // at row 1: removing the sound there is a change, while at row 2 there is none to remove.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("changed");
    // Looking at the book changes nothing that a save writes.
    QTest::newRow("just opened") << "" << false;
    QTest::newRow("another spread shown") << "left_menu.setActiveSlide(2)" << false;
    QTest::newRow("numbering (a setting of the program, not of the book)")
        << "paint_canvas.numberingDisplay = !paint_canvas.numberingDisplay" << false;
    QTest::newRow("sound removed where there is none") << "left_menu.slideModel.removeSound(2)" << false;
    QTest::newRow("background removed where there is none") << "left_menu.slideModel.removeBackground(2)" << false;
    // Everything else that a save writes.
    QTest::newRow("picture layer added") << "paint_canvas.addImages([picture])" << true;
    QTest::newRow("spread added") << "left_menu.addNewSlide()" << true;
    QTest::newRow("spread removed") << "left_menu.removeSlide(2)" << true;
    QTest::newRow("spread duplicated") << "left_menu.duplicateSlide(1)" << true;
    QTest::newRow("spreads reordered") << "left_menu.slideModel.swap(1, 2)" << true;
    QTest::newRow("built-in background") << "background_selector.setBackground('page', 2)" << true;
    QTest::newRow("colour background") << "background_selector.setBackground('page', 35)" << true;
    QTest::newRow("background from the library") << "paint_canvas.setBackground(picture, -1)" << true;
    QTest::newRow("background removed") << "left_menu.slideModel.removeBackground(1)" << true;
    QTest::newRow("cover background") << "left_menu.setActiveSlide(0); background_selector.setBackground('page', 36)"
                                      << true;
    QTest::newRow("underlay built-in") << "background_selector.setBackground('back', 1)" << true;
    QTest::newRow("underlay from the library") << "left_menu.slideModel.setBackgroundUrl(picture)" << true;
    // setSound works on the active spread, so row 2 is made active first. Choosing a spread is no
    // change by itself, as an earlier row shows, and the flag is therefore due to the sound.
    QTest::newRow("narration added") << "left_menu.setActiveSlide(2); left_menu.slideModel.setSound(sound)" << true;
    QTest::newRow("narration removed") << "left_menu.slideModel.removeSound(1)" << true;
    QTest::newRow("curtains") << "left_menu.slideModel.saveCurtains(1, [Qt.rect(1, 2, 30, 40)])" << true;
    QTest::newRow("exit button of the reader")
        << "pathSingleton.exitBtnEnabled = !pathSingleton.exitBtnEnabled" << true;
}

// Whatever changes what the next save writes leaves the book changed, so that New, Open and quitting
// ask first; a book just opened, or only looked at, is unchanged.
void TestLeftMenu::everyChangeOfTheBookIsNoticed()
{
    QFETCH(QString, action);
    QFETCH(bool, changed);
    const QString picture = work.filePath(QStringLiteral("library picture.png"));
    QImage image(QSize(64, 48), QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    QVERIFY(image.save(picture));
    const QString sound = work.filePath(QStringLiteral("voice.wav"));
    QVERIFY(writeFile(sound, QByteArray("RIFF") + QByteArray(40, '\0')));

    // A book of three spreads; the second has a background picture, a narration and a curtain.
    addSpreads(2);
    // Row 1 is made active first because the background and the sound go to the active spread; the
    // curtains are given their row directly.
    QMetaObject::invokeMethod(panel(), "setActiveSlide", Q_ARG(QVariant, 1));
    run(QStringLiteral("paint_canvas.setBackground('%1', -1)").arg(LocalUrl::fromPath(picture).toString()));
    model()->setSound(LocalUrl::fromPath(sound));
    model()->saveCurtains(1, {QRect(5, 5, 20, 20)});
    // -1 is the background id that goes with a picture given by its URL. The check makes sure that
    // the preparation took effect before it is saved.
    QCOMPARE(model()->slideList().at(1).backgroundId, -1);
    const QUrl book = QUrl::fromLocalFile(work.filePath(QStringLiteral("changes.kelm")));
    QVERIFY(saveTo(book));
    QSignalSpy opened(model(), &SlideModel::projectOpened);
    // The book is saved and read back so that the test starts from a loaded one. Reading sets
    // backgrounds and sounds too, and must not itself leave the book changed.
    QMetaObject::invokeMethod(panel(), "openVeskFile", Q_ARG(QVariant, book));
    QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1, 30000);
    QTRY_VERIFY(!busy());
    QCOMPARE(model()->rowCount(), 3);
    QVERIFY(!model()->slideList().at(1).soundUrl.isEmpty());
    // The baseline for all the rows: if the flag were already set here, the rows that expect a
    // change would pass without the action doing anything.
    QVERIFY(!panel()->property("hasChanges").toBool());

    if (!action.isEmpty()) {
        // The three values go into one arg call, which fills the places in a single pass, so a
        // percent sign within a path is not taken for a place marker.
        run(QStringLiteral("var picture = '%1'; var sound = '%2'; %3")
                .arg(LocalUrl::fromPath(picture).toString(), LocalUrl::fromPath(sound).toString(), action));
    }
    // The actions that change nothing are synchronous; a picture may come a little later.
    if (changed)
        QTRY_VERIFY(panel()->property("hasChanges").toBool());
    else
        QVERIFY(!panel()->property("hasChanges").toBool());
    // The switch sits in the singleton that outlives the scene, so it is put back to false for
    // whatever runs next.
    if (action.contains(QLatin1String("exitBtnEnabled")))
        paths()->setExitBtnEnabled(false);
}

#include "tst_leftmenu.moc"
