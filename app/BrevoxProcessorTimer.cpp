// The processor's 5 ms timer on the message thread: the MIDI queue and the meters.
#include "app/BrevoxProcessor.h"
#include "rig/dsp/Gain.h"
#include "rig/services/DamagedFiles.h"

#include <algorithm>

namespace
{
constexpr int ticksPerMeterUpdate = 6;
constexpr float floorDb = -100.0f;
constexpr float fallPerUpdateDb = 0.86f;
constexpr juce::uint32 holdMs = 3000;
constexpr float clipDb = -0.05f;
constexpr juce::uint32 clipMs = 1000;
constexpr juce::uint32 historySlotMs = 1000;
} // namespace

void BrevoxProcessor::timerCallback()
{
    // Files set aside while the program started: shown once start-up, the saved state among it, is over.
    if (const auto note = rig::takeSetAsideNote(); note.isNotEmpty())
        status.show (note);
    midiControl.drainMidi();
    if (meterTick++ >= ticksPerMeterUpdate - 1)
    {
        meterTick = 0;
        updateMeters();
    }
}

void BrevoxProcessor::updateMeters()
{
    updateMeters (juce::Time::getMillisecondCounter());
}

void BrevoxProcessor::updateMeters (juce::uint32 now)
{
    // Each peak is taken and reset in one step, so a peak the audio thread raises meanwhile is counted once.
    std::array<float, numMeters> reading {};
    reading[rawInputMeter] = rig::gainToDb (rawInputPeak.exchange (0.0f), floorDb);
    reading[inputMeter] = rig::gainToDb (inputPeak.exchange (0.0f), floorDb);
    reading[outputLeftMeter] = rig::gainToDb (outputPeakL.exchange (0.0f), floorDb);
    reading[outputRightMeter] = rig::gainToDb (outputPeakR.exchange (0.0f), floorDb);

    for (size_t m = 0; m < (size_t) numMeters; ++m)
    {
        meterLevel[m] = std::max (reading[m], meterLevel[m] - fallPerUpdateDb);
        if (reading[m] >= meterHold[m] || now - meterHoldTime[m] > holdMs)
        {
            meterHold[m] = reading[m];
            meterHoldTime[m] = now;
        }
    }

    const float inputDb = std::max (reading[rawInputMeter], reading[inputMeter]);
    const float outputDb = std::max (reading[outputLeftMeter], reading[outputRightMeter]);
    if (inputDb >= clipDb)
        inputClipUntil = now + clipMs;
    if (outputDb >= clipDb)
        outputClipUntil = now + clipMs;
    inputClip = inputClipUntil > now;
    outputClip = outputClipUntil > now;

    if (now - historySlotTime >= historySlotMs)
    {
        historySlotTime = now;
        historyIndex = (historyIndex + 1) % historySlots;
        outputHistory[(size_t) historyIndex] = floorDb;
    }
    auto& slot = outputHistory[(size_t) historyIndex];
    slot = std::max (slot, outputDb);
    outputPeakMax10s = *std::max_element (outputHistory.begin(), outputHistory.end());
}
