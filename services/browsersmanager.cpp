#include "browsersmanager.h"

#include "browsercommand.h"
#include "pathsingleton.h"
#include "x11windows.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

BrowsersManager::BrowsersManager(QObject* parent) : QObject(parent), m_watchTimer(new QTimer(this))
{
    connect(m_watchTimer, &QTimer::timeout, this, &BrowsersManager::slotTimerAlarm);
}

BrowsersManager::~BrowsersManager()
{
    // A kiosk browser outliving us would cover the desktop with nobody to close it.
    m_process.end(endGraceMs);
}

QString BrowsersManager::outgoingLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

QStringList BrowsersManager::browserArguments(const QStringList& switches, const QString& profile, const QString& link)
{
    QStringList arguments = switches;
    // A private profile: a browser the user already runs must not take the page over and leave us
    // watching a process that exits at once.
    arguments << QStringLiteral("--user-data-dir=") + profile << QStringLiteral("-kiosk") << link;
    return arguments;
}

QString BrowsersManager::profileFolder() const
{
    return PathSingleton::instance()->tmpDirPath() + QStringLiteral("/browser-profile");
}

void BrowsersManager::openWithUrlHandler(const QString& link)
{
    QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
}

// Links come from project files anyone can hand over and go on as a browser argument or to the
// system's URL handler: only a web address passes, and a refused one is named in the log.
QString BrowsersManager::acceptedLink(const QString& link)
{
    const QString outgoing = outgoingLink(link);
    if (outgoing.isEmpty())
        qWarning() << "BrowsersManager: refused the link" << link << "- not an http or https address";
    return outgoing;
}

bool BrowsersManager::openWithSystemBrowser(QString link)
{
    const QString outgoing = acceptedLink(link);
    if (outgoing.isEmpty())
        return false;
    openWithUrlHandler(outgoing);
    return true;
}

void BrowsersManager::openBrowser(QString link)
{
    if (m_state != 0)
        return;
    const QString outgoing = acceptedLink(link);
    if (outgoing.isEmpty())
        return;

    const QString command = m_command.isNull() ? BrowserCommand::kioskCommand() : m_command;
    if (command.trimmed().isEmpty()) {
        qInfo() << "Error in BrowsersManager! Could not find browser in registry by it's ProgId.";
        openWithUrlHandler(outgoing);
        return;
    }
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty() || parts.first().isEmpty()) {
        qInfo() << "Error in BrowsersManager! The path to the executable file of browser is missing.";
        openWithUrlHandler(outgoing);
        return;
    }
    const QString program = parts.takeFirst();
    m_browserExe = QFileInfo(program).fileName();
    killBrowserProcess();

    const QString profile = profileFolder();
    QDir().mkpath(profile);
    if (!m_process.start(program, browserArguments(parts, profile, outgoing))) {
        qInfo() << "Error in BrowsersManager! The path to the executable file of browser is missing.";
        m_browserExe.clear();
        openWithUrlHandler(outgoing);
        return;
    }
    m_state = 1;
    m_calledClock.start();
    emit browserCalled();
    m_watchTimer->start(500);
}

void BrowsersManager::slotTimerAlarm()
{
    if (m_browserWindow != 0) {
        if (!X11Windows::isWindow(m_browserWindow)) {
            closeDown();
            return;
        }
        if (m_state == 1) {
            m_state = 2;
            emit browserOpened();
        }
        return;
    }
    if (m_state != 1) {
        closeDown();
        return;
    }
    if (m_process.isRunning()) {
        if (m_calledClock.elapsed() > m_windowTimeoutMs) {
            // Without a window the user has nothing to close; staying called would also refuse
            // every later link.
            closeDown();
            return;
        }
        m_browserWindow = X11Windows::findWindow(m_process.pid());
        return;
    }
    if (!m_graceMiss) {
        m_graceMiss = true;
        return;
    }
    closeDown();
}

// The browser went away or never came up: the main window restores its interface on
// browserNotFounded before its flags are cleared on browserClosed.
void BrowsersManager::closeDown()
{
    emit browserNotFounded();
    closeBrowser();
}

void BrowsersManager::killBrowserProcess()
{
    if (m_browserExe.isNull() || !m_process.isRunning())
        return;
    m_process.end(endGraceMs);
}

void BrowsersManager::closeBrowser()
{
    m_watchTimer->stop();
    emit browserClosed();
    killBrowserProcess();
    m_browserExe.clear();
    m_state = 0;
    m_graceMiss = false;
    m_browserWindow = 0;
}
