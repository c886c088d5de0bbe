#include "localurl.h"

#include <QFileInfo>

namespace LocalUrl {

QUrl fromPath(const QString& path)
{
    if (path.isEmpty())
        return QUrl();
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
        return url.toString(QUrl::PreferLocalFile);
    return QString();
}

} // namespace LocalUrl
