/*
 * Compares the filter controls with the values of the last design once per buffer and recalculates
 * the biquad coefficients when one has moved. Control values pass through lastValues, which render
 * fills and redesign reads, into the coefficients of both channels' chains. Audio then runs
 * through its channel's cascade and the smoothed output gain. prepare must come first, since it
 * stores the rate the designs depend on and invalidates lastValues.
 */
#include "rig/blocks/eq/ParametricEq.h"

#include "rig/blocks/eq/EqParams.h"
#include "rig/dsp/Gain.h"

#include <cmath>

namespace rig
{
namespace
{
    // The two sections of a fourth-order Butterworth cut.
    constexpr double butterworthCutQ[] = { 0.54, 1.31 };
    // The cuts' ends of travel, where they are switched off.
    constexpr float lowCutOffHz = 20.5f, highCutOffHz = 19900.0f;
    // Highest usable high cut as a fraction of the sample rate. At 44.1 kHz the limit is 19845 Hz,
    // below highCutOffHz, so the rate decides; at 48 kHz it is 21600 Hz and the end of travel
    // decides.
    constexpr double highCutRoom = 0.45;
    constexpr int firstBandSection = 2, firstHighCutSection = 7;
    // render uses one index for both the control and its slot in lastValues, so the filter
    // controls must fill 0 to 16 with the high cut last.
    static_assert (parametricParam::highCut + 1 == ParametricEq::numFilterParams);
} // namespace

ParametricEq::ParametricEq (const BlockType& blockType) : FxBlock (blockType) {}

void ParametricEq::prepare (double sampleRate, int)
{
    rate = sampleRate;
    // A value no control can take, so the next buffer designs every section for this rate.
    lastValues.fill (-1.0e9f);
    outputGain.reset ((int) std::floor (rate * 0.03));
    reset();
}

void ParametricEq::reset()
{
    for (auto& chain : chains)
        for (auto& section : chain)
            section.reset();
}

void ParametricEq::redesign()
{
    // A cut that is switched off leaves its two sections with these default coefficients.
    std::array<BiquadCoefficients, numSections> sections {};

    const float lowCut = lastValues[parametricParam::lowCut];
    if (lowCut > lowCutOffHz)
        for (int k = 0; k < 2; ++k)
            sections[(size_t) k] = cookbook::highPass (rate, lowCut, butterworthCutQ[k]);

    for (int band = 0; band < parametricParam::numBands; ++band)
        sections[(size_t) (firstBandSection + band)] = cookbook::peak (rate,
                                                                       lastValues[(size_t) parametricParam::frequency (band)],
                                                                       lastValues[(size_t) parametricParam::q (band)],
                                                                       lastValues[(size_t) parametricParam::gain (band)]);

    const float highCut = lastValues[parametricParam::highCut];
    if (highCut < highCutOffHz && highCut < highCutRoom * rate)
        for (int k = 0; k < 2; ++k)
            sections[(size_t) (firstHighCutSection + k)] = cookbook::lowPass (rate, highCut, butterworthCutQ[k]);

    // Both chains are updated even in mono: lastValues would show no change when stereo returns,
    // and the right chain would keep an old design.
    for (auto& chain : chains)
        for (size_t k = 0; k < sections.size(); ++k)
            chain[k].setCoefficients (sections[k]);
}

void ParametricEq::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    bool changed = false;
    for (int i = 0; i < numFilterParams; ++i)
    {
        const float v = value (i);
        // A value that is not a number never equals anything, so it always counts as a change.
        if (v != lastValues[(size_t) i])
        {
            lastValues[(size_t) i] = v;
            changed = true;
        }
    }
    if (changed)
        redesign();

    outputGain.setTargetValue (juce::Decibels::decibelsToGain (value (parametricParam::level)));

    const int numChannels = stereo ? 2 : 1;
    for (int ch = 0; ch < numChannels; ++ch)
        processCascade (chains[(size_t) ch].data(), numSections, buffer.getWritePointer (ch), numSamples);
    applySmoothedGain (outputGain, buffer, numSamples, numChannels);
}
} // namespace rig
