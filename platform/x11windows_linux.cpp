/*
 * Answers questions about X11 windows, each over a display connection of its own that lives for
 * one call. findWindow() takes the candidates from topLevelWindows() and filters them by process
 * id, then visibility, then title; title() shares windowTitle() with it. Since windows belong to
 * other programs and can vanish between two requests, a failed read counts as an empty result and
 * the search simply moves on.
 */
#include "x11windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>
#include <vector>

namespace {

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// An own connection for one query; X errors during it (a window vanishing between listing and
// reading) are ignored instead of ending the process through Xlib's default handler.
class Connection
{
public:
    // The error handler belongs to the whole process, not to this display. It is replaced even
    // when no display opens, and the destructor puts the old one back in either case. Nested
    // objects must therefore end in reverse order.
    Connection() : m_display(XOpenDisplay(nullptr)) { m_previous = XSetErrorHandler(ignoreXError); }
    ~Connection()
    {
        if (m_display) {
            // Brings in errors of requests still under way while ignoreXError is installed.
            XSync(m_display, False);
            XCloseDisplay(m_display);
        }
        XSetErrorHandler(m_previous);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return m_display; }

private:
    Display* m_display;
    XErrorHandler m_previous;
};

// A property as a list of 32-bit items (Xlib hands them out as longs).
std::vector<unsigned long> cardinals(Display* display, Window window, const char* name, Atom type)
{
    std::vector<unsigned long> result;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // True means look up only: if the atom does not exist on the server, no window can carry the
    // property.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return result;
    // The length counts 32-bit units, so at most 65536 items are read. A property of another type
    // comes back with count 0 and gives an empty list.
    if (XGetWindowProperty(display, window, atom, 0, 1 << 16, False, type, &actualType, &actualFormat, &count, &after,
                           &data) == Success &&
        data && actualFormat == 32) {
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        result.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return result;
}

QString windowTitle(Display* display, Window window)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    QString title;
    // 4096 units of 32 bits allow 16384 bytes of title; anything longer is cut.
    if (netName != None && utf8 != None &&
        XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &actualType, &actualFormat, &count, &after,
                           &data) == Success &&
        data && actualFormat == 8)
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    if (data)
        XFree(data);
    // Only a missing or empty UTF-8 title falls through to the older WM_NAME, which is decoded in
    // the local 8-bit encoding.
    if (!title.isEmpty())
        return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

std::vector<Window> topLevelWindows(Display* display)
{
    const Window root = DefaultRootWindow(display);
    const std::vector<unsigned long> clients = cardinals(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
    if (!clients.empty())
        return std::vector<Window>(clients.begin(), clients.end());
    std::vector<Window> result;
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parentReturn, &children, &count) && children)
        result.assign(children, children + count);
    if (children)
        XFree(children);
    return result;
}

} // namespace

namespace X11Windows {

quint64 findWindow(qint64 pid)
{
    if (pid <= 0)
        return 0;
    Connection connection;
    Display* display = connection.display();
    if (!display)
        return 0;
    for (Window window : topLevelWindows(display)) {
        const std::vector<unsigned long> owner = cardinals(display, window, "_NET_WM_PID", XA_CARDINAL);
        // Windows that do not state a process id are skipped, so a program that never sets the
        // property is not found.
        if (owner.empty() || qint64(owner.front()) != pid)
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        if (windowTitle(display, window).isEmpty())
            continue;
        return window;
    }
    return 0;
}

bool isWindow(quint64 window)
{
    if (window == 0)
        return false;
    Connection connection;
    if (!connection.display())
        return false;
    XWindowAttributes attributes;
    // For a destroyed window the server's error goes to ignoreXError and the call returns 0.
    return XGetWindowAttributes(connection.display(), Window(window), &attributes) != 0;
}

QString title(quint64 window)
{
    if (window == 0)
        return QString();
    Connection connection;
    if (!connection.display())
        return QString();
    return windowTitle(connection.display(), Window(window));
}

} // namespace X11Windows
