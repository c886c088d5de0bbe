#pragma once

#include <QImage>
#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QQuickItemGrabResult;

// Web bookmarks: one "*.bookmark" file per bookmark in the bookmark folder of the local data folder
// (the page's URL, a name and a picture written with QDataStream), PNG previews in this run's
// temporary bookmarks folder, and the flat list of four strings per bookmark that the QML shows.
class BrowserFavorites : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int bookmarkId READ bookmarkId WRITE setBookmarkId)

public:
    explicit BrowserFavorites(QObject* parent = nullptr);

    int bookmarkId() const { return m_bookmarkId; }

    // Native only: "<local data folder>/bookmarks".
    static QString bookmarkFolder();
    // Native only: stores a bookmark with a picture; what addBookmark does with the grabbed picture.
    void addBookmarkImage(const QUrl& url, const QString& name, const QImage& picture);

public slots:
    void addBookmark(QUrl url, QString name, QQuickItemGrabResult* result);
    // Only a "*.bookmark" file directly in the bookmark folder is touched; false when nothing changed.
    bool deleteBookmark(QString path);
    bool renameBookmark(QString path, QString newName);
    QStringList unpackBookmarks();
    void loadBookmarks(QJSValue callback);
    void setBookmarkId(int bookmarkId);

signals:
    void bookmarkAdded(QString url, QString name, QString previewPath, QString binaryPath);

private:
    int m_bookmarkId = 0;
};
