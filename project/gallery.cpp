#include "gallery.h"

#include "librarythumbnails.h"
#include "localurl.h"
#include "pathsingleton.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Something occupies the path: a file, a folder or a link, a dangling one included.
bool occupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isRealFolder(const QFileInfo& info)
{
    return info.isDir() && !info.isSymLink();
}

// The library root, resolved through links, or "" while it does not exist.
QString canonicalRoot()
{
    return QFileInfo(LocalUrl::toPath(PathSingleton::instance()->getPituresLocationUrl())).canonicalFilePath();
}

bool within(const QString& canonical, const QString& folder)
{
    return !folder.isEmpty() && (canonical == folder || canonical.startsWith(folder + QLatin1Char('/')));
}

bool validName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

Gallery::Gallery(QObject* parent) : QObject(parent) {}

QString Gallery::uniqueFilePath(const QString& folder, const QString& fileName)
{
    const QString first = folder + QLatin1Char('/') + fileName;
    if (!occupied(first))
        return first;
    const int dot = fileName.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot);
    for (int k = 1;; ++k) {
        const QString path = folder + QLatin1Char('/') + base + QStringLiteral(" (%1)").arg(k) + suffix;
        if (!occupied(path))
            return path;
    }
}

QString Gallery::uniqueFolderPath(const QString& folder, const QString& name)
{
    const QString first = folder + QLatin1Char('/') + name;
    if (!occupied(first))
        return first;
    for (int k = 1;; ++k) {
        const QString path = first + QStringLiteral(" (%1)").arg(k);
        if (!occupied(path))
            return path;
    }
}

// A folder that new entries may go into: an existing folder at or under the root, canonical.
static QString targetFolder(const QUrl& url)
{
    const QString path = LocalUrl::toPath(url);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return QString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return within(canonical, canonicalRoot()) ? canonical : QString();
}

QString Gallery::insideRoot(const QString& path, bool rootToo) const
{
    // The entry itself may be a link; its folder must lie at or under the root.
    const QFileInfo info(path);
    if (path.isEmpty() || !occupied(path) || !validName(info.fileName()))
        return QString();
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString root = canonicalRoot();
    const QString entry = parent + QLatin1Char('/') + info.fileName();
    if (rootToo && isRealFolder(info) && QFileInfo(entry).canonicalFilePath() == root)
        return root;
    return within(parent, root) ? entry : QString();
}

QString Gallery::addFile(QUrl urlSrc, QUrl newLocation)
{
    const QString source = LocalUrl::toPath(urlSrc);
    const QString folder = targetFolder(newLocation);
    if (folder.isEmpty()) {
        qInfo() << "error copy:" << source << "to" << LocalUrl::toPath(newLocation);
        return QString();
    }
    return copyFile(source, folder);
}

QString Gallery::copyFile(const QString& source, const QString& folder)
{
    const QFileInfo info(source);
    const QString target = uniqueFilePath(folder, info.fileName());
    // Only plain files are read: a pipe or a device would block or never end.
    if (source.isEmpty() || !info.isFile() || !QFile::copy(source, target)) {
        qInfo() << "error copy:" << source << "to" << target;
        return QString();
    }
    return target;
}

QString Gallery::addFolder(QUrl newLocation)
{
    const QString folder = targetFolder(newLocation);
    const QString path =
        uniqueFolderPath(folder.isEmpty() ? LocalUrl::toPath(newLocation) : folder, QStringLiteral("Новая папка"));
    if (folder.isEmpty() || !QDir().mkdir(path)) {
        qInfo() << "error addFolder: " << path;
        return QString();
    }
    return path;
}

void Gallery::removeFile(QUrl path)
{
    const QString requested = LocalUrl::toPath(path);
    const QString entry = insideRoot(requested, false);
    const QFileInfo info(entry);
    if (!entry.isEmpty() && isRealFolder(info)) {
        qInfo() << "removeDir: " << entry;
        qInfo() << "result: " << QDir(entry).removeRecursively();
    } else {
        qInfo() << "removeFile: " << (entry.isEmpty() ? requested : entry);
        qInfo() << "result: " << (!entry.isEmpty() && QFile::remove(entry));
    }
}

QString Gallery::renameFile(QUrl urlSrc, QString newName)
{
    const QString requested = LocalUrl::toPath(urlSrc);
    const QString entry = validName(newName) ? insideRoot(requested, false) : QString();
    const QFileInfo info(entry);
    const bool folder = isRealFolder(info);
    const QString suffix = folder ? QString() : info.completeSuffix();
    const QString target =
        info.absolutePath() + QLatin1Char('/') + newName + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);

    qInfo() << (folder ? "renameDir from: " : "renameFile from: ") << (entry.isEmpty() ? requested : entry);
    qInfo() << "to: " << (entry.isEmpty() ? newName : target);
    // A rename never replaces anything, the entry's own name included.
    const bool result =
        !entry.isEmpty() && !occupied(target) && (folder ? QDir().rename(entry, target) : QFile::rename(entry, target));
    qInfo() << "result: " << result;
    return result ? target : QString();
}

QString Gallery::getNavigationText(QUrl urlSrc, QUrl root)
{
    QString relative = QDir(LocalUrl::toPath(root)).relativeFilePath(LocalUrl::toPath(urlSrc));
    if (relative.isEmpty())
        relative = QStringLiteral(".");
    return relative.replace(QLatin1Char('/'), QStringLiteral(" / "));
}

void Gallery::pasteFile(QUrl urlSrc, QUrl targetDir, bool deleteSrc)
{
    const QString requested = LocalUrl::toPath(urlSrc);
    const QString folder = targetFolder(targetDir);
    // A move takes an entry out of the library; a copy may come from anywhere.
    const QString source = deleteSrc ? insideRoot(requested, false) : requested;
    const QFileInfo info(source);

    if (deleteSrc && !source.isEmpty() && !folder.isEmpty() &&
        QFileInfo(info.absolutePath()).canonicalFilePath() == folder) {
        qInfo() << "paste into same folder, useless";
        return;
    }
    if (folder.isEmpty() || source.isEmpty() || !occupied(source) || (info.isSymLink() && info.isDir())) {
        qInfo() << "error copy:" << requested << "to" << LocalUrl::toPath(targetDir);
        return;
    }

    if (isRealFolder(info)) {
        // A folder pasted into itself or below itself would be copied into its own copies for ever.
        if (within(folder, info.canonicalFilePath())) {
            qInfo() << "error copy:" << source << "to" << folder;
            return;
        }
        const QString newPath = uniqueFolderPath(folder, info.fileName());
        qInfo() << "paste folder newPath: " << newPath;
        if (deleteSrc)
            qInfo() << "result: " << QDir().rename(source, newPath);
        else
            copyFolder(source, newPath);
        return;
    }

    if (deleteSrc) {
        const QString newPath = uniqueFilePath(folder, info.fileName());
        qInfo() << "moveFile from: " << source;
        qInfo() << "to: " << newPath;
        qInfo() << "result: " << QFile::rename(source, newPath);
    } else {
        copyFile(source, folder);
    }
}

void Gallery::copyFolder(const QString& source, const QString& target)
{
    // Taken once, before anything is created; links are not followed.
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    qInfo() << "sourceFolder: " << source;
    if (!QFileInfo(target).isDir() && !QDir().mkdir(target)) {
        qInfo() << "error addFolder: " << target;
        return;
    }
    qInfo() << "destFolder: " << target;
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            copyFolder(entry.filePath(), uniqueFolderPath(target, entry.fileName()));
        } else {
            copyFile(entry.filePath(), target);
            qInfo() << "urlSrc: " << LocalUrl::fromPath(entry.filePath());
            qInfo() << "targetDir: " << LocalUrl::fromPath(target);
        }
    }
}

int Gallery::getNumFilesInFolder(QUrl path)
{
    const QString folder = LocalUrl::toPath(path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    return QDir(folder).entryList(QDir::Files).size();
}

QUrl Gallery::thumbnailUrl(QUrl file) const
{
    return LibraryThumbnails::sourceFor(LocalUrl::toPath(file));
}
