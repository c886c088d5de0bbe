#pragma once

#include <QAbstractVideoFilter>
#include <QImage>
#include <QMutex>
#include <QVideoFilterRunnable>

// Hands one still of a playing video to QML. The filter sits in a VideoOutput's filter list; after
// start(seekTarget) it passes on the first frame whose start time is at or past the target (in
// microseconds) as a picture that owns its pixels, then nothing until the next start().
class ScreenshotVideoFilter : public QAbstractVideoFilter
{
    Q_OBJECT

public:
    explicit ScreenshotVideoFilter(QObject* parent = nullptr);

    QVideoFilterRunnable* createFilterRunnable() override;

    // Arms the filter for one frame at or past `seekTargetMs` milliseconds of the video.
    Q_INVOKABLE void start(qint64 seekTargetMs);
    Q_INVOKABLE void stop();

    // The picture of a frame, independent of the frame's memory; null when it cannot be read.
    static QImage frameImage(QVideoFrame& frame);

    // Called by the runnable on the render thread: true once for the frame to pass on.
    bool takeFrame(const QVideoFrame& frame);

signals:
    void finished(QImage result);

private:
    QMutex mutex;
    bool armed = false;
    qint64 targetUs = 0;
};

class ScreenshotVideoFilterRunnable : public QVideoFilterRunnable
{
public:
    explicit ScreenshotVideoFilterRunnable(ScreenshotVideoFilter* filter);
    QVideoFrame run(QVideoFrame* input, const QVideoSurfaceFormat& surfaceFormat, RunFlags flags) override;

private:
    ScreenshotVideoFilter* filter;
};
