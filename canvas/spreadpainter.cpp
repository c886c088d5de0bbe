/*
 * Composes a spread from a background picture, its layers and either the cover mark or two page
 * numbers. paintSpread() runs the steps from the bottom up, while paintBackground() can slip the
 * background under a finished painting; both share the same centring. The cover mark comes from
 * one SVG renderer, loaded on first use and shared by the functions that measure, draw and cache
 * the mark.
 */
#include "spreadpainter.h"

#include "picturefile.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace SpreadPainter {

void paintLayers(QPainter* painter, const QList<QPointer<ImageLayer>>& layers)
{
    // The loop runs over its own list, so a change to the caller's list during painting cannot
    // upset it; the QPointer check skips layers already deleted.
    const QList<QPointer<ImageLayer>> copy = layers;
    for (const QPointer<ImageLayer>& layer : copy) {
        if (layer)
            layer->paint(painter);
    }
}

static QSvgRenderer& coverMarkRenderer()
{
    static QSvgRenderer renderer(QStringLiteral(":/files/watermark.svg"));
    return renderer;
}

QRect coverMarkRect(QSizeF size, double markLift)
{
    const QSize mark = coverMarkRenderer().defaultSize();
    // A 100 x 40 mark on a 1000 x 600 spread with a lift of 1.5 lands at (200, 540), its bottom
    // edge 20 above the spread's.
    const int left = int(0.25 * size.width() - mark.width() / 2);
    const int top = int(size.height() - markLift * mark.height());
    return QRect(QPoint(left, top), mark);
}

void paintCoverMark(QPainter* painter, QSizeF size, double markLift)
{
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    coverMarkRenderer().render(painter, QRectF(coverMarkRect(size, markLift)));
    painter->restore();
}

const QImage& coverMarkPicture()
{
    static const QImage picture = [] {
        QImage image(coverMarkRenderer().defaultSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        coverMarkRenderer().render(&painter, QRectF(image.rect()));
        return image;
    }();
    return picture;
}

void paintPageNumbers(QPainter* painter, QSizeF size, int index)
{
    if (index <= 0)
        return;
    QFont font(QStringLiteral("Calibri"), -1, -1, false);
    font.setPixelSize(24);
    font.setWeight(QFont::Bold);
    // On a spread 1000 wide, index 3 puts 6 at x = 250 and 7 at x = 750. These are the left ends
    // of the texts, not their middles.
    const int quarter = int(0.25 * size.width());
    const int baseline = int(size.height() - 12);
    QPainterPath path;
    path.addText(QPointF(quarter, baseline), font, QString::number(2 * index));
    path.addText(QPointF(int(0.5 * size.width() + quarter), baseline), font, QString::number(2 * index + 1));
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(QPen(QColor(QStringLiteral("white")), 1));
    painter->setBrush(QColor(QStringLiteral("#737373")));
    painter->drawPath(path);
    painter->restore();
}

// Centred with whole-pixel halvings, in the painter's current composition mode.
static void drawCentred(QPainter* painter, QSizeF size, const QImage& background)
{
    // Each extent is halved on its own: 1001 and 600 give 500 - 300 = 200. A background larger
    // than the page gets a negative offset and overhangs.
    const QSize whole = size.toSize();
    painter->drawImage(QPoint(whole.width() / 2 - background.width() / 2, whole.height() / 2 - background.height() / 2),
                       background);
}

void paintBackground(QPainter* painter, QSizeF size, const QImage& background)
{
    if (background.isNull())
        return;
    // The painter keeps this mode after the call, so later drawing also goes underneath unless the
    // caller restores it.
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOver);
    drawCentred(painter, size, background);
}

QImage loadBackground(const QUrl& url, QSize canvasSize)
{
    if (url.isEmpty() || canvasSize.isEmpty())
        return QImage();
    const QString path = PictureFile::pathOf(url);
    if (path.isEmpty())
        return QImage();
    // Decoded no larger than the page, whatever the file's own size.
    const QImage picture = PictureFile::fitted(path, canvasSize);
    if (picture.isNull())
        return QImage();
    // One matching side means the picture already fits: for an 800 x 600 canvas, 800 x 450 is
    // returned as it is, while 400 x 300 is enlarged.
    if (picture.width() == canvasSize.width() || picture.height() == canvasSize.height())
        return picture;
    return picture.scaled(canvasSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void paintSpread(QPainter* painter, QSizeF size, const QList<QPointer<ImageLayer>>& layers, const QImage& background,
                 const Options& options)
{
    painter->save();
    if (!background.isNull())
        drawCentred(painter, size, background);
    paintLayers(painter, layers);
    if (options.decoration) {
        // The pageNumbers option has no say over the cover mark; only `decoration` turns that off.
        if (options.index == 0)
            paintCoverMark(painter, size, options.markLift);
        else if (options.pageNumbers)
            paintPageNumbers(painter, size, options.index);
    }
    painter->restore();
}

} // namespace SpreadPainter
