/*
 * Carries out the library's file operations: adding, copying, moving, renaming and deleting
 * entries, and making folders. URLs from QML become local paths, which are then checked against
 * the library root with links resolved; an empty path from these checks means refusal. New entries
 * get a free name, so nothing already there is replaced. Failures are logged and sent out through
 * the `errored` signal with a message for the user, while methods that return a path return an
 * empty one. The root is read from the path singleton at each check, not cached.
 */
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
    // exists() follows links and is false for a dangling one, hence the second test.
    return info.exists() || info.isSymLink();
}

bool isRealFolder(const QFileInfo& info)
{
    // A link to a folder does not count, so deleting or copying never descends through it into its
    // target.
    return info.isDir() && !info.isSymLink();
}

// The library root, resolved through links, or "" while it does not exist.
QString canonicalRoot()
{
    return QFileInfo(LocalUrl::toPath(PathSingleton::instance()->getPituresLocationUrl())).canonicalFilePath();
}

bool within(const QString& canonical, const QString& folder)
{
    // The added slash keeps neighbours apart: "/data/lib2" starts with "/data/lib" but does not
    // lie in it. An empty folder, as from a missing root, contains nothing.
    return !folder.isEmpty() && (canonical == folder || canonical.startsWith(folder + QLatin1Char('/')));
}

bool validName(const QString& name)
{
    // Accepts a single path component only, so joining it to a folder cannot lead elsewhere.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Why a name typed for an entry cannot be used; empty when it can. A name with a leading dot would
// hide the entry from the library.
QString nameProblem(const QString& name)
{
    // The text returned completes the message of a failed rename, after the colon.
    if (name.isEmpty())
        return QStringLiteral("имя не может быть пустым");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("имя не может содержать «/» или «\\»");
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("имя не может начинаться с точки");
    return QString();
}

QString nameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // A path ending in a slash has no file name, so the message shows the whole path instead.
    return name.isEmpty() ? path : name;
}

} // namespace

Gallery::Gallery(QObject* parent) : QObject(parent) {}

QString Gallery::uniqueFilePath(const QString& folder, const QString& fileName)
{
    const QString first = folder + QLatin1Char('/') + fileName;
    if (!occupied(first))
        return first;
    // The number goes before the first dot, keeping compound extensions whole: "photo.tar.gz"
    // becomes "photo (1).tar.gz", then "photo (2).tar.gz".
    const int dot = fileName.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot);
    // The name is only found free, not reserved. If something takes it before the caller acts,
    // QFile's copy and rename fail rather than overwrite.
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
        // A dot in a folder name does not begin an extension, so the number goes at the end:
        // "trip.2" becomes "trip.2 (1)".
        const QString path = first + QStringLiteral(" (%1)").arg(k);
        if (!occupied(path))
            return path;
    }
}

// A folder that new entries may go into: an existing folder at or under the root, canonical.
static QString targetFolder(const QUrl& url)
{
    const QString path = LocalUrl::toPath(url);
    // The library root is made again, with its parents, when it has gone.
    const QString root = LocalUrl::toPath(PathSingleton::instance()->getPituresLocationUrl());
    // Only the root itself is recreated; another missing folder is refused below. Cleaning both
    // paths makes them match despite a trailing slash.
    if (!path.isEmpty() && QDir::cleanPath(path) == QDir::cleanPath(root) && !QFileInfo::exists(root))
        QDir().mkpath(root);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return QString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Since links are resolved first, a link inside the library that points outside it is refused
    // as a destination.
    return within(canonical, canonicalRoot()) ? canonical : QString();
}

QString Gallery::insideRoot(const QString& path, bool rootToo) const
{
    // The entry itself may be a link; its folder must lie at or under the root.
    const QFileInfo info(path);
    // Stops paths without a usable last component, such as one ending in "..", before the name is
    // joined to the parent again.
    if (path.isEmpty() || !occupied(path) || !validName(info.fileName()))
        return QString();
    // Only the parent is resolved, not the entry, so a link in the library can be renamed or
    // deleted as itself, wherever it points.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString root = canonicalRoot();
    const QString entry = parent + QLatin1Char('/') + info.fileName();
    // The root needs its own case because its parent lies outside the library and would fail the
    // test below.
    if (rootToo && isRealFolder(info) && QFileInfo(entry).canonicalFilePath() == root)
        return root;
    return within(parent, root) ? entry : QString();
}

QString Gallery::addFile(QUrl urlSrc, QUrl newLocation)
{
    const QString source = LocalUrl::toPath(urlSrc);
    const QString folder = targetFolder(newLocation);
    // The destination is settled before the source is looked at, so a missing folder is the error
    // reported when both are bad.
    if (folder.isEmpty()) {
        qInfo() << "error copy:" << source << "to" << LocalUrl::toPath(newLocation);
        emit errored(QStringLiteral("Не удалось добавить файл «%1»: папка «%2» не найдена")
                         .arg(nameOf(source), nameOf(LocalUrl::toPath(newLocation))));
        return QString();
    }
    return copyFile(source, folder);
}

QString Gallery::copyFile(const QString& source, const QString& folder)
{
    const QFileInfo info(source);
    // Chosen before the checks, so the log can name the target even when the source is refused.
    const QString target = uniqueFilePath(folder, info.fileName());
    // Only plain files are read: a pipe or a device would block or never end.
    QString reason;
    QFile file(source);
    // The copy is itself the last condition, so it runs only after the others pass. A dangling
    // link counts as occupied but is not a file, and so gets the second message.
    if (source.isEmpty() || !occupied(source))
        reason = QStringLiteral("файл не найден");
    else if (!info.isFile())
        reason = QStringLiteral("это не файл");
    else if (!file.copy(target))
        reason = file.errorString();
    if (!reason.isEmpty()) {
        qInfo() << "error copy:" << source << "to" << target;
        emit errored(QStringLiteral("Не удалось скопировать файл «%1»: %2").arg(nameOf(source), reason));
        return QString();
    }
    return target;
}

QString Gallery::addFolder(QUrl newLocation)
{
    const QString folder = targetFolder(newLocation);
    // Without a usable folder this path serves only the log, as the test below then skips mkdir.
    const QString path =
        uniqueFolderPath(folder.isEmpty() ? LocalUrl::toPath(newLocation) : folder, QStringLiteral("Новая папка"));
    if (folder.isEmpty() || !QDir().mkdir(path)) {
        qInfo() << "error addFolder: " << path;
        emit errored(folder.isEmpty() ? QStringLiteral("Не удалось создать папку: папка «%1» не найдена")
                                            .arg(nameOf(LocalUrl::toPath(newLocation)))
                                      : QStringLiteral("Не удалось создать папку «%1» в папке «%2»: нет доступа")
                                            .arg(nameOf(path), nameOf(folder)));
        return QString();
    }
    return path;
}

void Gallery::removeFile(QUrl path)
{
    const QString requested = LocalUrl::toPath(path);
    // With `false` the root itself yields an empty path, so the library as a whole cannot be
    // deleted here.
    const QString entry = insideRoot(requested, false);
    const QFileInfo info(entry);
    bool result = false;
    // A link to a folder takes the other branch, where only the link is removed and its target
    // stays.
    if (!entry.isEmpty() && isRealFolder(info)) {
        qInfo() << "removeDir: " << entry;
        result = QDir(entry).removeRecursively();
    } else {
        qInfo() << "removeFile: " << (entry.isEmpty() ? requested : entry);
        result = !entry.isEmpty() && QFile::remove(entry);
    }
    qInfo() << "result: " << result;
    if (!result)
        emit errored(QStringLiteral("Не удалось удалить «%1»: %2")
                         .arg(nameOf(requested), entry.isEmpty() ? QStringLiteral("не найдено в библиотеке")
                                                                 : QStringLiteral("нет доступа")));
}

QString Gallery::renameFile(QUrl urlSrc, QString newName)
{
    const QString requested = LocalUrl::toPath(urlSrc);
    const QString problem = nameProblem(newName);
    // Stays empty for a bad name too; the chain below reports the name problem first, so that is
    // not mistaken for a missing entry.
    const QString entry = problem.isEmpty() && validName(newName) ? insideRoot(requested, false) : QString();
    const QFileInfo info(entry);
    const bool folder = isRealFolder(info);
    // The user types a name without its extension, and the whole old one is put back: "a.tar.gz"
    // renamed to "b" becomes "b.tar.gz". Folders have none to keep.
    const QString suffix = folder ? QString() : info.completeSuffix();
    const QString target =
        info.absolutePath() + QLatin1Char('/') + newName + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);

    qInfo() << (folder ? "renameDir from: " : "renameFile from: ") << (entry.isEmpty() ? requested : entry);
    qInfo() << "to: " << (entry.isEmpty() ? newName : target);
    // A rename never replaces anything, the entry's own name included.
    QString reason = problem;
    // The first reason found wins. The rename is the final condition, so it is attempted only when
    // no earlier check has objected.
    if (reason.isEmpty() && !validName(newName))
        reason = QStringLiteral("недопустимое имя «%1»").arg(newName);
    else if (reason.isEmpty() && entry.isEmpty())
        reason = QStringLiteral("не найдено в библиотеке");
    else if (reason.isEmpty() && occupied(target))
        reason = QStringLiteral("имя «%1» уже занято").arg(nameOf(target));
    else if (reason.isEmpty() && !(folder ? QDir().rename(entry, target) : QFile::rename(entry, target)))
        reason = QStringLiteral("нет доступа");
    qInfo() << "result: " << reason.isEmpty();
    if (!reason.isEmpty()) {
        emit errored(QStringLiteral("Не удалось переименовать «%1»: %2").arg(nameOf(requested), reason));
        return QString();
    }
    return target;
}

QString Gallery::getNavigationText(QUrl urlSrc, QUrl root)
{
    // With root "/lib", the path "/lib/a/b" reads "a / b" and the root itself reads ".".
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

    // Applies to moves only. A copy into the same folder goes on and gets a numbered name, such as
    // "a (1).png" beside "a.png".
    if (deleteSrc && !source.isEmpty() && !folder.isEmpty() &&
        QFileInfo(info.absolutePath()).canonicalFilePath() == folder) {
        qInfo() << "paste into same folder, useless";
        return;
    }
    // Links to folders are refused here, as they are neither plain files nor folders that may be
    // walked.
    if (folder.isEmpty() || source.isEmpty() || !occupied(source) || (info.isSymLink() && info.isDir())) {
        qInfo() << "error copy:" << requested << "to" << LocalUrl::toPath(targetDir);
        emit errored(QStringLiteral("Не удалось вставить «%1»: %2")
                         .arg(nameOf(requested),
                              folder.isEmpty()
                                  ? QStringLiteral("папка «%1» не найдена").arg(nameOf(LocalUrl::toPath(targetDir)))
                                  : QStringLiteral("файл не найден")));
        return;
    }

    if (isRealFolder(info)) {
        // A folder pasted into itself or below itself would be copied into its own copies for ever.
        if (within(folder, info.canonicalFilePath())) {
            qInfo() << "error copy:" << source << "to" << folder;
            emit errored(QStringLiteral("Не удалось вставить папку «%1» в саму себя").arg(nameOf(source)));
            return;
        }
        // A folder of the same name in the target is not merged with; the pasted one gets a
        // number.
        const QString newPath = uniqueFolderPath(folder, info.fileName());
        qInfo() << "paste folder newPath: " << newPath;
        if (deleteSrc) {
            // The folder is moved by a single rename, so its contents are not walked as they are
            // in a copy.
            const bool result = QDir().rename(source, newPath);
            qInfo() << "result: " << result;
            if (!result)
                emit errored(QStringLiteral("Не удалось переместить папку «%1»: нет доступа").arg(nameOf(source)));
        } else {
            copyFolder(source, newPath);
        }
        return;
    }

    if (deleteSrc) {
        const QString newPath = uniqueFilePath(folder, info.fileName());
        qInfo() << "moveFile from: " << source;
        qInfo() << "to: " << newPath;
        // The member form of rename is used because the object then holds the error text for the
        // message.
        QFile file(source);
        const bool result = file.rename(newPath);
        qInfo() << "result: " << result;
        if (!result)
            emit errored(
                QStringLiteral("Не удалось переместить файл «%1»: %2").arg(nameOf(source), file.errorString()));
    } else {
        copyFile(source, folder);
    }
}

// Copies depth first, calling itself for subfolders. A file that fails is reported by copyFile and
// the rest still go on, so a partial copy may remain; only a folder that cannot be made ends its
// own branch.
void Gallery::copyFolder(const QString& source, const QString& target)
{
    // Taken once, before anything is created; links are not followed.
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    qInfo() << "sourceFolder: " << source;
    if (!QFileInfo(target).isDir() && !QDir().mkdir(target)) {
        qInfo() << "error addFolder: " << target;
        emit errored(QStringLiteral("Не удалось создать папку «%1»: нет доступа").arg(nameOf(target)));
        return;
    }
    qInfo() << "destFolder: " << target;
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // In a newly made target the names are free, so subfolders keep their own.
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
    // An empty path is turned away first because QDir would take it as the working directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    // Counts direct files only; subfolders and their contents are left out.
    return QDir(folder).entryList(QDir::Files).size();
}

QUrl Gallery::thumbnailUrl(QUrl file) const
{
    // The file is not checked against the library root here; its local path is passed on as it is.
    return LibraryThumbnails::sourceFor(LocalUrl::toPath(file));
}
