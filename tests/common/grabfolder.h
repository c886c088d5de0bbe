#pragma once

#include <QDir>
#include <QString>

// Where a test keeps the pictures it grabs for a person to look at: the folder `name` in the build
// folder when the test runner names it (PAGEMOOR_BIN_DIR), else in the temporary folder. Never the
// working directory or the source tree, so a test started by hand leaves nothing where it was run.
inline QString grabFolder(const QString& name)
{
    const QString base = qEnvironmentVariable("PAGEMOOR_BIN_DIR");
    const QString folder =
        (base.isEmpty() ? QDir::tempPath() + QStringLiteral("/pagemoor-grabs") : base) + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}
