#include "picturefileprovider.h"

#include "picturefile.h"

#include <QQmlEngine>
#include <QThreadPool>

const QString PictureFileProvider::providerName = QStringLiteral("picture");

namespace {

// An item that gives no size still gets a picture no larger than a screen.
const QSize kFallbackSize(1920, 1080);

class FittedPictureResponse : public FilePictureResponse, public QRunnable
{
public:
    FittedPictureResponse(const QString& path, const QSize& size)
        : FilePictureResponse(path), m_path(path), m_size(size)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        setPicture(PictureFile::fitted(m_path, m_size));
        emit finished();
    }

private:
    const QString m_path;
    const QSize m_size;
};

} // namespace

QQuickTextureFactory* FilePictureResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_picture);
}

QString FilePictureResponse::errorString() const
{
    return m_picture.isNull() ? QStringLiteral("Cannot read the picture %1").arg(m_path) : QString();
}

QUrl PictureFileProvider::urlOf(const QString& id)
{
    // The engine hands the id over in its pretty form, where only the characters that would be taken
    // for URL syntax stay encoded; one decoding gives the picture's URL text either way.
    return QUrl(QUrl::fromPercentEncoding(id.toUtf8()));
}

QQuickImageResponse* PictureFileProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    QSize size = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : kFallbackSize;
    // A side the item leaves open (0) follows the other.
    if (requestedSize.width() > 0 && requestedSize.height() <= 0)
        size = QSize(requestedSize.width(), 1 << 16);
    else if (requestedSize.height() > 0 && requestedSize.width() <= 0)
        size = QSize(1 << 16, requestedSize.height());
    auto* response = new FittedPictureResponse(PictureFile::pathOf(urlOf(id)), size);
    QThreadPool::globalInstance()->start(response);
    return response;
}

void addPictureFileProvider(QQmlEngine* engine)
{
    engine->addImageProvider(PictureFileProvider::providerName, new PictureFileProvider);
}
