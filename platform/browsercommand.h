#pragma once

#include <QString>

// Where the kiosk browser comes from.
namespace BrowserCommand {

// The kiosk browser's command line: the configured command of the build, else the first of
// "microsoft-edge" and "chromium" found on PATH (as its absolute path); empty when there is none.
QString kioskCommand();

} // namespace BrowserCommand
