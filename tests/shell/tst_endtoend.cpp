// A new user's first book, made with the built program under this test's X server, by real input
// (xdotool) on a fresh home: draw on the front cover, add a red picture from the library, add a
// spread and draw on it, save with the platform's Save keys and the real save
// dialog, and quit with the close button. Where to press is read first from the same editor screen
// built in this process through the program's own engine set-up (the map), which is then closed.
//
// The reading half starts the program again with -f and that book: the read-only reader shows the
// front cover, turns to the added spread and asks before it quits.

#include "programrun.h"
#include "shellwindow.h"

#include <QDirIterator>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtMath>

namespace {

// A stroke in steps of about 10 pixels, as a hand on a mouse.
void strokeAt(QPoint from, QPoint to)
{
    moveTo(from);
    xdotool({"mousedown", "1"});
    QTest::qWait(80);
    const QPoint delta = to - from;
    const int steps = qMax(4, qMax(qAbs(delta.x()), qAbs(delta.y())) / 10);
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + delta * i / steps;
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        QTest::qWait(15);
    }
    QTest::qWait(80);
    xdotool({"mouseup", "1"});
    QTest::qWait(300);
}

// How many pixels of the area have the colour's look: one channel high, the others low.
int countColour(const QImage& image, QRect area, char channel)
{
    int count = 0;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int high = channel == 'r' ? c.red() : channel == 'g' ? c.green() : c.blue();
            const int low = channel == 'r'   ? qMax(c.green(), c.blue())
                            : channel == 'g' ? qMax(c.red(), c.blue())
                                             : qMax(c.red(), c.green());
            if (high > 110 && low < 90)
                ++count;
        }
    }
    return count;
}

// Pixels of two same-sized images that differ by more than a few steps in a channel.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!near(a.pixel(x, y), QColor(b.pixel(x, y)), 6))
                ++count;
        }
    }
    return count;
}

QPointF polar(QPointF centre, double radius, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * qCos(a), -radius * qSin(a));
}

void writeRedPicture(const QString& folder)
{
    QDir().mkpath(folder);
    QImage red(300, 200, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder + "/red.png"));
}

} // namespace

// Screen points of the editor screen's controls, read from the map.
struct Places
{
    QPoint menu, draw, blueRing, greenRing, vivid, closePalette, library, tile, addPicture, addSpread, closeApp, yes,
        readerForward, readerYes;
    QRect page;
    // The toast bar as the editor screen shows "Проект сохранен".
    QImage savedToast;
    QPoint coverFrom, coverTo, spreadFrom, spreadTo;
};

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editorHalf();
    void readingHalf();

private:
    void readPlaces();
    void drawWithPalette(QPoint ring, QPoint from, QPoint to);
    void checkLog();
    void answerYes(QProcess& program, QPoint yes, const QString& grabName);

    Places at;
    QTemporaryDir home;
    QString savedBook;
};

void TestEndToEnd::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("7z").isEmpty())
        QSKIP("needs xdotool and 7z");
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    QVERIFY(home.isValid());
    readPlaces();
}

void TestEndToEnd::readPlaces()
{
    writeRedPicture(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/Веск");
    ShellWindow map;
    QVERIFY(map.waitReady());
    QTRY_VERIFY(map.eval("right_menu.isShow && right_menu.isLocked").toBool());
    QTest::qWait(1200);
    QCOMPARE(map.window->position(), QPoint(0, 0));

    at.menu = ShellWindow::scenePoint(map.item("btn_tools_menu"));
    map.click(at.menu);
    QTRY_VERIFY(map.eval("right_menu.tools.isShow").toBool());
    QTest::qWait(700);
    at.draw = ShellWindow::scenePoint(map.item("btn_palette")->childItems().first());
    map.click(at.draw);
    QTRY_VERIFY(map.eval("palette.visible").toBool());
    QTest::qWait(500);
    QQuickItem* palette = map.byId("palette") ? qobject_cast<QQuickItem*>(map.byId("palette")) : nullptr;
    QVERIFY(palette);
    QQuickItem* wheel = ShellWindow::findItem(palette, "colorWheel");
    QVERIFY(wheel);
    // The wheel is a 320-pixel item scaled into its area: its points are taken in its own frame.
    // Hue is the angle counter-clockwise from 3 o'clock on the ring (radius 120 to 160): blue 240,
    // green 120. A ring press keeps the saturation and value, which are 0 for the starting black;
    // the square, turned by 45 degrees, has its full colour corner at 3 o'clock.
    const QPointF centre(160, 160);
    at.blueRing = wheel->mapToScene(polar(centre, 140, 240)).toPoint();
    at.greenRing = wheel->mapToScene(polar(centre, 140, 120)).toPoint();
    at.vivid = wheel->mapToScene(QPointF(250, 160)).toPoint();
    at.closePalette = ShellWindow::scenePoint(ShellWindow::findItem(palette, "closeButton"));

    QQuickItem* canvas = map.item("paintCanvas");
    at.page = QRect(canvas->mapToScene(QPointF(0, 0)).toPoint(), canvas->size().toSize());
    // The front cover is the right half of spread 0.
    at.coverFrom = ShellWindow::scenePoint(canvas, QPointF(700, 200));
    at.coverTo = ShellWindow::scenePoint(canvas, QPointF(1050, 260));
    at.spreadFrom = ShellWindow::scenePoint(canvas, QPointF(120, 150));
    at.spreadTo = ShellWindow::scenePoint(canvas, QPointF(420, 210));

    map.click(at.closePalette);
    QTRY_VERIFY(!map.eval("palette.visible").toBool());
    QTRY_VERIFY(map.eval("right_menu.isShow").toBool());
    QTest::qWait(1200);
    QQuickItem* library = map.item("btn_show_gallery");
    at.library = ShellWindow::scenePoint(library, QPointF(library->width() / 2, library->width() / 2));
    map.click(at.library);
    QTRY_VERIFY(map.eval("image_gallery.visible").toBool());
    QQuickItem* gallery = qobject_cast<QQuickItem*>(map.byId("image_gallery"));
    QQuickItem* tile = nullptr;
    QTRY_VERIFY((tile = ShellWindow::findItem(gallery, "tile:red.png")) != nullptr);
    QTest::qWait(500);
    at.tile = ShellWindow::scenePoint(tile);
    map.click(at.tile);
    QTRY_COMPARE(map.eval("image_gallery.selectedFileCount").toInt(), 1);
    QTest::qWait(400);
    at.addPicture = ShellWindow::scenePoint(ShellWindow::findItem(gallery, "addButton"));

    QQuickItem* add = map.item("naviAdd");
    at.addSpread = ShellWindow::scenePoint(add, QPointF(add->width() / 2, add->width() / 2));
    at.closeApp = ShellWindow::scenePoint(ShellWindow::findItem(map.item("topMenu"), "closeButton"));
    map.eval("image_gallery.hide(); left_menu.hasChanges = false; top_menu.exitAction()");
    QObject* dialog = map.eval("top_menu.saveChangesDialog").value<QObject*>();
    QTRY_VERIFY(dialog->property("opened").toBool());
    auto* content = qobject_cast<QQuickItem*>(dialog->property("contentItem").value<QObject*>());
    at.yes = ShellWindow::scenePoint(ShellWindow::findItem(content, "yesButton"));
    QMetaObject::invokeMethod(dialog, "close");
    QTRY_VERIFY(!dialog->property("visible").toBool());

    // The toast after a save, from the same fonts on the same display.
    map.eval("notification.show('Проект сохранен')");
    QTest::qWait(600);
    at.savedToast = map.window->grabWindow().copy(0, 0, 1920, 60);
    map.eval("notification.close()");

    // The reader: its forward button and the "Да" of its exit question.
    map.eval("reader.open()");
    QTRY_VERIFY(map.eval("reader.visible").toBool());
    QTRY_VERIFY(!map.eval("main_window.loading_popup.visible").toBool());
    QTest::qWait(500);
    at.readerForward = ShellWindow::scenePoint(map.item("readerNaviForward"));
    map.eval("reader.exit(false)");
    QObject* question = map.window->findChild<QObject*>("readerExitDialog");
    QVERIFY(question);
    QTRY_VERIFY(question->property("opened").toBool());
    content = qobject_cast<QQuickItem*>(question->property("contentItem").value<QObject*>());
    at.readerYes = ShellWindow::scenePoint(ShellWindow::findItem(content, "yesButton"));
    QMetaObject::invokeMethod(question, "close");
    map.eval("reader.close()");
}

// "Меню", "Рисовать", a hue on the wheel, a stroke, the palette closed.
void TestEndToEnd::drawWithPalette(QPoint ring, QPoint from, QPoint to)
{
    clickAt(at.menu);
    QTest::qWait(800);
    clickAt(at.draw);
    QTest::qWait(800);
    clickAt(ring);
    clickAt(at.vivid);
    strokeAt(from, to);
    clickAt(at.closePalette);
    QTest::qWait(1500);
}

// No QML warning or error in kelm.log: such lines name a QML file.
void TestEndToEnd::checkLog()
{
    const QString log = programLog(home.path() + "/.local/share");
    QVERIFY(!log.isEmpty());
    QVERIFY2(qmlLines(log).isEmpty(), qPrintable(qmlLines(log).join('\n')));
}

// "Закрыть программу?" shows (its red "Нет" beside "Да"); "Да" ends the program with 0.
void TestEndToEnd::answerYes(QProcess& program, QPoint yes, const QString& grabName)
{
    const QRect answers(yes - QPoint(0, 15), QSize(300, 30));
    QTRY_VERIFY_WITH_TIMEOUT(pixelsOf(grabScreen(), QColor("#ad0909"), answers).size() > 300, 5000);
    QTest::qWait(300);
    grabScreen().save(grabPath(grabName));
    clickAt(yes);
    QVERIFY(programEnded(program, 20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestEndToEnd::editorHalf()
{
    // A fresh home with a red picture in the library folder and a desktop to save to.
    writeRedPicture(home.path() + "/Pictures/Веск");
    QDir().mkpath(home.path() + "/Desktop");
    ProgramRun run(PAGEMOOR_EXECUTABLE, {}, home.path());
    QProcess& program = run.process;
    QVERIFY(program.waitForStarted(10000));

    // The editor screen is up once the spine's frame line shows where the map put it.
    const QColor frame("#9DB2B2");
    QTRY_VERIFY_WITH_TIMEOUT(columnHas(grabScreen(), at.page.center().x() - 3, at.page.center().x() + 3,
                                       at.page.center().y() + 100, frame),
                             60000);
    QTest::qWait(2500);
    grabScreen().save(grabPath("endtoend_start.png"));

    // "Меню", "Рисовать", blue on the wheel, a stroke on the front cover, the palette closed.
    drawWithPalette(at.blueRing, at.coverFrom, at.coverTo);
    QImage screen = grabScreen();
    screen.save(grabPath("endtoend_blue.png"));
    const QRect frontCover(at.page.left() + at.page.width() / 2, at.page.top(), at.page.width() / 2, at.page.height());
    QVERIFY2(countColour(screen, frontCover.adjusted(4, 4, -4, -60), 'b') > 300, "no blue stroke on the front cover");

    // "Библиотека": the red picture from the library folder, placed in the middle of the spread.
    clickAt(at.library);
    QTest::qWait(1500);
    clickAt(at.tile);
    QTest::qWait(500);
    clickAt(at.addPicture);
    QTest::qWait(1500);
    screen = grabScreen();
    screen.save(grabPath("endtoend_red.png"));
    const QRect middle(at.page.center() - QPoint(150, 100), QSize(300, 200));
    QVERIFY2(countColour(screen, middle.adjusted(10, 10, -10, -10), 'r') > 40000, "no red picture in the middle");

    // "Добавить" a spread, and a green stroke on it.
    clickAt(at.addSpread);
    QTest::qWait(1500);
    screen = grabScreen();
    QCOMPARE(countColour(screen, at.page, 'r'), 0);
    drawWithPalette(at.greenRing, at.spreadFrom, at.spreadTo);
    screen = grabScreen();
    screen.save(grabPath("endtoend_green.png"));
    QVERIFY2(countColour(screen, at.page.adjusted(4, 4, -4, -60), 'g') > 300, "no green stroke on the new spread");

    // Save: the platform's Save keys, a name typed into the real save dialog.
    clickAt(at.page.topLeft() + QPoint(at.page.width() - 30, 30));
    QTest::qWait(300);
    xdotool({"key", "ctrl+s"});
    QTest::qWait(2500);
    grabScreen().save(grabPath("endtoend_save_dialog.png"));
    // The dialog may open in the working folder: the name is typed with its folder.
    savedBook = home.path() + "/Desktop/mybook.kelm";
    // Without a window manager the dialog takes the keys once pressed on: its name field.
    clickAt(QPoint(950, 653));
    xdotool({"type", "--delay", "30", savedBook});
    QTest::qWait(300);
    xdotool({"key", "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(savedBook).isFile(), 30000);
    // "Проект сохранен" in the toast bar across the top: the bar as the map showed that text.
    QTRY_VERIFY_WITH_TIMEOUT(QColor(grabScreen().pixel(5, 5)).red() < 160, 5000);
    QTest::qWait(400);
    screen = grabScreen();
    screen.save(grabPath("endtoend_saved.png"));
    QCOMPARE(differingPixels(screen.copy(0, 0, 1920, 60), at.savedToast), 0);
    // The bar is the toast's dark grey, with white text in its middle.
    QVERIFY(pixelsOf(screen, QColor(102, 102, 102), QRect(0, 0, 1920, 60), 8).size() > 50000);
    QVERIFY(pixelsOf(screen, Qt::white, QRect(760, 10, 400, 40), 30).size() > 200);

    // The close button, "Закрыть программу?", "Да": the program ends with 0.
    QTest::qWait(2500);
    clickAt(at.closeApp);
    answerYes(program, at.yes, "endtoend_close_question.png");
    if (QTest::currentTestFailed())
        return;

    QProcess list;
    list.start("7z", {"l", savedBook});
    QVERIFY(list.waitForFinished(30000));
    QCOMPARE(list.exitCode(), 0);
    QVERIFY(QString::fromUtf8(list.readAllStandardOutput()).contains("kelm.kelm"));

    checkLog();
}

void TestEndToEnd::readingHalf()
{
    if (savedBook.isEmpty() || !QFileInfo(savedBook).isFile())
        QSKIP("the editor half left no book");
    QFile::remove(home.path() + "/.local/share/Kelm/Pagemoor/kelm.log");

    ProgramRun run(PAGEMOOR_EXECUTABLE, {"-f", savedBook}, home.path());
    QProcess& program = run.process;
    QVERIFY(program.waitForStarted(10000));

    // Until the reader shows the front cover, the screen shows the busy popup (its blue dots in the
    // middle of a white screen) or nothing of the program yet; never the editor screen, whose
    // "Добавить" is green.
    const QRect frontCover(at.page.left() + at.page.width() / 2, at.page.top(), at.page.width() / 2, at.page.height());
    const QRect dots(QRect(0, 0, 1920, 1080).center() - QPoint(80, 60), QSize(160, 120));
    const QRect naviArea(700, 950, 520, 130);
    bool busySeen = false;
    QImage screen;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QVERIFY2(waited.elapsed() < 60000, "the reader did not open");
        QVERIFY(program.state() == QProcess::Running);
        screen = grabScreen();
        const bool busy = pixelsOf(screen, QColor("#1f75de"), dots).size() > 100;
        busySeen = busySeen || busy;
        QVERIFY2(pixelsOf(screen, QColor("#5ab039"), naviArea).size() < 100, "the editor screen showed");
        if (!busy && countColour(screen, frontCover.adjusted(4, 4, -4, -60), 'b') > 300)
            break;
        QTest::qWait(50);
    }
    QVERIFY2(busySeen, "no busy popup before the reader");
    QTest::qWait(1000);
    screen = grabScreen();
    screen.save(grabPath("endtoend_reader_cover.png"));

    // The front cover only: the blue stroke, and the red picture's right half right of the spine.
    const int spine = at.page.center().x();
    const QRect middle(at.page.center() - QPoint(150, 100), QSize(300, 200));
    QVERIFY2(countColour(screen, frontCover.adjusted(4, 4, -4, -60), 'b') > 300, "no blue stroke on the cover");
    QVERIFY2(countColour(screen, QRect(spine + 10, middle.top() + 10, 130, 180), 'r') > 20000,
             "no red picture right of the spine");
    QCOMPARE(countColour(screen, QRect(middle.left(), middle.top(), 150 - 10, 200), 'r'), 0);

    // "Вперед" turns the page: the added spread with its green stroke.
    clickAt(at.readerForward);
    QTRY_VERIFY_WITH_TIMEOUT(countColour(grabScreen(), at.page.adjusted(4, 4, -4, -60), 'g') > 300, 15000);
    QTest::qWait(2500);
    screen = grabScreen();
    screen.save(grabPath("endtoend_reader_turned.png"));
    QVERIFY2(countColour(screen, at.page.adjusted(4, 4, -4, -60), 'g') > 300, "no green stroke after the turn");
    QCOMPARE(countColour(screen, at.page, 'b'), 0);

    // Escape, "Закрыть программу?", "Да": the program ends with 0.
    xdotool({"key", "Escape"});
    answerYes(program, at.readerYes, "endtoend_reader_question.png");
    if (QTest::currentTestFailed())
        return;
    checkLog();
}

int main(int argc, char** argv)
{
    return runShellTest<TestEndToEnd>(argc, argv);
}

#include "tst_endtoend.moc"
