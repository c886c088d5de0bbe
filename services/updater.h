#pragma once

#include "requestencoding.h"
#include "requestscrambler.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <memory>

class FtpClient;
class QNetworkAccessManager;
class QNetworkReply;

// Everything the updater needs from the build's configuration. fromBuildSettings() reads the generated
// build settings; tests give their own.
struct UpdaterSettings
{
    // The update service, a plain-HTTP endpoint ending in "/client/index"; empty: no check is made.
    QUrl serviceUrl;
    QString ftpUser;
    QString ftpPassword;
    // Hosts besides the service's own that a reply may name as its FTP server.
    QStringList updateHosts;
    // The OpenPGP keyring whose keys may sign an installer; empty: no installer is ever started.
    QString keyring;
    RequestEncoding encoding = RequestEncoding(0, 0);
    RequestScrambler scrambler = RequestScrambler(0, 0, 0, 0);

    static UpdaterSettings fromBuildSettings();
};

// The context object "updater": asks the update service for a newer release, downloads its installer
// and signature over FTP into "<local data folder>/update", checks the announced CRC-32 and starts the
// installer once its signature checks out. Everything runs on the GUI thread and reports through signals.
class Updater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit Updater(QObject* parent = nullptr);
    Updater(const UpdaterSettings& settings, QObject* parent = nullptr);
    ~Updater() override;

    double progress() const;

    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void downloadInstaller();
    Q_INVOKABLE void cancelDownload();
    // True when the installer passed its signature check and was started; the caller quits only then.
    Q_INVOKABLE bool runInstaller();
    // The application's version as three numbers joined by points, missing numbers counting as 0.
    Q_INVOKABLE static QString appVersion();

    // The installer's parameter string for a process id: " /Skip /pid=" and the id.
    static QString installerParameters(qint64 processId);
    // The numbers of a dotted version text; empty when it does not start with a number.
    static QVector<int> versionSegments(const QString& version);
    // Compares segment by segment, missing segments counting as 0: negative, 0 or positive.
    static int compareVersions(const QVector<int>& left, const QVector<int>& right);

signals:
    void notifyNewVersion();
    void progressChanged(double progress);
    void downloadComplete();
    // The installer could not be downloaded, written or matched with its checksum. Not sent for a cancel.
    void downloadFailed();

private slots:
    void ftpCommandFinished(int commandId, bool error);
    void updateDataTransferProgress(qlonglong readBytes, qlonglong totalBytes);

private:
    void replyFinished(QNetworkReply* reply);
    void readReply(const QByteArray& xml);
    bool isAllowedFtpHost(const QString& ftpHost) const;
    void checkVersion();
    void startInstallerDownload();
    void checkDownloadedInstaller();
    void startSignatureDownload();
    bool queueDownload(QFile& file, const QString& localPath, const QString& serverPath);
    void finishInstallerDownload();
    void failDownload();
    void setProgress(double value);
    QString installerKey() const;
    QString installerPath() const;
    QString signaturePath() const;
    static QString updateDirPath();

    UpdaterSettings settings;
    std::shared_ptr<QNetworkAccessManager> networkManager;
    QFile installerFile;
    QFile signatureFile;
    FtpClient* ftp = nullptr;
    QBuffer versionBuffer;
    QMap<QString, quint64> serverFiles;
    bool versionRequested = false;
    bool installerRequested = false;
    bool signatureRequested = false;
    double progressValue = 0;
    quint32 expectedCrc = 0;
    QString updateDir;
    QString installerServerPath;
    int installerTries = 0;
    bool cancelling = false;
    // Counts checksum checks; a check's result counts only while it is the latest.
    int installerCheck = 0;
};
