#pragma once

// A home of the test's own for tests that create or remove library and data folders: HOME and the
// XDG folders point into a temporary folder for the whole run, also when the test is started by
// hand instead of through run_isolated.sh, so a set-up that empties the picture library can never
// reach the real user's. Made first in main(), before anything asks for a standard folder.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

class OwnHome
{
public:
    OwnHome()
    {
        const QString root = m_dir.path();
        for (const char* folder : {"home/Pictures", "data", "config", "cache"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
        qputenv("HOME", (root + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
        qputenv("XDG_PICTURES_DIR", (root + QStringLiteral("/home/Pictures")).toUtf8());
    }

    // The folder that holds the home; every library path of the run lies below it.
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
