#pragma once

#include "imagelayer.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QUrl>

class QPainter;

// Draws a spread: its layers, its page decoration (the cover mark on spread 0, the page numbers
// 2i and 2i + 1 on spread i) and its background. The canvas, the booklet printer, the PDF book and
// the image export all draw through these functions, so a spread looks the same everywhere.
namespace SpreadPainter {

// How far above the bottom the cover mark's top edge lies, in mark heights.
constexpr double kMarkLiftOnCanvas = 1.5;
constexpr double kMarkLiftOnPaper = 1.3;

// Every layer that still exists, bottom first.
void paintLayers(QPainter* painter, const QList<QPointer<ImageLayer>>& layers);

// The cover mark, centred on the middle of the left page (the back cover).
void paintCoverMark(QPainter* painter, QSizeF size, double markLift);
// Where paintCoverMark() puts the mark.
QRect coverMarkRect(QSizeF size, double markLift);
// The mark rendered once at its own size, for a painter that shows it unscaled at every repaint.
const QImage& coverMarkPicture();

// The two page numbers of spread index >= 1; nothing for the cover spread.
void paintPageNumbers(QPainter* painter, QSizeF size, int index);

// The background under everything already painted (destination-over), centred.
void paintBackground(QPainter* painter, QSizeF size, const QImage& background);

// The background of a spread as printed and exported: the picture the URL names (a resource or a
// local file), scaled smoothly to the canvas size in whole pixels with its aspect ratio kept. Null
// when the URL is empty or the picture does not load.
QImage loadBackground(const QUrl& url, QSize canvasSize);

struct Options
{
    int index = 0;           // position of the spread in the book; 0 is the cover spread
    bool pageNumbers = true; // draw the page numbers on inner spreads
    double markLift = kMarkLiftOnPaper;
    bool decoration = true; // false: neither the cover mark nor page numbers
};

// The whole spread in one go, as printed and exported: background, layers, decoration, each drawn
// over the one before. Paged devices (PDF, printer) have no Porter-Duff modes, so unlike the canvas
// this never draws the background under what is already painted.
void paintSpread(QPainter* painter, QSizeF size, const QList<QPointer<ImageLayer>>& layers, const QImage& background,
                 const Options& options);

} // namespace SpreadPainter
