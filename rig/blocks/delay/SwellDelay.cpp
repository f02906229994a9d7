/*
 * Shapes the input ahead of the delay line: two envelopes per channel detect an onset, which pulls
 * that channel's gain down before it climbs again. The gain starts at zero after a reset, so the
 * first sound swells in too.
 */
#include "rig/blocks/delay/SwellDelay.h"

#include "rig/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace rig
{
void SwellDelay::machineReset()
{
    channels = {};
}

void SwellDelay::prepareBlock (int)
{
    fallFactor = (float) std::exp (-1.0 / (0.004 * rate));
    // A rise of 0.6 s gives a time constant of 0.198 s, so the gain reaches about 95 % in that
    // time.
    riseStep = (float) (1.0 - std::exp (-1.0 / (std::max ((double) value (delayParam::swell::rise), 0.1) * 0.33 * rate)));
}

float SwellDelay::shapeInput (int channel, float x)
{
    auto& state = channels[(size_t) channel];
    const float level = std::abs (x);
    follow (state.fastEnvelope, level, state.fastEnvelope < level ? 0.6f : 0.999f);
    follow (state.slowEnvelope, level, state.slowEnvelope < level ? 0.9995f : 0.99995f);

    // An onset ducks the gain in 4 ms; afterwards it rises back towards 1 over the rise time.
    if (state.fastEnvelope > 0.01f && state.fastEnvelope > 2.2f * state.slowEnvelope + 0.003f)
        state.ducking = true;
    if (state.ducking)
    {
        state.gain *= fallFactor;
        if (state.gain < 0.01f)
            state.ducking = false;
    }
    else
    {
        state.gain += (1.0f - state.gain) * riseStep;
    }
    return x * state.gain * state.gain;
}
} // namespace rig
