/*
 * Opens a short-lived XCB connection, turns the selection's name into an atom and asks for its
 * owner; an owner means a compositor runs.
 */
#include "compositor.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>

namespace Compositor {

// A compositing manager owns the selection "_NET_WM_CM_S<screen>" (EWMH).
bool isRunning()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (!connection || xcb_connection_has_error(connection)) {
        // XCB wants even a connection in an error state disconnected, or its memory leaks.
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    // The screen number comes from the display name: ":0.1" gives screen 1 and the name
    // "_NET_WM_CM_S1".
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    bool running = false;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
                              nullptr);
    if (atom) {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        if (owner) {
            running = owner->owner != XCB_NONE;
            free(owner);
        }
        free(atom);
    }
    xcb_disconnect(connection);
    return running;
}

} // namespace Compositor
