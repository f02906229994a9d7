/*
 * Plays a fixed table of voicing values as a chain of second-order filters per channel, followed
 * by one smoothed output gain. `prepare` only marks the design stale; the next `process` call
 * computes the coefficients, and later calls do so again when a control has changed. Both channels
 * share coefficients but keep their own filter state, and `sidesAlike` records whether the right
 * state may lag behind the left. Clearing the filters and setting that flag belong together.
 */
#include "rig/blocks/cabinet/CabModelBlock.h"

#include "rig/blocks/cabinet/CabinetParams.h"
#include "rig/dsp/Gain.h"
#include "rig/dsp/SmoothedGain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rig
{
// clang-format off
const CabModelBlock::Voicing kBritCab {
    72, 0.75f,
    98, 3.5f, 1.4f,   420, -2.5f, 0.9f,   1200, 1.5f, 1.4f,   2600, 4.5f, 1.8f,   3300, -3, 5,   4200, 2, 3,
    5600, 0.9f,   7200, 0.7f,
    -3,
};

const CabModelBlock::Voicing kTwinCab {
    72, 0.75f,
    86, 3, 1.3f,   600, -1.5f, 0.8f,   1500, 0.8f, 1.2f,   2200, 2.5f, 1.2f,   3500, 2, 2.5f,   4400, -3, 4,
    6500, 0.8f,   8500, 0.7f,
    -2,
};
// clang-format on

namespace
{
    namespace cabStage
    {
        // Values are both the index into a chain and the processing order: peaks take 1 to 6,
        // low-passes 7 and 8, the controls' filters 9 to 12.
        enum Stage
        {
            highPass,
            firstPeak,
            firstLowPass = firstPeak + 6,
            trebleShelf = firstLowPass + 2,
            bassShelf,
            lowCut,
            highCut
        };
    } // namespace cabStage
    static_assert (cabStage::highCut + 1 == CabModelBlock::numStages);

    constexpr double shelfSlope = 0.8;
    constexpr double cutQ = 1.414 / 2.0;
    // The trim follows 2 high-pass values, 6 x 3 peak values and 2 x 2 low-pass values: 2 + 18 + 4
    // = 24.
    constexpr int trimIndex = 24;
} // namespace

// `voicing` is kept as a reference, so the table passed in must outlive the block.
CabModelBlock::CabModelBlock (const BlockType& blockType, const Voicing& v) : Block (blockType), voicing (v)
{
}

CabModelBlock::~CabModelBlock() = default;

void CabModelBlock::prepare (double sampleRate, int)
{
    rate = sampleRate;
    level.reset ((int) std::floor (rate * 0.03));
    // Coefficients depend on the rate, so unchanged controls alone must not let the old design
    // stand.
    designed = false;
    reset();
}

void CabModelBlock::reset()
{
    for (auto& chain : chains)
        for (auto& stage : chain)
            stage.reset();
    // Holds again because both chains have just been cleared to the same state.
    sidesAlike = true;
}

void CabModelBlock::design (const Controls& controls) noexcept
{
    // The upper resonances and the roll-off keep clear of the top octave, where the bilinear transform
    // cramps them; the cookbook holds every frequency to 0.49 x rate anyway.
    const double upper = 0.45 * rate;
    const auto f = [this] (int index) { return (double) voicing[(size_t) index]; };

    std::array<BiquadCoefficients, numStages> c;
    c[cabStage::highPass] = cookbook::highPass (rate, f (0), f (1));
    for (int p = 0; p < 6; ++p)
    {
        // Peaks start after the high-pass pair: p = 2 gives 8, so frequency, gain and Q sit at 8,
        // 9 and 10. The call below takes Q before gain.
        const int at = 2 + 3 * p;
        c[(size_t) (cabStage::firstPeak + p)] = cookbook::peak (rate, p == 0 ? f (at) : std::min (f (at), upper), f (at + 2), f (at + 1));
    }
    c[cabStage::firstLowPass] = cookbook::lowPass (rate, std::min (f (20), upper), f (21));
    c[cabStage::firstLowPass + 1] = cookbook::lowPass (rate, std::min (f (22), upper), f (23));
    // Runs from +4 dB at mic 0 to -5 dB at 100; 30 gives 4 - 2.7 = 1.3 dB.
    c[cabStage::trebleShelf] = cookbook::highShelf (rate, std::min (3000.0, upper), shelfSlope, 4.0 - 9.0 * controls.mic / 100.0);
    // Runs from +4 dB at distance 0 to -3 dB at 100; 25 gives 2.25 dB.
    c[cabStage::bassShelf] = cookbook::lowShelf (rate, 160.0, shelfSlope, 4.0 - 7.0 * controls.distance / 100.0);
    // NaN is tested first because `std::max` with NaN as its first argument would return it.
    c[cabStage::lowCut] = cookbook::highPass (rate, std::isnan (controls.lowCut) ? 20.0 : std::max ((double) controls.lowCut, 20.0), cutQ);
    // At 44.1 kHz `upper` is 19845 Hz, so a control at 20000 is held there.
    c[cabStage::highCut] = cookbook::lowPass (
        rate, std::min (std::isnan (controls.highCut) ? 20000.0 : std::min ((double) controls.highCut, 20000.0), upper), cutQ);

    for (auto& chain : chains)
        for (size_t s = 0; s < (size_t) numStages; ++s)
            chain[s].setCoefficients (c[s]);
    designedFor = controls;
    designed = true;
}

void CabModelBlock::process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&)
{
    const juce::ScopedNoDenormals noDenormals;

    const Controls controls { value (cabParam::mic), value (cabParam::distance), value (cabParam::lowCut),
                              value (cabParam::highCut) };
    if (! designed || ! (controls == designedFor))
        design (controls);
    // Level and trim add in decibels before conversion: a level of 0 with a trim of -3 targets a
    // gain of about 0.71.
    level.setTargetValue (juce::Decibels::decibelsToGain (value (cabParam::level) + voicing[trimIndex]));

    if (numSamples <= 0)
        return;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    // Sample by sample through the whole chain: each section then waits only on its own previous output,
    // so the thirteen overlap instead of running one long dependent loop after another.
    auto& leftChain = chains[0];
    auto& rightChain = chains[1];
    // A mono path hands both sides the same samples: the bits compared, so that a signed zero or a NaN on one
    // side alone still parts them.
    if (sidesAlike && std::memcmp (left, right, sizeof (float) * (size_t) numSamples) == 0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float l = left[i];
            for (size_t s = 0; s < (size_t) numStages; ++s)
                l = leftChain[s].process (l);
            left[i] = l;
        }
        std::memcpy (right, left, sizeof (float) * (size_t) numSamples);
        applySmoothedGain (level, buffer, numSamples, 2);
        return;
    }
    // The right chain has not run since the reset, so it takes the left's filter memory before its
    // first differing sample; stale memory would click.
    if (sidesAlike)
        rightChain = leftChain;
    // Stays false until the next reset even if the inputs match again, since the two filter states
    // may still differ.
    sidesAlike = false;
    for (int i = 0; i < numSamples; ++i)
    {
        float l = left[i], r = right[i];
        for (size_t s = 0; s < (size_t) numStages; ++s)
        {
            l = leftChain[s].process (l);
            r = rightChain[s].process (r);
        }
        left[i] = l;
        right[i] = r;
    }

    applySmoothedGain (level, buffer, numSamples, 2);
}

BritCabBlock::BritCabBlock (const BlockType& blockType) : CabModelBlock (blockType, kBritCab)
{
}

BritCabBlock::~BritCabBlock() = default;

TwinCabBlock::TwinCabBlock (const BlockType& blockType) : CabModelBlock (blockType, kTwinCab)
{
}

TwinCabBlock::~TwinCabBlock() = default;
} // namespace rig
