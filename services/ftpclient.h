#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

class QIODevice;
class QSocketNotifier;
class QTcpSocket;
class QTimer;

// A small FTP client over libcurl with the command queue of a classic Qt FTP client: commands run one
// at a time in the order they were queued, each ends with commandFinished(id, error), and a failed
// command drops every command still queued (a failed connection means no login).
//
// connectToHost checks that the server answers with its greeting; login and get run through libcurl's
// multi interface, driven from the event loop of the thread that owns the client (socket notifiers and
// one timer), so nothing ever blocks. libcurl keeps the logged-in control connection for the next
// transfer. A server may drop that connection while it idles (pyftpdlib answers the next command with
// "421" and closes), which libcurl only finds out by using it: a transfer that fails that way on a kept
// connection before it delivered a byte runs once more on a connection of its own, logging in again.
// The password goes to libcurl as an option only: never into a URL, an error text or a log line.
class FtpClient : public QObject
{
    Q_OBJECT

public:
    enum Command
    {
        None,
        ConnectToHost,
        Login,
        Get
    };
    Q_ENUM(Command)
    enum TransferType
    {
        Binary,
        Ascii
    };

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    int connectToHost(const QString& host, quint16 port = 21);
    int login(const QString& user, const QString& password);
    // Retrieves the file at `path` on the server into `device`, which must be open for writing.
    // A path starting with "/" is absolute; any other path is relative to the login folder.
    int get(const QString& path, QIODevice* device, TransferType type = Binary);

    // Ends the running command at once with an error (its commandFinished is emitted before abort
    // returns) and drops the queued commands. Nothing is written into a device after abort returns.
    void abort();

    // The command that is running, also while its commandFinished is being emitted; None when idle.
    Command currentCommand() const;
    QString errorString() const;

    // The URL libcurl is given for `path` on the server: every segment percent-encoded, an absolute
    // path's leading "/" as "%2F" so that the server changes to it from the root.
    static QByteArray fileUrl(const QString& host, quint16 port, const QString& path);

signals:
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void dataTransferProgress(qint64 done, qint64 total);

private:
    struct PendingCommand
    {
        int id = 0;
        Command command = None;
        QString host;
        quint16 port = 21;
        QString user;
        QString password;
        QString path;
        QPointer<QIODevice> device;
        TransferType type = Binary;
        // The transfer runs again on a new connection after the kept one turned out to be dropped.
        bool reconnected = false;
    };

    int enqueue(PendingCommand command);
    void startNext();
    void startConnect();
    void startTransfer(bool loginOnly);
    bool retryOnNewConnection(int result);
    void finishCurrent(bool error, const QString& errorText = QString());
    void stopCurrentWork();
    void dropSocketWatches();

    void perform();
    void watchCurlSockets();
    void processCurlMessages();
    void emitProgress();

    friend struct FtpCurlCallbacks;

    void* multi = nullptr;
    void* easy = nullptr;
    QTimer* curlTimer = nullptr;
    struct SocketWatch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    QHash<int, SocketWatch> watches;
    static void releaseWatch(const SocketWatch& watch);

    QQueue<PendingCommand> pending;
    PendingCommand current;
    int nextId = 1;
    bool startScheduled = false;
    QString lastError;

    // The server the client connected to and the account it logged in with; every transfer uses them.
    QString host;
    quint16 port = 21;
    QString user;
    QString password;
    bool connected = false;
    bool loggedIn = false;

    QTcpSocket* probe = nullptr;
    QTimer* probeTimer = nullptr;
    QByteArray probeReply;

    qint64 progressDone = -1;
    qint64 progressTotal = 0;
    bool progressDirty = false;
    qint64 bytesDelivered = 0;
    bool writeFailed = false;
    bool transferRunning = false;
};
