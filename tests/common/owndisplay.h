#pragma once

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// Tests that read the screen run on an X display of their own (a fresh Xvfb through xvfb-run -a), so
// windows of tests running in parallel never show in what they read. Call first thing in main():
// it runs the test again under xvfb-run and returns only inside that run.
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
