#pragma once

// Test pictures whose left and right halves differ, so mirrors and crops show which half is left.

#include <QColor>
#include <QImage>
#include <QPainter>

// Left half `left`, right half `right`, premultiplied as the image editor keeps its pictures.
inline QImage halves(QSize size, QColor left, QColor right)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(right);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), left);
    return image;
}
