#include "rig/blocks/reverb/PitchVoice.h"
#include "tests/rig/blocks/TestRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using blocktest::rate;

// Power of `x` at `hz`, by a Goertzel filter.
double powerAt (const std::vector<float>& x, double hz)
{
    const double coefficient = 2.0 * std::cos (2.0 * M_PI * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x)
    {
        const double s = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}
} // namespace

// At ratio 1 the taps stand still, one silent and one at full level half a window back.
TEST (PitchVoice, UnityRatioDelaysByHalfAWindowAndBothIntervalsSumAt06)
{
    rig::ShimmerPair single, pair;
    single.prepare (rate);
    pair.prepare (rate);
    const int delay = 1200 + 2;
    for (int i = 0; i < 4000; ++i)
    {
        const auto x = [] (int n) { return n < 0 ? 0.0f : (float) std::sin (n * 0.01) + 0.001f * (float) n; };
        const float one = single.process (x (i), false);
        const float two = pair.process (x (i), true);
        ASSERT_EQ (one, x (i - delay)) << i;
        ASSERT_FLOAT_EQ (two, 1.2f * x (i - delay)) << i;
    }
}

// 280 Hz repeats every 1200 samples, so the two taps half a window apart meet it in phase and the output is
// the shifted sine itself rather than a beat between them.
TEST (PitchVoice, ShiftsASineByItsRatio)
{
    for (const double semitones : { -12.0, -5.0, 7.0, 12.0, 24.0 })
    {
        SCOPED_TRACE (semitones);
        const double ratio = std::pow (2.0, semitones / 12.0);
        rig::PitchVoice voice;
        voice.prepare (rate);
        voice.setRatio (ratio);
        std::vector<float> y;
        for (int i = 0; i < 48000; ++i)
        {
            const float out = voice.process ((float) std::sin (2.0 * M_PI * 280.0 * i / rate));
            if (i >= 4800)
                y.push_back (out);
        }
        EXPECT_GT (powerAt (y, 280.0 * ratio), 100.0 * powerAt (y, 280.0));
    }
}
