#include "librarythumbnails.h"

#include "openablefile.h"
#include "picturefile.h"
#include "picturefileprovider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QQmlEngine>
#include <QSharedPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

const QString LibraryThumbnails::providerName = QStringLiteral("librarythumbs");

namespace {

// Tiles that give no size still get a small picture, never the full one.
const QSize kFallbackSize(320, 180);

// The tiles' decodes have threads of their own, half the machine's: a folder of large pictures
// never holds the global pool, where the image editor works in bands. It lives as long as the
// process: one that ended with the program would first work through every decode still waiting.
QThreadPool* decodePool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        return made;
    }();
    return pool;
}

// One decode on the decode pool. A response that follows it after it has ended gets the picture at
// once; one that follows it before is told when it ends. A decode that no one holds any more by its
// turn (its tile scrolled away, its ahead-of-time list replaced) reads nothing.
class Decode : public QObject
{
    Q_OBJECT

public:
    static QSharedPointer<Decode> start(const QString& path, const QSize& size)
    {
        // Deleted in the GUI thread, whichever thread started it or lets go of it last.
        auto* made = new Decode;
        made->moveToThread(QCoreApplication::instance()->thread());
        QSharedPointer<Decode> decode(made, &QObject::deleteLater);
        const QWeakPointer<Decode> wanted = decode;
        decodePool()->start([wanted, path, size] {
            const QSharedPointer<Decode> decode = wanted.toStrongRef();
            if (!decode)
                return;
            const QImage image = LibraryThumbnails::decode(path, size);
            QMutexLocker lock(&decode->m_mutex);
            decode->m_image = image;
            decode->m_done = true;
            emit decode->decoded(image);
        });
        return decode;
    }

    template <typename Receiver>
    void follow(Receiver* receiver, void (Receiver::*take)(const QImage&))
    {
        QMutexLocker lock(&m_mutex);
        if (m_done) {
            const QImage image = m_image;
            QMetaObject::invokeMethod(
                receiver, [receiver, take, image] { (receiver->*take)(image); }, Qt::QueuedConnection);
        } else {
            connect(this, &Decode::decoded, receiver, take, Qt::QueuedConnection);
        }
    }

signals:
    void decoded(const QImage& image);

private:
    Decode() = default;

    QMutex m_mutex;
    QImage m_image;
    bool m_done = false;
};

class ThumbnailResponse : public FilePictureResponse
{
    Q_OBJECT

public:
    ThumbnailResponse(const QString& path, const QSharedPointer<Decode>& decode)
        : FilePictureResponse(path), m_decode(decode)
    {
        // The response lives in the engine's loading thread; the result is handed over there.
        decode->follow(this, &ThumbnailResponse::take);
    }

    // The tile went before its picture came: the decode is let go (one not begun reads nothing),
    // and the engine is told the response has ended, as it asks.
    void cancel() override
    {
        if (m_finished)
            return;
        m_finished = true;
        if (m_decode)
            m_decode->disconnect(this);
        m_decode.reset();
        emit finished();
    }

private:
    void take(const QImage& image)
    {
        if (m_finished)
            return;
        m_finished = true;
        setPicture(image);
        emit finished();
    }

    QSharedPointer<Decode> m_decode;
    bool m_finished = false;
};

// The decodes started ahead of their tiles and not yet taken over, by the key of their tiles' requests.
struct Ahead
{
    QMutex mutex;
    QHash<QString, QSharedPointer<Decode>> decodes;
};

Ahead& ahead()
{
    static Ahead instance;
    return instance;
}

// A request's key: the size and the source's id (which holds the file's stamp), decoded.
QString keyOf(const QString& decodedId, const QSize& size)
{
    return QStringLiteral("%1x%2:").arg(size.width()).arg(size.height()) + decodedId;
}

} // namespace

QQuickImageResponse* LibraryThumbnails::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    const QSize size = requestedSize.isValid() ? requestedSize : kFallbackSize;
    const QString path = pathOf(id);
    QSharedPointer<Decode> decode;
    {
        Ahead& started = ahead();
        QMutexLocker lock(&started.mutex);
        decode = started.decodes.take(keyOf(QUrl::fromPercentEncoding(id.toUtf8()), size));
    }
    return new ThumbnailResponse(path, decode ? decode : Decode::start(path, size));
}

void LibraryThumbnails::decodeAhead(const QStringList& paths, const QSize& size)
{
    QHash<QString, QSharedPointer<Decode>> decodes;
    for (const QString& path : paths) {
        const QUrl source = sourceFor(path);
        if (!source.isEmpty())
            decodes.insert(keyOf(source.path(QUrl::FullyDecoded).mid(1), size), Decode::start(path, size));
    }
    Ahead& started = ahead();
    QMutexLocker lock(&started.mutex);
    started.decodes.swap(decodes);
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
    // Never decoded whole: a PNG is averaged row by row into the tile, a JPEG scaled by its decoder.
    return PictureFile::fitted(path, size);
}

void addLibraryThumbnails(QQmlEngine* engine)
{
    engine->addImageProvider(LibraryThumbnails::providerName, new LibraryThumbnails);
}

#include "librarythumbnails.moc"
