// Starts the built program under the test run's X server (1920 x 1080), as the README's run command
// does, and reads the screen: the editor screen after the busy popup, and a quit by the close
// button that ends the program with 0.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

namespace {

QString grabPath(const QString& name)
{
    const QString folder = qEnvironmentVariable("PAGEMOOR_BIN_DIR", QDir::currentPath()) + "/grabs";
    QDir().mkpath(folder);
    return folder + '/' + name;
}

bool near(QRgb pixel, QColor colour, int tolerance = 12)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance && qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The pixels of a colour inside an area of the grab.
QList<QPoint> pixelsOf(const QImage& image, QColor colour, QRect area, int tolerance = 12)
{
    QList<QPoint> points;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixel(x, y), colour, tolerance))
                points.append(QPoint(x, y));
        }
    }
    return points;
}

bool columnHas(const QImage& image, int fromX, int toX, int y, QColor colour)
{
    return !pixelsOf(image, colour, QRect(QPoint(fromX, y), QPoint(toX, y)), 8).isEmpty();
}

} // namespace

class TestProgramWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editorScreenAtStartAndQuit();

private:
    QImage grab() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    void clickAt(QPoint p);
    QString logText() const;
};

void TestProgramWindow::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs xdotool");
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
}

void TestProgramWindow::clickAt(QPoint p)
{
    QProcess::execute("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
    QTest::qWait(100);
    QProcess::execute("xdotool", {"click", "1"});
}

QString TestProgramWindow::logText() const
{
    QFile log(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kelm/Pagemoor/kelm.log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

void TestProgramWindow::editorScreenAtStartAndQuit()
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_QUICK_BACKEND");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(PAGEMOOR_EXECUTABLE, QStringList());
    QVERIFY(program.waitForStarted(10000));
    auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    });

    // The page area (1148 x 811 on a 1920-wide screen) is centred in the 1921 x 1081 window; its
    // frames show once the busy popup's white cover is gone.
    const QColor frame("#9DB2B2");
    const int left = (1921 - 1148) / 2;
    QTRY_VERIFY_WITH_TIMEOUT(columnHas(grab(), left - 2, left + 2, 540, frame), 60000);
    QTest::qWait(1500); // the right menu's slide
    const QImage screen = grab();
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

    const QString log = logText();
    for (const QString& line : log.split('\n')) {
        QVERIFY2(!line.contains(".qml") && !line.contains("qrc:/"), qPrintable(line));
    }

    // Close button of the top menu, then "Нет" of the save question quits at once.
    const QList<QPoint> close = pixelsOf(screen, QColor("#d04030"), QRect(1800, 0, 121, 70));
    QVERIFY(!close.isEmpty());
    clickAt(close.at(close.size() / 2));
    QList<QPoint> no;
    QTRY_VERIFY_WITH_TIMEOUT(!(no = pixelsOf(grab(), QColor("#ad0909"), QRect(600, 350, 720, 380), 4)).isEmpty(), 10000);
    QTest::qWait(300);
    grab().save(grabPath("program_exit_question.png"));
    no = pixelsOf(grab(), QColor("#ad0909"), QRect(600, 350, 720, 380), 4);
    clickAt(no.at(no.size() / 2));
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TestProgramWindow)
#include "tst_programwindow.moc"
