#include "rig/blocks/reverb/PitchVoice.h"

#include "rig/dsp/CycleSine.h"

#include <algorithm>
#include <cmath>

namespace rig
{
void PitchVoice::prepare (double sampleRate)
{
    const double windowSamples = std::round (0.05 * sampleRate);
    window = std::max (1.0, windowSamples);
    ring.setSize (2 * (int) std::round (0.06 * sampleRate) + 8);
    phase = 0.0;
}

void PitchVoice::reset() noexcept
{
    ring.clear();
    phase = 0.0;
}

float PitchVoice::tap (double position) const noexcept
{
    const double whole = std::floor (position);
    const auto index = (int) whole;
    const auto t = (float) (position - whole);
    const float a = ring.at (index);
    return a + (ring.at (index + 1) - a) * t;
}

float PitchVoice::process (float x) noexcept
{
    ring.write (x);
    const double newest = ring.getWriteIndex() - 1;

    double otherPhase = phase + 0.5;
    if (otherPhase >= 1.0)
        otherPhase -= 1.0;

    const float first = tap (newest - (phase * window + 2.0));
    const float second = tap (newest - (otherPhase * window + 2.0));
    // Half a sweep apart, the second tap's window sin^2 (pi (phase + 1/2)) = cos^2 (pi phase) is what the
    // first's leaves of one: a single sine, taken over the nearer quarter of its half cycle.
    const double nearer = phase > 0.5 ? 1.0 - phase : phase;
    const float sine = quarterCycleSine ((float) (0.5 * nearer));
    const float fadeFirst = sine * sine;
    const float out = fadeFirst * first + (1.0f - fadeFirst) * second;

    phase -= (ratio - 1.0) / window;
    if (phase < 0.0)
        phase += 1.0;
    else if (phase >= 1.0)
        phase -= 1.0;
    return out;
}
} // namespace rig
