/*
 * Makes the LocalUrl functions callable from QML. Each method passes its arguments straight to the
 * namespace function of the same name, so the rules stay in one place and the object holds no
 * state.
 */
#include "localurlqml.h"

#include "localurl.h"

LocalUrlQml::LocalUrlQml(QObject* parent) : QObject(parent) {}

QUrl LocalUrlQml::fromPath(const QString& path) const
{
    return LocalUrl::fromPath(path);
}

QString LocalUrlQml::toPath(const QUrl& url) const
{
    return LocalUrl::toPath(url);
}

QUrl LocalUrlQml::existingFolder(const QUrl& folder, const QUrl& fallback) const
{
    return LocalUrl::existingFolder(folder, fallback);
}

QUrl LocalUrlQml::withSuffix(const QUrl& url, const QString& suffix) const
{
    return LocalUrl::withSuffix(url, suffix);
}
