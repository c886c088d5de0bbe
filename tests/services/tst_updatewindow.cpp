// The update banner and the About window in a real window under Xvfb, driven by mouse clicks, with the
// real Updater against the loopback service and FTP server. The editor screen around them is a small
// stand-in scene (scale function, page panel save hooks, toast bar); the yes/no dialog is the shell's own.

#include "grabfolder.h"
#include "loghandler.h"
#include "startup.h"
#include "updater.h"
#include "updaterig.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace UpdateRig;

namespace {

const QString offerText = QStringLiteral("Доступна новая версия программы. Загрузить ее прямо сейчас?");
// Compared whole with the banner's text, so the space after the line break counts too;
// installChoices() and the long walk-through both wait for exactly this string.
const QString installText = QStringLiteral(
    "Загрузка завершена. Для установки новой версии потребуется закрытие программы.\n Запустить установку?");
const QString saveQuestion =
    QStringLiteral("Для установки обновления\n программа будет перезапущена.\nСохранить изменения\n перед выходом?");

// A file that can't be opened reads as empty, so comparing a missing file with the installer or
// its signature fails instead of stopping the run.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stand-in editor screen with the banner and the About window, shown at `size`.
class Scene
{
public:
    // The updater goes into the root context before setSource(), because the QML bindings that
    // name it are evaluated while the scene loads.
    Scene(const UpdaterSettings& settings, QSize size) : updater(settings)
    {
        view.engine()->rootContext()->setContextProperty(QStringLiteral("updater"), &updater);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/updatetest/UpdateScene.qml")));
        view.resize(size);
        view.show();
    }

    // Searches the whole tree below the root by objectName and gives null when nothing matches.
    // The root exists only once the scene has loaded.
    QObject* object(const char* name) const { return view.rootObject()->findChild<QObject*>(QLatin1String(name)); }
    // Null both for an unknown name and for an object that is not an item. The banner and the save
    // dialog are therefore fetched with object() and read through their properties.
    QQuickItem* item(const char* name) const { return qobject_cast<QQuickItem*>(object(name)); }
    QObject* banner() const { return object("updateWindow"); }

    // isVisible() already takes hidden parents into account, while opacity() is the item's own
    // value only.
    bool isShown(const char* name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->opacity() > 0;
    }

    // Waits for the item to be visible and back at scale 1, then sends the click to the window at
    // the item's centre, so Qt's normal hit-testing decides who receives it. A failed check here
    // returns from click() only: the test is marked as failed, but its caller runs on.
    void click(const char* name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, name);
        QTRY_VERIFY2(target->isVisible() && target->scale() == 1.0, name);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    QString message() const { return item("updateMessage")->property("text").toString(); }

    // The window size in the name keeps update_offer_1920x1080.png apart from
    // update_offer_1366x768.png. Data rows that use one name at one size overwrite each other's
    // picture.
    void screenshot(const QString& name)
    {
        const QString folder = grabFolder(QStringLiteral("screenshots"));
        QVERIFY(view.grabWindow().save(
            folder + QStringLiteral("/update_%1_%2x%3.png").arg(name).arg(view.width()).arg(view.height())));
    }

    // Declared before the view, so it is built first and destroyed last: the QML in the view
    // refers to it for as long as the view lives.
    Updater updater;
    QQuickView view;
};

} // namespace

// The server rig, signing key and installer bytes are made once and shared by all tests; init()
// resets the files, logs and served version before each test and each data row. Each test builds
// its own Scene, so the banner starts from a fresh state while the update folder on disk decides
// what the updater finds.
class TestUpdateWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void offerDownloadCancelInstall();
    void installChoices_data();
    void installChoices();
    void failedDownloadReturnsToOffer();
    void idleServerDroppedTheConnection();
    void noNewVersion();

private:
    void serveVersion(const QString& version);
    // Puts the signed installer into the update folder, as a finished earlier download leaves it.
    void placeDownloadedInstaller();
    bool waitForOffer(Scene& scene);

    Rig rig;
    SigningKey key;
    QString record;
    QByteArray installer;
    QByteArray signature;
};

void TestUpdateWindow::initTestCase()
{
    // The names are part of the AppLocalDataLocation path, so they must be set before the mkpath()
    // below. The version is the one the served versions are measured against: 1.7 gives an offer,
    // 1.6.0 does not.
    QCoreApplication::setOrganizationName(QStringLiteral("Kelm"));
    QCoreApplication::setApplicationName(QStringLiteral("Pagemoor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.6.0.0"));
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    // Installed before the tests run, because installChoices() looks for a line in this log and
    // cleanupTestCase() searches it at the end.
    LogHandler::install();
    QVERIFY(!Startup::loadApplicationFonts().isEmpty());
    QVERIFY(rig.dir.isValid());
    QVERIFY(rig.startHttp());
    // Throttled, so that the banner's progress can be watched and cancelled mid-way.
    QVERIFY(rig.startFtp(300 * 1024));

    // The same key signs the installer below and supplies the keyring in each Scene's settings;
    // with a different key the installer would be refused.
    QVERIFY(key.create());

    // The installer records its arguments and ends; a comment pads it to a size worth a progress bar.
    record = rig.dir.filePath("installer-arguments.txt");
    // printf repeats its format for each argument, which puts one argument on each line of the
    // record. The record path is written into the script, so it must be known by now and must not
    // contain a single quote.
    installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\nexit 0\n# " +
                QByteArray(1024 * 1024, 'x') + "\n";
    // The signature covers these exact bytes; whoever changes the installer after this point has
    // to sign it again.
    signature = key.sign(installer);
    QVERIFY(!signature.isEmpty());
}

// A setup.exe left in the update folder would make the banner skip the download, and an old record
// would look like a fresh installer run. Clearing the logs lets the tests count requests from
// zero.
void TestUpdateWindow::init()
{
    QDir(updateDir()).removeRecursively();
    QFile::remove(record);
    rig.clearLogs();
    serveVersion("1.7");
}

// Runs once after all tests, so the search covers what they have logged up to then.
void TestUpdateWindow::cleanupTestCase()
{
    QVERIFY(!readAll(LogHandler::logFilePath()).contains(ftpPassword.toUtf8()));
}

// The checksum returned by putFile() goes into the service's reply, so the installer has to be
// stored before the reply is built. The signature is not announced in the reply; the updater
// fetches it as the installer's name plus ".sig".
void TestUpdateWindow::serveVersion(const QString& version)
{
    rig.putFile("a/version.xml", versionFile(version));
    const quint32 crc = rig.putFile("a/setup64.exe", installer);
    rig.putFile("a/setup64.exe.sig", signature);
    rig.setReply(reply("ftp://127.0.0.1", {{"a/version.xml", "0"}, {"a/setup64.exe", QString::number(crc)}}));
}

// On the server the file is setup64.exe, but the updater keeps it as setup.exe, with the signature
// beside it. With both in place, "Да" on the offer leads to the install question without a
// transfer.
void TestUpdateWindow::placeDownloadedInstaller()
{
    QVERIFY(QDir().mkpath(updateDir()));
    Rig::writeFile(updateDir() + "/setup.exe", installer);
    Rig::writeFile(updateDir() + "/setup.exe.sig", signature);
}

// Sends the start-up signal and runs the event loop until the banner has opened. The 20 s limit
// has to hold the 2 s timer, the service request and the version file; false means that no offer
// came.
bool TestUpdateWindow::waitForOffer(Scene& scene)
{
    QMetaObject::invokeMethod(scene.view.rootObject(), "mainScreenReady");
    QObject* banner = scene.banner();
    return QTest::qWaitFor([&] { return banner->property("opened").toBool(); }, 20000);
}

void TestUpdateWindow::offerDownloadCancelInstall()
{
    Scene scene(rig.settings(key.keyring), QSize(1920, 1080));
    QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
    // The spy only counts quit requests, so the test process keeps running and can look at what
    // the installer did.
    QSignalSpy quit(scene.view.engine(), &QQmlEngine::quit);
    QSignalSpy completed(&scene.updater, &Updater::downloadComplete);
    QObject* banner = scene.banner();

    // The check runs once, from the single-shot 2000 ms timer that the start-up signal starts.
    QObject* timer = banner->property("checkTimer").value<QObject*>();
    QCOMPARE(timer->property("interval").toInt(), 2000);
    QCOMPARE(timer->property("running").toBool(), false);
    // Attached before the start-up signal, so that no firing is missed. The string-based form is
    // needed because the timer is known here only as a QObject.
    QSignalSpy fired(timer, SIGNAL(triggered()));
    QMetaObject::invokeMethod(scene.view.rootObject(), "mainScreenReady");
    QVERIFY(timer->property("running").toBool());
    // The timer firing is the first thing that happens: before it, the service is asked nothing
    // and no banner shows.
    QVERIFY(QTest::qWaitFor(
        [&] { return fired.count() > 0 || !rig.httpLog().isEmpty() || banner->property("visible").toBool(); }, 20000));
    // The wait above ends at whichever comes first: the timer, a request or a visible banner. Had
    // a request or the banner come first, the count would still be 0 here.
    QCOMPARE(fired.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(banner->property("opened").toBool(), 20000);
    QCOMPARE(rig.httpLog().size(), 1);
    QCOMPARE(fired.count(), 1);

    // The offer, slid in to the top edge.
    QCOMPARE(banner->property("y").toReal(), 0.0);
    QCOMPARE(banner->property("opacity").toReal(), 1.0);
    QCOMPARE(banner->property("height").toInt(), 180);
    QCOMPARE(scene.message(), offerText);
    QVERIFY(banner->property("hasNewVersion").toBool());
    QVERIFY(scene.isShown("updateYesButton") && scene.isShown("updateNoButton"));
    QVERIFY(!scene.isShown("updateProgressBar"));
    scene.screenshot("offer");

    // "Да" downloads and moves the progress bar.
    scene.click("updateYesButton");
    QTRY_VERIFY(scene.isShown("updateProgressBar"));
    QVERIFY(!scene.isShown("updateYesButton"));
    QCOMPARE(scene.message(), QString());
    QQuickItem* bar = scene.item("updateProgressBar");
    // Past 0.2 the transfer is really moving, and the fill is wide enough to cover the pixel
    // sampled 2 px from the bar's left end.
    QTRY_VERIFY_WITH_TIMEOUT(bar->property("value").toDouble() > 0.2, 20000);
    const QImage moving = scene.view.grabWindow();
    const QPointF fillStart = bar->mapToScene(QPointF(2, bar->height() / 2));
    QCOMPARE(moving.pixelColor(fillStart.toPoint()), QColor("#1F75DE"));
    scene.screenshot("progress");

    // "Отменить" returns to the offer and leaves no partial file.
    scene.click("updateCancelButton");
    QTRY_VERIFY(scene.isShown("updateYesButton"));
    QCOMPARE(scene.message(), offerText);
    QVERIFY(!scene.isShown("updateProgressBar"));
    QCOMPARE(bar->property("value").toDouble(), 0.0);
    QVERIFY(!QFileInfo::exists(updateDir() + "/setup.exe"));

    // "Да" downloads again from the start; the banner hidden meanwhile comes back with the install question.
    scene.click("updateYesButton");
    QTRY_VERIFY(scene.isShown("updateProgressBar"));
    QVERIFY(bar->property("value").toDouble() < 0.5);
    scene.click("updateHideButton");
    QTRY_VERIFY(!banner->property("visible").toBool());
    // QSignalSpy::wait() sees only signals that arrive while it waits. The throttled transfer must
    // therefore outlast the hiding of the banner, which is also why the installer is padded.
    QVERIFY(completed.wait(30000));
    QTRY_VERIFY(banner->property("opened").toBool());
    QCOMPARE(scene.message(), installText);
    QVERIFY(!scene.isShown("updateProgressBar"));
    // One RETR for the cancelled transfer and one for the complete one; the signature's own RETR
    // is not part of this count.
    QCOMPARE(countLines(rig.ftpLog(), "RETR setup64.exe"), 2);
    scene.screenshot("install");

    // The About window: the version, and "Обновить" only while the banner is hidden.
    QMetaObject::invokeMethod(scene.item("infoWindow"), "show");
    QTRY_COMPARE(scene.item("infoWindow")->opacity(), 1.0);
    QVERIFY(scene.item("infoTitle")->property("text").toString().endsWith("\nВерсия 1.6.0"));
    QVERIFY(!scene.isShown("infoUpdateButton"));
    scene.click("updateNoButton");
    QTRY_VERIFY(!banner->property("visible").toBool());
    QTRY_COMPARE(scene.item("infoUpdateButton")->opacity(), 1.0);
    QVERIFY(scene.isShown("infoUpdateButton"));
    scene.screenshot("about");
    // "Нет" only hid the banner: it reopens with the install question, not with the offer, and
    // nothing has to be downloaded again.
    scene.click("infoUpdateButton");
    QTRY_VERIFY(banner->property("opened").toBool());
    QCOMPARE(scene.message(), installText);
    QTRY_VERIFY(!scene.isShown("infoUpdateButton"));

    // Install: the save question, then "Нет" starts the installer and quits.
    scene.click("updateYesButton");
    QTRY_VERIFY(!banner->property("visible").toBool());
    QObject* dialog = scene.object("saveDialog");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(qvariant_cast<QObject*>(dialog->property("message"))->property("text").toString(), saveQuestion);
    QCOMPARE(dialog->property("width").toInt(), 500);
    QCOMPARE(dialog->property("height").toInt(), 300);
    scene.screenshot("save_question");
    QCOMPARE(quit.count(), 0);
    scene.click("noButton");
    QTRY_COMPARE(quit.count(), 1);
    // The installer is a separate process that may still be running after the quit request. The
    // shell creates the record before printf fills it, so the size is awaited and not mere
    // existence.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 20000);
    // The pid is this process's own, since the updater runs inside the test.
    QCOMPARE(Rig::readLines(record),
             (QStringList{"/Skip", "/pid=" + QString::number(QCoreApplication::applicationPid())}));
    QCOMPARE(scene.object("leftMenu")->property("saveCalls").toInt(), 0);
}

// The remaining combination, no save with a signed installer, is played through at the end of
// offerDownloadCancelInstall().
void TestUpdateWindow::installChoices_data()
{
    QTest::addColumn<bool>("saveFirst");
    QTest::addColumn<bool>("signedInstaller");
    QTest::addColumn<bool>("quits");

    QTest::newRow("save, then install") << true << true << true;
    QTest::newRow("save, installer refused") << true << false << false;
    QTest::newRow("no save, installer refused") << false << false << false;
}

void TestUpdateWindow::installChoices()
{
    QFETCH(bool, saveFirst);
    QFETCH(bool, signedInstaller);
    QFETCH(bool, quits);
    placeDownloadedInstaller();
    if (!signedInstaller)
        Rig::writeFile(updateDir() + "/setup.exe.sig", "not a signature");

    Scene scene(rig.settings(key.keyring), QSize(1366, 768));
    QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
    QSignalSpy quit(scene.view.engine(), &QQmlEngine::quit);
    QVERIFY(waitForOffer(scene));
    scene.click("updateYesButton");
    // The rows with a bad signature reach this question too: the signature decides only once the
    // installation is started.
    QTRY_COMPARE(scene.message(), installText);
    QCOMPARE(countLines(rig.ftpLog(), "RETR setup64.exe"), 0);
    scene.screenshot("install");
    scene.click("updateYesButton");
    QTRY_VERIFY(scene.object("saveDialog")->property("opened").toBool());
    scene.screenshot("save_question");

    QObject* leftMenu = scene.object("leftMenu");
    if (saveFirst) {
        scene.click("yesButton");
        // With "Да" the installation waits: the panel is asked once to save, flagUpdate marks the
        // save as belonging to the update, and nothing quits until fileSaved arrives.
        QTRY_COMPARE(leftMenu->property("saveCalls").toInt(), 1);
        QVERIFY(leftMenu->property("flagUpdate").toBool());
        QCOMPARE(quit.count(), 0);
        // The panel reports the finished save.
        QMetaObject::invokeMethod(leftMenu, "fileSaved");
    } else {
        scene.click("noButton");
    }

    QObject* toast = scene.object("notification");
    if (quits) {
        QTRY_COMPARE(quit.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 20000);
        QCOMPARE(toast->property("shownCount").toInt(), 0);
    } else {
        QTRY_COMPARE(toast->property("lastText").toString(), QString("Не удалось запустить установку обновления"));
        QCOMPARE(quit.count(), 0);
        // In the row that saves, flagUpdate was true a moment ago, so this shows that the refusal
        // has reset it.
        QVERIFY(!leftMenu->property("flagUpdate").toBool());
        QVERIFY(Rig::readLines(LogHandler::logFilePath()).contains("info: run updater setup failed"));
        QVERIFY(!QFileInfo::exists(record));
        scene.screenshot("install_failed");
    }
}

// Replaces the reply that init() prepared, while version.xml still announces 1.7, so the offer
// appears as usual and only the transfer can fail. The next init() puts the normal reply back.
void TestUpdateWindow::failedDownloadReturnsToOffer()
{
    // The announced installer is not on the server: the transfer fails at once.
    rig.setReply(reply("ftp://127.0.0.1", {{"a/version.xml", "0"}, {"a/setup64-gone.exe", "1"}}));
    Scene scene(rig.settings(key.keyring), QSize(1366, 768));
    QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
    QSignalSpy failed(&scene.updater, &Updater::downloadFailed);
    QVERIFY(waitForOffer(scene));
    scene.screenshot("offer");
    scene.click("updateYesButton");
    QVERIFY(failed.wait(30000));
    QObject* toast = scene.object("notification");
    QTRY_COMPARE(toast->property("lastText").toString(), QString("Не удалось загрузить обновление"));
    QTRY_VERIFY(scene.isShown("updateYesButton"));
    QCOMPARE(scene.message(), offerText);
    QVERIFY(!scene.isShown("updateProgressBar"));
    QVERIFY(!QFileInfo::exists(updateDir() + "/setup.exe"));
}

// The FTP server drops a control connection idle for 3 s; the offer waits 5 s before "Да". The
// installer arrives with its signature at the first "Да", the bar never runs back while the signature
// follows, and the signed installer starts.
void TestUpdateWindow::idleServerDroppedTheConnection()
{
    // The running server has to stop before one with the 3 s idle limit can take its place.
    rig.ftp.stop();
    QVERIFY(rig.startFtp(300 * 1024, 3));
    Scene scene(rig.settings(key.keyring), QSize(1366, 768));
    QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
    QSignalSpy quit(scene.view.engine(), &QQmlEngine::quit);
    QSignalSpy completed(&scene.updater, &Updater::downloadComplete);
    QSignalSpy failed(&scene.updater, &Updater::downloadFailed);
    QVERIFY(waitForOffer(scene));
    // The server closes every connection, the logged-in one too, after its 3 s of idling.
    QVERIFY(countLines(rig.ftpLog(), "CONNECT") > 0);
    // Waits on the log and not on a fixed time: once each CONNECT has its DISCONNECT, the updater
    // is left without a live connection. The count above zero, checked first, keeps 0 == 0 from
    // passing.
    QTRY_COMPARE_WITH_TIMEOUT(countLines(rig.ftpLog(), "DISCONNECT"), countLines(rig.ftpLog(), "CONNECT"), 30000);

    QQuickItem* bar = scene.item("updateProgressBar");
    QList<double> shown;
    const QMetaObject::Connection watching = QObject::connect(&scene.updater, &Updater::progressChanged, bar, [&] {
        if (bar->isVisible())
            shown << bar->property("value").toDouble();
    });
    scene.click("updateYesButton");
    QVERIFY(completed.wait(30000));
    // The lambda writes into the local list `shown`, so it is disconnected as soon as the download
    // is over.
    QObject::disconnect(watching);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(scene.object("notification")->property("shownCount").toInt(), 0);
    QTRY_COMPARE(scene.message(), installText);
    QCOMPARE(readAll(updateDir() + "/setup.exe"), installer);
    QCOMPARE(readAll(updateDir() + "/setup.exe.sig"), signature);
    const QStringList ftp = rig.ftpLog();
    // One login for the version check and a second after the drop. The single RETR for each file
    // shows that the reconnect did not repeat a transfer.
    QCOMPARE(countLines(ftp, "USER rigreader"), 2);
    QCOMPARE(countLines(ftp, "RETR setup64.exe"), 1);
    QCOMPARE(countLines(ftp, "RETR setup64.exe.sig"), 1);
    QVERIFY(shown.size() >= 2);
    for (int i = 1; i < shown.size(); ++i)
        QVERIFY2(shown.at(i) >= shown.at(i - 1),
                 qPrintable(QStringLiteral("%1 after %2").arg(shown.at(i)).arg(shown.at(i - 1))));
    QCOMPARE(shown.last(), 1.0);
    scene.screenshot("install_after_idle");

    // The signature checks out: "Да", "Нет" to saving, and the installer runs.
    scene.click("updateYesButton");
    QTRY_VERIFY(scene.object("saveDialog")->property("opened").toBool());
    scene.click("noButton");
    QTRY_COMPARE(quit.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 20000);

    // Gives the tests that follow the server as initTestCase() started it.
    rig.ftp.stop();
    QVERIFY(rig.startFtp(300 * 1024));
}

void TestUpdateWindow::noNewVersion()
{
    serveVersion("1.6.0");
    // init() has removed the folder, so it is made again here: its disappearance is the sign that
    // the check has finished without an update. Without this line the wait below would succeed
    // before the check had even begun.
    QVERIFY(QDir().mkpath(updateDir()));
    Scene scene(rig.settings(key.keyring), QSize(1366, 768));
    QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
    QMetaObject::invokeMethod(scene.view.rootObject(), "mainScreenReady");
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(updateDir()), 20000);
    QVERIFY(!scene.banner()->property("visible").toBool());
    QVERIFY(!scene.banner()->property("hasNewVersion").toBool());

    QMetaObject::invokeMethod(scene.item("infoWindow"), "show");
    QTRY_COMPARE(scene.item("infoWindow")->opacity(), 1.0);
    QVERIFY(scene.item("infoTitle")->property("text").toString().endsWith("\nВерсия 1.6.0"));
    // The banner is hidden here as well, so a hidden banner alone does not bring up the button;
    // there must also be a new version.
    QVERIFY(!scene.isShown("infoUpdateButton"));
    scene.screenshot("about_no_update");
    // The window takes the clicks: nothing beneath it reacts.
    scene.click("infoCloseButton");
    QTRY_VERIFY(!scene.item("infoWindow")->isVisible());
}

QTEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
