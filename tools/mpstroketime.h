#pragma once

#include <QtGlobal>

// Engine time, in seconds, given to a stroke point that follows the previous one after elapsedMs
// whole milliseconds. Points within the same millisecond get 0.1 s: the engine takes a step of
// zero as a tenth of a millisecond, which makes the pointer look thousands of times faster than it
// moved and throws speed-driven brushes off.
inline double strokeTimeStep(qint64 elapsedMs)
{
    return elapsedMs == 0 ? 0.1 : elapsedMs / 1000.0;
}

// Engine time given to the first point of a stroke.
constexpr double firstStrokeTimeStep = 1.0;
