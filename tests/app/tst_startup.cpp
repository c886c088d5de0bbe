// Runs the real Pagemoor executable under the X server of the test run: single-instance lock,
// log lines, stale lock take-over, leftover temporary folders and command-line handling.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <signal.h>

// Starts the built program as a child process, once or twice per case, and judges it from outside:
// by its exit code, its X windows, and the lock, log and temporary folders in its data directory.
// Each case goes through start(), then polls windowsOf() or the file system until the program has
// come up, and ends it before returning. All cases share one data directory, so they depend on
// init() clearing the log and on no instance outliving its case.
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

private:
    QString dataDir() const;
    QProcessEnvironment environment() const;
    void start(QProcess& process, const QStringList& arguments = {});
    bool waitForFile(const QString& path, int ms) const;
    QStringList windowsOf(qint64 pid) const;
    QString readLog() const;
};

void TestStartup::initTestCase()
{
    // QSKIP in initTestCase() skips every case, not just this function.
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

// Built from the generic location because the application-specific one would contain this test's
// own name.
QString TestStartup::dataDir() const
{
    // The application name is the executable's base name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kelm/Pagemoor";
}

QProcessEnvironment TestStartup::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited platform such as offscreen would give the program no X window, and windowsOf()
    // would stay empty.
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

// Existence is checked before the time, so a file already there succeeds at once, even with a
// limit of 0.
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

// xdotool prints one window id per line, so "12\n34\n" gives two entries. The list is empty when
// there is no window yet, but also when xdotool fails, so callers poll it.
QStringList TestStartup::windowsOf(qint64 pid) const
{
    QProcess search;
    search.start("xdotool", {"search", "--pid", QString::number(pid)});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// An unreadable log gives an empty string, as an empty one does.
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
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(first.processId()).isEmpty(), 90000);

    QProcess second;
    start(second);
    // The second instance waits on its warning box until the user closes it.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() != QProcess::Running || !windowsOf(second.processId()).isEmpty(), 90000);
    // The wait above also stops when the process exits, so an early exit is reported here with its
    // code instead of running into the timeout.
    QVERIFY2(second.state() == QProcess::Running,
             qPrintable(QStringLiteral("second instance ended with %1").arg(second.exitCode())));
    QVERIFY(!second.waitForFinished(1000));
    // The process may own several windows and the search doesn't tell which is the box, so each
    // gets the key.
    for (const QString& window : windowsOf(second.processId()))
        QProcess::execute("xdotool", {"key", "--window", window, "Return"});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(first.state(), QProcess::Running);

    // Ended before the log is read, so this instance can't add lines meanwhile.
    first.terminate();
    QVERIFY(first.waitForFinished(10000));

    const QStringList lines = readLog().split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // Case matters: "info: x" passes, "Info: x" fails. A message spanning lines fails too, unless
    // each line has its own prefix.
    static const QRegularExpression form("^(Debug|Warning|Critical|Fatal): |^info: ");
    for (const QString& line : lines)
        QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
    // Relies on the logging rule set in environment().
    QVERIFY(lines.indexOf(QRegularExpression("^Debug: .+")) >= 0);
}

void TestStartup::staleLockAndLeftoversAreTakenOver()
{
    QProcess crashed;
    start(crashed, {"-f", QString(PAGEMOOR_EXECUTABLE)});
    QVERIFY(waitForFile(dataDir() + "/kelm.lock", 60000));
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(crashed.processId()).isEmpty(), 90000);
    // SIGKILL can't be caught, so the lock and this folder stay behind. The name is kept to
    // recognise the folder later.
    const QStringList leftovers = QDir(dataDir()).entryList({"tmpdir*"}, QDir::Dirs);
    QCOMPARE(leftovers.size(), 1);
    ::kill(pid_t(crashed.processId()), SIGKILL);
    QVERIFY(crashed.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(dataDir() + "/kelm.lock"));
    QVERIFY(QFileInfo::exists(dataDir() + "/" + leftovers.first()));

    QFile::remove(dataDir() + "/kelm.log");
    QProcess next;
    start(next);
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(next.processId()).isEmpty(), 90000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dataDir() + "/" + leftovers.first()), 10000);
    QCOMPARE(next.state(), QProcess::Running);
    // With the old folder gone, the one remaining belongs to the new instance.
    QCOMPARE(QDir(dataDir()).entryList({"tmpdir*"}, QDir::Dirs).size(), 1);
    next.terminate();
    QVERIFY(next.waitForFinished(10000));
}

void TestStartup::missingStartFileIsIgnored()
{
    QProcess run;
    start(run, {"-f", "/no/such/book.kelm"});
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(run.processId()).isEmpty(), 60000);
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
    // A known option lacking its value must end the same way as an unknown one.
    QProcess missingValue;
    start(missingValue, {"-f"});
    QVERIFY(missingValue.waitForFinished(30000));
    QCOMPARE(missingValue.exitCode(), 1);
}

// The test opens no window itself, so it needs no GUI application object.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
