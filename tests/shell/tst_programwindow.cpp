// Starts the built program under the test run's X server (1920 x 1080), as the README's run command
// does, and reads the screen: the editor screen after the busy popup, and a quit by the close
// button that ends the program with 0.

#include "programrun.h"

#include <QStandardPaths>
#include <QtTest>

class TestProgramWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editorScreenAtStartAndQuit();
};

void TestProgramWindow::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs xdotool");
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
}

void TestProgramWindow::editorScreenAtStartAndQuit()
{
    ProgramRun run(PAGEMOOR_EXECUTABLE, {});
    QProcess& program = run.process;
    QVERIFY(program.waitForStarted(10000));

    // The page area (1148 x 811 on a 1920-wide screen) is centred in the 1921 x 1081 window; its
    // frames show once the busy popup's white cover is gone.
    const QColor frame("#9DB2B2");
    const int left = (1921 - 1148) / 2;
    QTRY_VERIFY_WITH_TIMEOUT(columnHas(grabScreen(), left - 2, left + 2, 540, frame), 60000);
    QTest::qWait(1500); // the right menu's slide
    const QImage screen = grabScreen();
    screen.save(grabPath("program_start.png"));

    QVERIFY(columnHas(screen, left + 574 - 2, left + 574 + 2, 540, frame));
    QVERIFY(columnHas(screen, left + 1148 - 3, left + 1148 + 1, 540, frame));
    const int top = (1081 - 811) / 2;
    QVERIFY(!pixelsOf(screen, frame, QRect(700, top - 2, 1, 5), 8).isEmpty());
    for (const QPoint p : {QPoint(600, 500), QPoint(1200, 500), QPoint(200, 500)})
        QVERIFY2(near(screen.pixel(p), Qt::white, 2), qPrintable(QColor(screen.pixel(p)).name()));

    // Navigation bar: the narration button without a narration (grey) and "Добавить" (green); no
    // blue navigation arrows.
    const QRect naviArea(700, 950, 520, 131);
    QVERIFY(pixelsOf(screen, QColor("#b8c4c4"), naviArea).size() > 200);
    QVERIFY(pixelsOf(screen, QColor("#5ab039"), naviArea).size() > 200);
    QCOMPARE(pixelsOf(screen, QColor("#1f75de"), naviArea).size(), 0);

    // The right menu is expanded (its blue buttons) and locked (the green lock).
    const QRect rightColumn(1780, 0, 141, 1081);
    QVERIFY(pixelsOf(screen, QColor("#1f75de"), rightColumn).size() > 5000);
    QVERIFY(pixelsOf(screen, QColor("#5ab039"), rightColumn).size() > 100);

    const QStringList qml = qmlLines(programLog(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    QVERIFY2(qml.isEmpty(), qPrintable(qml.join('\n')));

    // Close button of the top menu, then "Нет" of the save question quits at once.
    const QList<QPoint> close = pixelsOf(screen, QColor("#d04030"), QRect(1800, 0, 121, 70));
    QVERIFY(!close.isEmpty());
    clickAt(close.at(close.size() / 2));
    QList<QPoint> no;
    QTRY_VERIFY_WITH_TIMEOUT(!(no = pixelsOf(grabScreen(), QColor("#ad0909"), QRect(600, 350, 720, 380), 4)).isEmpty(),
                             10000);
    QTest::qWait(300);
    grabScreen().save(grabPath("program_exit_question.png"));
    no = pixelsOf(grabScreen(), QColor("#ad0909"), QRect(600, 350, 720, 380), 4);
    clickAt(no.at(no.size() / 2));
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TestProgramWindow)
#include "tst_programwindow.moc"
