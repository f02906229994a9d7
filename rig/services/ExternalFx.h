#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace rig
{
/**
    The external plug-in host: four slots run after the rig, in order. The audio thread only tries the
    slots' lock, so a slot list being changed leaves that one buffer unprocessed by the slots.
*/
class ExternalFx
{
public:
    static constexpr int numSlots = 4;

    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        bool bypassed = false;
    };

    /** Stores the rate and block size and prepares every loaded slot. Message thread. */
    void prepare (double sampleRate, int blockSize);
    /** Runs the loaded, enabled slots over the buffer in place. Audio thread; allocates nothing. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Whether the processor runs as the standalone application. */
    void setStandalone (bool isStandalone) { standalone = isStandalone; }
    /** Brings the slots' enabled state up to date. */
    void updateEnabled();

    std::function<void()> onChange;
    std::array<Slot, numSlots> slots;
    juce::SpinLock slotsLock;
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool standalone = false;
    std::atomic<bool> enabled { true };

private:
    juce::MidiBuffer noMidi;
};
} // namespace rig
