#include "animatedlayer.h"

#include "openablefile.h"
#include "picturefile.h"

#include <QBuffer>
#include <QFile>
#include <QMovie>
#include <QPainter>

AnimatedLayer::AnimatedLayer(QString fileName, QSize size, bool copy, bool looped)
    : ImageLayer(size, nullptr), m_media(fileName, copy), m_looped(looped)
{
    setType(ImageLayerAnimated);
    const QString path = m_media.fullPath();
    // The name may come from a record: only a regular file is read, and a first frame beyond the
    // decoding budget is not (the layer then shows nothing).
    const QImage firstFrame = PictureFile::whole(path, PictureFile::budget);
    image() = firstFrame.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy();
    rect() = QRectF(image().rect());
    setFinished(true);
    emit loopedChanged();
}

AnimatedLayer::AnimatedLayer(QString fileName, bool copy, bool looped, CopyShell)
    : ImageLayer(QSize(), nullptr), m_media(fileName, copy), m_looped(looped)
{
    setType(ImageLayerAnimated);
    setFinished(true);
}

AnimatedLayer::~AnimatedLayer()
{
    releaseMovie();
}

void AnimatedLayer::paint(QPainter* painter)
{
    paintPicture(painter, currentPicture());
}

size_t AnimatedLayer::appearanceKey() const
{
    return pictureAppearanceKey(currentPicture());
}

QImage AnimatedLayer::currentPicture() const
{
    if (m_movie && !m_frame.isNull())
        return m_frame;
    return image();
}

ImageLayer* AnimatedLayer::createSameType(CopyPurpose purpose, QSize) const
{
    // Copies always loop, whatever this layer does.
    return new AnimatedLayer(fileName(), purpose == CopyPurpose::History, true, CopyShell());
}

void AnimatedLayer::loadMovie()
{
    if (m_movie)
        return;
    const QString path = fullPath();
    if (!isOpenableFile(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_fileBytes = file.readAll();
    m_buffer = std::make_unique<QBuffer>(&m_fileBytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = std::make_unique<QMovie>(m_buffer.get());
    connect(m_movie.get(), &QMovie::frameChanged, this, &AnimatedLayer::frameChanged_Handler);
    connect(m_movie.get(), &QMovie::finished, this, &AnimatedLayer::movieFinished);
    if (m_looped) {
        play();
    } else {
        m_playing = false;
        emit loopedChanged();
    }
}

void AnimatedLayer::releaseMovie()
{
    if (!m_movie)
        return;
    m_playing = false;
    m_movie->stop();
    m_movie->disconnect(this);
    m_movie.reset();
    m_frame = QImage();
    m_buffer->close();
    m_buffer.reset();
    m_fileBytes.clear();
}

void AnimatedLayer::play()
{
    if (!m_movie || m_playing)
        return;
    m_playing = true;
    // A stopped movie starts from its first frame by itself; jumping there first would load frame
    // 0 and let start() show frame 1 at once.
    if (m_movie->state() != QMovie::NotRunning)
        m_movie->jumpToFrame(0);
    m_movie->start();
}

void AnimatedLayer::stopPlaying()
{
    m_playing = false;
    m_movie->stop();
}

void AnimatedLayer::setLooped(bool looped)
{
    m_looped = looped;
    if (m_movie) {
        if (looped)
            play();
        else if (m_playing)
            stopPlaying();
    }
    emit loopedChanged();
}

void AnimatedLayer::setPressed(bool pressed)
{
    if (pressed == m_pressed || m_looped)
        return;
    m_pressed = pressed;
    if (pressed)
        play();
    else if (m_movie)
        stopPlaying();
}

bool AnimatedLayer::containsPoint(int x, int y) const
{
    return rect().contains(QPointF(x, y));
}

void AnimatedLayer::frameChanged_Handler(int frameNumber)
{
    if (m_movie) {
        m_frame = m_movie->currentImage();
        emit currentPictureChanged();
    }
    // Looping and pressed playback of a GIF that plays a finite number of times goes on in
    // movieFinished(), after the last frame has been shown for its delay.
    if (!m_movie || frameNumber != m_movie->frameCount() - 1 || m_looped || m_pressed)
        return;
    stopPlaying();
}

void AnimatedLayer::movieFinished()
{
    // A stopped movie starts again from its first frame.
    if (m_playing && (m_looped || m_pressed))
        m_movie->start();
    else
        m_playing = false;
}
