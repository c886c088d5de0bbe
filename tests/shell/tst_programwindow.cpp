// Starts the built program under the test run's X server (1920 x 1080), as the README's run command
// does, and reads the screen: the editor screen after the busy popup, and a quit by the close
// button that ends the program with 0; the folders made under a home whose name holds URL syntax;
// a book on the command line that cannot be opened.

#include "programrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The page frame's left edge: the editor screen is up once the busy popup's white cover is gone.
const QColor kFrame("#9DB2B2");
const int kPageLeft = (1921 - 1148) / 2;

bool editorShown(const QImage& screen)
{
    return columnHas(screen, kPageLeft - 2, kPageLeft + 2, 540, kFrame);
}

} // namespace

class TestProgramWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editorScreenAtStartAndQuit();
    void foldersUnderAHomeWithUrlSyntax();
    void unopenableBookOnTheCommandLine();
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
    const QColor frame = kFrame;
    const int left = kPageLeft;
    QTRY_VERIFY_WITH_TIMEOUT(editorShown(grabScreen()), 60000);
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
    QVERIFY(programEnded(program, 20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// A home named "h%41#x": the library root and this run's temporary tree are made under that very
// folder, nothing under "hA" or anywhere else beside it.
void TestProgramWindow::foldersUnderAHomeWithUrlSyntax()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString home = base.path() + "/h%41#x";
    QVERIFY(QDir().mkpath(home + "/Pictures"));
    ProgramRun run(PAGEMOOR_EXECUTABLE, {}, home);
    QVERIFY(run.process.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(editorShown(grabScreen()), 60000);

    QVERIFY(QFileInfo(home + "/Pictures/Веск").isDir());
    const QDir data(home + "/.local/share/Kelm/Pagemoor");
    const QStringList trees = data.entryList({"tmpdir.*"}, QDir::Dirs);
    QCOMPARE(trees.size(), 1);
    for (const char* folder : {"covers", "sounds", "bookmarks", "previews", "video"})
        QVERIFY2(QFileInfo(data.filePath(trees.first() + '/' + folder)).isDir(), folder);
    QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"h%41#x"});
}

// A truncated book given with -f: the error toast shows over the editor screen, with no busy popup
// over it and no read-only reader on an empty book; the editor then works as after a plain start.
void TestProgramWindow::unopenableBookOnTheCommandLine()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString book = home.path() + "/truncated.kelm";
    QFile file(book);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + QByteArray(40, 'k'));
    file.close();

    ProgramRun run(PAGEMOOR_EXECUTABLE, {"-f", book}, home.path());
    QProcess& program = run.process;
    QVERIFY(program.waitForStarted(10000));

    // The toast bar (black at 0.6 over the white screen) across the top; the busy popup's blue dots
    // in the middle of the screen.
    const QRect toastBar(0, 10, 1920, 40);
    const QRect dots(QRect(0, 0, 1920, 1080).center() - QPoint(80, 60), QSize(160, 120));
    QImage screen;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (waited.elapsed() >= 60000)
            screen.save(grabPath(QStringLiteral("program_unopenable_book_no_toast.png")));
        QVERIFY2(waited.elapsed() < 60000, "no error toast");
        QVERIFY(program.state() == QProcess::Running);
        screen = grabScreen();
        if (pixelsOf(screen, QColor("#666666"), toastBar, 6).size() > 20000)
            break;
        QTest::qWait(50);
    }
    screen.save(grabPath("program_unopenable_book.png"));
    QCOMPARE(pixelsOf(screen, QColor("#1f75de"), dots).size(), 0);
    QVERIFY(editorShown(screen));

    // No reader comes up later; the page panel is in, as after a plain start.
    QTest::qWait(3000);
    screen = grabScreen();
    screen.save(grabPath("program_unopenable_book_after.png"));
    QVERIFY(editorShown(screen));
    QVERIFY(pixelsOf(screen, QColor("#5ab039"), QRect(700, 950, 520, 131)).size() > 200);
    QVERIFY(pixelsOf(screen, QColor("#106b9c"), QRect(305, 0, 10, 1081), 8).size() > 500);

    // "Добавить" adds a spread: its tile, now the active one with the blue border, under the covers.
    const QRect secondTile(10, 280, 270, 160);
    QCOMPARE(pixelsOf(screen, QColor("#106b9c"), secondTile, 8).size(), 0);
    const QList<QPoint> add = pixelsOf(screen, QColor("#5ab039"), QRect(700, 950, 520, 131));
    clickAt(add.at(add.size() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(pixelsOf(grabScreen(), QColor("#106b9c"), secondTile, 8).size() > 300, 10000);
}

QTEST_MAIN(TestProgramWindow)
#include "tst_programwindow.moc"
