#include "imagelayer.h"

#include <QPainter>

#include <algorithm>
#include <atomic>

namespace {

QImage premultipliedCopy(const QImage& picture)
{
    // convertToFormat() shares the data when the format already matches; copy() never does.
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy();
}

void sortByPointer(ImageLayer::GroupEntry& members)
{
    std::sort(members.begin(), members.end(), [](const QPointer<ImageLayer>& a, const QPointer<ImageLayer>& b) {
        return std::less<const ImageLayer*>()(a.data(), b.data());
    });
}

} // namespace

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
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    const QPointF centre = m_rect.center();
    painter->translate(centre);
    if (m_mirrored) {
        painter->scale(-1, 1);
        painter->rotate(-m_rotation);
    } else {
        painter->rotate(m_rotation);
    }
    painter->translate(-centre);

    drawPicture(painter, picture);
    painter->restore();
}

void ImageLayer::drawPicture(QPainter* painter, const QImage& picture)
{
    // The scaled copy only sets the resampling quality: it is stretched over the whole rectangle
    // even when the aspect ratios differ.
    const QSize target(int(m_rect.width()), int(m_rect.height()));
    if (target.isEmpty() || picture.isNull())
        return;
    const QImage scaled = picture.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawImage(m_rect, scaled);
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
    copy->m_image = m_image.copy();
    copy->m_rect = m_rect;
    copy->addRotation(m_rotation);
    copy->saveRelativeGeometry();
    return copy;
}
