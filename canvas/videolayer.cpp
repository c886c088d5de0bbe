/*
 * Shows a video as a still with a play button painted over it; the file name lives in the media
 * claim, the picture in the base layer.
 */
#include "videolayer.h"

#include <QPainter>

VideoLayer::VideoLayer(QString fileName, QImage thumbnail) : VideoLayer(fileName, defaultSize(), thumbnail, false) {}

VideoLayer::VideoLayer(QString fileName, QSize size, QImage thumbnail, bool copy)
    : ImageLayer(size, nullptr), m_media(fileName, copy)
{
    setType(ImageLayerVideo);
    // copy() gives the layer pixels of its own even when the conversion has nothing to change.
    if (thumbnail.isNull())
        image().fill(Qt::black);
    else
        image() = thumbnail.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy();
    setFinished(true);
    emit loadedThumbnail();
}

void VideoLayer::paint(QPainter* painter)
{
    ImageLayer::paint(painter);
    m_playButton.paint(painter, rect());
}

size_t VideoLayer::appearanceKey() const
{
    size_t key = ImageLayer::appearanceKey();
    // Mixing in the button's key lets a change of the button alone alter the layer's key.
    combineKey(key, m_playButton.appearanceKey());
    return key;
}

ImageLayer* VideoLayer::createSameType(CopyPurpose purpose, QSize) const
{
    // An empty shell: makeCopy() gives it this layer's picture.
    return new VideoLayer(fileName(), QSize(), QImage(), purpose == CopyPurpose::History);
}
