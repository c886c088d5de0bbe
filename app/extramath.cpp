/*
 * Stateless float helpers for linear mapping and interpolation.
 */
#include "extramath.h"

#include <cfloat>
#include <cmath>

ExtraMath::ExtraMath(QObject* parent) : QObject(parent) {}

float ExtraMath::ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp)
{
    // Avoids dividing by a zero-width range; the tolerance is absolute, whatever the size of the
    // inputs.
    if (double(std::fabs(inputMin - inputMax)) < double(FLT_EPSILON))
        return outputMin;
    float out = (value - inputMin) / (inputMax - inputMin) * (outputMax - outputMin) + outputMin;
    if (clamp) {
        // The output range may run downwards: for 10 to 0 the limits become 0 and 10.
        const float low = std::fmin(outputMin, outputMax);
        const float high = std::fmax(outputMin, outputMax);
        out = std::fmin(std::fmax(out, low), high);
    }
    return out;
}

float ExtraMath::ofLerp(float start, float stop, float amt)
{
    // amt is not clamped: from 10 to 20, 0.5 gives 15 and 1.5 gives 25.
    return start + (stop - start) * amt;
}
