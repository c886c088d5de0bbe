// State of the editor screen that must survive what the user does around it, in the program's own
// window: the interface stepping aside for the desktop cut-out and the kiosk browser and coming
// back whole (right menu, undo bar, camera window), navigation buttons that keep their places, the
// keyboard panel over the web window, Delete on a selection the user cannot see, the recording dot
// of the right menu, and the page panel giving way to the expanding right menu.

#include "screenrecorder.h"
#include "shellwindow.h"
#include "wiringprobe.h"

#include <QLoggingCategory>
#include <QQmlContext>
#include <QThread>

using namespace fixture;

namespace {

// What QML reports when an assignment replaces a binding (the category is switched on below).
QStringList& bindingRemovals()
{
    static QStringList removals;
    return removals;
}

void collectBindingRemovals(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("Overwriting binding")))
        bindingRemovals().append(message);
}

} // namespace

class TestShellState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void interfaceComesBackWhole_data();
    void interfaceComesBackWhole();
    void addPressedTwiceAtOnePoint();
    void keyboardShowsOverTheWebWindow();
    void deleteNeedsASelectionInSight();
    void recordingDot();
    void expandingMenuHidesAnUnlockedPagePanel_data();
    void expandingMenuHidesAnUnlockedPagePanel();

private:
    PaintCanvas* canvas() { return qobject_cast<PaintCanvas*>(shell->item("paintCanvas")); }
    bool check(const QString& expression) { return shell->eval(expression).toBool(); }
    QImage grab(const QString& name)
    {
        const QImage image = shell->window->grabWindow();
        image.save(grabPath(name));
        return image;
    }
    QRect sceneRect(QQuickItem* item) const
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    }
    void clickButton(const QString& name)
    {
        QQuickItem* button = shell->item(name);
        QVERIFY2(button, qPrintable(name));
        shell->click(ShellWindow::scenePoint(button, QPointF(button->width() / 2, button->width() / 2)));
    }
    void clickToolsEntry(const QString& name);

    std::unique_ptr<ShellWindow> shell;
    std::unique_ptr<WiringProbe> probe;
};

void TestShellState::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.binding.removal.info=true"));
    installQmlWarningCollector(collectBindingRemovals);
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
    probe = WiringProbe::attach(*shell);
}

void TestShellState::cleanupTestCase()
{
    probe.reset();
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestShellState::init()
{
    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
    load(*canvas(), {});
    probe->closeQuestions();
    shell->setMenuState(true, true);
}

void TestShellState::clickToolsEntry(const QString& name)
{
    if (!check("right_menu.tools.isShow")) {
        shell->click(ShellWindow::scenePoint(shell->item("btn_tools_menu")));
        QTRY_VERIFY(check("right_menu.tools.isShow"));
        QTest::qWait(600);
    }
    shell->click(ShellWindow::scenePoint(shell->item(name)->childItems().first()));
}

// "Вырезать" closed again, or the kiosk browser come and gone: the right menu is as it was, the
// undo bar was hidden with the rest, and "Камера" opens the camera window again; the camera window
// open before was closed with its camera list monitor.
void TestShellState::interfaceComesBackWhole_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("locked");

    QTest::newRow("cut-out, expanded and locked") << "cut-out" << true << true;
    QTest::newRow("cut-out, expanded") << "cut-out" << true << false;
    QTest::newRow("kiosk browser, expanded and locked") << "browser" << true << true;
    QTest::newRow("kiosk browser, collapsed") << "browser" << false << false;
}

void TestShellState::interfaceComesBackWhole()
{
    QFETCH(QString, way);
    QFETCH(bool, expanded);
    QFETCH(bool, locked);

    auto* monitor =
        qobject_cast<QThread*>(shell->engine.rootContext()->contextProperty("camMonitor").value<QObject*>());
    QVERIFY(monitor);
    QQuickItem* undoBar = shell->item("historyLayout");
    QQuickItem* camera = shell->item("btn_camera");
    QQuickItem* cameraWindow = qobject_cast<QQuickItem*>(shell->byId("camera_window"));
    QVERIFY(undoBar && camera && cameraWindow);

    // The camera window open, as a user opens it.
    clickButton("btn_camera");
    QTRY_COMPARE(cameraWindow->opacity(), 1.0);
    QTRY_VERIFY(monitor->isRunning());
    shell->setMenuState(expanded, locked);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(undoBar->isVisible(), expanded);
    const QRect undoArea = sceneRect(undoBar);
    bindingRemovals().clear();

    if (way == "cut-out") {
        clickToolsEntry("btn_scissors");
        QTRY_VERIFY(check("scissors_window.opacity === 1"));
    } else {
        shell->eval("browserManager.browserOpened()");
        QTRY_VERIFY(check("browserMode"));
    }
    QVERIFY(!check("right_menu.isShow"));
    QVERIFY(!undoBar->isVisible());
    QVERIFY(!shell->item("rightMenu")->isVisible());
    QTRY_VERIFY(!cameraWindow->isVisible());
    // The monitor's wait ends at once when the window closes.
    QTRY_VERIFY_WITH_TIMEOUT(monitor->isFinished(), 2000);
    QTest::qWait(400);
    const QImage hidden = grab(QStringLiteral("state_hidden_%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    // Where the undo bar was, only the darkened desktop (cut-out) or the transparent window shows.
    const QColor undoCentre(hidden.pixel(undoArea.center()));
    QVERIFY2(undoCentre.lightness() < 60 || undoCentre.alpha() == 0, qPrintable(undoCentre.name(QColor::HexArgb)));

    if (way == "cut-out") {
        QQuickItem* scissors = qobject_cast<QQuickItem*>(shell->byId("scissors_window"));
        shell->click(ShellWindow::scenePoint(ShellWindow::findItem(scissors, "closeButton")));
        QTRY_VERIFY(check("scissors_window.isWhiteBoardMode && scissors_window.opacity === 0"));
    } else {
        // The close button over the browser, then the manager's report that its window is gone,
        // which brings the interface back a second time.
        auto* controller = qobject_cast<QQuickWindow*>(shell->byId("browserController"));
        QVERIFY(controller && controller->isVisible());
        QTest::mouseClick(controller, Qt::LeftButton, Qt::NoModifier,
                          QPoint(controller->width() / 2, controller->height() / 2));
        QTRY_VERIFY(check("page_area.visible"));
        shell->eval("browserManager.browserNotFounded(); browserManager.browserClosed()");
        QTRY_VERIFY(!check("browserMode"));
    }

    QTRY_COMPARE(check("right_menu.isShow"), expanded);
    QCOMPARE(check("right_menu.isLocked"), locked);
    QTest::qWait(800);
    // Hiding and showing replaced no binding of any item.
    QVERIFY2(bindingRemovals().isEmpty(), qPrintable(bindingRemovals().join('\n')));
    QCOMPARE(camera->property("button_body").value<QQuickItem*>()->opacity(), expanded ? 1.0 : 0.0);
    QCOMPARE(shell->item("lockToggle")->opacity(), expanded ? 1.0 : 0.0);
    QCOMPARE(undoBar->isVisible(), expanded);
    QVERIFY(shell->item("rightMenu")->isVisible());
    const QImage back = grab(QStringLiteral("state_back_%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    // The column's blue buttons show exactly when it is expanded.
    const QRect column =
        sceneRect(shell->item("rightMenu")).adjusted(0, 0, 0, -sceneRect(shell->item("btn_menu")).height());
    QCOMPARE(pixelsOf(back, QColor("#1f75de"), column).size() > 2000, expanded);

    // "Камера" opens the camera window once more, with its message that no camera is connected.
    if (!expanded) {
        shell->click(ShellWindow::scenePoint(shell->item("btn_menu")));
        QTRY_VERIFY(check("right_menu.isShow"));
        QTest::qWait(600);
    }
    clickButton("btn_camera");
    QTRY_COMPARE(cameraWindow->opacity(), 1.0);
    QTRY_VERIFY(monitor->isRunning());
    QTest::qWait(300);
    const QImage cameraShown =
        grab(QStringLiteral("state_camera_%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    QQuickItem* message = ShellWindow::findItem(cameraWindow, "noCameraText");
    QVERIFY(message && message->isVisible());
    QVERIFY(pixelsOf(cameraShown, QColor("#737373"), sceneRect(message), 40).size() > 50);
    const QRect windowArea = sceneRect(cameraWindow);
    QVERIFY(
        near(cameraShown.pixel(windowArea.center().x(), windowArea.top() + windowArea.height() * 3 / 4), Qt::white, 2));
    shell->eval("camera_window.hide()");
    QTRY_VERIFY(!cameraWindow->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(monitor->isFinished(), 2000);
}

// On the last spread "Добавить" adds a spread and stays under the pointer: the second press on the
// same spot adds another one. "Главная" and "Назад", disabled on the cover, keep their places.
void TestShellState::addPressedTwiceAtOnePoint()
{
    shell->eval("left_menu.setActiveSlide(0)");
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), 0);
    const int count = shell->eval("left_menu.slidesCount").toInt();
    QQuickItem* navi = shell->item("naviLayout");
    const QRect naviArea = sceneRect(navi);
    const QRect home = sceneRect(shell->item("naviHome"));
    if (count > 1) {
        QVERIFY(shell->item("naviForward")->isEnabled());
        shell->eval("left_menu.setActiveSlide(left_menu.slidesCount - 1)");
        QTRY_VERIFY(shell->item("naviAdd")->isEnabled());
    }
    QTest::qWait(300);
    const QImage before = grab("state_navi_before.png");
    QQuickItem* add = shell->item("naviAdd");
    const QPoint spot = ShellWindow::scenePoint(add, QPointF(add->width() / 2, add->width() / 2));
    const QList<QPoint> addGreen = pixelsOf(before, QColor("#5ab039"), naviArea);
    QVERIFY(addGreen.size() > 200);

    shell->click(spot);
    QTRY_COMPARE(shell->eval("left_menu.slidesCount").toInt(), count + 1);
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), count);
    QTest::qWait(400);
    // Nothing moved: "Главная" came in at its own place, "Добавить" is where it was.
    QCOMPARE(sceneRect(shell->item("naviHome")), home);
    QCOMPARE(sceneRect(navi), naviArea);
    const QImage after = grab("state_navi_after.png");
    QCOMPARE(pixelsOf(after, QColor("#5ab039"), naviArea), addGreen);

    shell->click(spot);
    QTRY_COMPARE(shell->eval("left_menu.slidesCount").toInt(), count + 2);
    QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), count + 1);

    // On the cover the two buttons are not drawn and a press on their place goes nowhere.
    shell->eval("left_menu.setActiveSlide(0)");
    QTRY_COMPARE(shell->item("naviHome")->opacity(), 0.0);
    QTest::qWait(300);
    const QImage cover = grab("state_navi_cover.png");
    QCOMPARE(pixelsOf(cover, QColor("#1f75de"), home).size(), 0);
    shell->click(home.center());
    QVERIFY(shell->framesDrawn());
    QCOMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), 0);
}

// "Клавиатура" on, "Интернет", a press in the address field: the whole keyboard panel lies over the
// web window.
void TestShellState::keyboardShowsOverTheWebWindow()
{
    QQuickItem* keyboard = shell->item("keyboard");
    QVERIFY(keyboard);
    if (check("keyboard.appEnabled"))
        clickToolsEntry("btn_keyboard");
    clickToolsEntry("btn_keyboard");
    QTRY_VERIFY(check("keyboard.appEnabled"));
    auto restore = qScopeGuard([this] { shell->eval("browser_window.close(); keyboard.appEnabled = false"); });
    clickToolsEntry("btn_browser");
    QQuickItem* web = qobject_cast<QQuickItem*>(shell->byId("browser_window"));
    QTRY_COMPARE(web->opacity(), 1.0);
    QTest::qWait(300);
    QQuickItem* address = ShellWindow::findItem(web, "addressField");
    QVERIFY(address);
    const QRect webArea = sceneRect(web);
    const QImage bare = grab("state_web_window.png");
    shell->click(ShellWindow::scenePoint(address));
    QTRY_VERIFY(keyboard->isVisible());
    QTRY_VERIFY(keyboard->height() > 0);
    QTest::qWait(500);
    const QImage shown = grab("state_keyboard_over_web.png");
    const QRect panel = sceneRect(keyboard);
    // The panel's upper rows lie over the web window.
    const QRect overlap = panel & webArea;
    QVERIFY2(overlap.height() > panel.height() / 3, "the web window does not reach under the keyboard");
    // Across the overlap the panel's dark face shows, where the web window showed before.
    const int y = overlap.top() + 4;
    int dark = 0, wasDark = 0;
    for (int x = overlap.left() + 2; x < overlap.right() - 2; ++x) {
        dark += QColor(shown.pixel(x, y)).lightness() < 80;
        wasDark += QColor(bare.pixel(x, y)).lightness() < 80;
    }
    QVERIFY2(dark > overlap.width() * 9 / 10, qPrintable(QString::number(dark)));
    QVERIFY2(wasDark < overlap.width() / 10, qPrintable(QString::number(wasDark)));
}

// After a press outside the page hides the layer frame, Delete removes nothing: the user sees no
// selection, so it asks about clearing the spread as with nothing selected. With the frame shown
// it deletes the selected layer.
void TestShellState::deleteNeedsASelectionInSight()
{
    probe->load("AB");
    QQuickItem* frame = shell->item("layerTransform");
    shell->click(ShellWindow::scenePoint(canvas(), QPointF(600, 375)));
    QTRY_COMPARE(canvas()->selectedLayersSize(), 1);
    QTRY_COMPARE(frame->opacity(), 1.0);

    const QRect page = sceneRect(shell->item("pageArea"));
    shell->click(QPoint(page.left() + 200, page.bottom() + 12));
    QTRY_COMPARE(frame->opacity(), 0.0);
    QCOMPARE(canvas()->selectedLayersSize(), 1);
    QTest::keySequence(shell->window, QKeySequence(QKeySequence::Delete));
    QTRY_COMPARE(probe->openQuestion(), QString("Очистить все?"));
    QTest::qWait(300);
    grab("state_delete_unseen.png");
    QCOMPARE(probe->names(), QString("AB"));
    probe->closeQuestions();
    QTRY_VERIFY(probe->openQuestion().isEmpty());
    QCOMPARE(probe->names(), QString("AB"));
    // The question's dimming fades out before the next press reaches the page.
    QTest::qWait(400);

    shell->click(ShellWindow::scenePoint(canvas(), QPointF(200, 175)));
    QTRY_COMPARE(frame->opacity(), 1.0);
    QTest::keySequence(shell->window, QKeySequence(QKeySequence::Delete));
    QTRY_COMPARE(probe->names(), QString("B"));
    QVERIFY(probe->openQuestion().isEmpty());
}

// The real recorder started from here: the dot on the menu button shows red while it records,
// green while paused, pulses between half and full size, and is gone once it stops. The pulse is
// checked from the animation's own terms (running, its steps' ranges and durations) and seen at both
// ends of its range; the colours from grabs.
void TestShellState::recordingDot()
{
    auto* recorder = shell->engine.rootContext()->contextProperty("screenRecorder").value<ScreenRecorder*>();
    QVERIFY(recorder);
    recorder->setAudioInputSource([] { return QList<ScreenRecorder::AudioInput>(); });
    QQuickItem* dot = shell->item("recordDot");
    QVERIFY(dot);
    QVERIFY(!dot->isVisible());
    const QPoint centre = ShellWindow::scenePoint(dot);
    QCOMPARE(centre, ShellWindow::scenePoint(shell->item("btn_menu")));

    // The pulse on the dot's scale: a beat from half to full size and back, then a long rest; one
    // round is 1.5 s, repeated for as long as the dot shows.
    QObject* pulse = nullptr;
    for (QObject* child : dot->children()) {
        if (child->property("loops").isValid() && child->property("running").isValid())
            pulse = child;
    }
    QVERIFY(pulse);
    QStringList steps;
    int round = 0;
    for (QObject* step : pulse->children()) {
        const int duration = step->property("duration").toInt();
        round += duration;
        steps << (step->property("from").isValid() ? QStringLiteral("%1..%2 %3")
                                                         .arg(step->property("from").toDouble())
                                                         .arg(step->property("to").toDouble())
                                                         .arg(duration)
                                                   : QStringLiteral("rest %1").arg(duration));
    }
    QCOMPARE(steps, (QStringList{"0.5..1 200", "rest 200", "1..0.5 100", "rest 1000"}));
    QCOMPARE(round, 1500);
    QCOMPARE(pulse->property("loops").toInt(), -1);
    QVERIFY(!pulse->property("running").toBool());

    // While the dot shows: the pulse runs, the scale reaches both ends of its range, and the centre
    // shows the colour.
    const auto watch = [&](const QString& name, QColor colour) {
        QVERIFY(pulse->property("running").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(dot->scale() < 0.55, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dot->scale() > 0.95, 10000);
        const QRect middle(centre - QPoint(1, 1), QSize(3, 3));
        QVERIFY(QTest::qWaitFor([&] { return !pixelsOf(shell->window->grabWindow(), colour, middle, 60).isEmpty(); },
                                10000));
        grab(name);
    };

    recorder->startRecord();
    auto stop = qScopeGuard([recorder] {
        if (recorder->isRecording())
            recorder->stopRecord();
    });
    QTRY_VERIFY_WITH_TIMEOUT(recorder->isRecording(), 15000);
    QTRY_VERIFY(dot->isVisible());
    watch("state_dot_recording.png", QColor(255, 0, 0));
    if (QTest::currentTestFailed())
        return;

    recorder->pauseRecord();
    QTRY_VERIFY_WITH_TIMEOUT(recorder->isPaused(), 10000);
    QVERIFY(dot->isVisible());
    watch("state_dot_paused.png", QColor(0, 128, 0));
    if (QTest::currentTestFailed())
        return;

    recorder->stopRecord();
    QTRY_VERIFY_WITH_TIMEOUT(!recorder->isRecording(), 20000);
    QTRY_VERIFY(!dot->isVisible());
    QVERIFY(!pulse->property("running").toBool());
}

// Expanding the right menu puts away a page panel that is shown but not locked; a locked one stays.
// The page panel also goes on any press outside it, the press on the menu button included; with
// that outside-press area out of the way, the menu's own rule is all that can put the panel away.
void TestShellState::expandingMenuHidesAnUnlockedPagePanel_data()
{
    QTest::addColumn<bool>("panelLocked");
    QTest::addColumn<bool>("outsidePressArea");
    QTest::newRow("page panel unlocked, the menu's rule alone") << false << false;
    QTest::newRow("page panel unlocked") << false << true;
    QTest::newRow("page panel locked") << true << true;
}

void TestShellState::expandingMenuHidesAnUnlockedPagePanel()
{
    QFETCH(bool, panelLocked);
    QFETCH(bool, outsidePressArea);

    auto* panel = qobject_cast<QQuickItem*>(shell->byId("left_menu"));
    QVERIFY(panel && panel->parentItem());
    // The page panel's outside-press area: a mouse area over the whole editor screen, above all else.
    QQuickItem* outside = nullptr;
    for (QQuickItem* item : panel->parentItem()->childItems()) {
        if (item->inherits("QQuickMouseArea") && item->z() >= 1000)
            outside = item;
    }
    QVERIFY(outside);
    outside->setVisible(outsidePressArea);
    auto restore = qScopeGuard([outside] { outside->setVisible(true); });

    shell->setMenuState(false, false);
    shell->eval(QStringLiteral("left_menu.isLocked = %1; left_menu.isShow = true").arg(panelLocked));
    QTRY_VERIFY(check("left_menu.isShow"));
    QTest::qWait(300);
    shell->click(ShellWindow::scenePoint(shell->item("btn_menu")));
    QTRY_VERIFY(check("right_menu.isShow"));
    QTRY_COMPARE(check("left_menu.isShow"), panelLocked);
    shell->eval("left_menu.isLocked = true; left_menu.isShow = true");
}

int main(int argc, char** argv)
{
    return runShellTest<TestShellState>(argc, argv);
}

#include "tst_shellstate.moc"
