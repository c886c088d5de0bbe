#include "pointerpicture.h"

// Xlib's macros (None, Bool, CursorShape ...) stay in this file, away from Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

QImage pointerPicture()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return QImage();
    QImage picture;
    if (XFixesCursorImage* cursor = XFixesGetCursorImage(display)) {
        picture = QImage(cursor->width, cursor->height, QImage::Format_ARGB32);
        for (int y = 0; y < cursor->height; ++y)
            for (int x = 0; x < cursor->width; ++x)
                picture.setPixel(x, y, quint32(cursor->pixels[y * cursor->width + x]));
        XFree(cursor);
    }
    XCloseDisplay(display);
    return picture;
}
