/*
 * Ties a media file's lifetime to the claims on its name. Construction checks the name, then
 * either raises a history count or adds an entry to the shared register; destruction undoes
 * exactly that step. Only the end of a history claim can delete the file.
 */
#include "mediafileclaim.h"

#include "localurl.h"
#include "pathsingleton.h"

#include <QFile>
#include <QHash>
#include <QtDebug>

namespace {

// History claims per file name. GUI thread only, like the media register itself.
QHash<QString, int>& historyCount()
{
    static QHash<QString, int> count;
    return count;
}

} // namespace

bool MediaFileClaim::isPlainFileName(const QString& fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return false;
    return !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')) &&
           !fileName.contains(QChar(0));
}

QString MediaFileClaim::pathInVideoFolder(const QString& fileName)
{
    const QString folder = LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl());
    // Without a temporary tree there is no folder: never fall back to a path from the root.
    if (!isPlainFileName(fileName) || folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + fileName;
}

int MediaFileClaim::historyClaims(const QString& fileName)
{
    // value() gives 0 for an unknown name without inserting an entry, as operator[] would.
    return historyCount().value(fileName);
}

MediaFileClaim::MediaFileClaim(const QString& fileName, bool historyCopy) : m_historyCopy(historyCopy)
{
    if (!isPlainFileName(fileName)) {
        qWarning() << "Refused media file name" << fileName;
        return;
    }
    // Set only after the check, since the destructor takes an empty name to mean that nothing was
    // counted or registered.
    m_fileName = fileName;
    if (m_historyCopy)
        ++historyCount()[m_fileName];
    else
        PathSingleton::instance()->usedMediaFiles().append(m_fileName);
}

MediaFileClaim::~MediaFileClaim()
{
    if (m_fileName.isEmpty())
        return;
    QStringList& mediaRegister = PathSingleton::instance()->usedMediaFiles();
    if (!m_historyCopy) {
        // Two layers showing one file hold two entries, so only one may go.
        mediaRegister.removeOne(m_fileName);
        return;
    }
    QHash<QString, int>& count = historyCount();
    // With two snapshots, the first to end takes the count from 2 to 1 and stops here; the second
    // reaches 0 and goes on.
    if (--count[m_fileName] > 0)
        return;
    count.remove(m_fileName);
    const QString path = fullPath();
    if (!mediaRegister.contains(m_fileName) && !path.isEmpty())
        QFile::remove(path);
}

QString MediaFileClaim::fullPath() const
{
    return pathInVideoFolder(m_fileName);
}
