#pragma once

#include <QImage>
#include <QRect>

// Capture of a desktop rectangle.
namespace DesktopCapture {

// The pixels of the desktop rectangle (logical coordinates of the primary screen's desktop) as an
// opaque 32-bit ARGB image of exactly the rectangle's size. Parts outside the desktop are black.
QImage grab(const QRect& area);

// One picture of the primary screen's whole desktop, kept until released: while it is held, grab()
// cuts from it instead of reading the screen, so a tool drawn over the desktop never shows in what
// it cuts. GUI thread only.
void holdSnapshot();
void releaseSnapshot();
// The held picture (logical size of the desktop), null when none is held.
QImage heldSnapshot();

} // namespace DesktopCapture
