#pragma once

#include <QString>
#include <QStringList>

// Starts a downloaded installer, never elevated, and only once its detached OpenPGP signature checks
// out with gpgv against the given keyring. No keyring: nothing ever starts.
namespace InstallerLauncher {

// Checks `signature` over `installer` against the keys of `keyring`, then makes the installer
// executable and starts it detached with `arguments`. True when it was started.
bool startVerified(const QString& installer, const QString& signature, const QString& keyring,
                   const QStringList& arguments);

// True when gpgv accepts `signature` as a good signature over `file` by a key of `keyring`.
bool signatureIsValid(const QString& file, const QString& signature, const QString& keyring);

} // namespace InstallerLauncher
