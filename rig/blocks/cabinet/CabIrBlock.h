#pragma once

#include "rig/blocks/cabinet/engine/ResponseConvolver.h"
#include "rig/dsp/Biquad.h"
#include "rig/model/Block.h"

#include <array>
#include <atomic>

namespace rig
{
/**
    The "ir" block: a loudspeaker cabinet played as an impulse response from an audio file, with a low cut
    and a high cut on the convolved signal, a dry/wet mix and an output level. Transparent until the
    first response loads; a failed load keeps the response (and the path) that was playing.

    A block that passed its input on while it had no response fades from that input to its whole sound over the
    cabinet's crossfade once the first response is in: the input plays on while the file loads, so the player hears
    neither a hole nor a step. Later responses crossfade in the cabinet itself.
*/
class CabIrBlock : public Block
{
public:
    explicit CabIrBlock (const BlockType& blockType);
    ~CabIrBlock() override;

    /** Converts nothing: the response that plays goes on playing until `finishPreparation` has converted it for
        this rate, on a load thread, as a conversion of a long response takes seconds. */
    void prepare (double sampleRate, int maxBlockSize) override;
    bool preparationLeft() const override;
    /** Converts the response for the prepared rate and hands it over; stops when the load pool says so. */
    Report finishPreparation() override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) override;
    /** Whether a first response is in and not yet heard whole: its fade from the input the block passed on waits or
        runs. */
    bool soundChanging() const noexcept override;
    bool fadesToEachFile() const noexcept override { return true; }
    /** Reads a mono or stereo file within `bounded::blockResponseLimits`, whose declared contents the file holds
        whole (`bounded::readResponse`); runs on a loader thread, possibly several at once, and throws nothing. */
    Report loadFile (const juce::File& file) override;

private:
    struct Settings
    {
        float lowCut = 80.0f, highCut = 12000.0f, levelDb = 0.0f, mix = 1.0f;
    };

    void designFilters();
    /** Moves the first response's fade from `input` (the block's input) on over `numSamples` of `buffer`. */
    void fadeFromInput (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& input, int numSamples) noexcept;

    ResponseConvolver convolver;
    juce::AudioBuffer<float> dry;
    std::array<Biquad, 2> highPass, lowPass;
    Settings current, designed;
    bool filtersDesigned = false;
    double sampleRate = 48000.0;
    std::atomic<bool> responseReady { false };
    std::atomic<bool> rateDue { false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> levelRamp { 1.0f }, mixRamp { 1.0f };
    // The audio thread's: whether the block passed its input on since it was last prepared or reset, and the
    // samples left of the fade from that input to the first response.
    bool passedInput = false;
    int entryLeft = 0;
};
} // namespace rig
