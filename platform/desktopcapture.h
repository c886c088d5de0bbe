#pragma once

#include <QImage>
#include <QRect>

// Capture of a desktop rectangle.
namespace DesktopCapture {

// The pixels of the desktop rectangle (logical coordinates of the primary screen's desktop) as an
// opaque 32-bit ARGB image of exactly the rectangle's size. Parts outside the desktop are black.
QImage grab(const QRect& area);

} // namespace DesktopCapture
