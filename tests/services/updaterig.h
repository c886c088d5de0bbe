#pragma once

// The loopback rig of the updater's tests: the update service (Python's standard library) and its
// FTP server (pyftpdlib on port 21), started as processes of their own and stopped by their ids.
// Test-only settings live here; the real ones belong to the build's configuration.

#include "updater.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <zlib.h>

namespace UpdateRig {

// The request encoding's test modulus is 134217773 * 268435361 (55 bits); the private exponent inverts
// the public exponent 3 modulo 134217772 * 268435360.
constexpr qint64 modulus = 36028796347871053;
constexpr qint64 privateExponent = 24019197296811947;
// The factor lies from 20000 to 21000, so a digit's byte times the factor reaches 1e+06 and is
// written in scientific notation with a "+", while a blank's stays in fixed notation.
constexpr double multiplier = 7.5;
constexpr int drawBound = 1000;
constexpr double offset = 60000;
constexpr double divisor = 3;

const QString ftpUser = QStringLiteral("rigreader");
const QString ftpPassword = QStringLiteral("qk7wmzrtpa");

inline QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

inline QString script()
{
    return QStringLiteral(PAGEMOOR_SOURCE_DIR "/tests/services/update_rig.py");
}

// One server process; stopped by its own id when the object goes.
class Server
{
public:
    ~Server() { stop(); }

    bool start(const QStringList& arguments, const QString& readyFile)
    {
        QFile::remove(readyFile);
        process.setProgram(python());
        process.setArguments(QStringList{script()} + arguments + QStringList{"--ready-file", readyFile});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        for (int i = 0; i < 200 && !QFile::exists(readyFile); ++i) {
            if (process.state() != QProcess::Running)
                return false;
            QTest::qWait(50);
        }
        QFile ready(readyFile);
        if (!ready.open(QIODevice::ReadOnly))
            return false;
        port = ready.readAll().toInt();
        return port > 0;
    }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(10000);
    }

    int port = 0;
    QProcess process;
};

// The service, the FTP server and their folders. The FTP server serves <dir>/ftp.
class Rig
{
public:
    bool startHttp()
    {
        return http.start({"http", "--log", httpLogPath(), "--dir", dir.path(), "--modulus", QString::number(modulus),
                           "--private-exponent", QString::number(privateExponent), "--multiplier",
                           QString::number(multiplier), "--draw-bound", QString::number(drawBound), "--offset",
                           QString::number(offset), "--divisor", QString::number(divisor)},
                          dir.filePath("http.ready"));
    }

    bool startFtp(int throttleBytesPerSecond = 0, int idleTimeoutSeconds = 0)
    {
        QDir().mkpath(ftpRoot());
        QStringList arguments{"ftp",   "--log",      ftpLogPath(), "--root", ftpRoot(), "--user",
                              ftpUser, "--password", ftpPassword,  "--port", "21"};
        if (throttleBytesPerSecond > 0)
            arguments += {"--throttle", QString::number(throttleBytesPerSecond)};
        if (idleTimeoutSeconds > 0)
            arguments += {"--idle-timeout", QString::number(idleTimeoutSeconds)};
        return ftp.start(arguments, dir.filePath("ftp.ready"));
    }

    UpdaterSettings settings(const QString& keyring = QString()) const
    {
        UpdaterSettings result;
        result.serviceUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/client/index").arg(http.port));
        result.ftpUser = ftpUser;
        result.ftpPassword = ftpPassword;
        result.keyring = keyring;
        result.encoding = RequestEncoding(modulus, 3);
        result.scrambler = RequestScrambler(multiplier, drawBound, offset, divisor);
        return result;
    }

    void setReply(const QByteArray& xml)
    {
        QFile::remove(dir.filePath("status"));
        writeFile(dir.filePath("reply.xml"), xml);
    }

    void setStatus(int status) { writeFile(dir.filePath("status"), QByteArray::number(status)); }

    // Puts a file on the FTP server and returns its CRC-32.
    quint32 putFile(const QString& serverPath, const QByteArray& content)
    {
        const QString path = ftpRoot() + QLatin1Char('/') + serverPath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, content);
        return quint32(crc32(0L, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
    }

    QStringList ftpLog() const { return readLines(ftpLogPath()); }
    QStringList httpLog() const { return readLines(httpLogPath()); }
    void clearLogs()
    {
        QFile::remove(ftpLogPath());
        QFile::remove(httpLogPath());
    }

    QString ftpRoot() const { return dir.filePath("ftp"); }
    QString ftpLogPath() const { return dir.filePath("ftp.log"); }
    QString httpLogPath() const { return dir.filePath("http.log"); }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

    static QStringList readLines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    Server http;
    Server ftp;
};

// The service's reply: the FTP host and the announced files, as (serverPath, crc) pairs.
inline QByteArray reply(const QString& hostUrl, const QList<QPair<QString, QString>>& files)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESPONSE><SERVER host=\"" + hostUrl.toUtf8() +
                     "\"/><CURRENT_FILES>";
    for (const auto& file : files)
        xml += "<file serverPath=\"" + file.first.toUtf8() + "\" crc=\"" + file.second.toUtf8() + "\"/>";
    return xml + "</CURRENT_FILES></RESPONSE>\n";
}

// The updater's download folder in the test's own local data folder.
inline QString updateDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/update");
}

// A pseudo-random installer body of `size` bytes, different for every seed.
inline QByteArray installerBody(int size, int seed)
{
    QByteArray body(size, Qt::Uninitialized);
    quint32 state = 2463534242u + quint32(seed);
    for (char& c : body) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = char(state);
    }
    return body;
}

inline int countLines(const QStringList& lines, const QString& line)
{
    return int(std::count(lines.begin(), lines.end(), line));
}

// Runs gpg quietly in its own home folder; true when it succeeded.
inline bool runGpg(const QString& home, const QStringList& arguments)
{
    QProcess gpg;
    gpg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gpg.start(QStringLiteral("gpg"), QStringList{"--homedir", home, "--batch", "--yes", "--quiet"} + arguments);
    return gpg.waitForFinished(60000) && gpg.exitStatus() == QProcess::NormalExit && gpg.exitCode() == 0;
}

// A home folder for gpg holding a fresh signing key, and that key exported as a keyring for gpgv.
struct SigningKey
{
    bool create()
    {
        if (!home.isValid())
            return false;
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        keyring = home.filePath("trusted.gpg");
        return runGpg(home.path(), {"--passphrase", "", "--quick-gen-key", "Rig Signer <rig@invalid>", "ed25519",
                                    "sign", "never"}) &&
               runGpg(home.path(), {"--output", keyring, "--export"});
    }

    // The detached signature of `content`.
    QByteArray sign(const QByteArray& content)
    {
        const QString file = home.filePath("to-sign");
        Rig::writeFile(file, content);
        if (!runGpg(home.path(), {"--output", file + ".sig", "--detach-sign", file}))
            return QByteArray();
        QFile signature(file + ".sig");
        return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
    }

    ~SigningKey() { QProcess::execute(QStringLiteral("gpgconf"), {"--homedir", home.path(), "--kill", "gpg-agent"}); }

    QTemporaryDir home;
    QString keyring;
};

inline QByteArray versionFile(const QString& version)
{
    return "<?xml version=\"1.0\"?>\n<update><release><version>" + version.toUtf8() + "</version></release></update>\n";
}

} // namespace UpdateRig
