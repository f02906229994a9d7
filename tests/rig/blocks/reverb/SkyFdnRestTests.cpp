// A network that holds nothing and hears silence skips its work; these show that its sound does not change: a tail
// rings on after its input falls silent, and a note after a long silence sounds as one after a silence worked
// through sample by sample would.
#include "rig/blocks/reverb/SkyFdn.h"
#include "tests/rig/blocks/TestRate.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace restingnetwork
{
using blocktest::rate;
constexpr int block = 128;

// Every part switched on (early reflections, diffusion, modulation), as the hall plays.
rig::SkyFdnSettings everyPartOn()
{
    rig::SkyFdnSettings settings;
    settings.erLevel = 0.3f;
    settings.diffusion = 0.6f;
    settings.modDepth = 0.0012 * rate;
    settings.modRate = 0.45 / rate;
    settings.decayLow = settings.decayMid = settings.decayHigh = 2.0f;
    return settings;
}

/** The left output of a network prepared as the hall prepares it, `input` (mono, both sides) in blocks. */
std::vector<float> played (const std::vector<float>& input)
{
    const juce::ScopedNoDenormals noDenormals;
    rig::SkyFdn fdn;
    fdn.prepare (rate, 1.0);
    fdn.configure (everyPartOn());
    std::vector<float> left (input.size()), right (input.size());
    for (size_t start = 0; start < input.size(); start += block)
    {
        const int n = (int) std::min<size_t> (block, input.size() - start);
        fdn.process (input.data() + start, input.data() + start, left.data() + start, right.data() + start, n);
    }
    return left;
}

std::vector<float> clickAt (size_t length, size_t at)
{
    std::vector<float> input (length, 0.0f);
    input[at] = 1.0f;
    return input;
}

float peakOf (const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}
} // namespace restingnetwork

TEST (SkyFdnAtRest, ATailRingsOnOnceItsInputFallsSilent)
{
    const auto out = restingnetwork::played (restingnetwork::clickAt (48000, 0));
    // Half a second on, a 2 s decay is 15 dB down: far from silent.
    EXPECT_GT (restingnetwork::peakOf (out, 23000, 24000), 1e-3f);
}

// The network is linear in its input (its modulation follows the clock alone): a click after a long silence
// sounds as the difference between the click joined to an earlier one and the earlier one alone, both worked
// through sample by sample while the earlier one still rings. A network that lost its time while it rested (the
// rings' positions, the modulation's phases) plays the late click elsewhere.
TEST (SkyFdnAtRest, ANoteAfterASilenceSoundsAsThoughTheSilenceWasWorkedThrough)
{
    constexpr size_t length = 40000, late = 30000; // longer silence than any ring holds
    const auto rested = restingnetwork::played (restingnetwork::clickAt (length, late));
    auto both = restingnetwork::clickAt (length, late);
    both[0] = 1.0f;
    const auto joined = restingnetwork::played (both);
    const auto earlier = restingnetwork::played (restingnetwork::clickAt (length, 0));

    ASSERT_GT (restingnetwork::peakOf (rested, late, length), 0.01f);
    EXPECT_EQ (restingnetwork::peakOf (rested, 0, late), 0.0f);
    float worst = 0.0f;
    for (size_t i = late; i < length; ++i)
        worst = std::max (worst, std::abs (rested[i] - (joined[i] - earlier[i])));
    EXPECT_LT (worst, 1e-5f * restingnetwork::peakOf (rested, late, length));
}
