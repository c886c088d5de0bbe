#pragma once

// The kiosk browser's processes and windows as the tests see them from outside: chromium started as
// the tests start it, its main processes found through /proc, its windows asked to close as a
// window manager's close button does.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The kiosk browser as the tests start it: chromium, allowed to run as root in a container.
const QString testCommand = QStringLiteral(
    "/usr/bin/chromium --no-sandbox --no-first-run --disable-gpu --disable-dev-shm-usage --password-store=basic");

QByteArray cmdline(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool processGone(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    return status.readAll().contains("State:\tZ");
}

// Main browser processes (not their helpers) whose command line holds the marker. The launcher is a
// shell script whose subshells share its command line until it hands over to the browser binary, so
// only processes running that binary count.
QList<qint64> browserProcesses(const QByteArray& marker)
{
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray line = cmdline(pid);
        const bool browserBinary =
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QLatin1String("/chromium"));
        if (browserBinary && line.contains(marker) && !line.contains("--type=") && !processGone(pid))
            pids << pid;
    }
    return pids;
}

QStringList arguments(qint64 pid)
{
    QStringList list;
    for (const QByteArray& part : cmdline(pid).split('\0'))
        list << QString::fromLocal8Bit(part);
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

// What a window manager's close button does: WM_DELETE_WINDOW to every titled top-level window of pid.
void askWindowsToClose(qint64 pid)
{
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    int sent = 0;
    for (unsigned int i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
            ++sent;
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    XSync(display, False);
    XCloseDisplay(display);
    QVERIFY(sent > 0);
}


} // namespace
