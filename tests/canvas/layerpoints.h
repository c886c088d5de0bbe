#pragma once

// Where a click hits a layer: the first pixel of its picture, row by row, whose alpha exceeds
// `minAlpha`, in canvas coordinates for an unrotated layer whose picture is its rectangle's size.

#include "imagelayer.h"

#include <QPoint>

inline QPoint firstOpaquePoint(const ImageLayer* layer, int minAlpha = 0)
{
    const QImage& picture = layer->image();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) > minAlpha)
                return QPoint(x, y) + layer->rect().topLeft().toPoint();
        }
    }
    return QPoint(-1, -1);
}
