#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// The picture library's file operations on disk: adding files and new folders under names that do
// not clash, copying and moving files and folders, renaming, removing, counting and the breadcrumb.
// Arguments are local-file URLs; results are plain local paths, or "" for a failure. Everything that
// is created, renamed, removed or moved lies under the library root of the folder service; only the
// sources of copies may lie elsewhere. Every operation that cannot be done says why through
// errored(); a name that would hide the entry (a leading dot) is refused.
class Gallery : public QObject
{
    Q_OBJECT

public:
    explicit Gallery(QObject* parent = nullptr);

    Q_INVOKABLE QString addFile(QUrl urlSrc, QUrl newLocation);
    Q_INVOKABLE QString addFolder(QUrl newLocation);
    Q_INVOKABLE void removeFile(QUrl path);
    Q_INVOKABLE QString renameFile(QUrl urlSrc, QString newName);
    Q_INVOKABLE QString getNavigationText(QUrl urlSrc, QUrl root);
    Q_INVOKABLE void pasteFile(QUrl urlSrc, QUrl targetDir, bool deleteSrc);
    Q_INVOKABLE int getNumFilesInFolder(QUrl path);
    // The source of a tile's picture: the file decoded at tile size off the GUI thread, cached by the
    // engine under the file's modification time (see LibraryThumbnails).
    Q_INVOKABLE QUrl thumbnailUrl(QUrl file) const;

    // Names that clash with nothing in `folder`: "a (1).b.c" for a file "a.b.c", "N (1)" for a folder.
    static QString uniqueFilePath(const QString& folder, const QString& fileName);
    static QString uniqueFolderPath(const QString& folder, const QString& name);

signals:
    // An operation could not be done: the message names the file or folder and the reason.
    void errored(QString text);

private:
    QString copyFile(const QString& source, const QString& folder);
    void copyFolder(const QString& source, const QString& target);
    // The canonical path when `path` exists under the library root (the root itself when `rootToo`).
    QString insideRoot(const QString& path, bool rootToo) const;
};
