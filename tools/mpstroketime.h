#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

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

// Distance in surface pixels within which a brush counts as resting on its pointer.
constexpr float settledDistance = 0.5f;
// Steps given at most to bring a brush to rest: its slow tracking can follow inputs other than
// time, so one step computed from the base value may fall short.
constexpr int maxSettleSteps = 4;

// Engine time that brings a brush with the slow-tracking base value `slowTracking` from `distance`
// pixels behind its pointer to within settledDistance of it: each step closes the gap by the factor
// exp(-100 t / slowTracking). Kept within 1 ms and 1 s; the engine starts a new stroke, painting
// nothing, after 5 s.
inline double settleTimeStep(float slowTracking, float distance)
{
    const double step = slowTracking / 100.0 * std::log(std::max(distance, settledDistance) / settledDistance);
    return std::clamp(step, 0.001, 1.0);
}
