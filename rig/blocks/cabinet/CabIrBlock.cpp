#include "rig/blocks/cabinet/CabIrBlock.h"

#include "nam/stop_question.h"
#include "rig/blocks/cabinet/CabinetParams.h"
#include "rig/dsp/Gain.h"
#include "rig/bounded/ResponseFile.h"
#include "rig/model/FreedMemory.h"
#include "rig/model/LoadTexts.h"
#include "rig/model/ResponseReport.h"

#include <cmath>

namespace rig
{
namespace
{
    constexpr float lowCutOffBelow = 20.5f;
    constexpr float highCutOffAbove = 19999.0f;
    constexpr double butterworthQ = 1.41421356 / 2.0;

} // namespace

CabIrBlock::CabIrBlock (const BlockType& blockType) : Block (blockType)
{
}

CabIrBlock::~CabIrBlock() = default;

void CabIrBlock::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    convolver.prepare (newSampleRate, maxBlockSize);
    dry.setSize (2, maxBlockSize);

    const int rampSteps = (int) std::floor (newSampleRate * levelRampSeconds);
    levelRamp.reset (rampSteps);
    mixRamp.reset (rampSteps);

    filtersDesigned = false;
    // The response that plays goes on playing until a load thread has converted it for this rate.
    rateDue.store (responseReady.load (std::memory_order_acquire));
    reset();
}

bool CabIrBlock::preparationLeft() const
{
    return rateDue.load();
}

Report CabIrBlock::finishPreparation()
{
    try
    {
        // A newer prepare, or nobody, wants this conversion: it stops and leaves the block to the next one.
        convolver.installForRate (convolver.preparedRate(), nam::StopQuestion::inForce());
    }
    catch (...)
    {
        // Without memory for the converted response, the one converted before goes on playing.
    }
    rateDue.store (false);
    return {};
}

void CabIrBlock::reset()
{
    passedInput = false;
    entryLeft = 0;
    convolver.reset();
    for (auto* filters : { &highPass, &lowPass })
        for (auto& filter : *filters)
            filter.reset();
}

void CabIrBlock::designFilters()
{
    // The cookbook holds both corners below 0.49 x rate, where a cut above it is designed.
    const BiquadCoefficients highPassDesign =
        current.lowCut <= lowCutOffBelow ? BiquadCoefficients {}
                                         : cookbook::highPass (sampleRate, current.lowCut, butterworthQ);
    const BiquadCoefficients lowPassDesign =
        current.highCut >= highCutOffAbove ? BiquadCoefficients {}
                                           : cookbook::lowPass (sampleRate, current.highCut, butterworthQ);
    for (auto& filter : highPass)
        filter.setCoefficients (highPassDesign);
    for (auto& filter : lowPass)
        filter.setCoefficients (lowPassDesign);

    designed = current;
    filtersDesigned = true;
}

void CabIrBlock::process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&)
{
    current = { value (impulseParam::lowCut), value (impulseParam::highCut), value (impulseParam::level), value (impulseParam::mix) * 0.01f };
    if (numSamples <= 0)
        return;
    if (! responseReady.load (std::memory_order_acquire))
    {
        passedInput = true;
        return;
    }
    if (passedInput)
    {
        passedInput = false;
        entryLeft = convolver.fadeLength();
    }

    if (! filtersDesigned || current.lowCut != designed.lowCut || current.highCut != designed.highCut)
        designFilters();

    levelRamp.setTargetValue (juce::Decibels::decibelsToGain (current.levelDb, levelSilenceDb));
    mixRamp.setTargetValue (juce::jlimit (0.0f, 1.0f, current.mix));

    for (int ch = 0; ch < 2; ++ch)
        dry.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    convolver.process (buffer, numSamples);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* wet = buffer.getWritePointer (ch);
        highPass[(size_t) ch].process (wet, numSamples);
        lowPass[(size_t) ch].process (wet, numSamples);
    }

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto* dryLeft = dry.getReadPointer (0);
    const auto* dryRight = dry.getReadPointer (1);

    if (levelRamp.isSmoothing() || mixRamp.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = mixRamp.getNextValue();
            const float g = levelRamp.getNextValue();
            left[i] = (left[i] * m + dryLeft[i] * (1.0f - m)) * g;
            right[i] = (right[i] * m + dryRight[i] * (1.0f - m)) * g;
        }
    }
    else if (const float m = mixRamp.getCurrentValue(), g = levelRamp.getCurrentValue(); m != 1.0f || g != 1.0f)
    {
        for (auto [wet, dryChannel] : { std::pair { left, dryLeft }, std::pair { right, dryRight } })
        {
            juce::FloatVectorOperations::multiply (wet, m * g, numSamples);
            juce::FloatVectorOperations::addWithMultiply (wet, dryChannel, (1.0f - m) * g, numSamples);
        }
    }
    if (entryLeft > 0)
        fadeFromInput (buffer, dry, numSamples);
}

void CabIrBlock::fadeFromInput (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& input, int numSamples) noexcept
{
    // A straight line over the cabinet's crossfade: the input and the block's sound are mostly in phase, and the
    // two gains sum to one, so the level neither dips nor swells on the way.
    const int length = convolver.fadeLength();
    const int done = length - entryLeft;
    const int faded = std::min (numSamples, entryLeft);
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* in = input.getReadPointer (ch);
        for (int i = 0; i < faded; ++i)
        {
            const float gain = (float) (done + i + 1) / (float) (length + 1);
            out[i] = in[i] + gain * (out[i] - in[i]);
        }
    }
    entryLeft -= faded;
}

bool CabIrBlock::soundChanging() const noexcept
{
    return entryLeft > 0 || (passedInput && responseReady.load (std::memory_order_acquire));
}

Report CabIrBlock::loadFile (const juce::File& file)
{
    try
    {
        auto response = bounded::readResponse (file, bounded::blockResponseLimits, nam::StopQuestion::inForce());
        if (response.refusal != bounded::ResponseRefusal::none)
        {
            returnFreedMemory();
            return responseRefusalReport (response.refusal, file);
        }

        // The path is saved in the same step as the swap: of overlapping loads, the one that commits last is both
        // the response that plays and the path that is saved.
        const auto saveAlongside = [this, &file] {
            responseReady.store (true, std::memory_order_release);
            setLoadedFile (file);
        };
        if (! convolver.replaceSource (std::move (response.samples), response.sampleRate, nam::StopQuestion::inForce(),
                                       saveAlongside))
            return Report::of (loadTexts::impulseUnreadable); // stopped: nobody hears this report
        return {};
    }
    catch (...)
    {
        // A failed allocation, or whatever else a read throws, fails this load alone: the thread serves the next.
        return Report::of (loadTexts::impulseUnreadable);
    }
}
} // namespace rig
