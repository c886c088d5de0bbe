#pragma once

// The pointer's picture as the X server shows it, whichever program set it.

#include <QImage>

// Empty when the X server cannot be reached or does not tell.
QImage pointerPicture();
