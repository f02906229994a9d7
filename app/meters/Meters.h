#pragma once

#include "rig/dsp/Tuner.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace tv
{
/**
    The level meters, the processing load and the tuner's feed. The audio thread raises four peaks (raw input,
    input after gain, output left and right), writes the input after gain into the tuner's ring and smooths the
    load; the processor's timer takes the peaks every 30 ms and turns them into readings in dBFS with
    fall, hold, clip lights and a ten-second output peak, which the views read on their own timers.
*/
class Meters
{
public:
    /** The meters, in the order of `meterLevel`, `meterHold` and `meterHoldTime`. */
    enum Meter : int { rawInputMeter = 0, inputMeter = 1, outputLeftMeter = 2, outputRightMeter = 3, numMeters = 4 };
    static constexpr int historySlots = 10;

    /** Meters that feed `tuner`, which outlives them. */
    explicit Meters (rig::Tuner& tuner) : tuner (tuner) {}

    // Audio thread; none of these allocates or blocks.

    /** The input as it arrives, before the test sound, the input mute and the gain. */
    void measureRawInput (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** The input after its gain: written into the tuner's ring and measured. */
    void measureInput (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** Measures the output before the mute fade; returns the larger of its two peaks. */
    float measureOutput (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** One buffer's load, 1 being the whole buffer's duration, into the smoothed `processLoad`. */
    void measureLoad (double load) noexcept;

    // Message thread.

    /** The processor timer's tick, standing for `fiveMsTicks` ticks of 5 ms: the readings are updated once six
        have passed since the last update. */
    void tick (int fiveMsTicks = 1);
    /** One update from the peaks the audio road left since the last one. */
    void updateMeters();
    /** The same at millisecond-counter time `now`. */
    void updateMeters (juce::uint32 now);

    /** The readings in dBFS, -100 for silence. */
    float level (Meter meter) const { return meterLevel[(size_t) meter]; }
    float hold (Meter meter) const { return meterHold[(size_t) meter]; }
    /** Whether a reading of that side reached full scale within the last second. */
    bool isInputClipping() const { return inputClip; }
    bool isOutputClipping() const { return outputClip; }
    /** The loudest output reading of the last ten one-second slots. */
    float getOutputPeakMax10s() const { return outputPeakMax10s; }
    /** The smoothed processing load; any thread. */
    float getProcessLoad() const noexcept { return processLoad.load (std::memory_order_relaxed); }

private:
    friend struct MetersProbe; // the view tests show readings no running road would leave

    rig::Tuner& tuner;
    std::atomic<float> rawInputPeak { 0.0f }, inputPeak { 0.0f }, outputPeakL { 0.0f }, outputPeakR { 0.0f };
    std::atomic<float> processLoad { 0.0f };

    // Written and read on the message thread only.
    std::array<float, numMeters> meterLevel { -100.0f, -100.0f, -100.0f, -100.0f };
    std::array<float, numMeters> meterHold { -100.0f, -100.0f, -100.0f, -100.0f };
    float outputPeakMax10s = -100.0f;
    bool inputClip = false, outputClip = false;
    int meterTick = 0;
    std::array<juce::uint32, numMeters> meterHoldTime {};
    juce::uint32 inputClipAt = 0, outputClipAt = 0; // the last clip of each, while its light is on
    std::array<float, historySlots> outputHistory { -100.0f, -100.0f, -100.0f, -100.0f, -100.0f,
                                                    -100.0f, -100.0f, -100.0f, -100.0f, -100.0f };
    int historyIndex = 0;
    juce::uint32 historySlotTime = 0;
};
} // namespace tv
