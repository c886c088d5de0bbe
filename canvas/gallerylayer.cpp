/*
 * Shows the first picture of a gallery with a play button over it. The public constructor loads
 * and scales that picture once; ImageLayer::paint() then calls drawPicture() unless its cached
 * drawing still fits. Copies use the shell constructor, which reads no file.
 */
#include "gallerylayer.h"

#include "layersprite.h"

#include <QPainter>

GalleryLayer::GalleryLayer(QStringList files, QSize size)
    : ImageLayer(size, nullptr), m_files(files), m_targetSize(size)
{
    setType(ImageLayerGallery);
    QImage picture;
    if (!m_files.isEmpty())
        picture = LayerSprite::fitted(m_files.first(), size);
    if (picture.isNull())
        picture = LayerSprite::fitted(QStringLiteral(":/files/gallery_viewer_no_file.svg"), size);
    if (!picture.isNull())
        image() = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    setFinished(true);
}

GalleryLayer::GalleryLayer(QStringList files, QSize targetSize, CopyShell)
    : ImageLayer(QSize(), nullptr), m_files(files), m_targetSize(targetSize)
{
    setType(ImageLayerGallery);
    setFinished(true);
}

void GalleryLayer::paint(QPainter* painter)
{
    ImageLayer::paint(painter);
    // Drawn outside the layer's transform, so the button is neither rotated nor mirrored with the
    // picture.
    m_playButton.paint(painter, rect());
}

void GalleryLayer::drawPicture(QPainter* painter, const QImage& picture)
{
    const QSize box(int(rect().width()), int(rect().height()));
    if (box.isEmpty() || picture.isNull())
        return;
    // A 400x200 picture in a 100x100 box becomes 100x50.
    QRect target(QPoint(0, 0), picture.size().scaled(box, Qt::KeepAspectRatio));
    target.moveCenter(rect().center().toPoint());
    painter->drawImage(target, picture);
}

size_t GalleryLayer::appearanceKey() const
{
    size_t key = ImageLayer::appearanceKey();
    // A change to the button alone must also change the key.
    combineKey(key, m_playButton.appearanceKey());
    return key;
}

ImageLayer* GalleryLayer::createSameType(CopyPurpose, QSize) const
{
    // The first picture is not read again: a copy takes this layer's picture.
    return new GalleryLayer(m_files, m_targetSize, CopyShell());
}
