#include "imagelayer.h"

#include "layerrecord.h"

#include <QHash>
#include <QPainter>
#include <QScopeGuard>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The painter of the open PaintCacheScope; layers are painted on the GUI thread only.
QPainter* s_cachingPainter = nullptr;
// Whether the layer being painted draws for the page on screen, where a large picture is shrunk on
// the thread pool, not by the painting (print and export painters wait for the exact picture).
bool s_fitLater = false;
// Past this many pixels smooth scaling takes long enough to stall the window.
constexpr qint64 kLargePicture = qint64(1) << 22;

QImage premultipliedCopy(const QImage& picture)
{
    // A conversion makes a picture of its own. When the format already matches, convertToFormat()
    // shares the caller's data, which may be a buffer the caller still owns: copy that one.
    QImage converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!picture.isNull() && converted.constBits() == picture.constBits())
        return converted.copy();
    return converted;
}

void sortByPointer(ImageLayer::GroupEntry& members)
{
    std::sort(members.begin(), members.end(), [](const QPointer<ImageLayer>& a, const QPointer<ImageLayer>& b) {
        return std::less<const ImageLayer*>()(a.data(), b.data());
    });
}

} // namespace

LayerNotices* LayerNotices::instance()
{
    static LayerNotices notices;
    return &notices;
}

quint64 ImageLayer::newLayerId()
{
    // Layers are also made off the GUI thread (the project file's reader and writer).
    static std::atomic<quint64> last{0};
    return ++last;
}

ImageLayer::ImageLayer(QImage picture, QObject* parent)
    : QObject(parent), m_rect(QRectF(0, 0, picture.width(), picture.height())), m_image(premultipliedCopy(picture))
{
}

ImageLayer::ImageLayer(QImage picture, QSize size)
    : QObject(nullptr), m_rect(QRectF(0, 0, size.width(), size.height())), m_image(premultipliedCopy(picture))
{
}

ImageLayer::ImageLayer(QSize size, QObject* parent)
    : QObject(parent), m_rect(QRectF(0, 0, size.width(), size.height())),
      m_image(size, QImage::Format_ARGB32_Premultiplied), m_finished(false)
{
    m_image.fill(Qt::transparent);
}

ImageLayer::~ImageLayer() = default;

void ImageLayer::paint(QPainter* painter)
{
    paintPicture(painter, m_image);
}

void ImageLayer::paintPicture(QPainter* painter, const QImage& picture)
{
    const bool fitLater = s_fitLater;
    s_fitLater = painter == s_cachingPainter;
    auto restore = qScopeGuard([fitLater] { s_fitLater = fitLater; });
    if (painter == s_cachingPainter) {
        const QTransform world = painter->worldTransform();
        const bool wholePixelShift = world.type() <= QTransform::TxTranslate && world.dx() == std::round(world.dx()) &&
                                     world.dy() == std::round(world.dy());
        if (wholePixelShift) {
            paintKept(painter, picture);
            return;
        }
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(drawingTransform(), true);
    drawPicture(painter, picture);
    painter->restore();
}

QTransform ImageLayer::drawingTransform() const
{
    const QPointF centre = m_rect.center();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    if (m_mirrored) {
        transform.scale(-1, 1);
        transform.rotate(-m_rotation);
    } else {
        transform.rotate(m_rotation);
    }
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

void ImageLayer::paintKept(QPainter* painter, const QImage& picture)
{
    const QTransform world = painter->worldTransform();
    const QPoint shift(int(world.dx()), int(world.dy()));
    const QTransform transform = drawingTransform();
    // Only what can be shown is drawn: a rectangle many times the device costs no more than the device.
    const QRect device = QRect(0, 0, painter->device()->width(), painter->device()->height()).translated(-shift);
    const QRect area = transform.mapRect(m_rect).toAlignedRect().intersected(device);
    if (area.isEmpty())
        return;
    size_t key = pictureAppearanceKey(picture);
    combineKey(key, qHash(area.left()));
    combineKey(key, qHash(area.top()));
    combineKey(key, qHash(area.width()));
    combineKey(key, qHash(area.height()));
    if (m_paintCache.picture.isNull() || m_paintCache.key != key) {
        QImage kept(area.size(), QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::transparent);
        QPainter keptPainter(&kept);
        keptPainter.setRenderHint(QPainter::Antialiasing);
        keptPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        keptPainter.translate(-area.left(), -area.top());
        keptPainter.setTransform(transform, true);
        drawPicture(&keptPainter, picture);
        keptPainter.end();
        m_paintCache = PaintCache{kept, area, key};
    }
    painter->drawImage(m_paintCache.area.topLeft(), m_paintCache.picture);
}

size_t ImageLayer::appearanceKey() const
{
    return pictureAppearanceKey(m_image);
}

size_t ImageLayer::pictureAppearanceKey(const QImage& picture) const
{
    size_t key = size_t(picture.cacheKey());
    combineKey(key, qHash(m_rect.x()));
    combineKey(key, qHash(m_rect.y()));
    combineKey(key, qHash(m_rect.width()));
    combineKey(key, qHash(m_rect.height()));
    combineKey(key, qHash(m_rotation));
    combineKey(key, m_mirrored ? 1 : 2);
    combineKey(key, size_t(m_type));
    // The page is drawn again once a large picture's shrunk copy has come.
    combineKey(key, hasFittedCopy(picture) ? 3 : 4);
    return key;
}

ImageLayer::PaintCacheScope::PaintCacheScope(QPainter* painter) : m_previous(s_cachingPainter)
{
    s_cachingPainter = painter;
}

ImageLayer::PaintCacheScope::~PaintCacheScope()
{
    s_cachingPainter = m_previous;
}

void ImageLayer::drawPicture(QPainter* painter, const QImage& picture)
{
    // The picture is stretched over the whole rectangle even when the aspect ratios differ. A picture
    // that shrinks is first scaled (aspect kept) for the better resampling; one that grows is
    // resampled by the painter, so no copy the size of the rectangle is ever made.
    const QSize target(int(m_rect.width()), int(m_rect.height()));
    if (target.isEmpty() || picture.isNull())
        return;
    const QSize fitted = picture.size().scaled(target, Qt::KeepAspectRatio);
    if (fitted.width() < picture.width() && fitted.height() < picture.height()) {
        // On the page a large picture is drawn straight (the painter resamples only the pixels it
        // shows) until its shrunk copy has been made off the thread.
        const QImage shrunk = s_fitLater && qint64(picture.width()) * picture.height() > kLargePicture
                                  ? fittedPicture(picture, fitted)
                                  : picture.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter->drawImage(m_rect, shrunk.isNull() ? picture : shrunk);
    } else {
        painter->drawImage(m_rect, picture);
    }
}

QImage ImageLayer::fittedPicture(const QImage& picture, QSize size)
{
    if (hasFittedCopy(picture) && m_fitted.size == size)
        return m_fitted.picture;
    if (m_fitWanted.key != picture.cacheKey() || m_fitWanted.size != size) {
        m_fitWanted = Fitted{picture.cacheKey(), size, picture};
        if (!m_fitting)
            startFitting();
    }
    return QImage();
}

void ImageLayer::startFitting()
{
    m_fitting = true;
    const Fitted wanted = m_fitWanted;
    const QPointer<ImageLayer> self(this);
    // The result comes back through the notices' object, which outlives every layer; a layer gone
    // meanwhile takes nothing.
    QtConcurrent::run([self, wanted] {
        Fitted made{wanted.key, wanted.size,
                    wanted.picture.scaled(wanted.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
        QMetaObject::invokeMethod(
            LayerNotices::instance(),
            [self, made] {
                if (self)
                    self->takeFitted(made);
            },
            Qt::QueuedConnection);
    });
}

void ImageLayer::takeFitted(const Fitted& fitted)
{
    m_fitting = false;
    if (fitted.key != m_fitWanted.key || fitted.size != m_fitWanted.size) {
        // The page asked for another picture or size meanwhile.
        if (m_fitWanted.key != 0)
            startFitting();
        return;
    }
    m_fitted = fitted;
    m_fitWanted = Fitted();
    m_paintCache = PaintCache();
    announceAppearance();
}

void ImageLayer::toggleMirrored()
{
    m_mirrored = !m_mirrored;
    renewUuid();
}

void ImageLayer::replaceImage(QImage picture)
{
    if (!m_image.isNull() && m_image.width() > 0 && m_image.height() > 0) {
        const double width = m_rect.width() / m_image.width() * picture.width();
        const double height = m_rect.height() / m_image.height() * picture.height();
        m_rect.setSize(QSizeF(width, height));
    } else {
        // Without an old picture there is no scale to keep: the new picture shows at its own size.
        m_rect.setSize(QSizeF(picture.size()));
    }
    m_image = picture;
}

void ImageLayer::finish(bool crop)
{
    if (m_finished)
        return;
    if (crop)
        cropToContent();
    m_finished = true;
}

void ImageLayer::addGroup(QList<QPointer<ImageLayer>> members)
{
    if (members.isEmpty())
        return;
    GroupEntry added;
    for (const QPointer<ImageLayer>& member : members) {
        if (member.data() == this || m_groupMembers.contains(member) || added.contains(member))
            continue;
        added.append(member);
    }
    m_groups.append(added);
    m_groupMembers.append(added);
    sortByPointer(m_groupMembers);
}

void ImageLayer::removeLastGroup()
{
    m_groupMembers.clear();
    if (!m_groups.isEmpty())
        m_groups.removeLast();
    for (const GroupEntry& entry : qAsConst(m_groups))
        m_groupMembers.append(entry);
    sortByPointer(m_groupMembers);
}

ImageLayer* ImageLayer::createSameType(CopyPurpose, QSize blankSize) const
{
    return new ImageLayer(blankSize, nullptr);
}

ImageLayer* ImageLayer::makeCopy(CopyPurpose purpose, QSize blankSize) const
{
    ImageLayer* copy = createSameType(purpose, blankSize);
    // Shared until either side paints: QImage detaches on the first write, so a history snapshot of a
    // camera-size picture costs no second picture until the layer really changes.
    copy->m_image = m_image;
    if (isPictureDeferred())
        copy->m_encoded = m_encoded;
    copy->m_rect = m_rect;
    copy->addRotation(m_rotation);
    copy->saveRelativeGeometry();
    return copy;
}

QByteArray ImageLayer::encodedPicture() const
{
    if (isPictureDeferred() || (!m_encoded.png.isEmpty() && !m_image.isNull() && m_image.cacheKey() == m_encoded.key))
        return m_encoded.png;
    return QByteArray();
}

void ImageLayer::keepEncodedPicture(QByteArray png, qint64 key)
{
    if (m_image.isNull() || m_image.cacheKey() != key || png.isEmpty())
        return;
    m_encoded = EncodedPicture{std::move(png), key, m_image.size(), false};
}

void ImageLayer::deferPicture(QByteArray png, QSize size)
{
    m_image = QImage();
    m_encoded = EncodedPicture{std::move(png), 0, size, true};
}

bool ImageLayer::decodeDeferredPicture()
{
    if (!isPictureDeferred())
        return true;
    QImage picture;
    if (!RecordStream::decodePicture(m_encoded.png, picture) || picture.size() != m_encoded.size)
        return false;
    m_image = std::move(picture);
    m_encoded.key = m_image.cacheKey();
    m_encoded.deferred = false;
    return true;
}

void ImageLayer::releaseDecodedPicture()
{
    if (m_image.isNull() || m_encoded.png.isEmpty() || m_image.cacheKey() != m_encoded.key)
        return;
    m_image = QImage();
    m_encoded.deferred = true;
}
