/*
 * Converts between paths and URLs; existingFolder and withSuffix are built on fromPath and toPath.
 * An empty result means there is no path or URL to give, and both callers test toPath's result for
 * it.
 */
#include "localurl.h"

#include <QFileInfo>

namespace LocalUrl {

QUrl fromPath(const QString& path)
{
    if (path.isEmpty())
        return QUrl();
    // The path's own colon ends the scheme: ":/a.png" becomes "qrc:/a.png".
    if (path.startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + path);
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

QString toPath(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.scheme().isEmpty())
        return url.path(QUrl::FullyDecoded);
    return QString();
}

QUrl existingFolder(const QUrl& folder, const QUrl& fallback)
{
    const QString path = toPath(folder);
    return !path.isEmpty() && QFileInfo(path).isDir() ? folder : fallback;
}

QUrl withSuffix(const QUrl& url, const QString& suffix)
{
    const QString path = toPath(url);
    // A trailing slash means there is no file name to add a suffix to.
    if (path.isEmpty() || suffix.isEmpty() || path.endsWith(QLatin1Char('/')))
        return url;
    // A dot inside a title ("Глава 1. Начало", "v1.2") is no suffix: only the chosen one counts.
    if (path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        return url;
    // With suffix "png", "/a/v1.2" becomes "/a/v1.2.png".
    return fromPath(path + QLatin1Char('.') + suffix);
}

} // namespace LocalUrl
