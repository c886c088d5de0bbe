#pragma once

// Test clips made by ffmpeg: 0.5 s red, 1.5 s green, 1 s blue, so a third of the length (1 s) falls
// in the middle of the green part.
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace VideoClips {

// Writes the clip to `path`; "mp4" gives H.264, "avi" MJPEG. False when ffmpeg failed.
inline bool make(const QString& path, const QString& kind, const QString& size = QStringLiteral("320x240"))
{
    QStringList args{"-y", "-v", "error"};
    const QStringList parts{"red:d=0.5", "green:d=1.5", "blue:d=1"};
    for (const QString& part : parts) {
        const QStringList p = part.split(':');
        args << "-f" << "lavfi" << "-i" << QString("color=c=%1:s=%2:r=25:%3").arg(p[0], size, p[1]);
    }
    args << "-filter_complex" << "[0][1][2]concat=n=3:v=1:a=0";
    if (kind == "mp4")
        args << "-c:v" << "libx264" << "-pix_fmt" << "yuv420p";
    else
        args << "-c:v" << "mjpeg" << "-q:v" << "3";
    args << path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Whether the picture's middle is the green of the clip (#008000, within coding error).
inline bool isClipGreen(const QImage& picture)
{
    if (picture.isNull())
        return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return c.red() < 40 && c.blue() < 40 && c.green() > 100 && c.green() < 160;
}

} // namespace VideoClips
