#pragma once

#include "processwatch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

class QTimer;

// Opens a link's web page in a kiosk browser started by us, watches that process and its window
// every 500 ms, reports the browser's life by four signals and ends the browser again. Only the
// process we started is ever ended; a browser the user runs is left alone.
class BrowsersManager : public QObject
{
    Q_OBJECT

public:
    explicit BrowsersManager(QObject* parent = nullptr);
    ~BrowsersManager() override;

    // Native only. The browser's command line (program and fixed switches); by default the
    // platform's kiosk browser command.
    void setBrowserCommand(const QString& command) { m_command = command; }
    // The link as it goes out: a valid http or https URL, fully encoded; empty for anything else.
    static QString outgoingLink(const QString& link);
    // The browser's arguments: the fixed switches, a private profile, "-kiosk" and the link.
    static QStringList browserArguments(const QStringList& switches, const QString& profile, const QString& link);

    // A browser that shows no window within this time counts as not found.
    static constexpr int windowTimeoutMs = 30000;
    void setWindowTimeout(int ms) { m_windowTimeoutMs = ms; }
    // How long an ended browser is given between the polite and the forced end.
    static constexpr int endGraceMs = 3000;

signals:
    void browserCalled();
    void browserOpened();
    void browserClosed();
    void browserNotFounded();

public slots:
    void slotTimerAlarm();

public:
    Q_INVOKABLE void openBrowser(QString link);
    Q_INVOKABLE void closeBrowser();
    Q_INVOKABLE void killBrowserProcess();
    // Opens a web address with the system's URL handler (the bookmark list's pages); whether it
    // went out.
    Q_INVOKABLE bool openWithSystemBrowser(QString link);

private:
    static QString acceptedLink(const QString& link);
    void closeDown();
    void openWithUrlHandler(const QString& link);
    QString profileFolder() const;

    QTimer* m_watchTimer;
    QString m_browserExe;
    bool m_graceMiss = false;
    int m_state = 0;
    quint64 m_browserWindow = 0;

    ProcessWatch m_process;
    QElapsedTimer m_calledClock;
    QString m_command;
    int m_windowTimeoutMs = windowTimeoutMs;
};
