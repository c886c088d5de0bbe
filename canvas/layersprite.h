#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Pictures that layers draw from files and resources.
namespace LayerSprite {

// The picture at `path` scaled to fit `box` with its aspect ratio kept (smoothly); vector pictures
// are rendered at that size. A null picture when nothing can be read or the box is empty.
QImage fitted(const QString& path, const QSize& box);

// Draws the picture at `path` onto `target`, fitted to it, centred and moved down by `yShift`
// pixels (negative: up), with antialiasing.
void drawCentred(QImage& target, const QString& path, double yShift = 0);

} // namespace LayerSprite
