/*
 * Runs FTP connect, login and download commands one at a time from a queue, driven by the event
 * loop instead of blocking. enqueue schedules startNext, which opens a socket probe for a connect
 * and a libcurl transfer for a login or download. The timer and the socket notifiers call perform
 * to move a transfer on, and finishCurrent reports the result and schedules the next command. A
 * successful connect stores the host and port, a successful login the account, and later transfers
 * use them, so the order is connect, login, get. A failed command empties the queue.
 */
#include "ftpclient.h"

#include <QIODevice>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <curl/curl.h>
#include <mutex>
#include <sys/select.h>

namespace {

constexpr int connectTimeoutMs = 30000;
constexpr long curlConnectTimeoutS = 30;
constexpr long serverResponseTimeoutS = 60;
// A transfer that moves less than one byte a second for a minute has stalled.
constexpr long stallTimeS = 60;
constexpr long receiveBufferBytes = 64 * 1024;
constexpr int greetingLimitBytes = 64 * 1024;
constexpr long idlePollMs = 100;

void initCurlOnce()
{
    // The global setup has to be complete before a handle is made, and clients may be created on
    // different threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* multiHandle(void* multi)
{
    return static_cast<CURLM*>(multi);
}

CURL* easyHandle(void* easy)
{
    return static_cast<CURL*>(easy);
}

// A host the client will connect to: a name or an address, nothing that could change the URL built from it.
bool isPlainHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    // A colon passes because an IPv6 address needs it; fileUrl puts such a host in brackets. If
    // '@' passed, "a@b" would be read as user "a" on host "b".
    for (const QChar c : host) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('@') ||
            c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('\\') || c == QLatin1Char('%'))
            return false;
    }
    return true;
}

} // namespace

// libcurl calls plain C functions; these reach the client's private state.
struct FtpCurlCallbacks
{
    static size_t write(char* data, size_t size, size_t count, void* clientData)
    {
        auto* client = static_cast<FtpClient*>(clientData);
        const qint64 bytes = static_cast<qint64>(size * count);
        QIODevice* device = client->current.device;
        // Returning fewer bytes than were offered makes libcurl end the transfer. The flag records
        // that the cause was on our side, which selects the error text and rules out a retry.
        if (!device || device->write(data, bytes) != bytes) {
            client->writeFailed = true;
            return 0;
        }
        // Once this is above zero a retry is refused, since the device would receive the start of
        // the file twice.
        client->bytesDelivered += bytes;
        return static_cast<size_t>(bytes);
    }

    // Only records the figures: signals go out after libcurl has returned, so a receiver may abort.
    static int progress(void* clientData, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
    {
        auto* client = static_cast<FtpClient*>(clientData);
        if (dlNow != client->progressDone || dlTotal != client->progressTotal) {
            client->progressDone = dlNow;
            client->progressTotal = dlTotal;
            client->progressDirty = true;
        }
        // Any other value would make libcurl abort the transfer.
        return 0;
    }
};

FtpClient::FtpClient(QObject* parent) : QObject(parent)
{
    initCurlOnce();
    curlTimer = new QTimer(this);
    // Single shot because watchCurlSockets sets it anew after each perform with the delay libcurl
    // asks for.
    curlTimer->setSingleShot(true);
    connect(curlTimer, &QTimer::timeout, this, &FtpClient::perform);

    multi = curl_multi_init();
}

FtpClient::~FtpClient()
{
    // Work ends here without a commandFinished signal. The easy handle leaves the multi handle
    // first, is freed next, and the multi handle with its cached connections goes last.
    pending.clear();
    stopCurrentWork();
    if (easy)
        curl_easy_cleanup(easyHandle(easy));
    curl_multi_cleanup(multiHandle(multi));
}

// Like login and get, this only queues the command. The returned id is the one that commandStarted
// and commandFinished carry.
int FtpClient::connectToHost(const QString& newHost, quint16 newPort)
{
    PendingCommand command;
    command.command = ConnectToHost;
    command.host = newHost;
    command.port = newPort;
    return enqueue(command);
}

int FtpClient::login(const QString& newUser, const QString& newPassword)
{
    PendingCommand command;
    command.command = Login;
    command.user = newUser;
    command.password = newPassword;
    return enqueue(command);
}

// The device is checked when the command's turn comes, not here, and must then stay open until the
// command has finished.
int FtpClient::get(const QString& path, QIODevice* device, TransferType type)
{
    PendingCommand command;
    command.command = Get;
    command.path = path;
    command.device = device;
    command.type = type;
    return enqueue(command);
}

void FtpClient::abort()
{
    // Waiting commands are dropped without a signal of their own; only the running one is
    // reported, as failed.
    pending.clear();
    if (current.command == None)
        return;
    stopCurrentWork();
    finishCurrent(true, QStringLiteral("Aborted"));
}

FtpClient::Command FtpClient::currentCommand() const
{
    return current.command;
}

QString FtpClient::errorString() const
{
    return lastError;
}

// A path with a leading slash counts from the server's root, any other from the login folder. On
// port 21, "/pub/a b.txt" ends the URL with ":21/%2Fpub/a%20b.txt" and "pub/a b.txt" with
// ":21/pub/a%20b.txt". An empty path leaves just the closing slash, which is what a login uses.
QByteArray FtpClient::fileUrl(const QString& host, quint16 port, const QString& path)
{
    QByteArray url("ftp://");
    url += host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']' : QUrl::toAce(host);
    url += ':' + QByteArray::number(port) + '/';
    QStringList segments = path.split(QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/'))) {
        segments.removeFirst();
        url += "%2F";
    }
    QByteArrayList encoded;
    // Each segment is encoded by itself, so the slashes still separate folders while '?', '#' or
    // '%' stay part of a name.
    for (const QString& segment : qAsConst(segments))
        encoded += QUrl::toPercentEncoding(segment);
    url += encoded.join('/');
    return url;
}

int FtpClient::enqueue(PendingCommand command)
{
    command.id = nextId++;
    pending.enqueue(command);
    if (!startScheduled) {
        startScheduled = true;
        // Queued, so the caller has the id before commandStarted goes out. The flag keeps several
        // commands added in a row from scheduling several calls.
        QMetaObject::invokeMethod(this, &FtpClient::startNext, Qt::QueuedConnection);
    }
    return command.id;
}

void FtpClient::startNext()
{
    // Cleared first, so that a command queued by a receiver of commandStarted can schedule a start
    // again.
    startScheduled = false;
    if (current.command != None || pending.isEmpty())
        return;
    current = pending.dequeue();
    emit commandStarted(current.id);
    // A receiver of commandStarted may have called abort, which resets the current command.
    if (current.command == None)
        return;

    switch (current.command) {
    case ConnectToHost:
        startConnect();
        break;
    case Login:
        // The state is tested now and not when queueing, because the connect and login queued
        // ahead have had their turn only by this point.
        if (!connected)
            finishCurrent(true, QStringLiteral("Not connected"));
        else
            startTransfer(true);
        break;
    case Get:
        if (!loggedIn)
            finishCurrent(true, QStringLiteral("Not logged in"));
        else if (!current.device || !current.device->isWritable())
            finishCurrent(true, QStringLiteral("The target is not open for writing"));
        else
            startTransfer(false);
        break;
    case None:
        break;
    }
}

// The server is there when it answers a connection with a positive greeting; the probe then leaves.
void FtpClient::startConnect()
{
    // A new connect voids the earlier login at once, even if the connect then fails.
    connected = false;
    loggedIn = false;
    if (!isPlainHost(current.host)) {
        finishCurrent(true, QStringLiteral("Invalid host name"));
        return;
    }
    probeReply.clear();
    probe = new QTcpSocket(this);
    probeTimer = new QTimer(this);
    probeTimer->setSingleShot(true);
    connect(probeTimer, &QTimer::timeout, this, [this] {
        stopCurrentWork();
        finishCurrent(true, QStringLiteral("Connection timed out"));
    });
    connect(probe, &QTcpSocket::errorOccurred, this, [this] {
        // The text is taken first, since stopCurrentWork sets the probe pointer to null.
        const QString text = probe->errorString();
        stopCurrentWork();
        finishCurrent(true, text);
    });
    connect(probe, &QTcpSocket::readyRead, this, [this] {
        // A greeting may arrive in several pieces, so they are collected and searched again from
        // the start each time.
        probeReply += probe->readAll();
        // A reply ends with a line that starts with three digits and a blank (or is the three digits).
        const QList<QByteArray> lines = probeReply.split('\n');
        // The last part of the split has no line end yet and is left for the next read. With
        // "220-Welcome" and "220 Ready" as complete lines, the first is skipped for its '-' and
        // the second gives code 220, a positive answer.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            if (line.size() < 3 || (line.size() > 3 && line.at(3) != ' '))
                continue;
            const bool positive = line.startsWith('2');
            const QString code = QString::fromLatin1(line.left(3));
            // The probe says goodbye on its own and is gone once the server has closed.
            QTcpSocket* leaving = probe;
            // With the pointer cleared, stopCurrentWork below stops only the timer and does not
            // abort the socket before QUIT is sent. Disconnecting it from the client keeps its
            // closing from being reported as an error.
            probe = nullptr;
            leaving->disconnect(this);
            connect(leaving, &QTcpSocket::disconnected, leaving, &QObject::deleteLater);
            leaving->write("QUIT\r\n");
            leaving->disconnectFromHost();
            stopCurrentWork();
            if (positive) {
                host = current.host;
                port = current.port;
                connected = true;
                finishCurrent(false);
            } else {
                finishCurrent(true, QStringLiteral("The server refused the connection (%1)").arg(code));
            }
            return;
        }
        // Limits what is buffered from a server that keeps sending without ever completing a
        // reply.
        if (probeReply.size() > greetingLimitBytes) {
            stopCurrentWork();
            finishCurrent(true, QStringLiteral("The server sent no greeting"));
        }
    });
    probeTimer->start(connectTimeoutMs);
    probe->connectToHost(current.host, current.port);
}

void FtpClient::startTransfer(bool loginOnly)
{
    // A fresh handle for every transfer: libcurl 7.88 does not announce the sockets of a reused handle
    // again. The logged-in connection lives in the multi handle's cache and is reused all the same.
    if (easy)
        curl_easy_cleanup(easyHandle(easy));
    easy = curl_easy_init();
    CURL* handle = easyHandle(easy);
    // A login tries the credentials of its command; a download uses those that the last successful
    // login stored.
    const QString& account = loginOnly ? current.user : user;
    const QString& secret = loginOnly ? current.password : password;
    const QByteArray url = fileUrl(host, port, loginOnly ? QString() : current.path);
    const QByteArray userBytes = account.toUtf8();
    const QByteArray passwordBytes = secret.toUtf8();
    // libcurl copies every string option.
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(handle, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, passwordBytes.constData());
    // Keeps libcurl from using signals for its timeouts, which do not go together with threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, curlConnectTimeoutS);
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, serverResponseTimeoutS);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallTimeS);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, receiveBufferBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &FtpCurlCallbacks::write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // The retry must not pick another kept connection from the cache, which could be just as dead.
    if (current.reconnected)
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    if (loginOnly) {
        // Logs in and stays in the login folder: no file, no data connection.
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT, current.type == Ascii ? 1L : 0L);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &FtpCurlCallbacks::progress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    }
    // No real count is -1, so the first report from libcurl counts as a change, even one of 0
    // bytes.
    progressDone = -1;
    progressTotal = 0;
    progressDirty = false;
    bytesDelivered = 0;
    writeFailed = false;
    transferRunning = true;
    curl_multi_add_handle(multiHandle(multi), handle);
    // The first step is left to the event loop, so the command cannot finish while it is still
    // being started.
    curlTimer->start(0);
}

void FtpClient::finishCurrent(bool error, const QString& errorText)
{
    if (error) {
        lastError = errorText;
        // Later commands build on the failed one. They are dropped before the signal, so commands
        // that a receiver queues in response are kept.
        pending.clear();
    }
    const int id = current.id;
    // A receiver may delete the client; the guarded pointer shows this before a member is touched
    // again.
    QPointer<FtpClient> self(this);
    emit commandFinished(id, error);
    if (!self)
        return;
    // Reset only after the signal, so currentCommand still names the finished command inside a
    // receiver.
    current = PendingCommand();
    if (!pending.isEmpty() && !startScheduled) {
        startScheduled = true;
        QMetaObject::invokeMethod(this, &FtpClient::startNext, Qt::QueuedConnection);
    }
}

// A transfer that failed on a kept connection the server had dropped, with nothing delivered yet: runs
// it once more on a new connection. The results are those of a connection that went away under the
// command (the server's "421" reads as a timeout); any answer about the file itself is final.
bool FtpClient::retryOnNewConnection(int result)
{
    static const QVector<int> droppedConnection{CURLE_OPERATION_TIMEDOUT, CURLE_SEND_ERROR, CURLE_RECV_ERROR,
                                                CURLE_GOT_NOTHING, CURLE_FTP_WEIRD_SERVER_REPLY};
    long connects = -1;
    curl_easy_getinfo(easyHandle(easy), CURLINFO_NUM_CONNECTS, &connects);
    // Zero new connections means the transfer ran on a kept one. If libcurl gives no figure, the
    // initial -1 stays and there is no retry. The reconnected flag limits a command to one repeat.
    if (current.reconnected || connects != 0 || bytesDelivered > 0 || writeFailed ||
        !droppedConnection.contains(result))
        return false;
    current.reconnected = true;
    startTransfer(current.command == Login);
    return true;
}

// Emits nothing, and each part checks its own state, so it can be called with nothing running.
// Callers report the result themselves.
void FtpClient::stopCurrentWork()
{
    if (transferRunning) {
        transferRunning = false;
        curl_multi_remove_handle(multiHandle(multi), easyHandle(easy));
        // Removing a running transfer closes its sockets; the event loop must not poll them.
        dropSocketWatches();
    }
    if (probe) {
        // Disconnected before the abort so that the error handler cannot run. Deletion is deferred
        // because this may be called from a signal of the socket or the timer.
        probe->disconnect(this);
        probe->abort();
        probe->deleteLater();
        probe = nullptr;
    }
    if (probeTimer) {
        probeTimer->stop();
        probeTimer->deleteLater();
        probeTimer = nullptr;
    }
}

// Disabled at once, deleted later: the notifier may be the one whose activation is running.
void FtpClient::releaseWatch(const SocketWatch& watch)
{
    for (QSocketNotifier* notifier : {watch.read, watch.write}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
}

void FtpClient::dropSocketWatches()
{
    for (const SocketWatch& watch : qAsConst(watches))
        releaseWatch(watch);
    watches.clear();
}

void FtpClient::perform()
{
    int running = 0;
    // Progress goes out before the result, because finishing resets the current command and the
    // last figures would be dropped. The sockets come last, as finishing or retrying changes what
    // has to be watched.
    curl_multi_perform(multiHandle(multi), &running);
    emitProgress();
    processCurlMessages();
    watchCurlSockets();
}

// Watches exactly the sockets libcurl waits on and wakes it when its next timeout is due. (The socket
// callbacks of libcurl 7.88 miss the data socket of a transfer on a reused FTP connection.)
void FtpClient::watchCurlSockets()
{
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    int highest = -1;
    curl_multi_fdset(multiHandle(multi), &readable, &writable, &failed, &highest);

    for (auto it = watches.begin(); it != watches.end();) {
        const int socket = it.key();
        // With no socket to wait on, highest is -1 and all watches are released.
        const bool keep = socket <= highest && (FD_ISSET(socket, &readable) || FD_ISSET(socket, &writable));
        if (keep) {
            ++it;
            continue;
        }
        releaseWatch(it.value());
        it = watches.erase(it);
    }
    for (int socket = 0; socket <= highest; ++socket) {
        const bool wantRead = FD_ISSET(socket, &readable);
        const bool wantWrite = FD_ISSET(socket, &writable);
        if (!wantRead && !wantWrite)
            continue;
        // Creates an empty entry for a socket not seen before.
        SocketWatch& watch = watches[socket];
        if (wantRead && !watch.read) {
            watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
            connect(watch.read, &QSocketNotifier::activated, this, &FtpClient::perform);
        }
        if (wantWrite && !watch.write) {
            watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
            connect(watch.write, &QSocketNotifier::activated, this, &FtpClient::perform);
        }
        // When libcurl stops waiting in one direction, that notifier is switched off and kept for
        // when the direction is wanted again.
        if (watch.read)
            watch.read->setEnabled(wantRead);
        if (watch.write)
            watch.write->setEnabled(wantWrite);
    }

    // Without a transfer there is nothing to wake libcurl for; startTransfer starts the timer
    // again.
    if (!transferRunning) {
        curlTimer->stop();
        return;
    }
    long timeoutMs = -1;
    curl_multi_timeout(multiHandle(multi), &timeoutMs);
    // No timeout of its own, or no socket yet: libcurl asks to be called again soon.
    if (timeoutMs < 0 || highest < 0)
        timeoutMs = timeoutMs < 0 ? idlePollMs : qMin(timeoutMs, long(idlePollMs));
    // One day is the upper limit, which keeps the value within an int.
    curlTimer->start(int(qMin(timeoutMs, long(24 * 3600 * 1000))));
}

void FtpClient::processCurlMessages()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multiHandle(multi), &queued)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != easyHandle(easy) || !transferRunning)
            continue;
        // Copied out first, because the message is no longer valid once the handle has been
        // removed.
        const CURLcode result = message->data.result;
        // Marked as stopped before the result is reported, so an abort from a receiver does not
        // remove the handle a second time.
        transferRunning = false;
        curl_multi_remove_handle(multiHandle(multi), easyHandle(easy));
        if (result != CURLE_OK && retryOnNewConnection(result))
            return;

        if (current.command == Login) {
            if (result == CURLE_OK) {
                // Stored only now, so a refused login does not replace the account in use.
                user = current.user;
                password = current.password;
                loggedIn = true;
                finishCurrent(false);
            } else {
                finishCurrent(true, result == CURLE_LOGIN_DENIED ? QStringLiteral("Login incorrect")
                                                                 : QString::fromUtf8(curl_easy_strerror(result)));
            }
        } else if (current.command == Get) {
            if (result == CURLE_OK && !writeFailed) {
                finishCurrent(false);
            } else {
                // A failed write shows up in libcurl as a general error, so our own flag decides
                // the text first.
                finishCurrent(true, writeFailed ? QStringLiteral("Cannot write the received data")
                                                : QString::fromUtf8(curl_easy_strerror(result)));
            }
        }
        return;
    }
}

void FtpClient::emitProgress()
{
    if (!progressDirty || current.command != Get)
        return;
    progressDirty = false;
    // The starting value -1 is reported as 0. The total is passed on as libcurl gives it, which is
    // 0 while the size is unknown.
    emit dataTransferProgress(qMax<qint64>(progressDone, 0), progressTotal);
}
