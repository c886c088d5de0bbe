#pragma once

#include <QString>
#include <QtGlobal>

// Top-level windows of the X11 desktop.
namespace X11Windows {

// The first top-level window, in the window manager's client order (_NET_CLIENT_LIST, else the
// root window's children in stacking order), whose _NET_WM_PID is pid and which is viewable and has
// a non-empty title; 0 when there is none or no display can be opened.
quint64 findWindow(qint64 pid);

// Whether the window still exists. A window destroyed meanwhile is no window, never an X error.
bool isWindow(quint64 window);

// The window's title (_NET_WM_NAME, else WM_NAME); empty when it has none or does not exist.
QString title(quint64 window);

} // namespace X11Windows
