#include "screenshotvideofilter.h"

#include <QMutexLocker>

ScreenshotVideoFilter::ScreenshotVideoFilter(QObject* parent) : QAbstractVideoFilter(parent) {}

QVideoFilterRunnable* ScreenshotVideoFilter::createFilterRunnable()
{
    return new ScreenshotVideoFilterRunnable(this);
}

void ScreenshotVideoFilter::start(qint64 seekTargetMs)
{
    QMutexLocker lock(&mutex);
    armed = true;
    targetUs = qMax<qint64>(0, seekTargetMs) * 1000;
}

void ScreenshotVideoFilter::stop()
{
    QMutexLocker lock(&mutex);
    armed = false;
}

bool ScreenshotVideoFilter::takeFrame(const QVideoFrame& frame)
{
    QMutexLocker lock(&mutex);
    if (!armed)
        return false;
    // Players deliver frames from before the seek (frame 0 of an H.264 clip) while the seek is on
    // its way; a frame without a time cannot be placed and is taken as it comes.
    if (frame.startTime() >= 0 && frame.startTime() < targetUs)
        return false;
    armed = false;
    return true;
}

QImage ScreenshotVideoFilter::frameImage(QVideoFrame& frame)
{
    if (!frame.isValid())
        return QImage();
    const QImage::Format format = QVideoFrame::imageFormatFromPixelFormat(frame.pixelFormat());
    if (format != QImage::Format_Invalid) {
        if (!frame.map(QAbstractVideoBuffer::ReadOnly))
            return QImage();
        // Wrapping the mapped bits and copying: the frame is unmapped long before the picture is used.
        const QImage wrapped(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(), format);
        QImage copy = wrapped.copy();
        frame.unmap();
        return copy;
    }
    // Planar YUV and the like: Qt converts them, and the result owns its pixels.
    return frame.image().copy();
}

ScreenshotVideoFilterRunnable::ScreenshotVideoFilterRunnable(ScreenshotVideoFilter* filter) : filter(filter) {}

QVideoFrame ScreenshotVideoFilterRunnable::run(QVideoFrame* input, const QVideoSurfaceFormat&, RunFlags)
{
    if (input && filter->takeFrame(*input)) {
        const QImage picture = ScreenshotVideoFilter::frameImage(*input);
        // Queued also when the scene graph renders on the GUI thread (the basic render loop): the
        // receiver changes the player's source, which waits on the video node being updated here.
        ScreenshotVideoFilter* const target = filter;
        if (!picture.isNull())
            QMetaObject::invokeMethod(
                target, [target, picture] { emit target->finished(picture); }, Qt::QueuedConnection);
        else
            filter->start(input->startTime() / 1000); // an unreadable frame: wait for the next one
    }
    return input ? *input : QVideoFrame();
}
