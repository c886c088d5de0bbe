// The loader and editor screens in a real window: interface scale, start flow, page labels, grid
// setting, right menu, toast, yes/no dialogs, the exit question, the editing shortcuts and the
// on-screen keyboard panel.

#include "../canvas/canvasfixture.h"
#include "shellwindow.h"

#include <QSettings>

using namespace fixture;

// Runs a function when a string-named signal reaches its slot.
class Callback : public QObject
{
    Q_OBJECT
public:
    explicit Callback(std::function<void()> function) : function(std::move(function)) {}
public slots:
    void call() { function(); }

private:
    std::function<void()> function;
};

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scale_data();
    void scale();
    // Before any test that starts a second window in this process: the virtual keyboard's platform
    // input context is one per process and is left pointing at the second window's panel once that
    // window is gone (the program itself never has two).
    void keyboardPanelPlacement();
    void startFlow();
    void pageLabels_data();
    void pageLabels();
    void gridIsStoredAndShownAtNextStart();
    void toolsRowTogglesNumberingAndExitButton();
    void collapsingWaitsForTheToolsRow();
    void outsidePressCollapsesAndReachesTheCanvas();
    void toastKeepsTheLastTextUp();
    void dialogClosesWithoutAnswer_data();
    void dialogClosesWithoutAnswer();
    void exitQuestion_data();
    void exitQuestion();
    void deleteUndoRedoKeys();
    void hideAllAndShowAll();

private:
    PaintCanvas* canvas() { return qobject_cast<PaintCanvas*>(shell->item("paintCanvas")); }
    QQuickItem* byName(const QString& name) { return shell->item(name); }
    void loadLayers(const QList<ImageLayer*>& layers) { load(*canvas(), layers); }
    void openToolsRow();
    void setMenuState(bool expanded, bool locked) { shell->setMenuState(expanded, locked); }

    std::unique_ptr<ShellWindow> shell;
};

void TestShell::initTestCase()
{
    shell = std::make_unique<ShellWindow>();
    // Started expanded and locked.
    QVERIFY(shell->waitInteractive());
}

void TestShell::cleanupTestCase()
{
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestShell::scale_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("scaled64");
    // The window is one pixel larger than the screen in each direction.
    QTest::newRow("1920 x 1080 screen") << QSize(1921, 1081) << 0.99990 << 64;
    QTest::newRow("1366 x 768 screen") << QSize(1367, 769) << 0.78332 << 50;
    QTest::newRow("700 high") << QSize(1000, 700) << 0.62 << 40;
}

void TestShell::scale()
{
    QFETCH(QSize, window);
    QFETCH(double, scale);
    QFETCH(int, scaled64);

    shell->window->resize(window);
    QTRY_COMPARE(shell->screen->size(), QSizeF(window));
    QVERIFY2(qAbs(shell->eval("global_scale").toDouble() - scale) < 5e-6,
             qPrintable(shell->eval("global_scale").toString()));
    QCOMPARE(shell->eval("getScaledValue(64)").toInt(), scaled64);
    // The page area follows the screen's width, not the window.
    QCOMPARE(byName("pageArea")->size(), QSizeF(1148, 811));

    shell->window->resize(1921, 1081);
    QTRY_COMPARE(shell->screen->size(), QSizeF(1921, 1081));
}

void TestShell::startFlow()
{
    ShellWindow fresh(true);
    QVERIFY(fresh.window);
    QObject* popup = fresh.window->findChild<QObject*>("loadingPopup");
    QObject* loader = fresh.window->findChild<QObject*>("mainLoader");
    QVERIFY(popup && loader);
    // The dots are up before the window's first frame, long before the editor screen loads.
    QVERIFY(popup->property("visible").toBool());
    QVERIFY(!loader->property("item").value<QObject*>());

    qint64 loadedAt = -1;
    std::unique_ptr<QSignalSpy> ready;
    // Watch the editor screen from the moment it is loaded, before its first event-loop turn.
    Callback watcher([&] {
        loadedAt = fresh.started.elapsed();
        QObject* screen = loader->property("item").value<QObject*>();
        QVERIFY(screen);
        ready = std::make_unique<QSignalSpy>(screen, SIGNAL(mainScreenReady()));
    });
    QVERIFY(connect(loader, SIGNAL(loaded()), &watcher, SLOT(call())));

    QTRY_VERIFY_WITH_TIMEOUT(loadedAt >= 0, 10000);
    QVERIFY2(loadedAt >= 1000, qPrintable(QString::number(loadedAt)));
    QVERIFY(popup->property("opened").toBool());
    QVERIFY(ready);
    QTRY_VERIFY_WITH_TIMEOUT(!popup->property("opened").toBool(), 10000);
    const qint64 closedAt = fresh.started.elapsed();
    QVERIFY2(closedAt - loadedAt >= 2000, qPrintable(QString::number(closedAt - loadedAt)));

    QCOMPARE(ready->count(), 1);
    fresh.screen = loader->property("item").value<QQuickItem*>();
    // A second emission would have toggled the menu closed again.
    QTest::qWait(300);
    QCOMPARE(ready->count(), 1);
    QVERIFY(fresh.eval("right_menu.isShow && right_menu.isLocked").toBool());
}

void TestShell::pageLabels_data()
{
    QTest::addColumn<int>("spread");
    QTest::addColumn<bool>("numbering");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::newRow("covers, numbering on") << 0 << true << "Задняя обложка"
                                          << "Передняя обложка";
    QTest::newRow("covers, numbering off") << 0 << false << "Задняя обложка"
                                           << "Передняя обложка";
    QTest::newRow("spread 2, numbering on") << 2 << true << "4"
                                            << "5";
    QTest::newRow("spread 7, numbering on") << 7 << true << "14"
                                            << "15";
    QTest::newRow("spread 2, numbering off") << 2 << false << ""
                                             << "";
}

void TestShell::pageLabels()
{
    QFETCH(int, spread);
    QFETCH(bool, numbering);
    QFETCH(QString, left);
    QFETCH(QString, right);

    shell->eval(QString("left_menu.activeSlideArrayId = %1").arg(spread));
    canvas()->setNumberingDisplay(numbering);
    QCOMPARE(byName("leftPageLabel")->property("text").toString(), left);
    QCOMPARE(byName("rightPageLabel")->property("text").toString(), right);
    shell->eval("left_menu.activeSlideArrayId = 0");
    canvas()->setNumberingDisplay(true);
}

void TestShell::openToolsRow()
{
    if (!shell->eval("right_menu.tools.isShow").toBool())
        shell->click(ShellWindow::scenePoint(byName("btn_tools_menu")));
    QTRY_VERIFY(shell->eval("right_menu.tools.isShow").toBool());
    // The last entry to arrive is the first one.
    QQuickItem* first = byName("btn_num");
    QTRY_COMPARE(first->childItems().first()->x(), 0.0);
    QTest::qWait(250);
}

void TestShell::gridIsStoredAndShownAtNextStart()
{
    QQuickItem* page = byName("pageArea");
    // A point on a grid line: the grid starts 35 scaled pixels inside the page.
    const QPoint onLine = ShellWindow::scenePoint(page, QPointF(35, 41));
    QImage before = shell->window->grabWindow();
    QCOMPARE(QColor(before.pixel(onLine)), QColor(Qt::white));

    openToolsRow();
    shell->click(ShellWindow::scenePoint(byName("btn_grid")->childItems().first()));
    QTRY_VERIFY(canvas()->gridEnabled());
    QTRY_VERIFY(QSettings().value("gridEnabled").toBool());
    // The ring of the check entry shows the state.
    QQuickItem* ring = ShellWindow::findItem(byName("btn_grid"), "ring");
    QVERIFY(ring->isVisible());

    {
        ShellWindow next;
        QVERIFY(next.waitReady());
        auto* nextCanvas = qobject_cast<PaintCanvas*>(next.item("paintCanvas"));
        QVERIFY(nextCanvas->gridEnabled());
        QVERIFY(next.item("grid")->isVisible());
        const QImage grab = next.window->grabWindow();
        grab.save(grabPath("shell_grid.png"));
        const QColor line(grab.pixel(ShellWindow::scenePoint(next.item("pageArea"), QPointF(35, 41))));
        // "#20505050" over white.
        QVERIFY2(line.red() < 245 && line.red() > 215, qPrintable(line.name()));
        const QColor cell(grab.pixel(ShellWindow::scenePoint(next.item("pageArea"), QPointF(41, 41))));
        QCOMPARE(cell, QColor(Qt::white));
    }

    shell->click(ShellWindow::scenePoint(byName("btn_grid")->childItems().first()));
    QTRY_VERIFY(!canvas()->gridEnabled());
    QTRY_VERIFY(!QSettings().value("gridEnabled").toBool());
    QVERIFY(!ring->isVisible());
}

void TestShell::toolsRowTogglesNumberingAndExitButton()
{
    openToolsRow();
    const bool exitEnabled = PathSingleton::instance()->exitBtnEnabled();
    shell->click(ShellWindow::scenePoint(byName("btn_enable_exit")->childItems().first()));
    QTRY_COMPARE(PathSingleton::instance()->exitBtnEnabled(), !exitEnabled);
    QCOMPARE(ShellWindow::findItem(byName("btn_enable_exit"), "ring")->isVisible(), !exitEnabled);
    shell->click(ShellWindow::scenePoint(byName("btn_enable_exit")->childItems().first()));
    QTRY_COMPARE(PathSingleton::instance()->exitBtnEnabled(), exitEnabled);

    // The keyboard panel's setting is stored as the user's choice.
    QVERIFY(!QSettings().value("useVirtualKeyboard").toBool());
    shell->click(ShellWindow::scenePoint(byName("btn_keyboard")->childItems().first()));
    QTRY_VERIFY(shell->eval("keyboard.appEnabled").toBool());
    QTRY_VERIFY(QSettings().value("useVirtualKeyboard").toBool());
    shell->click(ShellWindow::scenePoint(byName("btn_keyboard")->childItems().first()));
    QTRY_VERIFY(!shell->eval("keyboard.appEnabled").toBool());
    QVERIFY(!QSettings().value("useVirtualKeyboard").toBool());

    QVERIFY(canvas()->numberingDisplay());
    shell->click(ShellWindow::scenePoint(byName("btn_num")->childItems().first()));
    QTRY_VERIFY(!canvas()->numberingDisplay());
    shell->click(ShellWindow::scenePoint(byName("btn_num")->childItems().first()));
    QTRY_VERIFY(canvas()->numberingDisplay());
}

void TestShell::collapsingWaitsForTheToolsRow()
{
    setMenuState(true, true);
    openToolsRow();
    QObject* menu = shell->byId("right_menu");
    QElapsedTimer clock;
    QSignalSpy activated(menu, SIGNAL(activated(bool)));
    clock.start();
    shell->eval("right_menu.toggleState()");
    QCOMPARE(activated.count(), 0);
    QVERIFY(!shell->eval("right_menu.tools.isShow").toBool());
    QTRY_COMPARE(activated.count(), 1);
    const qint64 emittedAt = clock.elapsed();
    QVERIFY(!activated.first().first().toBool());
    QVERIFY2(emittedAt >= 200, qPrintable(QString::number(emittedAt)));

    // Without the tools row the column slides at once.
    shell->eval("right_menu.toggleState()");
    QCOMPARE(activated.count(), 2);
    QVERIFY(activated.last().first().toBool());
    shell->eval("right_menu.toggleState()");
    QCOMPARE(activated.count(), 3);
    QVERIFY(!activated.last().first().toBool());
    setMenuState(true, true);
}

void TestShell::outsidePressCollapsesAndReachesTheCanvas()
{
    loadLayers({opaque("A", QRectF(100, 100, 200, 150))});
    setMenuState(true, false);
    QObject* menu = shell->byId("right_menu");
    QSignalSpy activated(menu, SIGNAL(activated(bool)));
    // Pressing on the menu's own buttons does not collapse it.
    shell->click(ShellWindow::scenePoint(byName("btn_menu")));
    QTRY_VERIFY(shell->eval("right_menu.isLocked").toBool());
    shell->click(ShellWindow::scenePoint(byName("btn_menu")));
    QTRY_VERIFY(!shell->eval("right_menu.isLocked").toBool());
    QVERIFY(shell->eval("right_menu.isShow").toBool());
    QCOMPARE(activated.count(), 0);

    shell->click(ShellWindow::scenePoint(canvas(), QPointF(200, 175)));
    QTRY_VERIFY(!shell->eval("right_menu.isShow").toBool());
    QCOMPARE(activated.count(), 1);
    QVERIFY(!activated.first().first().toBool());
    // The same press selected the layer beneath.
    QTRY_COMPARE(canvas()->selectedLayersSize(), 1);
    QCOMPARE(byName("layerTransform")->opacity(), 1.0);

    // Locked, a press outside changes nothing.
    setMenuState(true, true);
    shell->click(ShellWindow::scenePoint(canvas(), QPointF(600, 600)));
    QVERIFY(shell->framesDrawn());
    QVERIFY(shell->eval("right_menu.isShow").toBool());
}

// Each text keeps the toast up for two more seconds: a second text 1.5 s into the first one's two
// seconds is up for its own two seconds. The times are the toast's own: when it was told to show and
// when it began to close, taken as the signals come, so a busy machine only makes them later.
void TestShell::toastKeepsTheLastTextUp()
{
    QObject* toast = shell->byId("notification");
    QElapsedTimer clock;
    clock.start();
    qint64 closingAt = -1;
    Callback closing([&] {
        if (closingAt < 0)
            closingAt = clock.elapsed();
    });
    QVERIFY(connect(toast, SIGNAL(aboutToHide()), &closing, SLOT(call())));

    // The second text must come while the first is still up; on a machine too busy for 1.5 s the
    // same holds for a shorter gap.
    qint64 secondAt = -1;
    for (const int gap : {1500, 1000, 500, 200}) {
        closingAt = -1;
        QMetaObject::invokeMethod(toast, "show", Q_ARG(QVariant, QString("a")));
        QVERIFY(toast->property("visible").toBool());
        QTest::qWait(gap);
        if (closingAt < 0) {
            secondAt = clock.elapsed();
            QMetaObject::invokeMethod(toast, "show", Q_ARG(QVariant, QString("b")));
            break;
        }
        QTRY_VERIFY(!toast->property("visible").toBool());
    }
    QVERIFY2(secondAt >= 0, "the first text never stayed up for 200 ms");
    QCOMPARE(toast->property("text").toString(), QString("b"));
    const QImage grab = shell->window->grabWindow();
    // The bar's "#99000000" over the white window.
    const QColor bar(grab.pixel(5, 5));
    QVERIFY2(bar.red() < 140 && bar.red() > 80, qPrintable(bar.name()));
    QTRY_VERIFY_WITH_TIMEOUT(closingAt >= 0, 10000);
    QVERIFY2(closingAt - secondAt >= 1950, qPrintable(QString::number(closingAt - secondAt)));
    QTRY_VERIFY(!toast->property("visible").toBool());
}

void TestShell::dialogClosesWithoutAnswer_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("press outside") << false;
}

void TestShell::dialogClosesWithoutAnswer()
{
    QFETCH(bool, byEscape);
    QObject* dialog = shell->eval("top_menu.saveChangesDialog").value<QObject*>();
    QSignalSpy exits(&shell->engine, &QQmlEngine::exit);
    QSignalSpy accepted(dialog, SIGNAL(accepted()));
    QSignalSpy declined(dialog, SIGNAL(declined()));

    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
    QTest::keySequence(shell->window, QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(shell->eval("top_menu.saveChangesDialog.message.text").toString(),
             QString("Сохранить изменения\n перед выходом?"));
    if (byEscape)
        QTest::keySequence(shell->window, QKeySequence(Qt::Key_Escape));
    else
        shell->click(QPoint(100, 100));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(accepted.count(), 0);
    QVERIFY(shell->framesDrawn());
    QCOMPARE(declined.count(), 0);
    QCOMPARE(exits.count(), 0);
    QVERIFY(!shell->eval("left_menu.flagQuit").toBool());

    // With the picture library open, Escape closes the library and asks nothing.
    shell->eval("image_gallery.show()");
    QTRY_VERIFY(shell->eval("image_gallery.visible").toBool());
    QTest::keySequence(shell->window, QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(!shell->eval("image_gallery.visible").toBool());
    QVERIFY(shell->framesDrawn());
    QVERIFY(!dialog->property("visible").toBool());
}

void TestShell::exitQuestion_data()
{
    QTest::addColumn<bool>("hasChanges");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("flagQuit");
    const QString save = "Сохранить изменения\n перед выходом?";
    const QString close = "Закрыть программу?";
    QTest::newRow("changes, yes: save first") << true << true << save << false << true;
    QTest::newRow("changes, no: quit") << true << false << save << true << false;
    QTest::newRow("no changes, yes: quit") << false << true << close << true << false;
    QTest::newRow("no changes, no: stay") << false << false << close << false << false;
}

void TestShell::exitQuestion()
{
    QFETCH(bool, hasChanges);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(bool, quits);
    QFETCH(bool, flagQuit);

    shell->eval(QString("left_menu.hasChanges = %1; left_menu.flagQuit = false").arg(hasChanges));
    setMenuState(true, true);
    QSignalSpy exits(&shell->engine, &QQmlEngine::exit);
    // The top menu's own close button; other windows have one of the same name.
    QQuickItem* close = ShellWindow::findItem(byName("topMenu"), "closeButton");
    QTRY_COMPARE(close->childItems().first()->opacity(), 1.0);
    shell->click(ShellWindow::scenePoint(close));
    QObject* dialog = shell->eval("top_menu.saveChangesDialog").value<QObject*>();
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(shell->eval("top_menu.saveChangesDialog.message.text").toString(), question);
    QTest::qWait(250);
    QObject* contentItem = dialog->property("contentItem").value<QObject*>();
    auto* button = ShellWindow::findItem(qobject_cast<QQuickItem*>(contentItem), yes ? "yesButton" : "noButton");
    QVERIFY(button);
    shell->click(ShellWindow::scenePoint(button));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTest::qWait(50);
    QCOMPARE(exits.count(), quits ? 1 : 0);
    if (quits)
        QCOMPARE(exits.first().first().toInt(), 0);
    QCOMPARE(shell->eval("left_menu.flagQuit").toBool(), flagQuit);
    shell->eval("left_menu.hasChanges = true; left_menu.flagQuit = false");
}

void TestShell::deleteUndoRedoKeys()
{
    setMenuState(true, true);
    loadLayers({opaque("A", QRectF(100, 100, 200, 150)), opaque("B", QRectF(500, 300, 200, 150))});
    QQuickItem* back = byName("historyBack");
    QQuickItem* forward = byName("historyForward");
    QTRY_COMPARE(byName("historyLayout")->opacity(), 1.0);
    QCOMPARE(back->opacity(), 0.5);
    QCOMPARE(forward->opacity(), 0.5);

    shell->click(ShellWindow::scenePoint(canvas(), QPointF(600, 375)));
    QTRY_COMPARE(canvas()->selectedLayersSize(), 1);
    QTRY_COMPARE(byName("layerTransform")->opacity(), 1.0);
    // A disabled history button swallows the click: the screen beneath would hide the frame.
    shell->click(ShellWindow::scenePoint(forward));
    QTest::qWait(100);
    QCOMPARE(byName("layerTransform")->opacity(), 1.0);
    QTest::keySequence(shell->window, QKeySequence(QKeySequence::Delete));
    QTRY_COMPARE(names(canvas()->layers()), QStringList{"A"});
    QCOMPARE(byName("layerTransform")->opacity(), 0.0);
    QCOMPARE(back->opacity(), 1.0);

    QTest::keySequence(shell->window, QKeySequence(QKeySequence::Undo));
    QTRY_COMPARE(canvas()->layers().size(), 2);
    QCOMPARE(forward->opacity(), 1.0);
    QTest::keySequence(shell->window, QKeySequence(QKeySequence::Redo));
    QTRY_COMPARE(canvas()->layers().size(), 1);
    // The undo button does what the key does.
    shell->click(ShellWindow::scenePoint(back));
    QTRY_COMPARE(canvas()->layers().size(), 2);

    // Nothing selected: Delete asks before emptying the spread.
    QCOMPARE(canvas()->selectedLayersSize(), 0);
    QTest::keySequence(shell->window, QKeySequence(QKeySequence::Delete));
    QObject* erase = shell->eval("right_menu.erase_dialog").value<QObject*>();
    QTRY_VERIFY(erase->property("opened").toBool());
    QCOMPARE(shell->eval("right_menu.erase_dialog.message.text").toString(), QString("Очистить все?"));
    QCOMPARE(canvas()->layers().size(), 2);
    QTest::qWait(250);
    QObject* contentItem = erase->property("contentItem").value<QObject*>();
    shell->click(ShellWindow::scenePoint(ShellWindow::findItem(qobject_cast<QQuickItem*>(contentItem), "yesButton")));
    QTRY_COMPARE(canvas()->layers().size(), 0);
}

void TestShell::hideAllAndShowAll()
{
    setMenuState(true, true);
    shell->eval("hideAll()");
    QVERIFY(!byName("pageArea")->isVisible());
    QVERIFY(!byName("rightMenu")->isVisible());
    QVERIFY(!byName("naviLayout")->isVisible());
    QVERIFY(!byName("readModeBtn")->isVisible());
    QVERIFY(!shell->eval("right_menu.isShow").toBool());
    QCOMPARE(shell->window->color(), QColor(0, 0, 0, 0));
    shell->eval("showAll()");
    QVERIFY(byName("pageArea")->isVisible());
    QVERIFY(byName("rightMenu")->isVisible());
    QVERIFY(byName("naviLayout")->isVisible());
    QVERIFY(byName("readModeBtn")->isVisible());
    QCOMPARE(shell->window->color(), QColor(Qt::white));
    // The right menu comes back as it was: expanded and locked.
    QVERIFY(shell->eval("right_menu.isShow && right_menu.isLocked").toBool());
}

// The keyboard panel, switched on, comes up when a text field takes the input:
// half the screen wide, centred at the bottom. Its edge strips drag it, never so far that less than
// half of it stays on the screen; shown again, it is back in its place.
void TestShell::keyboardPanelPlacement()
{
    QQuickItem* keyboard = byName("keyboard");
    QVERIFY(keyboard);
    const double screenWidth = shell->eval("main_screen.width").toDouble();
    const double screenHeight = shell->eval("main_screen.height").toDouble();
    // Switched on as the menu's "Клавиатура" button does (that button is tested with the tools row).
    shell->eval("keyboard.appEnabled = true");
    QVERIFY(shell->eval("keyboard.appEnabled").toBool());
    auto switchOff = qScopeGuard([this] {
        shell->eval("text_window.hideAndFinish()");
        shell->eval("keyboard.appEnabled = false");
    });
    QVERIFY(!keyboard->isVisible());
    // The panel's input field blinks its cursor with a repeating timer of its own, which the window
    // ties to the panel's showing: hidden, the panel wakes nothing.
    const auto blinking = [keyboard] {
        int running = 0;
        for (QObject* child : keyboard->findChildren<QObject*>()) {
            if (QByteArray(child->metaObject()->className()).startsWith("QQmlTimer") &&
                child->property("repeat").toBool() && child->property("running").toBool())
                ++running;
        }
        return running;
    };
    QVERIFY2(shell->eval("keyboard.blinkTimersTied").toInt() > 0, "the keyboard's cursor timer was not found");
    QCOMPARE(blinking(), 0);

    // A press in the text window's text area brings the panel up.
    const auto bringUp = [&] {
        shell->eval("text_window.show()");
        QTRY_COMPARE(byName("text_window")->opacity(), 1.0);
        shell->click(ShellWindow::scenePoint(byName("text_window_area")));
        QTRY_VERIFY(keyboard->isVisible());
        QTRY_VERIFY(keyboard->height() > 0);
        QTest::qWait(300);
    };
    const auto centredAtTheBottom = [&] {
        QCOMPARE(keyboard->width(), screenWidth / 2);
        QCOMPARE(keyboard->x(), screenWidth / 4);
        QCOMPARE(keyboard->y(), screenHeight - keyboard->height());
    };
    bringUp();
    centredAtTheBottom();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(blinking(), shell->eval("keyboard.blinkTimersTied").toInt());
    const double w = keyboard->width();
    const double h = keyboard->height();
    const double strip = w / 26;
    // On screen: the panel's face differs from the page above it and covers the bottom centre.
    const QImage shown = shell->window->grabWindow();
    shown.save(grabPath("keyboard_shown.png"));
    QVERIFY(shown.pixelColor(int(screenWidth / 2), int(screenHeight - h / 2)) != QColor(Qt::white));
    QVERIFY(shown.pixelColor(int(screenWidth / 2), int(screenHeight - h - 5)) !=
            shown.pixelColor(int(screenWidth / 2), int(screenHeight - h / 2)));

    // The right strip dragged far to the lower left: half the width and half the height stay on screen.
    shell->drag(QPoint(int(screenWidth / 4 + w - strip / 2), int(screenHeight - h + 5)),
                QPoint(10, int(screenHeight) - 5));
    QTRY_COMPARE(keyboard->x(), -w / 2);
    QCOMPARE(keyboard->y(), screenHeight - h / 2);
    QVERIFY(keyboard->isVisible());
    shell->window->grabWindow().save(grabPath("keyboard_dragged.png"));

    // Hidden with the text window and shown again: centred at the bottom once more.
    shell->eval("text_window.hideAndFinish()");
    QTRY_VERIFY(!keyboard->isVisible());
    QCOMPARE(blinking(), 0);
    bringUp();
    centredAtTheBottom();
    if (QTest::currentTestFailed())
        return;

    // The left strip dragged far to the upper right.
    shell->drag(QPoint(int(screenWidth / 4 + strip / 2), int(screenHeight - 5)), QPoint(int(screenWidth) - 5, 5));
    QTRY_COMPARE(keyboard->x(), screenWidth - w / 2);
    QCOMPARE(keyboard->y(), -h / 2);
}

int main(int argc, char** argv)
{
    return runShellTest<TestShell>(argc, argv);
}

#include "tst_shell.moc"
