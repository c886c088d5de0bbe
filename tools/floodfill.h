#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRgb>

class QPaintDevice;

// Finds the 4-connected region of `source` whose pixels are close in colour to the seed pixel and
// paints it into `target` (fill) or cuts it out of `target` (erase). Pixels are compared as the
// stored 32-bit values, so a premultiplied picture is compared in its premultiplied values. Source
// and target may be the same picture: the region is found completely before anything is drawn.
// A seed outside the source does nothing.
class FloodFill : public QObject
{
    Q_OBJECT

public:
    FloodFill() = delete;

    // Paints the region with `color` (non-premultiplied ARGB, alpha included) over `target`.
    static void fill(const QImage& source, QPaintDevice* target, QPoint seed, QRgb color, int tolerance);
    // Removes the region from `target` in proportion to the alpha of `color`.
    static void erase(const QImage& source, QPaintDevice* target, QPoint seed, QRgb color, int tolerance);
};
