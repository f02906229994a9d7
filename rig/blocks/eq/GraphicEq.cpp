/*
 * Runs each channel through a cascade of peaking filters, one per band, then a smoothed output
 * gain. A moved slider or a call to prepare sets dirty, and render then solves the band gains
 * together and loads new coefficients before it filters the buffer. The channels share
 * coefficients but keep separate filters.
 */
#include "rig/blocks/eq/GraphicEq.h"

#include "rig/dsp/Gain.h"

#include <algorithm>

namespace rig
{
// Members initialise in declaration order, and layout is declared before numBands, so the count is
// read from the layout already moved in.
GraphicEq::GraphicEq (const BlockType& blockType, GraphicLayout bandLayout)
    : FxBlock (blockType),
      layout (std::move (bandLayout)),
      numBands (std::min ((int) layout.bands.size(), maxBands)),
      levelParam (blockType.paramIndex ("level")),
      gainParam (blockType.paramIndex ("gain"))
{
    jassert ((int) layout.bands.size() <= maxBands);
}

void GraphicEq::prepare (double sampleRate, int)
{
    rate = sampleRate;
    dirty = true;
    // A level change ramps over 30 ms, 1440 samples at 48 kHz.
    outputGain.reset ((int) std::floor (rate * 0.03));
    reset();
}

void GraphicEq::reset()
{
    for (auto& channel : filters)
        for (auto& filter : channel)
            filter.reset();
}

void GraphicEq::redesign()
{
    design = designGraphicGains (layout, lastBandGains, rate);
    for (int band = 0; band < numBands; ++band)
    {
        const double frequency = layout.bands[(size_t) band];
        // At a 32 kHz rate the limit is 14.4 kHz, so a 16 kHz band gets the default coefficients.
        const auto coefficients = bandIsUsable (frequency, rate)
                                      ? cookbook::peak (rate, frequency, layout.q, design.gains[(size_t) band])
                                      : BiquadCoefficients {};
        for (auto& channel : filters)
            channel[(size_t) band].setCoefficients (coefficients);
    }
}

void GraphicEq::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    for (int band = 0; band < numBands; ++band)
    {
        const float slider = value (band);
        if (slider != lastBandGains[(size_t) band])
        {
            lastBandGains[(size_t) band] = slider;
            dirty = true;
        }
    }
    if (dirty)
    {
        dirty = false;
        redesign();
    }

    // A control with a negative index counts as absent and adds 0 dB.
    const float levelDb = (levelParam >= 0 ? value (levelParam) : 0.0f) + (gainParam >= 0 ? value (gainParam) : 0.0f);
    outputGain.setTargetValue (juce::Decibels::decibelsToGain (levelDb));

    const int numChannels = stereo ? 2 : 1;
    for (int ch = 0; ch < numChannels; ++ch)
        processCascade (filters[(size_t) ch].data(), numBands, buffer.getWritePointer (ch), numSamples);
    applySmoothedGain (outputGain, buffer, numSamples, numChannels);
}
} // namespace rig
