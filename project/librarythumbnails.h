#pragma once

#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class QQmlEngine;

// The pictures of the library's tiles, decoded at tile size on threads of their own, so that a
// folder of camera pictures neither blocks the window nor holds full-size pictures. A tile's source
// names the file together with its modification time and size: the engine's picture cache is keyed
// by that source, so a picture replaced on disk is decoded again the next time its tile is made.
// Only plain files are read (a pipe would block a pool thread for good); a file that cannot be read
// ends its tile's loading with an error, which the tile shows as a broken picture.
class LibraryThumbnails : public QQuickAsyncImageProvider
{
public:
    // The provider's name in "image://" sources.
    static const QString providerName;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // Starts decoding the pictures at `paths` fitted into `size` before their tiles ask for them: a
    // tile that asks for one of them at that size takes its decode over. Decodes started ahead
    // earlier and not taken over are forgotten. Callable from any thread.
    static void decodeAhead(const QStringList& paths, const QSize& size);
    // The tile source of the local file at `path`.
    static QUrl sourceFor(const QString& path);
    // The local file that an id of sourceFor names; "" for an id that names none.
    static QString pathOf(const QString& id);
    // The picture at `path` fitted into `size` (its aspect kept, never enlarged); null when it cannot
    // be read.
    static QImage decode(const QString& path, const QSize& size);
};

// Makes the library's tile sources loadable in `engine`.
void addLibraryThumbnails(QQmlEngine* engine);
