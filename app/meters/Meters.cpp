/*
 * Collects peaks and load while audio is processed and turns the peaks into meter readings at a
 * slower pace. The measure functions only raise atomic peaks, smooth the load and feed the tuner;
 * tick counts time and has updateMeters take the peaks, from which it derives levels, held peaks,
 * clip lights and the recent output maximum. A peak between two updates is therefore not missed.
 */
#include "app/meters/Meters.h"

#include "platform/MonotonicClock.h"

#include <algorithm>

namespace tv
{
namespace
{
constexpr int ticksPerMeterUpdate = 6;
constexpr float floorDb = -100.0f;
// With an update every 30 ms this is a fall of about 29 dB a second.
constexpr float fallPerUpdateDb = 0.86f;
constexpr std::int32_t holdMs = 3000;
constexpr float clipDb = -0.05f;
constexpr std::int32_t clipMs = 1000;
constexpr std::int32_t historySlotMs = 1000;

float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;
    // Channels 0 and 1 are both read, so the buffer must have at least two.
    return std::max (buffer.getMagnitude (0, 0, numSamples), buffer.getMagnitude (1, 0, numSamples));
}

// A separate load and store are enough as long as one thread raises a given peak: if the reader
// resets it in between, the louder value is still stored and counts for the next reading.
void raisePeak (std::atomic<float>& peak, float value) noexcept
{
    if (value > peak.load (std::memory_order_relaxed))
        peak.store (value, std::memory_order_relaxed);
}
} // namespace

void Meters::measureRawInput (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    raisePeak (rawInputPeak, peakOf (buffer, numSamples));
}

void Meters::measureInput (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    tuner.write (buffer.getReadPointer (0), buffer.getReadPointer (1), numSamples);
    raisePeak (inputPeak, peakOf (buffer, numSamples));
}

float Meters::measureOutput (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const bool cleared = buffer.hasBeenCleared();
    const float peakL = cleared ? 0.0f : buffer.getMagnitude (0, 0, numSamples);
    const float peakR = cleared ? 0.0f : buffer.getMagnitude (1, 0, numSamples);
    raisePeak (outputPeakL, peakL);
    raisePeak (outputPeakR, peakR);
    return std::max (peakL, peakR);
}

void Meters::measureLoad (double load) noexcept
{
    // A running average: when the load jumps from 0 to 1, this shows 0.1 after one call and 0.19
    // after two.
    processLoad.store ((float) (0.9 * processLoad.load (std::memory_order_relaxed) + 0.1 * load), std::memory_order_relaxed);
}

void Meters::tick (int fiveMsTicks)
{
    meterTick += fiveMsTicks;
    if (meterTick >= ticksPerMeterUpdate)
    {
        // Ticks beyond the sixth are dropped, so a late call makes one update and not several in a
        // row.
        meterTick = 0;
        updateMeters();
    }
}

void Meters::updateMeters()
{
    updateMeters (platform::millisecondsNow());
}

void Meters::updateMeters (juce::uint32 now)
{
    // Each peak is taken and reset in one step, so a peak the audio thread raises meanwhile is counted once.
    std::array<float, numMeters> reading {};
    reading[rawInputMeter] = juce::Decibels::gainToDecibels (rawInputPeak.exchange (0.0f), floorDb);
    reading[inputMeter] = juce::Decibels::gainToDecibels (inputPeak.exchange (0.0f), floorDb);
    reading[outputLeftMeter] = juce::Decibels::gainToDecibels (outputPeakL.exchange (0.0f), floorDb);
    reading[outputRightMeter] = juce::Decibels::gainToDecibels (outputPeakR.exchange (0.0f), floorDb);

    for (size_t m = 0; m < (size_t) numMeters; ++m)
    {
        // The level rises at once but falls by one step per update: silence after -10 dB shows
        // -10.86. The reading is never under the floor, which stops the fall there.
        meterLevel[m] = std::max (reading[m], meterLevel[m] - fallPerUpdateDb);
        const auto held = platform::elapsedSince (meterHoldTime[m], now);
        // An equal peak renews the hold. Once it has run out, the mark drops to the present
        // reading, not to the slowly falling level.
        if (reading[m] >= meterHold[m] || ! juce::isPositiveAndNotGreaterThan (held, holdMs))
        {
            meterHold[m] = reading[m];
            meterHoldTime[m] = now;
        }
    }

    const float inputDb = std::max (reading[rawInputMeter], reading[inputMeter]);
    const float outputDb = std::max (reading[outputLeftMeter], reading[outputRightMeter]);
    // Counted from the clip, not to a deadline as first designed ("lit until now + 1 s", compared as later than now):
    // a deadline past the millisecond counter's wrap, once in 49 days of uptime, would put the light out at once.
    const auto followClip = [now] (bool clipped, bool& light, juce::uint32& clippedAt) {
        if (clipped)
            clippedAt = now;
        // Elapsed time can only keep a light on that is already lit; without that test an old time
        // stamp alone could light it.
        light = clipped || (light && juce::isPositiveAndBelow (platform::elapsedSince (clippedAt, now), clipMs));
    };
    followClip (inputDb >= clipDb, inputClip, inputClipAt);
    followClip (outputDb >= clipDb, outputClip, outputClipAt);

    if (! juce::isPositiveAndBelow (platform::elapsedSince (historySlotTime, now), historySlotMs))
    {
        historySlotTime = now;
        historyIndex = (historyIndex + 1) % historySlots;
        // The new slot replaces the oldest one and starts at the floor, so that the peak it held
        // leaves the maximum.
        outputHistory[(size_t) historyIndex] = floorDb;
    }
    auto& slot = outputHistory[(size_t) historyIndex];
    slot = std::max (slot, outputDb);
    // Searched anew each time, because the maximum may have to fall when a slot is replaced.
    outputPeakMax10s = *std::max_element (outputHistory.begin(), outputHistory.end());
}
} // namespace tv
