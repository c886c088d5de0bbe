/*
 * Drives an update from the first question to the running installer. checkForUpdates() posts a
 * scrambled request; the XML reply fills the map of server files and names an FTP host, and a
 * successful login there fetches a version file. If it offers a higher version, notifyNewVersion()
 * goes out and the rest waits for downloadInstaller(), which fetches the installer, checks its
 * CRC-32 and then fetches the signature. One FTP slot serves these downloads, so three request
 * flags tell it which one has finished. A counter makes overtaken checksum results void.
 * downloadInstaller() needs the file map of an earlier reply, and runInstaller() needs the folder
 * that downloadInstaller() sets.
 */
#include "updater.h"

#include "buildsettings.h"
#include "filecrc32.h"
#include "ftpclient.h"
#include "installerlauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QSysInfo>
#include <QXmlStreamReader>
#include <QtConcurrent>

namespace {

const QByteArray requestText = "[\"getupdate\",\"kelm\"]";
constexpr int requestBlockLength = 2;
constexpr quint16 ftpPort = 21;
// A bad checksum downloads again until this many downloads were made.
constexpr int installerTryLimit = 3;

const QString installerName = QStringLiteral("setup.exe");
const QString signatureSuffix = QStringLiteral(".sig");

// The first path in key order that contains `part`; empty when there is none.
QString firstPathContaining(const QMap<QString, quint64>& files, const QString& part)
{
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (it.key().contains(part))
            return it.key();
    }
    return QString();
}

// Screens the server paths taken from the reply. An FTP command is one line of text, so a path
// with a line break in it would not stay a single command.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// An installer matches only when it can be read, holds something and carries the announced CRC-32:
// an empty or unreadable file gives the CRC 0, which a missing announcement gives as well.
bool installerMatches(const QString& path, quint32 crc)
{
    const QFileInfo info(path);
    // The size test comes before the checksum: with an expected CRC of 0, an empty file would
    // otherwise count as a match. The short-circuit also spares reading a file that is missing or
    // empty.
    return info.isFile() && info.size() > 0 && fileCrc32(path) == crc;
}

} // namespace

UpdaterSettings UpdaterSettings::fromBuildSettings()
{
    UpdaterSettings settings;
    settings.serviceUrl = QUrl(QStringLiteral(PAGEMOOR_UPDATE_URL));
    settings.ftpUser = QStringLiteral(PAGEMOOR_UPDATE_FTP_USER);
    settings.ftpPassword = QStringLiteral(PAGEMOOR_UPDATE_FTP_PASSWORD);
    // The hosts come as one text parted by semicolons; "a.example;b.example;" gives two entries,
    // as the empty part after the last semicolon is dropped.
    settings.updateHosts = QStringLiteral(PAGEMOOR_UPDATE_HOSTS).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    settings.keyring = QStringLiteral(PAGEMOOR_UPDATE_KEYRING);
    settings.encoding = RequestEncoding::fromBuildSettings();
    settings.scrambler = RequestScrambler::fromBuildSettings();
    return settings;
}

Updater::Updater(QObject* parent) : Updater(UpdaterSettings::fromBuildSettings(), parent) {}

Updater::Updater(const UpdaterSettings& settings, QObject* parent)
    : QObject(parent), settings(settings), networkManager(std::make_shared<QNetworkAccessManager>())
{
    // Both clients answer by signal. The manager reports each finished request to replyFinished(),
    // and the FTP client reports each finished command to ftpCommandFinished(), which picks the
    // next step.
    connect(networkManager.get(), &QNetworkAccessManager::finished, this, &Updater::replyFinished);
    ftp = new FtpClient(this);
    connect(ftp, &FtpClient::commandFinished, this, &Updater::ftpCommandFinished);
    connect(ftp, &FtpClient::dataTransferProgress, this, &Updater::updateDataTransferProgress);
}

Updater::~Updater()
{
    // Left to its parent, the client would be deleted only in ~QObject, after the members are
    // gone. It is given pointers to the files and the buffer as download targets, so it has to go
    // before them.
    delete ftp;
}

double Updater::progress() const
{
    return progressValue;
}

QString Updater::appVersion()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(PAGEMOOR_APP_VERSION);
    QVector<int> segments = versionSegments(version);
    segments.resize(3);
    return QStringLiteral("%1.%2.%3").arg(segments.at(0)).arg(segments.at(1)).arg(segments.at(2));
}

QString Updater::installerParameters(qint64 processId)
{
    return QStringLiteral(" /Skip /pid=") + QString::number(processId);
}

// Reading stops at the first part that is not a number of 0 or more, and what came before is kept:
// "1.2b.3" gives just 1, and "beta" gives an empty list.
QVector<int> Updater::versionSegments(const QString& version)
{
    QVector<int> segments;
    for (const QString& part : version.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (!ok || number < 0)
            break;
        segments.append(number);
    }
    return segments;
}

int Updater::compareVersions(const QVector<int>& left, const QVector<int>& right)
{
    const int count = qMax(left.size(), right.size());
    for (int i = 0; i < count; ++i) {
        // A list that has run out supplies 0, so 1.2 equals 1.2.0. Segments are compared as
        // numbers: 1.10 against 1.9 is decided by 10 > 9 and returns 1.
        const int a = i < left.size() ? left.at(i) : 0;
        const int b = i < right.size() ? right.at(i) : 0;
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

void Updater::checkForUpdates()
{
    const QString scheme = settings.serviceUrl.scheme();
    // Without an http or https address that has a host there is nothing to ask, and the check ends
    // silently: no signal is sent.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || settings.serviceUrl.host().isEmpty())
        return;
    const QByteArray scrambled =
        settings.scrambler.scrambleText(settings.encoding.encodeRequest(requestText, requestBlockLength));
    // An empty result means there is no request to send, so nothing is posted.
    if (scrambled.isEmpty())
        return;
    // Every character but the unreserved ones is percent-encoded: a form decoder reads a raw "+"
    // (as in 1.2e+06) as a blank.
    const QByteArray body = "data=" + QUrl::toPercentEncoding(QString::fromLatin1(scrambled));
    QNetworkRequest request(settings.serviceUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    networkManager->post(request, body);
}

void Updater::replyFinished(QNetworkReply* reply)
{
    // The reply is still delivering its signal here, so it is released through the event loop
    // instead of being deleted on the spot. Doing it first covers the error return too.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qInfo() << "error" << reply->error();
        qInfo().noquote() << reply->errorString();
        return;
    }
    readReply(settings.scrambler.unscrambleText(reply->readAll()));
}

// Takes two things from the reply: the FTP host of a SERVER element and the paths with their
// checksums from CURRENT_FILES. What was read before an XML error is kept, and the host decides
// whether the login goes ahead.
void Updater::readReply(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    QString hostUrl;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("SERVER")) {
            if (reader.attributes().hasAttribute(QLatin1String("host")))
                hostUrl = reader.attributes().value(QLatin1String("host")).toString();
        } else if (reader.name() == QLatin1String("CURRENT_FILES")) {
            // An inner loop runs to the closing CURRENT_FILES tag, so a "file" element counts only
            // inside that list. It tests for errors as well, since a list that breaks off never
            // reaches its closing tag.
            while (!reader.atEnd() && !reader.hasError()) {
                const QXmlStreamReader::TokenType token = reader.readNext();
                if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("CURRENT_FILES"))
                    break;
                if (token != QXmlStreamReader::StartElement || reader.name() != QLatin1String("file"))
                    continue;
                const QXmlStreamAttributes attributes = reader.attributes();
                const QString path = attributes.value(QLatin1String("serverPath")).toString();
                if (path.isEmpty() || hasControlCharacter(path))
                    continue;
                bool ok = false;
                const quint64 crc = attributes.value(QLatin1String("crc")).toULongLong(&ok);
                // A checksum that is missing or not a decimal number is stored as 0. A path that
                // is announced twice keeps the later checksum.
                serverFiles.insert(path, ok ? crc : 0);
            }
        }
    }

    const QString ftpHost = QUrl(hostUrl).host();
    if (ftpHost.isEmpty())
        return;
    if (!isAllowedFtpHost(ftpHost)) {
        qWarning().noquote() << "update host not allowed:" << ftpHost;
        return;
    }
    // The outcome arrives in ftpCommandFinished(), whose Login case carries on with the version
    // file.
    ftp->connectToHost(ftpHost, ftpPort);
    ftp->login(settings.ftpUser, settings.ftpPassword);
}

// The account is only ever shown to the service's own host or to one the build names.
bool Updater::isAllowedFtpHost(const QString& ftpHost) const
{
    // Host names do not depend on letter case, so neither does this comparison. The whole name has
    // to match; a subdomain of an allowed host is a different host.
    if (ftpHost.compare(settings.serviceUrl.host(), Qt::CaseInsensitive) == 0)
        return true;
    for (const QString& allowed : settings.updateHosts) {
        if (ftpHost.compare(allowed.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The step is chosen by the client's current command and not by the id passed in. Get stands for
// three different downloads, so the request flags tell them apart, and each is cleared before the
// next step may start another download.
void Updater::ftpCommandFinished(int, bool error)
{
    switch (ftp->currentCommand()) {
    case FtpClient::ConnectToHost:
        if (error)
            qInfo() << "error connect to ftp";
        return;
    case FtpClient::Login: {
        if (error) {
            qInfo() << "bad ftp login/pass";
            return;
        }
        const QString versionPath = firstPathContaining(serverFiles, QStringLiteral("version.xml"));
        if (versionPath.isEmpty())
            return;
        // QBuffer takes new data only while it is closed, so it is closed before the result of an
        // earlier check is emptied out.
        versionBuffer.close();
        versionBuffer.setData(QByteArray());
        versionBuffer.open(QIODevice::WriteOnly);
        versionRequested = true;
        ftp->get(versionPath, &versionBuffer, FtpClient::Binary);
        return;
    }
    case FtpClient::Get:
        if (error) {
            qInfo() << "get file failed";
            if (versionRequested) {
                versionRequested = false;
                setProgress(0);
            } else if ((installerRequested || signatureRequested) && !cancelling) {
                failDownload();
            }
            return;
        }
        if (versionRequested) {
            versionRequested = false;
            setProgress(0);
            checkVersion();
        } else if (installerRequested) {
            qInfo() << "installer downloaded";
            installerRequested = false;
            // Closing writes out what is still buffered. The check reads the file again by its
            // name, so it must be complete on disk by then.
            installerFile.close();
            checkDownloadedInstaller();
        } else if (signatureRequested) {
            signatureRequested = false;
            signatureFile.close();
            emit downloadComplete();
        }
        return;
    case FtpClient::None:
        return;
    }
}

// Reading a large installer back takes a while: the checksum is computed on the thread pool, and a
// result that a cancel or a new download has overtaken is dropped.
void Updater::checkDownloadedInstaller()
{
    // This check takes the next number and remembers it. downloadInstaller() and cancelDownload()
    // raise the counter too, so a check that either of them has overtaken finds a different number
    // and does nothing.
    const int check = ++installerCheck;
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, check] {
        watcher->deleteLater();
        if (check != installerCheck)
            return;
        if (watcher->result()) {
            startSignatureDownload();
            return;
        }
        qInfo() << "installer bad crc";
        // startInstallerDownload() has already counted the download just checked. With a limit of
        // 3, bad checksums after downloads 1 and 2 start another, and one after download 3 fails.
        if (installerTries < installerTryLimit)
            startInstallerDownload();
        else
            failDownload();
    });
    // The future is set after the connection is made, so that a quick result is not missed. The
    // worker gets its own copies of the file name and the checksum and touches no member of this
    // object.
    watcher->setFuture(QtConcurrent::run(installerMatches, installerFile.fileName(), expectedCrc));
}

void Updater::updateDataTransferProgress(qlonglong readBytes, qlonglong totalBytes)
{
    // The bar shows the installer: the small signature that follows it leaves the bar full.
    if (signatureRequested)
        return;
    // A server that announces no size leaves the bar at its start.
    setProgress(totalBytes > 0 ? double(readBytes) / double(totalBytes) : 0.0);
}

void Updater::checkVersion()
{
    // The buffer was open for writing during the transfer; reopening it for reading starts again
    // at its first byte.
    versionBuffer.close();
    versionBuffer.open(QIODevice::ReadOnly);
    const QVector<int> installed = versionSegments(appVersion());
    bool newer = false;
    QXmlStreamReader reader(&versionBuffer);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("version"))
            continue;
        const QVector<int> offered = versionSegments(reader.readElementText());
        // One higher version among the entries is enough, and their order does not matter. An
        // entry without a leading number counts as 0 and so is never higher.
        if (compareVersions(offered, installed) > 0)
            newer = true;
    }
    versionBuffer.close();

    if (newer) {
        qInfo() << "has new version";
        emit notifyNewVersion();
        return;
    }
    // With nothing newer on offer, an installer left from an earlier update has no more use, so
    // its folder goes.
    QDir dir(updateDirPath());
    if (dir.exists())
        qInfo() << "remove update dir:" << dir.removeRecursively();
}

void Updater::downloadInstaller()
{
    // A checksum check that is still running belongs to the previous download, and its result must
    // not steer this one.
    ++installerCheck;
    installerTries = 0;
    updateDir = updateDirPath();
    if (!QDir().mkpath(updateDir)) {
        failDownload();
        return;
    }
    installerServerPath = firstPathContaining(serverFiles, installerKey());
    // contains() is true for an empty text, so an unknown architecture would pick the first server
    // file. The empty key is therefore refused on its own.
    if (installerKey().isEmpty() || installerServerPath.isEmpty()) {
        failDownload();
        return;
    }
    expectedCrc = static_cast<quint32>(serverFiles.value(installerServerPath));
    installerFile.setFileName(installerPath());
    // An installer left by an earlier run is used again when its checksum still fits. Only a
    // missing signature is then fetched; if both are there, downloadComplete() is sent before this
    // call returns.
    if (installerMatches(installerFile.fileName(), expectedCrc)) {
        qInfo() << "installer is here";
        if (QFileInfo(signaturePath()).isFile())
            emit downloadComplete();
        else
            startSignatureDownload();
        return;
    }
    startInstallerDownload();
}

void Updater::startInstallerDownload()
{
    // If the local file cannot be opened, queueDownload() has already reported the failure, and
    // the try is not counted.
    if (!queueDownload(installerFile, installerPath(), installerServerPath))
        return;
    ++installerTries;
    installerRequested = true;
    qInfo() << "download installer" << installerServerPath;
}

// The detached signature lies beside the installer on the server; it is checked when the installer starts.
void Updater::startSignatureDownload()
{
    if (queueDownload(signatureFile, signaturePath(), installerServerPath + signatureSuffix))
        signatureRequested = true;
}

// Truncates `file` at `localPath` and queues the server file into it; a file that cannot be written
// fails the download.
bool Updater::queueDownload(QFile& file, const QString& localPath, const QString& serverPath)
{
    file.close();
    file.setFileName(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failDownload();
        return false;
    }
    ftp->get(serverPath, &file, FtpClient::Binary);
    return true;
}

// Leaves no partial file behind and the bar at its start, and tells the banner.
void Updater::failDownload()
{
    installerRequested = false;
    signatureRequested = false;
    installerFile.close();
    signatureFile.close();
    // Before the first downloadInstaller() the folder is empty and installerPath() would be
    // "/setup.exe", a file outside the update folder.
    if (!updateDir.isEmpty()) {
        QFile::remove(installerPath());
        QFile::remove(signaturePath());
    }
    setProgress(0);
    // Sent last, so that a slot which starts a new download at once finds the flags cleared and
    // the old files gone.
    emit downloadFailed();
}

void Updater::cancelDownload()
{
    ++installerCheck;
    // Aborting can end the running Get with an error. The flag is up just for the length of this
    // call, so that such an error is not reported as a failed download.
    cancelling = true;
    ftp->abort();
    cancelling = false;
    for (QFile* file : {&installerFile, &signatureFile}) {
        if (file->exists()) {
            file->close();
            file->remove();
        }
    }
    setProgress(0);
}

bool Updater::runInstaller()
{
    // Splitting drops the leading blank: for process 1234 the arguments are "/Skip" and
    // "/pid=1234".
    const QStringList arguments =
        installerParameters(QCoreApplication::applicationPid()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // An empty folder means that downloadInstaller() has not run in this session, so there is no
    // path to start from.
    const bool started = !updateDir.isEmpty() && InstallerLauncher::startVerified(installerPath(), signaturePath(),
                                                                                  settings.keyring, arguments);
    if (!started)
        qInfo() << "run updater setup failed";
    return started;
}

void Updater::setProgress(double value)
{
    progressValue = value;
    emit progressChanged(progressValue);
}

// The architecture is the one the program was built for, so a 32-bit build on a 64-bit system
// still asks for "setup32". Other architectures give an empty key, which downloadInstaller() turns
// into a failure.
QString Updater::installerKey() const
{
    const QString architecture = QSysInfo::buildCpuArchitecture();
    if (architecture == QLatin1String("i386"))
        return QStringLiteral("setup32");
    if (architecture == QLatin1String("x86_64"))
        return QStringLiteral("setup64");
    return QString();
}

QString Updater::installerPath() const
{
    return updateDir + QLatin1Char('/') + installerName;
}

QString Updater::signaturePath() const
{
    return installerPath() + signatureSuffix;
}

QString Updater::updateDirPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/update");
}
