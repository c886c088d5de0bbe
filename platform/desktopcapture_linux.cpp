/*
 * Cuts desktop rectangles out of one shared picture or, when none is held, straight from the
 * screen. holdSnapshot() fills that picture through grab() itself, and until releaseSnapshot()
 * empties it, later grabs only copy from memory. A grab of a non-empty rectangle starts from an
 * opaque black image, so whatever the source does not cover stays black.
 */
#include "desktopcapture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

QImage& held()
{
    static QImage snapshot;
    return snapshot;
}

} // namespace

namespace DesktopCapture {

void holdSnapshot()
{
    // Must be emptied first, otherwise grab() below would cut the new picture out of the old one.
    held() = QImage();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    held() = grab(screen->geometry());
}

void releaseSnapshot()
{
    held() = QImage();
}

QImage heldSnapshot()
{
    return held();
}

QImage grab(const QRect& area)
{
    if (area.width() <= 0 || area.height() <= 0)
        return QImage(qMax(area.width(), 0), qMax(area.height(), 0), QImage::Format_ARGB32);

    QImage result(area.size(), QImage::Format_ARGB32);
    result.fill(Qt::black);
    if (!held().isNull()) {
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), held(), area);
        return result;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return result;

    // The root window is grabbed in device pixels; the caller's rectangle is logical.
    const qreal ratio = screen->devicePixelRatio();
    const QPixmap pixmap = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (pixmap.isNull())
        return result;
    QImage captured = pixmap.toImage();
    if (!qFuzzyCompare(ratio, 1.0))
        captured = captured.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // RGB32 drops any alpha of the grab, so Source mode leaves the result opaque.
    painter.drawImage(0, 0, captured.convertToFormat(QImage::Format_RGB32));
    painter.end();
    return result;
}

} // namespace DesktopCapture
