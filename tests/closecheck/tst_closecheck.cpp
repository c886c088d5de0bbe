// VeskCloseCheck, run as a program: the log lines in their order, the exit code, and what happens
// to the process whose id it is given. Every target process is a child of this test.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

namespace {

const char* const kLogName = "log_close.txt";

struct Run
{
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QByteArray output; // stdout and stderr together; must stay empty
};

} // namespace

class TestCloseCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void noArgument();
    void childEndsWithinWait();
    void childStillRunningIsEnded();
    void notASingleProcess_data();
    void notASingleProcess();
    void processNotFound();
    void digitsFollowedByLetters_data();
    void digitsFollowedByLetters();
    void furtherArgumentsIgnored();
    void logCannotBeOpened();

private:
    Run runCloseCheck(const QString& workDir, const QStringList& args, int timeoutMs = 30000);
    QProcess* startSleep(int seconds);
    static QByteArray readLog(const QString& workDir);

    QString m_sleep;
    std::vector<std::unique_ptr<QProcess>> m_children;
};

void TestCloseCheck::initTestCase()
{
    QVERIFY2(QFileInfo(QStringLiteral(VESKCLOSECHECK_PATH)).isExecutable(), VESKCLOSECHECK_PATH);
    m_sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY2(!m_sleep.isEmpty(), "the sleep program is needed for child processes");
}

void TestCloseCheck::cleanup()
{
    for (auto& child : m_children) {
        if (child->state() != QProcess::NotRunning) {
            child->kill();
            child->waitForFinished(5000);
        }
    }
    m_children.clear();
}

Run TestCloseCheck::runCloseCheck(const QString& workDir, const QStringList& args, int timeoutMs)
{
    Run run;
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(VESKCLOSECHECK_PATH), args);
    if (!process.waitForStarted(5000))
        return run;
    run.finished = process.waitForFinished(timeoutMs);
    run.elapsedMs = timer.elapsed();
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    return run;
}

QProcess* TestCloseCheck::startSleep(int seconds)
{
    m_children.push_back(std::make_unique<QProcess>());
    QProcess* child = m_children.back().get();
    child->start(m_sleep, {QString::number(seconds)});
    if (!child->waitForStarted(5000))
        return nullptr;
    return child;
}

QByteArray TestCloseCheck::readLog(const QString& workDir)
{
    QFile file(QDir(workDir).filePath(QString::fromLatin1(kLogName)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<no log file>");
    return file.readAll();
}

#define VERIFY_CLEAN_EXIT(run)                                                                                         \
    do {                                                                                                               \
        QVERIFY2((run).finished, "VeskCloseCheck did not finish");                                                     \
        QCOMPARE((run).exitStatus, QProcess::NormalExit);                                                              \
        QCOMPARE((run).exitCode, 0);                                                                                   \
        QCOMPARE((run).output, QByteArray());                                                                          \
    } while (false)

void TestCloseCheck::noArgument()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A log left by an earlier run is truncated at start.
    {
        QFile old(dir.filePath(QString::fromLatin1(kLogName)));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("pidStr: 1\nprocess exit\n");
    }

    const Run run = runCloseCheck(dir.path(), {});
    VERIFY_CLEAN_EXIT(run);
    QVERIFY(QFileInfo::exists(dir.filePath(QString::fromLatin1(kLogName))));
    QCOMPARE(readLog(dir.path()), QByteArray());
}

void TestCloseCheck::childEndsWithinWait()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess* child = startSleep(2);
    QVERIFY(child);
    const QByteArray pid = QByteArray::number(child->processId());

    const Run run = runCloseCheck(dir.path(), {QString::fromLatin1(pid)});
    VERIFY_CLEAN_EXIT(run);
    // It returned when the child ended, not at the end of the ten seconds.
    QVERIFY2(run.elapsedMs < 8000, QByteArray::number(run.elapsedMs).constData());
    QCOMPARE(readLog(dir.path()), "pidStr: " + pid + "\npid: " + pid + "\nprocess exit\n");

    // The child was not killed: it ended by itself with code 0.
    QVERIFY(child->waitForFinished(5000));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
}

// The one ten-second case.
void TestCloseCheck::childStillRunningIsEnded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess* child = startSleep(120);
    QVERIFY(child);
    const QByteArray pid = QByteArray::number(child->processId());

    const Run run = runCloseCheck(dir.path(), {QString::fromLatin1(pid)}, 40000);
    VERIFY_CLEAN_EXIT(run);
    QVERIFY2(run.elapsedMs >= 9900 && run.elapsedMs < 20000, QByteArray::number(run.elapsedMs).constData());
    QCOMPARE(readLog(dir.path()), "pidStr: " + pid + "\npid: " + pid + "\nStill alive, will kill!!!\nprocess exit\n");

    // The child was ended from outside (on Linux by SIGKILL; its exit code cannot be chosen).
    QVERIFY(child->waitForFinished(5000));
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
}

void TestCloseCheck::notASingleProcess_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("loggedId");

    QTest::newRow("non-numeric") << QStringLiteral("abc") << QByteArray("0");
    QTest::newRow("zero") << QStringLiteral("0") << QByteArray("0");
    QTest::newRow("empty") << QString() << QByteArray("0");
    QTest::newRow("minus one") << QStringLiteral("-1") << QByteArray("4294967295");
    QTest::newRow("negative as a pid") << QStringLiteral("2147483648") << QByteArray("2147483648");
    QTest::newRow("minus a small id") << QStringLiteral("-2") << QByteArray("4294967294");
    QTest::newRow("out of range") << QStringLiteral("99999999999") << QByteArray("4294967295");
}

// 0 and the ids that are negative as a system process id name groups of processes: the open fails
// with the system's EINVAL, and nothing is signalled (a sentinel child in our process group lives on).
void TestCloseCheck::notASingleProcess()
{
    QFETCH(QString, argument);
    QFETCH(QByteArray, loggedId);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess* sentinel = startSleep(60);
    QVERIFY(sentinel);

    const Run run = runCloseCheck(dir.path(), {argument});
    VERIFY_CLEAN_EXIT(run);
    QVERIFY2(run.elapsedMs < 5000, QByteArray::number(run.elapsedMs).constData());
    QCOMPARE(readLog(dir.path()), "pidStr: " + argument.toUtf8() + "\npid: " + loggedId +
                                      "\nUnable to find process: " + QByteArray::number(EINVAL) + "\nprocess exit\n");

    QVERIFY(!sentinel->waitForFinished(300));
    QCOMPARE(sentinel->state(), QProcess::Running);
}

// An id no process bears: the system's error number for it is logged.
void TestCloseCheck::processNotFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess* child = startSleep(0);
    QVERIFY(child);
    const QByteArray pid = QByteArray::number(child->processId());
    QVERIFY(child->waitForFinished(5000)); // ended and reaped: the id is free

    const Run run = runCloseCheck(dir.path(), {QString::fromLatin1(pid)});
    VERIFY_CLEAN_EXIT(run);
    QCOMPARE(readLog(dir.path()), "pidStr: " + pid + "\npid: " + pid +
                                      "\nUnable to find process: " + QByteArray::number(ESRCH) + "\nprocess exit\n");
}

void TestCloseCheck::digitsFollowedByLetters_data()
{
    QTest::addColumn<QString>("pattern"); // %1 is the child's id

    QTest::newRow("letters after the digits") << QStringLiteral("%1abc");
    QTest::newRow("blanks, plus sign, letters") << QStringLiteral("  +%1x9");
}

// The argument is read up to the first character that is not a digit; the id read is the child's,
// which then ends by itself within the wait.
void TestCloseCheck::digitsFollowedByLetters()
{
    QFETCH(QString, pattern);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess* child = startSleep(1);
    QVERIFY(child);
    const QByteArray pid = QByteArray::number(child->processId());
    const QString argument = pattern.arg(QString::fromLatin1(pid));

    const Run run = runCloseCheck(dir.path(), {argument});
    VERIFY_CLEAN_EXIT(run);
    QVERIFY2(run.elapsedMs < 8000, QByteArray::number(run.elapsedMs).constData());
    QCOMPARE(readLog(dir.path()), "pidStr: " + argument.toUtf8() + "\npid: " + pid + "\nprocess exit\n");

    QVERIFY(child->waitForFinished(5000));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
}

// Only the first argument counts: a live child's id as the second argument is neither waited for
// nor ended.
void TestCloseCheck::furtherArgumentsIgnored()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess* child = startSleep(60);
    QVERIFY(child);
    const QString pid = QString::number(child->processId());

    const Run run = runCloseCheck(dir.path(), {QStringLiteral("zero"), pid, pid});
    VERIFY_CLEAN_EXIT(run);
    QVERIFY2(run.elapsedMs < 5000, QByteArray::number(run.elapsedMs).constData());
    QCOMPARE(readLog(dir.path()),
             "pidStr: zero\npid: 0\nUnable to find process: " + QByteArray::number(EINVAL) + "\nprocess exit\n");
    QCOMPARE(child->state(), QProcess::Running);
}

// When the log cannot be opened the program runs on: it still waits for the child and exits with 0.
void TestCloseCheck::logCannotBeOpened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(kLogName))); // a folder in the log's place
    QProcess* child = startSleep(1);
    QVERIFY(child);

    const Run run = runCloseCheck(dir.path(), {QString::number(child->processId())});
    VERIFY_CLEAN_EXIT(run);
    QVERIFY(child->waitForFinished(5000));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QVERIFY(QFileInfo(dir.filePath(QString::fromLatin1(kLogName))).isDir());
}

QTEST_GUILESS_MAIN(TestCloseCheck)

#include "tst_closecheck.moc"
