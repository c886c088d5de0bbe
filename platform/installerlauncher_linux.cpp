/*
 * Makes the start of an installer depend on gpgv: startVerified() changes permissions and launches
 * only after signatureIsValid() has returned true. The check blocks the caller until gpgv ends or
 * a time-out passes. A missing file, a missing gpgv and a time-out all count as not valid.
 */
#include "installerlauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace InstallerLauncher {

namespace {

constexpr int gpgvTimeoutMs = 30000;

} // namespace

bool signatureIsValid(const QString& file, const QString& signature, const QString& keyring)
{
    if (keyring.isEmpty() || !QFileInfo(keyring).isFile() || !QFileInfo(file).isFile() ||
        !QFileInfo(signature).isFile())
        return false;
    const QString gpgv = QStandardPaths::findExecutable(QStringLiteral("gpgv"));
    if (gpgv.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // Absolute paths, so gpgv neither looks the keyring up in its home folder nor reads an option
    // from a file name; "--" ends the options.
    process.start(gpgv,
                  {QStringLiteral("--quiet"), QStringLiteral("--keyring"), QFileInfo(keyring).absoluteFilePath(),
                   QStringLiteral("--"), QFileInfo(signature).absoluteFilePath(), QFileInfo(file).absoluteFilePath()});
    if (!process.waitForStarted(gpgvTimeoutMs))
        return false;
    if (!process.waitForFinished(gpgvTimeoutMs)) {
        // A gpgv that hangs is killed and then waited for, so that the QProcess is not destroyed
        // with its child still running.
        process.kill();
        process.waitForFinished(gpgvTimeoutMs);
        return false;
    }
    // The exit code means nothing after a crash, so both conditions must hold.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool startVerified(const QString& installer, const QString& signature, const QString& keyring,
                   const QStringList& arguments)
{
    if (!signatureIsValid(installer, signature, keyring))
        return false;
    QFile file(installer);
    // Adds the execute bits to the present permissions; without them the start below would fail.
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser))
        return false;
    return QProcess::startDetached(QFileInfo(installer).absoluteFilePath(), arguments);
}

} // namespace InstallerLauncher
