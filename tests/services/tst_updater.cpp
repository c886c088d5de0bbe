// The updater against the loopback rig: the real service protocol over HTTP, the real FTP server,
// the real log file, and installers signed with a key made by gpg.

#include "ftpclient.h"
#include "loghandler.h"
#include "updater.h"
#include "updaterig.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace UpdateRig;

namespace {

// The host named in most replies. replyEntries also names the same machine as localhost, which
// counts as a different host.
const QString rigHost = QStringLiteral("ftp://127.0.0.1");

// Reads the file anew on each call, so it can be polled. Tests mostly look for an entry with
// contains() on the list, which compares whole lines and not parts of them.
QStringList logLines()
{
    return Rig::readLines(LogHandler::logFilePath());
}

// The updater lets each reply of the update service go as it takes it up; the event loop deletes
// the reply once that reading has returned. Counting those deletions tells when a reply has been
// handled, whatever the updater made of it.
class HandledReplies : public QObject
{
public:
    // A filter on the application object sees the events of all objects in its thread, so replies
    // created inside the updater are counted without access to them. Create this before the check
    // starts.
    HandledReplies() { QCoreApplication::instance()->installEventFilter(this); }
    ~HandledReplies() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter runs before the event is delivered, so the reply is still a whole object and
        // the cast works.
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QNetworkReply*>(watched))
            ++count;
        // Passing the event on lets the deletion go ahead; true would swallow it and keep the
        // reply alive.
        return false;
    }
};

} // namespace

// One rig with its HTTP and FTP servers and one signing key serve all tests. init() resets the
// files and logs before each row, and a test that stops the FTP server or starts it with other
// settings starts the usual one again at its end, because the next test counts on it.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void versionCheck_data();
    void versionCheck();
    void replyEntries_data();
    void replyEntries();
    void download_data();
    void download();
    void unwritableUpdateFolder();
    void cancelAndDownloadAgain();
    void droppedConnection_data();
    void droppedConnection();
    void failures_data();
    void failures();
    void installer_data();
    void installer();
    void fixedTexts();

private:
    // Runs a check against the current reply and waits until the offer arrives.
    bool reachOffer(Updater& updater);
    // The content is always stored as a/setup64.exe; serverPath changes only the path the reply
    // announces, so the two can differ on purpose.
    void offerInstaller(const QByteArray& content, const QString& crc, const QString& serverPath = "a/setup64.exe");

    Rig rig;
    SigningKey key;
};

void TestUpdater::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setApplicationName(QStringLiteral("Pagemoor"));
    // The product version of a release build; the updater compares its first three numbers.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.6.0.0"));
    // The location is made up from the organization and application names, so they have to be set
    // before this.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    LogHandler::install();
    QVERIFY(rig.dir.isValid());
    QVERIFY(rig.startHttp());
    QVERIFY(rig.startFtp());
    QVERIFY(key.create());
}

void TestUpdater::init()
{
    // Tests search the whole log for a line, so one left by an earlier test would pass for a new
    // one.
    QFile::remove(LogHandler::logFilePath());
    QDir(updateDir()).removeRecursively();
    QDir(rig.ftpRoot()).removeRecursively();
    rig.clearLogs();
    // 1.7 is newer than the application's 1.6.0, so a check leads to an offer unless the test puts
    // another version here.
    rig.putFile("a/version.xml", versionFile("1.7"));
}

void TestUpdater::cleanupTestCase()
{
    const QByteArray log = [] {
        QFile file(LogHandler::logFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!log.contains(ftpPassword.toUtf8()));
}

// The spy exists before the check starts, so the signal cannot be missed. A timeout or a second
// offer is returned as false instead of failing here, so that QVERIFY in the caller ends the test
// itself.
bool TestUpdater::reachOffer(Updater& updater)
{
    QSignalSpy offered(&updater, &Updater::notifyNewVersion);
    updater.checkForUpdates();
    return offered.wait(20000) && offered.count() == 1;
}

void TestUpdater::offerInstaller(const QByteArray& content, const QString& crc, const QString& serverPath)
{
    rig.putFile("a/setup64.exe", content);
    rig.setReply(reply(rigHost, {{"a/version.xml", "0"}, {serverPath, crc}}));
}

void TestUpdater::versionCheck_data()
{
    QTest::addColumn<QString>("serverVersion");
    QTest::addColumn<bool>("offered");

    QTest::newRow("same version") << "1.6.0" << false;
    QTest::newRow("same version with a fourth number") << "1.6.0.0" << false;
    QTest::newRow("newer minor") << "1.7" << true;
    QTest::newRow("newer fourth number") << "1.6.0.1" << true;
    QTest::newRow("older") << "1.5.9" << false;
    QTest::newRow("not a version") << "latest" << false;
}

// An older or equal version removes the update folder of an earlier run; a newer one is offered.
void TestUpdater::versionCheck()
{
    QFETCH(QString, serverVersion);
    QFETCH(bool, offered);
    rig.putFile("a/version.xml", versionFile(serverVersion));
    // The installer's checksum of 1 need not match a file, since this test stops at the offer.
    rig.setReply(reply(rigHost, {{"a/version.xml", "0"}, {"a/setup64.exe", "1"}}));
    QVERIFY(QDir().mkpath(updateDir()));
    Rig::writeFile(updateDir() + "/setup.exe", "old installer");

    Updater updater(rig.settings());
    QSignalSpy notify(&updater, &Updater::notifyNewVersion);
    updater.checkForUpdates();
    if (offered) {
        QVERIFY(notify.wait(20000));
        QVERIFY(logLines().contains("info: has new version"));
        // An offer alone leaves the folder as it is; only a check that finds nothing newer clears
        // it.
        QVERIFY(QFileInfo::exists(updateDir() + "/setup.exe"));
    } else {
        // The log line gives the wait a definite end, which the mere absence of a signal could
        // not. It says true only after the removal worked, so the checks below can follow at once.
        QTRY_VERIFY_WITH_TIMEOUT(logLines().contains("info: remove update dir: true"), 20000);
        QVERIFY(!QFileInfo::exists(updateDir()));
        QCOMPARE(notify.count(), 0);
    }
    QCOMPARE(updater.progress(), 0.0);

    // The service read the request text back from the scrambled, encoded and percent-encoded body.
    QCOMPARE(rig.httpLog(), QStringList{"POST /client/index type=application/x-www-form-urlencoded "
                                        "request=[\"getupdate\",\"kelm\"] "});
    const QStringList ftp = rig.ftpLog();
    // One check makes a single login and fetches a single file.
    QCOMPARE(countLines(ftp, "USER rigreader"), 1);
    QCOMPARE(countLines(ftp, "RETR version.xml"), 1);
    QVERIFY(ftp.contains("CWD a"));
}

// An empty updateHosts leaves the updater with the host it is set up for. expectedFtpLines need
// only occur somewhere in the server's log, but an empty list means that no login may appear at
// all.
void TestUpdater::replyEntries_data()
{
    QTest::addColumn<QByteArray>("replyXml");
    QTest::addColumn<QStringList>("updateHosts");
    QTest::addColumn<QStringList>("expectedFtpLines");
    QTest::addColumn<bool>("offered");

    const QString b = QStringLiteral("b/version.xml");
    // The reply lists b before a, yet a/version.xml has to be taken, so the order of the paths
    // decides and not that of the reply.
    QTest::newRow("first version file in path order")
        << reply(rigHost, {{b, "0"}, {"a/version.xml", "0"}}) << QStringList()
        << QStringList{"CWD a", "RETR version.xml"} << true;
    // An entry with no serverPath and one with an empty serverPath are both passed over, and the
    // usable entry after them still counts.
    QTest::newRow("entry without serverPath ignored")
        << QByteArray("<R><SERVER host=\"ftp://127.0.0.1\"/><CURRENT_FILES><file crc=\"5\"/>"
                      "<file serverPath=\"\" crc=\"6\"/><file serverPath=\"a/version.xml\"/></CURRENT_FILES></R>")
        << QStringList() << QStringList{"CWD a", "RETR version.xml"} << true;
    // The first SERVER sits inside another element and is replaced by the second, whose trailing
    // slash must do no harm.
    QTest::newRow("SERVER at any depth, later host wins")
        << QByteArray("<R><X><SERVER host=\"ftp://192.0.2.1\"/></X><SERVER host=\"ftp://127.0.0.1/\"/>"
                      "<CURRENT_FILES><file serverPath=\"a/version.xml\"/></CURRENT_FILES></R>")
        << QStringList() << QStringList{"RETR version.xml"} << true;
    // The text breaks off inside the second file element; the entry read before the error is still
    // used.
    QTest::newRow("file list read up to an XML error")
        << QByteArray("<R><SERVER host=\"ftp://127.0.0.1\"/><CURRENT_FILES><file serverPath=\"a/version.xml\"/>"
                      "<file serverPath=\"c/version.xml\"><broken")
        << QStringList() << QStringList{"RETR version.xml"} << true;
    // localhost reaches the same server, so a login there would show in its log.
    QTest::newRow("host of another name gets no login")
        << reply("ftp://localhost", {{"a/version.xml", "0"}}) << QStringList() << QStringList() << false;
    // The same reply as in the row above, but with the name on the list: now the login takes place
    // and the offer arrives.
    QTest::newRow("host on the build's list") << reply("ftp://localhost", {{"a/version.xml", "0"}})
                                              << QStringList{"localhost"} << QStringList{"USER rigreader"} << true;
    QTest::newRow("no host") << QByteArray("<R><CURRENT_FILES><file serverPath=\"a/version.xml\"/></CURRENT_FILES></R>")
                             << QStringList() << QStringList() << false;
    QTest::newRow("not XML") << QByteArray("garbage") << QStringList() << QStringList() << false;
}

void TestUpdater::replyEntries()
{
    QFETCH(QByteArray, replyXml);
    QFETCH(QStringList, updateHosts);
    QFETCH(QStringList, expectedFtpLines);
    QFETCH(bool, offered);
    // b holds 1.0, older than the application, so choosing b by mistake would give no offer.
    rig.putFile("b/version.xml", versionFile("1.0"));
    rig.setReply(replyXml);
    UpdaterSettings settings = rig.settings();
    settings.updateHosts = updateHosts;

    Updater updater(settings);
    QSignalSpy notify(&updater, &Updater::notifyNewVersion);
    // Set up before the check, so the count goes from 0 to 1 with the one reply this test causes.
    HandledReplies handled;
    updater.checkForUpdates();
    if (offered) {
        QVERIFY(notify.wait(20000));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(handled.count, 1, 20000);
        QCOMPARE(rig.httpLog().size(), 1);
        QCOMPARE(notify.count(), 0);
        // Whatever the reply made the updater ask of its FTP client starts once the queued calls
        // have run: then no command runs (a login would), and none can come later.
        QCoreApplication::sendPostedEvents();
        // The FTP client is a child object of the updater, which lets the test find it without an
        // accessor.
        auto* ftp = updater.findChild<FtpClient*>();
        QVERIFY(ftp);
        QCOMPARE(ftp->currentCommand(), FtpClient::None);
        // A host the reply names but the updater may not reach is refused while the reply is read,
        // before any login could start.
        if (replyXml.contains("SERVER host="))
            QVERIFY(logLines().filter(QStringLiteral("update host not allowed: ")).size() == 1);
    }
    const QStringList ftp = rig.ftpLog();
    for (const QString& line : expectedFtpLines)
        QVERIFY2(ftp.contains(line), qPrintable(ftp.join(" | ")));
    // Holds for every row: even where b is announced, its folder is never entered.
    QVERIFY(!ftp.contains("CWD b"));
    if (expectedFtpLines.isEmpty())
        QVERIFY2(!ftp.join('\n').contains("USER"), qPrintable(ftp.join(" | ")));
}

// "right" stands for the real checksum, known only once the file is stored. A null localContent
// means no local file, while QByteArray("") is empty but not null and means a local file of no
// bytes. installerFetches counts the transfers of setup64.exe, so a missing file of another name
// counts 0.
void TestUpdater::download_data()
{
    QTest::addColumn<QString>("serverPath");
    QTest::addColumn<QByteArray>("serverContent");
    QTest::addColumn<QString>("announcedCrc");
    QTest::addColumn<QByteArray>("localContent");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("installerFetches");
    QTest::addColumn<QStringList>("logged");

    const QByteArray body = installerBody(3 * 1024 * 1024, 1);
    const QString right = "right";
    const QStringList fetched{"info: download installer \"a/setup64.exe\"", "info: installer downloaded"};
    QTest::newRow("announced checksum") << "a/setup64.exe" << body << right << QByteArray() << true << 1 << fetched;
    QTest::newRow("absolute path") << "/a/setup64.exe" << body << right << QByteArray() << true << 1
                                   << QStringList{"info: download installer \"/a/setup64.exe\""};
    // A local installer with the announced checksum is kept and nothing is fetched; in the next
    // row a wrong one is replaced by a single fetch.
    QTest::newRow("present and right") << "a/setup64.exe" << body << right << body << true << 0
                                       << QStringList{"info: installer is here"};
    QTest::newRow("present and wrong") << "a/setup64.exe" << body << right << installerBody(1000, 2) << true << 1
                                       << fetched;
    // The checksum announced never fits, so the file is fetched three times and then given up,
    // with one log line for each try.
    QTest::newRow("never right: three tries")
        << "a/setup64.exe" << body << "12345" << QByteArray() << false << 3
        << QStringList{"info: installer bad crc", "info: installer bad crc", "info: installer bad crc"};
    // A file without content is refused even when no checksum is announced, whether it comes from
    // the server or, as in the next row, was there already.
    QTest::newRow("empty installer, no crc announced") << "a/setup64.exe" << QByteArray() << "" << QByteArray() << false
                                                       << 3 << QStringList{"info: installer bad crc"};
    QTest::newRow("present but empty, no crc announced")
        << "a/setup64.exe" << QByteArray() << "" << QByteArray("") << false << 3 << QStringList();
    QTest::newRow("missing on the server") << "a/setup64-missing.exe" << body << right << QByteArray() << false << 0
                                           << QStringList{"info: get file failed"};
    QTest::newRow("no installer entry") << "a/readme.txt" << body << right << QByteArray() << false << 0
                                        << QStringList();
    // The two character references become a carriage return and a line feed once the XML is read.
    // On an FTP control connection they would end the command and make DELE the next one, so the
    // download has to fail without a fetch.
    QTest::newRow("control characters in the path")
        << "a/setup64.exe&#13;&#10;DELE version.xml" << body << right << QByteArray() << false << 0 << QStringList();
}

void TestUpdater::download()
{
    QFETCH(QString, serverPath);
    QFETCH(QByteArray, serverContent);
    QFETCH(QString, announcedCrc);
    QFETCH(QByteArray, localContent);
    QFETCH(bool, complete);
    QFETCH(int, installerFetches);
    QFETCH(QStringList, logged);

    const quint32 crc = rig.putFile("a/setup64.exe", serverContent);
    rig.putFile("a/setup64.exe.sig", "signature");
    // Stores the same content again and announces either its real checksum or the row's fixed
    // text.
    offerInstaller(serverContent, announcedCrc == "right" ? QString::number(crc) : announcedCrc, serverPath);
    // isNull() and not isEmpty(), so that the row with an empty local file does create one.
    if (!localContent.isNull()) {
        QVERIFY(QDir().mkpath(updateDir()));
        Rig::writeFile(updateDir() + "/setup.exe", localContent);
        Rig::writeFile(updateDir() + "/setup.exe.sig", "signature");
    }

    Updater updater(rig.settings());
    QVERIFY(reachOffer(updater));
    QSignalSpy progress(&updater, &Updater::progressChanged);
    QSignalSpy completed(&updater, &Updater::downloadComplete);
    QSignalSpy failed(&updater, &Updater::downloadFailed);
    updater.downloadInstaller();
    // The two counts are added so that either outcome ends the wait; the next line then checks
    // that it was the expected one.
    QTRY_COMPARE_WITH_TIMEOUT(completed.count() + failed.count(), 1, 30000);
    QCOMPARE(completed.count(), complete ? 1 : 0);

    const QString installer = updateDir() + "/setup.exe";
    if (complete) {
        QFile file(installer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == serverContent);
        QFile signature(installer + ".sig");
        QVERIFY(signature.open(QIODevice::ReadOnly));
        QCOMPARE(signature.readAll(), QByteArray("signature"));
    } else {
        // After a failure neither file may stay behind, and the return to 0 has to be signalled as
        // well as stored.
        QVERIFY(!QFileInfo::exists(installer));
        QVERIFY(!QFileInfo::exists(installer + ".sig"));
        QCOMPARE(updater.progress(), 0.0);
        QCOMPARE(progress.last().at(0).toDouble(), 0.0);
    }
    // Rows that fetch nothing are left out, because no transfer means no steps of progress to
    // follow.
    if (complete && installerFetches > 0) {
        // Progress only rises, also while the signature follows the installer, and ends at the whole file.
        double previous = 0;
        for (const QList<QVariant>& values : progress) {
            const double value = values.at(0).toDouble();
            QVERIFY2(value >= previous, qPrintable(QStringLiteral("%1 after %2").arg(value).arg(previous)));
            previous = value;
        }
        QVERIFY(progress.size() >= 2);
        QCOMPARE(updater.progress(), 1.0);
    }
    const QStringList ftp = rig.ftpLog();
    QCOMPARE(countLines(ftp, "RETR setup64.exe"), installerFetches);
    const QStringList log = logLines();
    // Counts are compared and not mere presence, so the row with three "bad crc" lines needs at
    // least three in the log. Other lines in between do not matter.
    for (const QString& line : logged)
        QVERIFY2(countLines(log, line) >= countLines(logged, line), qPrintable(line));
}

// A file where the update folder belongs: nothing can be written, and the banner hears of it.
void TestUpdater::unwritableUpdateFolder()
{
    const QByteArray body = installerBody(1000, 5);
    offerInstaller(body, QString::number(rig.putFile("a/setup64.exe", body)));
    rig.putFile("a/setup64.exe.sig", "signature");
    Updater updater(rig.settings());
    QVERIFY(reachOffer(updater));
    // Placed after the offer, so the check itself runs undisturbed and only the download meets the
    // obstacle.
    Rig::writeFile(updateDir(), "not a folder");
    QSignalSpy failed(&updater, &Updater::downloadFailed);
    updater.downloadInstaller();
    // Not waited for: the failure is reported before downloadInstaller() returns.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(updater.progress(), 0.0);
    // The folder free again, the next download runs through the same FTP client, which takes its
    // commands in order: once it has completed, a transfer the failed one had asked for would show.
    QVERIFY(QFile::remove(updateDir()));
    QSignalSpy completed(&updater, &Updater::downloadComplete);
    updater.downloadInstaller();
    QVERIFY(completed.wait(30000));
    // The one transfer is that of the second download; the failed one must not have left a command
    // in the queue.
    QCOMPARE(countLines(rig.ftpLog(), "RETR setup64.exe"), 1);
    QCOMPARE(failed.count(), 1);
}

void TestUpdater::cancelAndDownloadAgain()
{
    rig.ftp.stop();
    // The transfer has to be caught between 5 and 90 percent. The server is therefore started with
    // 512 KiB in place of its default setting, for a body of four times that size.
    QVERIFY(rig.startFtp(512 * 1024));
    const QByteArray body = installerBody(2 * 1024 * 1024, 3);
    const quint32 crc = rig.putFile("a/setup64.exe", body);
    rig.putFile("a/setup64.exe.sig", "signature");
    offerInstaller(body, QString::number(crc));

    Updater updater(rig.settings());
    QVERIFY(reachOffer(updater));
    QSignalSpy completed(&updater, &Updater::downloadComplete);
    QSignalSpy failed(&updater, &Updater::downloadFailed);
    updater.downloadInstaller();
    QTRY_VERIFY_WITH_TIMEOUT(updater.progress() > 0.05, 20000);
    QVERIFY(updater.progress() < 0.9);
    updater.cancelDownload();
    // cancelDownload() has done its work when it returns: progress, partial file and log line are
    // checked without turning the event loop.
    QCOMPARE(updater.progress(), 0.0);
    QVERIFY(!QFileInfo::exists(updateDir() + "/setup.exe"));
    QVERIFY(logLines().contains("info: get file failed"));

    // Downloading again starts from the first byte.
    QSignalSpy progress(&updater, &Updater::progressChanged);
    updater.downloadInstaller();
    QVERIFY(completed.wait(30000));
    // All through the second download the event loop no longer watched the sockets the cancelled
    // transfer closed.
    QVERIFY2(!logLines().join('\n').contains("QSocketNotifier"), qPrintable(logLines().join('\n')));
    QVERIFY(progress.first().at(0).toDouble() < 0.5);
    // Covers both downloads: a cancel by the user is not reported as a failure.
    QCOMPARE(failed.count(), 0);
    QFile file(updateDir() + "/setup.exe");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == body);
    QCOMPARE(countLines(rig.ftpLog(), "RETR setup64.exe"), 2);

    // Later tests expect the server with its usual settings.
    rig.ftp.stop();
    QVERIFY(rig.startFtp());
}

void TestUpdater::droppedConnection_data()
{
    QTest::addColumn<bool>("idleTimeout");
    QTest::newRow("server restarted") << false;
    QTest::newRow("idle connection timed out") << true;
}

// The connection the check logged in with is gone when the offer is taken: the server was restarted,
// or it closed the connection after 3 s of idling while the offer waited 5 s. The first download logs
// in anew, once, and the installer and its signature arrive.
void TestUpdater::droppedConnection()
{
    QFETCH(bool, idleTimeout);
    if (idleTimeout) {
        rig.ftp.stop();
        // The second argument is the idle time in seconds after which the server closes a
        // connection.
        QVERIFY(rig.startFtp(0, 3));
    }
    const QByteArray body = installerBody(200000, 4);
    const quint32 crc = rig.putFile("a/setup64.exe", body);
    rig.putFile("a/setup64.exe.sig", "signature");
    offerInstaller(body, QString::number(crc));

    Updater updater(rig.settings());
    QVERIFY(reachOffer(updater));
    if (idleTimeout) {
        // The server closes every connection, the logged-in one too, after its 3 s of idling.
        QVERIFY(countLines(rig.ftpLog(), "CONNECT") > 0);
        QTRY_COMPARE_WITH_TIMEOUT(countLines(rig.ftpLog(), "DISCONNECT"), countLines(rig.ftpLog(), "CONNECT"), 30000);
        // From here on the log holds only what the download causes, so the single login counted at
        // the end is the new one.
        rig.clearLogs();
    } else {
        // The server is stopped before its log is cleared, so its last lines cannot turn up among
        // those of the new one.
        rig.ftp.stop();
        rig.clearLogs();
        QVERIFY(rig.startFtp());
    }

    QSignalSpy completed(&updater, &Updater::downloadComplete);
    QSignalSpy failed(&updater, &Updater::downloadFailed);
    updater.downloadInstaller();
    QTRY_COMPARE_WITH_TIMEOUT(completed.count() + failed.count(), 1, 30000);
    QCOMPARE(failed.count(), 0);
    QFile installer(updateDir() + "/setup.exe");
    QVERIFY(installer.open(QIODevice::ReadOnly));
    QVERIFY(installer.readAll() == body);
    QVERIFY(QFileInfo(updateDir() + "/setup.exe.sig").size() > 0);
    const QStringList ftp = rig.ftpLog();
    // The installer and its signature share the one new login, and the installer is not requested
    // twice.
    QCOMPARE(countLines(ftp, "USER rigreader"), 1);
    QCOMPARE(countLines(ftp, "RETR setup64.exe"), 1);
    // The lost connection is made good without being logged as a failed transfer.
    QVERIFY(!logLines().contains("info: get file failed"));

    if (idleTimeout) {
        rig.ftp.stop();
        QVERIFY(rig.startFtp());
    }
}

// Each row names the lines its failure must log and one line that belongs to another kind of
// failure and must be absent. The %1 is filled in with the service address, which is known only
// while the test runs.
void TestUpdater::failures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QString>("notLogged");

    QTest::newRow("wrong password") << "password" << QStringList{"info: bad ftp login/pass"} << "info: get file failed";
    QTest::newRow("no server") << "server" << QStringList{"info: error connect to ftp"} << "info: bad ftp login/pass";
    QTest::newRow("service error") << "status"
                                   << QStringList{"info: error QNetworkReply::InternalServerError",
                                                  "info: Error transferring %1 - server replied: Internal Server Error"}
                                   << "info: error connect to ftp";
}

void TestUpdater::failures()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, logged);
    QFETCH(QString, notLogged);
    rig.setReply(reply(rigHost, {{"a/version.xml", "0"}}));
    UpdaterSettings settings = rig.settings();
    if (failure == "password")
        settings.ftpPassword = "wrongpass1";
    else if (failure == "server")
        rig.ftp.stop();
    else
        rig.setStatus(500);

    Updater updater(settings);
    QSignalSpy notify(&updater, &Updater::notifyNewVersion);
    updater.checkForUpdates();
    // Waits for the last expected line only; those before it are then looked up in a single
    // reading of the log.
    const QString last = logged.last().arg(settings.serviceUrl.toString());
    QTRY_VERIFY_WITH_TIMEOUT(logLines().contains(last), 40000);
    const QStringList log = logLines();
    for (const QString& line : logged)
        QVERIFY2(log.contains(line.arg(settings.serviceUrl.toString())), qPrintable(log.join(" | ")));
    QVERIFY(!log.contains(notLogged));
    QCOMPARE(notify.count(), 0);
    // The server has to run again for the tests that follow.
    if (failure == "server") {
        QVERIFY(rig.startFtp());
    }
    // A failed connection queues no login: the server restarted on the same port saw nothing.
    QVERIFY(!rig.ftpLog().join('\n').contains("PASS") || failure == "password");
}

// started is both the result expected from runInstaller() and whether the script may leave a
// record of its arguments.
void TestUpdater::installer_data()
{
    QTest::addColumn<bool>("tampered");
    QTest::addColumn<bool>("withKeyring");
    QTest::addColumn<bool>("started");

    QTest::newRow("signed") << false << true << true;
    QTest::newRow("tampered after signing") << true << true << false;
    QTest::newRow("no keyring configured") << false << false << false;
}

// The installer starts with the two arguments, only when its signature checks out.
void TestUpdater::installer()
{
    QFETCH(bool, tampered);
    QFETCH(bool, withKeyring);
    QFETCH(bool, started);

    const QString record = rig.dir.filePath("installer-arguments.txt");
    // All rows use the same path, so a record from the signed row would make a later refusal look
    // like a start.
    QFile::remove(record);
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n";
    // The signature covers the script as written here, not the changed text that may be served
    // below.
    const QByteArray signature = key.sign(script);
    QVERIFY(!signature.isEmpty());
    rig.putFile("a/setup64.exe.sig", signature);
    const QByteArray served = tampered ? script + "echo tampered\n" : script;
    // The checksum is taken from the served bytes, tampered or not, so the download completes in
    // every row and only the signature can tell them apart.
    const quint32 crc = rig.putFile("a/setup64.exe", served);
    offerInstaller(served, QString::number(crc));

    Updater updater(rig.settings(withKeyring ? key.keyring : QString()));
    QVERIFY(reachOffer(updater));
    QSignalSpy completed(&updater, &Updater::downloadComplete);
    updater.downloadInstaller();
    QVERIFY(completed.wait(30000));

    QCOMPARE(updater.runInstaller(), started);
    if (started) {
        // runInstaller() does not wait for the script to finish, so the record may appear a little
        // later.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 20000);
        // The number passed is the process id of this test, the program that started the
        // installer. The two arguments arrive separately, not as one string.
        QCOMPARE(Rig::readLines(record),
                 (QStringList{"/Skip", "/pid=" + QString::number(QCoreApplication::applicationPid())}));
        QVERIFY(!logLines().contains("info: run updater setup failed"));
    } else {
        QVERIFY(logLines().contains("info: run updater setup failed"));
        // Refused before anything was made executable: the installer cannot run, now or later.
        QVERIFY(!QFileInfo(updateDir() + "/setup.exe").isExecutable());
        QVERIFY(!QFileInfo::exists(record));
    }
}

void TestUpdater::fixedTexts()
{
    // The text form begins with a space.
    QCOMPARE(Updater::installerParameters(4321), QString(" /Skip /pid=4321"));
    QCOMPARE(Updater::appVersion(), QString("1.6.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1"));
    QCOMPARE(Updater::appVersion(), QString("2.1.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.6.0.0"));

    // A runInstaller without a download starts nothing.
    Updater updater(rig.settings(key.keyring));
    // The keyring is configured here, so the refusal comes from the missing installer: init() has
    // removed the update folder.
    QVERIFY(!updater.runInstaller());

    // In an FTP URL a path is relative to the login folder, so the leading slash of an absolute
    // path is written as %2F. The other slashes stay as separators, and the space becomes %20.
    QCOMPARE(FtpClient::fileUrl("127.0.0.1", 21, "/pub/setup 64.exe"),
             QByteArray("ftp://127.0.0.1:21/%2Fpub/setup%2064.exe"));
    // An IPv6 host needs brackets to keep its colons apart from the one before the port. An
    // unescaped question mark would begin a query and cut the file name short.
    QCOMPARE(FtpClient::fileUrl("::1", 2121, "a/b?.xml"), QByteArray("ftp://[::1]:2121/a/b%3F.xml"));
}

// Gives the tests an application object and event loop without needing a display; HandledReplies
// installs its filter on that object.
QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
