// The interface on the screens it is sold for: run under an X server of the size PAGEMOOR_TEST_SCREEN
// names (the test registrations set it, and QT_SCALE_FACTOR for the scaled run). The built program
// shows its busy dots before the editor screen and writes no QML warning into kelm.log (binding
// loops among them); the program's own editor screen built here opens every window and panel
// without a QML warning either.

#include "programrun.h"
#include "shellwindow.h"

#include <QScreen>
#include <QStandardPaths>

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programStartsWithoutWarnings();
    void windowsOpenWithoutWarnings();
    void cleanupTestCase();

private:
    QString tag() const
    {
        const QSize size = QGuiApplication::primaryScreen()->size();
        return QStringLiteral("%1x%2_scale%3")
            .arg(size.width())
            .arg(size.height())
            .arg(qEnvironmentVariable("QT_SCALE_FACTOR", "1"));
    }
};

void TestScreens::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs xdotool");
    const QString wanted = qEnvironmentVariable("PAGEMOOR_TEST_SCREEN", "1920x1080");
    // The X screen in device pixels, as the program sees it before any scaling.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize device = screen->size() * screen->devicePixelRatio();
    QCOMPARE(QStringLiteral("%1x%2").arg(device.width()).arg(device.height()), wanted);
}

void TestScreens::programStartsWithoutWarnings()
{
    ProgramRun run(PAGEMOOR_EXECUTABLE, {});
    QProcess& program = run.process;
    QVERIFY(program.waitForStarted(10000));

    // Until the editor screen shows (its green reader button at the lower right), the middle of
    // the screen shows the busy popup's blue dots once the window is up.
    // In the grab's own pixels: the device pixels of the scaled run.
    const QRect screen = grabScreen().rect();
    const QRect middle(screen.center() - QPoint(100, 100), QSize(200, 200));
    const QRect lowerRight(screen.width() * 4 / 5, screen.height() * 4 / 5, screen.width() / 5, screen.height() / 5);
    bool dotsSeen = false;
    QImage grab;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QVERIFY2(waited.elapsed() < 60000, "the editor screen did not show");
        QVERIFY(program.state() == QProcess::Running);
        grab = grabScreen();
        if (pixelsOf(grab, QColor("#5ab039"), lowerRight).size() > 100)
            break;
        if (!dotsSeen && pixelsOf(grab, QColor("#1f75de"), middle).size() > 50) {
            dotsSeen = true;
            grab.save(grabPath(QStringLiteral("screens_dots_%1.png").arg(tag())));
        }
        QTest::qWait(30);
    }
    QVERIFY2(dotsSeen, "no busy dots before the editor screen");
    QTest::qWait(2500);
    grabScreen().save(grabPath(QStringLiteral("screens_editor_%1.png").arg(tag())));

    // The exit question opened by Escape and closed again by Escape.
    xdotool({"key", "Escape"});
    QTest::qWait(800);
    grabScreen().save(grabPath(QStringLiteral("screens_question_%1.png").arg(tag())));
    xdotool({"key", "Escape"});
    QTest::qWait(500);
    QVERIFY(program.state() == QProcess::Running);

    const QString log = programLog(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QVERIFY(!log.isEmpty());
    QVERIFY2(qmlLines(log).isEmpty(), qPrintable(qmlLines(log).join('\n')));
}

// Each window and panel opened and closed in turn; the warnings collector fails the run on any
// QML warning.
void TestScreens::windowsOpenWithoutWarnings()
{
    ShellWindow shell;
    QVERIFY(shell.waitInteractive());
    const QList<QPair<QString, QString>> windows{
        {"camera", "camera_window.show()|camera_window.hide()"},
        {"web", "browser_window.show()|browser_window.close()"},
        {"about", "info_window.show()|info_window.opacity = 0"},
        {"library", "image_gallery.show()|image_gallery.hide()"},
        {"backgrounds", "background_selector.show(right_menu.getBackgroundButtonRect())|background_selector.hide()"},
        {"text", "text_window.show()|text_window.hideAndFinish()"},
        {"qr", "qrTextWindow.show()|qrTextWindow.hide()"},
        {"link", "linkTextWindow.show()|linkTextWindow.hide()"},
        {"palette", "palette.show(); palette.showShapesPanel()|palette.showBrushesPanel()"},
        {"tools", "right_menu.tools.toggle()|right_menu.tools.toggle()"},
        {"collapsed", "palette.hide(); right_menu.isLocked = false; right_menu.toggleState()|right_menu.toggleState()"},
        {"cut-out", "startCutting()|scissors_window.finish()"},
        {"reader", "reader.open()|reader.close()"},
    };
    for (const auto& window : windows) {
        const QStringList steps = window.second.split('|');
        shell.eval(steps.at(0));
        QTest::qWait(900);
        shell.window->grabWindow().save(grabPath(QStringLiteral("screens_%1_%2.png").arg(window.first, tag())));
        shell.eval(steps.at(1));
        QTest::qWait(600);
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(window.first + ": " + qmlWarnings().join('\n')));
    }
}

void TestScreens::cleanupTestCase()
{
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

int main(int argc, char** argv)
{
    return runShellTest<TestScreens>(argc, argv);
}

#include "tst_screens.moc"
