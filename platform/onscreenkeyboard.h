#pragma once

#include <QString>

// The system's on-screen keyboard.
namespace OnScreenKeyboard {

// Starts the keyboard program when it is on PATH, without waiting for it. Returns whether it started.
bool start(const QString& program);

} // namespace OnScreenKeyboard
