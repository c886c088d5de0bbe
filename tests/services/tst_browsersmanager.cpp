#include "browserprocesses.h"
#include "browsersmanager.h"
#include "owndisplay.h"
#include "pathsingleton.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>

class TestBrowsersManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void closingTheWindowClosesDown();
    void closeBrowserEndsOnlyOurBrowser();
    void refusedLinksStartNothing_data();
    void refusedLinksStartNothing();
    void systemBrowserTakesAWebAddress();
    void browserThatNeverComesUp_data();
    void browserThatNeverComesUp();
    void withoutBrowserTheUrlHandlerOpensTheLink();

private:
    void record(BrowsersManager& manager);
    static bool watchedTwiceMore(BrowsersManager& manager);
    void waitForKioskBrowser(qint64* pid);

    QStringList m_signals;
    LoopbackPage m_loopback;
    QString m_page;
    QTemporaryDir m_dir;
    UrlHandlerSpy m_handler;
};

// The manager reports what becomes of the browser from its watch, which runs every 500 ms while there
// is a browser to watch. Two more rounds of it, or a watch that has stopped, and every report on what
// came before is in.
bool TestBrowsersManager::watchedTwiceMore(BrowsersManager& manager)
{
    auto* watch = manager.findChild<QTimer*>();
    if (!watch)
        return false;
    QSignalSpy rounds(watch, &QTimer::timeout);
    return QTest::qWaitFor([&] { return rounds.count() >= 2 || !watch->isActive(); }, 20000);
}

void TestBrowsersManager::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral("/usr/bin/chromium")));
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    QVERIFY(m_dir.isValid());
    m_loopback.start(
        "<html><head><title>Kiosk Test</title></head><body style='background:#3070c0'>kiosk</body></html>");
    m_page = m_loopback.url();
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_handler, "open");
}

void TestBrowsersManager::cleanup()
{
    m_signals.clear();
    m_handler.urls.clear();
}

void TestBrowsersManager::record(BrowsersManager& manager)
{
    connect(&manager, &BrowsersManager::browserCalled, this, [this]() { m_signals << "browserCalled"; });
    connect(&manager, &BrowsersManager::browserOpened, this, [this]() { m_signals << "browserOpened"; });
    connect(&manager, &BrowsersManager::browserClosed, this, [this]() { m_signals << "browserClosed"; });
    connect(&manager, &BrowsersManager::browserNotFounded, this, [this]() { m_signals << "browserNotFounded"; });
}

// The one kiosk browser we started (its main process), found by its private profile.
void TestBrowsersManager::waitForKioskBrowser(qint64* pid)
{
    *pid = 0;
    const QByteArray profile =
        (PathSingleton::instance()->tmpDirPath() + QStringLiteral("/browser-profile")).toLocal8Bit();
    QList<qint64> pids;
    QTRY_VERIFY_WITH_TIMEOUT(!(pids = browserProcesses(profile)).isEmpty(), 10000);
    QCOMPARE(pids.size(), 1);
    *pid = pids.first();
}

void TestBrowsersManager::closingTheWindowClosesDown()
{
    BrowsersManager manager;
    manager.setBrowserCommand(testCommand);
    record(manager);

    manager.openBrowser(m_page);
    QCOMPARE(m_signals, QStringList{"browserCalled"});
    qint64 pid = 0;
    waitForKioskBrowser(&pid);
    QVERIFY(pid > 0);
    const QStringList argv = arguments(pid);
    // The launcher script moves "--" switches behind the others; the link stays one argument after "-kiosk".
    const int kiosk = argv.indexOf(QStringLiteral("-kiosk"));
    QVERIFY(kiosk >= 0);
    QCOMPARE(argv.value(kiosk + 1), m_page);
    QVERIFY(argv.contains("--no-sandbox"));
    QTRY_COMPARE_WITH_TIMEOUT(m_signals, (QStringList{"browserCalled", "browserOpened"}), 30000);

    // A second link while the browser is up changes nothing.
    manager.openBrowser(m_page + QStringLiteral("?second"));
    QVERIFY(manager.findChild<QTimer*>()->isActive());
    QVERIFY(watchedTwiceMore(manager));
    QCOMPARE(m_signals, (QStringList{"browserCalled", "browserOpened"}));
    QCOMPARE(browserProcesses("-kiosk").size(), 1);

    askWindowsToClose(pid);
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.size(), 4, 15000);
    QCOMPARE(m_signals, (QStringList{"browserCalled", "browserOpened", "browserNotFounded", "browserClosed"}));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 10000);
    QVERIFY(watchedTwiceMore(manager));
    QVERIFY(!manager.findChild<QTimer*>()->isActive());
    QCOMPARE(m_signals.size(), 4);
    QCOMPARE(m_handler.urls, QList<QUrl>());
}

void TestBrowsersManager::closeBrowserEndsOnlyOurBrowser()
{
    // The user's own browser, started before ours on a profile of its own.
    QTemporaryDir userProfile;
    QProcess userBrowser;
    QStringList userArguments = QProcess::splitCommand(testCommand).mid(1);
    userArguments << QStringLiteral("--user-data-dir=") + userProfile.path() << m_page + QStringLiteral("?user");
    userBrowser.start(QStringLiteral("/usr/bin/chromium"), userArguments);
    QVERIFY(userBrowser.waitForStarted());
    QTest::qWait(1500);

    BrowsersManager manager;
    manager.setBrowserCommand(testCommand);
    record(manager);
    manager.openBrowser(m_page);
    qint64 pid = 0;
    waitForKioskBrowser(&pid);
    QVERIFY(pid > 0 && pid != userBrowser.processId());
    QTRY_COMPARE_WITH_TIMEOUT(m_signals, (QStringList{"browserCalled", "browserOpened"}), 30000);

    manager.closeBrowser();
    QCOMPARE(m_signals, (QStringList{"browserCalled", "browserOpened", "browserClosed"}));
    QVERIFY(processGone(pid));
    QVERIFY(watchedTwiceMore(manager));
    QVERIFY(!manager.findChild<QTimer*>()->isActive());
    QCOMPARE(m_signals.size(), 3);
    QCOMPARE(userBrowser.state(), QProcess::Running);

    // Idle again: the next link opens a new browser.
    manager.openBrowser(m_page);
    QCOMPARE(m_signals.last(), QStringLiteral("browserCalled"));
    qint64 next = 0;
    waitForKioskBrowser(&next);
    QVERIFY(next > 0);
    manager.killBrowserProcess();
    QVERIFY(processGone(next));
    QCOMPARE(userBrowser.state(), QProcess::Running);

    userBrowser.terminate();
    QVERIFY(userBrowser.waitForFinished(10000));
}

void TestBrowsersManager::refusedLinksStartNothing_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("empty") << "";
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("a switch") << "-x";
    QTest::newRow("a switch with a value") << "--renderer-cmd-prefix=/bin/sh";
    QTest::newRow("a browser switch") << "--disable-web-security";
    QTest::newRow("other scheme") << "ftp://127.0.0.1/file";
    QTest::newRow("http without host") << "http://";
    QTest::newRow("plain words") << "не ссылка";
}

void TestBrowsersManager::refusedLinksStartNothing()
{
    QFETCH(QString, link);
    BrowsersManager manager;
    manager.setBrowserCommand(testCommand);
    record(manager);
    const int before = browserProcesses("-kiosk").size();
    // The refusal names the link, quoted as the log quotes text.
    const QRegularExpression named("refused the link " + QRegularExpression::escape(QString("\"%1\"").arg(link)));
    QTest::ignoreMessage(QtWarningMsg, named);
    manager.openBrowser(link);
    // Refused on the spot: no watch was started, so nothing can be reported later.
    QVERIFY(!manager.findChild<QTimer*>()->isActive());
    QCOMPARE(m_signals, QStringList());
    QCOMPARE(browserProcesses("-kiosk").size(), before);
    QCOMPARE(m_handler.urls, QList<QUrl>());

    // The bookmark list's way out, the system's URL handler, refuses it the same way.
    QTest::ignoreMessage(QtWarningMsg, named);
    QVERIFY(!manager.openWithSystemBrowser(link));
    QCOMPARE(m_handler.urls, QList<QUrl>());
}

void TestBrowsersManager::systemBrowserTakesAWebAddress()
{
    BrowsersManager manager;
    QVERIFY(manager.openWithSystemBrowser(QStringLiteral("https://example.org/a?b=1")));
    QCOMPARE(m_handler.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a?b=1"))});
}

// A browser that exits at once is missed twice; one that runs without a window times out.
void TestBrowsersManager::browserThatNeverComesUp_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("exits at once") << "exit 0" << 30000;
    QTest::newRow("no window") << "exec sleep 59.123" << 2000;
}

void TestBrowsersManager::browserThatNeverComesUp()
{
    QFETCH(QString, script);
    QFETCH(int, timeoutMs);
    const QString program = m_dir.filePath(QStringLiteral("fake-browser"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    BrowsersManager manager;
    manager.setBrowserCommand(program + QStringLiteral(" --fixed"));
    manager.setWindowTimeout(timeoutMs);
    record(manager);
    manager.openBrowser(m_page);
    QTRY_COMPARE_WITH_TIMEOUT(m_signals.size(), 3, 10000);
    QCOMPARE(m_signals, (QStringList{"browserCalled", "browserNotFounded", "browserClosed"}));
    QVERIFY(browserProcesses("fake-browser").isEmpty());
    QVERIFY(browserProcesses("59.123").isEmpty());

    // Not stuck: the next link is taken.
    manager.openBrowser(m_page);
    QCOMPARE(m_signals.size(), 4);
    manager.closeBrowser();
}

void TestBrowsersManager::withoutBrowserTheUrlHandlerOpensTheLink()
{
    BrowsersManager manager;
    manager.setBrowserCommand(QStringLiteral(""));
    record(manager);
    manager.openBrowser(QStringLiteral("https://example.org/a b"));
    manager.openBrowser(QStringLiteral("javascript:alert(1)"));
    QCOMPARE(m_signals, QStringList());
    QCOMPARE(m_handler.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a%20b"))});
}

int main(int argc, char** argv)
{
    // The kiosk browser takes the whole screen and the keyboard focus: on a display of its own it
    // takes them from no other test.
    runOnOwnDisplay(argv);
    QGuiApplication app(argc, argv);
    TestBrowsersManager test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_browsersmanager.moc"
