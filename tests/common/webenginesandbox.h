#pragma once

#include <QtGlobal>

#include <unistd.h>

// The web engine's sandbox refuses to start for root and takes the whole process down with it. The
// program's start script turns it off for root; a test that starts the web engine does the same
// itself, first thing in main(), so it runs alike from CTest and by hand.
inline void allowWebEngineAsRoot()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
