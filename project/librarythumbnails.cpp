#include "librarythumbnails.h"

#include "openablefile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QQmlEngine>
#include <QRunnable>
#include <QThreadPool>

const QString LibraryThumbnails::providerName = QStringLiteral("librarythumbs");

namespace {

// Tiles that give no size still get a small picture, never the full one.
const QSize kFallbackSize(320, 180);

class DecodeJob : public QObject, public QRunnable
{
    Q_OBJECT

public:
    DecodeJob(const QString& path, const QSize& size) : m_path(path), m_size(size) {}

    void run() override { emit decoded(LibraryThumbnails::decode(m_path, m_size)); }

signals:
    void decoded(const QImage& image);

private:
    const QString m_path;
    const QSize m_size;
};

class ThumbnailResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    ThumbnailResponse(const QString& path, const QSize& size) : m_path(path)
    {
        auto* job = new DecodeJob(path, size);
        // The response lives in the engine's loading thread; the result is handed over there.
        connect(job, &DecodeJob::decoded, this, &ThumbnailResponse::take, Qt::QueuedConnection);
        QThreadPool::globalInstance()->start(job);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override
    {
        return m_image.isNull() ? QStringLiteral("Cannot read the picture %1").arg(m_path) : QString();
    }

private:
    void take(const QImage& image)
    {
        m_image = image;
        emit finished();
    }

    const QString m_path;
    QImage m_image;
};

} // namespace

QQuickImageResponse* LibraryThumbnails::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return new ThumbnailResponse(pathOf(id), requestedSize.isValid() ? requestedSize : kFallbackSize);
}

QUrl LibraryThumbnails::sourceFor(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(providerName);
    // "/<modified ms>.<bytes>" + the absolute path; the path is taken as it is, characters that
    // mean something in a URL included.
    const QString stamp = QStringLiteral("/%1.%2").arg(info.lastModified().toMSecsSinceEpoch()).arg(info.size());
    url.setPath(stamp + info.absoluteFilePath(), QUrl::DecodedMode);
    return url;
}

QString LibraryThumbnails::pathOf(const QString& id)
{
    // The engine hands the id over as the source's path in its pretty form, where only the
    // characters that would be taken for URL syntax (a literal "%" among them) stay encoded.
    const QString decoded = QUrl::fromPercentEncoding(id.toUtf8());
    const int slash = decoded.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : decoded.mid(slash);
}

QImage LibraryThumbnails::decode(const QString& path, const QSize& size)
{
    if (path.isEmpty() || !isOpenableFile(path))
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The stored size is fitted before the picture is turned upright, so a turned picture is fitted
    // into the turned tile.
    const QSize box = reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    return reader.read();
}

void addLibraryThumbnails(QQmlEngine* engine)
{
    engine->addImageProvider(LibraryThumbnails::providerName, new LibraryThumbnails);
}

#include "librarythumbnails.moc"
