#pragma once

#include "imagelayer.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>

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

struct Options
{
    int index = 0;           // position of the spread in the book; 0 is the cover spread
    bool pageNumbers = true; // draw the page numbers on inner spreads
    double markLift = kMarkLiftOnPaper;
};

// The whole spread in one go, as printed and exported: layers, decoration, background.
void paintSpread(QPainter* painter, QSizeF size, const QList<QPointer<ImageLayer>>& layers, const QImage& background,
                 const Options& options);

} // namespace SpreadPainter
