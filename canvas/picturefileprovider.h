#pragma once

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>

class QQmlEngine;

// The pictures that QML items show from a book's working files or the user's disk, each decoded on
// the global thread pool at most at the size its item asks for (PictureFile::fitted), so that neither
// a huge file nor a window of them blocks the window or holds full-size pictures. An item names the
// picture with "image://picture/" followed by the picture's own URL, percent-encoded (QML's
// encodeURIComponent), and gives its shown size as its sourceSize. A picture that cannot be read, or
// could not be fitted within the budget, ends the item's loading with an error.
class PictureFileProvider : public QQuickAsyncImageProvider
{
public:
    // The provider's name in "image://" sources.
    static const QString providerName;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The picture URL that an id names.
    static QUrl urlOf(const QString& id);
};

// A response that hands one picture read from a file to its item, set before finished() is emitted;
// a null picture ends the item's loading with an error that names the file.
class FilePictureResponse : public QQuickImageResponse
{
public:
    explicit FilePictureResponse(const QString& path) : m_path(path) {}

    QQuickTextureFactory* textureFactory() const override;
    QString errorString() const override;

protected:
    void setPicture(const QImage& picture) { m_picture = picture; }

private:
    const QString m_path;
    QImage m_picture;
};

// Makes "image://picture/" sources loadable in `engine`.
void addPictureFileProvider(QQmlEngine* engine);
