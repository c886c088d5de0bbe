#pragma once

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// Tests that read the screen run on an X display of their own (a fresh Xvfb through xvfb-run -a), so
// windows of tests running in parallel never show in what they read. Call first thing in main():
// it runs the test again under xvfb-run and returns only inside that run. The test runner gives a
// test on the X platform a display of its own already (and sets PAGEMOOR_OWN_DISPLAY): there this
// returns at once, and it serves the tests that run offscreen yet read the screen, and a test
// binary started by hand.
inline void runOnOwnDisplay(char** argv)
{
    if (qEnvironmentVariableIsSet("PAGEMOOR_OWN_DISPLAY"))
        return;
    setenv("PAGEMOOR_OWN_DISPLAY", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1920x1080x24 -nolisten tcp")};
    for (char** arg = argv; *arg; ++arg)
        args.push_back(*arg);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    perror("xvfb-run");
    std::exit(127);
}
