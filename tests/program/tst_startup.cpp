// Runs the real Pagemoor executable under the X server of the test run: single-instance lock and
// its warning box, log lines, stale lock take-over, leftover temporary folders, a normal quit and
// command-line handling.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <X11/Xlib.h>
#include <signal.h>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void secondInstanceIsRefused();
    void staleLockAndLeftoversAreTakenOver();
    void missingStartFileIsIgnored();
    void unknownOptionExitsWithOne();
    void closingTheWindowQuitsCleanly();

private:
    QString dataDir() const;
    QProcessEnvironment environment() const;
    void start(QProcess& process, const QStringList& arguments = {});
    bool waitForFile(const QString& path, int ms) const;
    QStringList windowsOf(qint64 pid) const;
    // Waits until the process shows a window; false when it ends first or takes too long.
    bool waitForWindow(QProcess& process, int ms) const;
    QStringList tmpDirs() const;
    QString readLog() const;
};

void TestStartup::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (run the suite under xvfb-run)");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs xdotool");
}

void TestStartup::init()
{
    // Each case waits for its own instance's log lines.
    QFile::remove(dataDir() + "/kelm.log");
}

QString TestStartup::dataDir() const
{
    // The application name is the executable's base name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kelm/Pagemoor";
}

QProcessEnvironment TestStartup::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_QUICK_BACKEND");
    env.insert("QT_LOGGING_RULES", "qt.qpa.*.debug=true"); // makes the program itself log debug messages
    return env;
}

void TestStartup::start(QProcess& process, const QStringList& arguments)
{
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(PAGEMOOR_EXECUTABLE, arguments);
    QVERIFY(process.waitForStarted(10000));
}

bool TestStartup::waitForFile(const QString& path, int ms) const
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

QStringList TestStartup::windowsOf(qint64 pid) const
{
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

bool TestStartup::waitForWindow(QProcess& process, int ms) const
{
    QElapsedTimer timer;
    timer.start();
    while (windowsOf(process.processId()).isEmpty()) {
        if (process.state() != QProcess::Running || timer.elapsed() > ms)
            return false;
        QTest::qWait(100);
    }
    return true;
}

QStringList TestStartup::tmpDirs() const
{
    return QDir(dataDir()).entryList({"tmpdir*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

namespace {

// Asks the window to close as a window manager would (WM_DELETE_WINDOW), which is what closing it
// by its title bar does.
bool requestClose(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return sent != 0;
}

// The picture of a window as the X server shows it.
QImage grabWindow(WId window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

QString TestStartup::readLog() const
{
    QFile log(dataDir() + "/kelm.log");
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.readAll());
}

void TestStartup::secondInstanceIsRefused()
{
    QProcess first;
    start(first);
    QVERIFY(waitForFile(dataDir() + "/kelm.lock", 60000));
    QVERIFY(waitForWindow(first, 90000));
    const QStringList firstTmpDirs = tmpDirs();
    QCOMPARE(firstTmpDirs.size(), 1);

    QProcess second;
    start(second);
    // The second instance waits on its warning box until the user closes it.
    QVERIFY2(waitForWindow(second, 90000), qPrintable(QStringLiteral("second instance ended with %1")
                                                          .arg(second.exitCode())));
    QVERIFY(!second.waitForFinished(1000));
    const QStringList boxes = windowsOf(second.processId());
    QCOMPARE(boxes.size(), 1);
    // Its own temporary folder exists while the box is up.
    QCOMPARE(tmpDirs().size(), 2);

    // The box is the program's warning box with its two lines: it looks exactly like one made here
    // with that text (same toolkit, style and fonts), icon and button included.
    QMessageBox expected(QMessageBox::Warning, QString(),
                         QStringLiteral("Приложение уже запущено.\nРазрешено запускать только один экземпляр "
                                        "приложения."));
    expected.show();
    expected.move(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(&expected));
    QTest::qWait(500);
    const QImage shown = grabWindow(WId(boxes.first().toULong()));
    const QImage wanted = grabWindow(expected.winId());
    expected.hide();
    QCOMPARE(shown.size(), wanted.size());
    // A real picture of a box, not two empty grabs.
    QVERIFY(shown.width() > 200 && shown.height() > 60);
    int drawn = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            drawn += shown.pixel(x, y) != shown.pixel(0, 0);
    QVERIFY2(drawn > 1000, qPrintable(QString::number(drawn)));
    QVERIFY2(shown == wanted, "the warning box differs from one with the expected text");

    QProcess::execute("xdotool", {"key", "--window", boxes.first(), "Return"});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(first.state(), QProcess::Running);
    // The refused instance took its temporary folder with it and left the first one's alone.
    QCOMPARE(tmpDirs(), firstTmpDirs);
    QVERIFY(QFileInfo::exists(dataDir() + "/kelm.lock"));

    first.terminate();
    QVERIFY(first.waitForFinished(10000));

    const QStringList lines = readLog().split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    static const QRegularExpression form("^(Debug|Warning|Critical|Fatal): |^info: ");
    for (const QString& line : lines)
        QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines.indexOf(QRegularExpression("^Debug: .+")) >= 0);
}

void TestStartup::staleLockAndLeftoversAreTakenOver()
{
    QProcess crashed;
    start(crashed, {"-f", QString(PAGEMOOR_EXECUTABLE)});
    QVERIFY(waitForFile(dataDir() + "/kelm.lock", 60000));
    QVERIFY(waitForWindow(crashed, 90000));
    const QStringList leftovers = tmpDirs();
    QCOMPARE(leftovers.size(), 1);
    ::kill(pid_t(crashed.processId()), SIGKILL);
    QVERIFY(crashed.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(dataDir() + "/kelm.lock"));
    QVERIFY(QFileInfo::exists(dataDir() + "/" + leftovers.first()));

    QProcess next;
    start(next);
    QVERIFY(waitForWindow(next, 90000));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dataDir() + "/" + leftovers.first()), 10000);
    QCOMPARE(next.state(), QProcess::Running);
    QCOMPARE(tmpDirs().size(), 1);
    next.terminate();
    QVERIFY(next.waitForFinished(10000));
}

void TestStartup::missingStartFileIsIgnored()
{
    // What -f yields is read by the command-line reader (tested on its own); here the program must
    // simply start and keep running.
    QProcess run;
    start(run, {"-f", "/no/such/book.kelm"});
    QVERIFY(waitForWindow(run, 90000));
    QTest::qWait(1500);
    QCOMPARE(run.state(), QProcess::Running);
    run.terminate();
    QVERIFY(run.waitForFinished(10000));
}

void TestStartup::unknownOptionExitsWithOne()
{
    QProcess run;
    start(run, {"--no-such-option"});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 1);
    QProcess missingValue;
    start(missingValue, {"-f"});
    QVERIFY(missingValue.waitForFinished(30000));
    QCOMPARE(missingValue.exitCode(), 1);
}

void TestStartup::closingTheWindowQuitsCleanly()
{
    QProcess run;
    start(run);
    QVERIFY(waitForWindow(run, 90000));
    QCOMPARE(tmpDirs().size(), 1);
    QVERIFY(QFileInfo::exists(dataDir() + "/kelm.lock"));
    // Let the loader screen bring up the editor before the user closes it.
    QTest::qWait(2500);
    for (const QString& window : windowsOf(run.processId()))
        QVERIFY(requestClose(window.toULong()));
    QVERIFY2(run.waitForFinished(30000), "the program did not end when its window was closed");
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(tmpDirs(), QStringList());
    QVERIFY(!QFileInfo::exists(dataDir() + "/kelm.lock"));
}

int main(int argc, char** argv)
{
    // The warning box is compared with one shown here, on the same X server, as the program shows it.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
