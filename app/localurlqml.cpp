#include "localurlqml.h"

#include "localurl.h"

QUrl LocalUrlQml::fromPath(const QString& path) const
{
    return LocalUrl::fromPath(path);
}

QString LocalUrlQml::toPath(const QUrl& url) const
{
    return LocalUrl::toPath(url);
}
