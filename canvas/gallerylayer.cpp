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

void GalleryLayer::paint(QPainter* painter)
{
    ImageLayer::paint(painter);
    m_playButton.paint(painter, rect());
}

void GalleryLayer::drawPicture(QPainter* painter, const QImage& picture)
{
    const QSize box(int(rect().width()), int(rect().height()));
    if (box.isEmpty() || picture.isNull())
        return;
    QRect target(QPoint(0, 0), picture.size().scaled(box, Qt::KeepAspectRatio));
    target.moveCenter(rect().center().toPoint());
    painter->drawImage(target, picture);
}

ImageLayer* GalleryLayer::createSameType(CopyPurpose, QSize) const
{
    return new GalleryLayer(m_files, m_targetSize);
}
