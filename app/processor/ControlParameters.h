#pragma once

#include "rig/model/Rig.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tv
{
/**
    The processor's parameters that control the rig: input and output gain, the scene ("snapshot"), the twelve
    footswitch switches and the two expression pedals. The message thread sets them as the host would (so the
    host hears of it); the audio thread reads their raw values without locking.
*/
class ControlParameters
{
public:
    explicit ControlParameters (juce::AudioProcessorValueTreeState& parameters);

    static juce::String footswitchParameterId (int row);
    static juce::String pedalParameterId (int pedal);

    /** Message thread. */
    void setFootswitch (int row, bool on);
    void selectScene (int scene);
    void setPedal (int pedal, float position);
    /** Whether the footswitch parameter of that row is on; any thread. */
    bool footswitchOn (int row) const;
    /** The raw "snapshot" value: the scene as the host holds it. */
    float rawScene() const;

    /** Audio thread: the gains in dB. Allocates nothing. */
    float inputGainDb() const noexcept { return inGainParam->load (std::memory_order_relaxed); }
    float outputGainDb() const noexcept { return outGainParam->load (std::memory_order_relaxed); }
    /** Audio thread: the scene, footswitch states and pedal positions for one buffer. Allocates nothing. */
    rig::Rig::Controls controls() const noexcept;

private:
    void setPlainParameter (const juce::String& id, float plainValue);

    juce::AudioProcessorValueTreeState& parameters;
    // Raw parameter values, read by the audio thread without locking.
    std::atomic<float>* inGainParam = nullptr;
    std::atomic<float>* outGainParam = nullptr;
    std::atomic<float>* snapshotParam = nullptr;
    std::array<std::atomic<float>*, rig::Rig::numFootswitches> footswitchParams {};
    std::array<std::atomic<float>*, rig::Rig::numPedals> pedalParams {};
};
} // namespace tv
