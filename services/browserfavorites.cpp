/*
 * Keeps each bookmark as one file holding address, name and picture, and writes a numbered PNG
 * preview of it to a temporary folder for display. Adding stores the bookmark file first, then the
 * preview, then emits the signal. Loading reads the folder on the thread pool and hands the script
 * callback a flat list on the object's own thread. Deleting and renaming accept only paths that
 * isBookmarkFile approves. Both adding and loading number previews in the same folder, so their
 * numbers have to be kept apart through setBookmarkId.
 */
#include "browserfavorites.h"

#include "localurl.h"
#include "pathsingleton.h"

#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItemGrabResult>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

namespace {

const char* const bookmarkSuffix = ".bookmark";

// The fields are streamed in this order by both readBookmark and writeBookmark; changing it on
// either side makes stored files unreadable.
struct Bookmark
{
    QUrl url;
    QString name;
    QImage picture;
};

// A bookmark file read whole, or nothing: a file the stream cannot read to its end is no bookmark.
bool readBookmark(const QString& path, Bookmark* bookmark)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in >> bookmark->url >> bookmark->name >> bookmark->picture;
    // A short or corrupt file may have filled some fields already, so the caller must drop the
    // bookmark when this is false.
    return in.status() == QDataStream::Ok;
}

// Written to a temporary file beside the target and renamed over it only when complete.
bool writeBookmark(const QString& path, const Bookmark& bookmark)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out << bookmark.url << bookmark.name << bookmark.picture;
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    // Only commit() replaces the target; on the earlier returns an existing bookmark file stays as
    // it was.
    return file.commit();
}

QString previewPath(int number)
{
    const QString folder = LocalUrl::toPath(PathSingleton::instance()->getTmpBookmarksDirUrl());
    return folder + QStringLiteral("/bookmark_") + QString::number(number) + QStringLiteral(".png");
}

QString previewUrl(const QString& path)
{
    return LocalUrl::fromPath(path).toString();
}

// Whether path names a regular "*.bookmark" file directly in the bookmark folder.
bool isBookmarkFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link to a regular file has to be excluded separately.
    if (!info.fileName().endsWith(QLatin1String(bookmarkSuffix)) || info.isSymLink() || !info.isFile())
        return false;
    // Both sides are resolved to canonical form, so a path containing ".." is judged by where it
    // leads. The result is empty when the folder does not exist, and then no path qualifies.
    const QString folder = QFileInfo(BrowserFavorites::bookmarkFolder()).canonicalFilePath();
    return !folder.isEmpty() && info.canonicalPath() == folder;
}

} // namespace

BrowserFavorites::BrowserFavorites(QObject* parent) : QObject(parent) {}

QString BrowserFavorites::bookmarkFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/bookmarks");
}

// Sets the number of the next added preview. unpackBookmarks counts from 0 without changing it, so
// after loading 3 bookmarks it should be at least 3, or an addition overwrites a loaded preview.
void BrowserFavorites::setBookmarkId(int bookmarkId)
{
    m_bookmarkId = bookmarkId;
}

void BrowserFavorites::addBookmark(QUrl url, QString name, QQuickItemGrabResult* result)
{
    addBookmarkImage(url, name, result ? result->image() : QImage());
}

void BrowserFavorites::addBookmarkImage(const QUrl& url, const QString& name, const QImage& picture)
{
    // Zero-padded fields from year down to second make name order the same as time order, which
    // unpackBookmarks relies on when it sorts by name.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    const QString folder = bookmarkFolder();
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);

    // A second bookmark of the same host within the same second gets a name of its own that sorts
    // after the first ('.' sorts before '_'), instead of replacing it.
    const QString base = folder + QLatin1Char('/') + stamp + QLatin1Char('_') + url.host(QUrl::FullyDecoded);
    QString path = base + QLatin1String(bookmarkSuffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QLatin1Char('_') + QString::number(n) + QLatin1String(bookmarkSuffix);

    // Leaving here keeps the counter unchanged and sends no signal, so no entry is announced for a
    // file that was not stored.
    if (!writeBookmark(path, Bookmark{url, name, picture}))
        return;

    const QString preview = previewPath(m_bookmarkId);
    picture.save(preview, "PNG");
    ++m_bookmarkId;
    emit bookmarkAdded(url.toString(), name, previewUrl(preview), QFileInfo(path).absoluteFilePath());
}

bool BrowserFavorites::deleteBookmark(QString path)
{
    if (!isBookmarkFile(path) || !QFile::remove(path)) {
        qWarning() << "error deleteBookmark" << path;
        return false;
    }
    return true;
}

// Rewrites the whole file under the same path, so the paths callers hold and the listing order
// stay valid.
bool BrowserFavorites::renameBookmark(QString path, QString newName)
{
    Bookmark bookmark;
    if (!isBookmarkFile(path) || !readBookmark(path, &bookmark)) {
        qWarning() << "error open file for reading renameBookmark" << path;
        return false;
    }
    bookmark.name = newName;
    if (!writeBookmark(path, bookmark)) {
        qWarning() << "error open file for writing renameBookmark" << path;
        return false;
    }
    return true;
}

// Returns four strings per bookmark, so bookmark i starts at index 4 × i. It runs on a pool thread
// and therefore works on local data only.
QStringList BrowserFavorites::unpackBookmarks()
{
    QStringList result;
    const QDir folder(bookmarkFolder());
    if (!folder.exists())
        return result;
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*") + QLatin1String(bookmarkSuffix)},
                                                     QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    int number = 0;
    for (const QFileInfo& info : files) {
        Bookmark bookmark;
        if (!readBookmark(info.absoluteFilePath(), &bookmark)) {
            qWarning() << "failed to open file" << info.absoluteFilePath();
            continue;
        }
        // The number advances only for readable files, so previews stay numbered without gaps, in
        // step with the list.
        const QString preview = previewPath(number++);
        bookmark.picture.save(preview, "PNG");
        result << bookmark.url.toString() << bookmark.name << previewUrl(preview) << info.absoluteFilePath();
    }
    return result;
}

void BrowserFavorites::loadBookmarks(QJSValue callback)
{
    auto* watcher = new QFutureWatcher<QStringList>(this);
    // Connected before setFuture, so that even a very quick read cannot finish unnoticed. With
    // this as context the handler runs on the object's thread, not on the pool thread.
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, callback]() mutable {
        const QStringList list = watcher->result();
        watcher->deleteLater();
        // Published as a context property, this object has no QML context of its own: the engine
        // is its parent (qmlEngine() is null here).
        QJSEngine* engine = qobject_cast<QJSEngine*>(parent());
        if (!engine)
            engine = qmlEngine(this);
        if (!engine || !callback.isCallable())
            return;
        QJSValue array = engine->newArray(uint(list.size()));
        for (int i = 0; i < list.size(); ++i)
            array.setProperty(quint32(i), list.at(i));
        callback.call({array});
    });
    watcher->setFuture(QtConcurrent::run([this]() { return unpackBookmarks(); }));
}
