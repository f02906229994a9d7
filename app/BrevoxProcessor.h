#pragma once

#include "app/EditorHost.h"
#include "app/meters/Meters.h"
#include "app/presets/BlockPresets.h"
#include "app/presets/PresetLibrary.h"
#include "app/processor/ControlParameters.h"
#include "app/processor/StatusLine.h"
#include "app/road/AudioRoad.h"
#include "rig/dsp/Tuner.h"
#include "rig/model/Rig.h"
#include "rig/services/AppSettings.h"
#include "rig/services/ExternalFx.h"
#include "rig/services/MidiMap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

/** One incoming MIDI message handed from the audio thread to the message thread. */
struct QueuedMidi
{
    std::uint8_t bytes[4] {};
    int size = 0;
    double time = 0.0; // seconds since the processor was created, counted in processed samples
};

/**
    The application's one audio processor: it owns the rig, the external plug-in host, the preset library,
    the MIDI map, the tuner, the meters, the audio road and the parameter tree; each device buffer goes down the
    audio road, and its 5 ms timer hands the queued MIDI to the message thread and ticks the meters. Members are public:
    the views, the audio session and the processor's own operations read and write them directly. Atomic
    members are shared with the audio thread; the rest belong to the message thread or, once prepared, to
    the audio thread.
*/
class BrevoxProcessor : public juce::AudioProcessor,
                        public juce::ChangeBroadcaster,
                        public juce::Timer
{
public:
    enum FootMode : int { stomp = 0, scene = 1, preset = 2 };

    static constexpr int midiQueueSize = 512;
    static constexpr int numFootswitches = rig::Rig::numFootswitches;

    /** A processor on a settings file: the MIDI map, the foot mode, the tuner and the mono output are read from
        it here and written back to it on change. The application hands it its own settings file. */
    explicit BrevoxProcessor (juce::PropertiesFile& settings = rig::appSettings());
    ~BrevoxProcessor() override;

    const juce::String getName() const override { return "Tarvolen"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 10.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    /** A new editor from the application's editor factory, lent `editorHost`; JUCE's generic editor when no
        factory is installed. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;
    /** What the application lends the editors it asks for: set by the application object while its audio
        session lives, empty otherwise. Message thread. */
    tv::EditorHost editorHost;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** Every tick drains the MIDI queue and ticks the meters. Message thread. */
    void timerCallback() override;

    /** Hands every queued MIDI message to `handleMidi`, oldest first. Message thread. */
    void drainMidi();
    /** Calls `handle` (message, time in seconds) for every queued MIDI message in arrival order, then frees
        all of their entries at once. Message thread. */
    template <typename Handle>
    void takeQueuedMidi (Handle&& handle);

    //==================================================================================================
    // Footswitches and MIDI control; message thread.

    void setFootswitch (int row, bool on);
    void pressFootswitch (int row);
    void releaseFootswitch (int row);
    void setFootMode (FootMode mode);
    /** One tempo tap at a time in seconds on the high-resolution counter; negative means now. */
    void tapTempo (double timeSeconds);
    juce::String footswitchBlockName (int row) const;
    juce::String footswitchCategory (int row) const;
    juce::String footswitchStateText (int row, bool on) const;
    juce::String footswitchLabel (int row) const;
    void setFootswitchName (int row, const juce::String& name);
    void setSceneName (int scene, const juce::String& name);

    void startMidiLearn (rig::MidiAction action, int index);
    /** Saves the MIDI map and notes whether the file was written, in `midiMapUnsaved`. */
    bool saveMidiMap();
    /** One queued MIDI message with its time in seconds on the processor's sample clock. */
    void handleMidi (const juce::MidiMessage& message, double timeSeconds);

    std::vector<double> tapTimes;
    std::atomic<std::int64_t> tapSample { 0 };
    bool midiLearning = false;
    int midiLearnAction = rig::footswitchAction;
    int midiLearnIndex = 0;
    juce::String lastMidiText;
    /** The last save of the MIDI map failed: it lives only in memory until a save succeeds. */
    bool midiMapUnsaved = false;
    //==================================================================================================

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    /** The gain parameters' text: one decimal place, then " dB". */
    static juce::String gainText (float valueDb, int maximumLength);

    //==================================================================================================
    juce::PropertiesFile& settings;
    juce::AudioProcessorValueTreeState parameters;
    tv::ControlParameters controls { parameters };
    tv::StatusLine status { *this };
    std::atomic<bool> gigViewOpen { false };
    rig::Tuner tuner;
    rig::MidiMap midiMap;
    rig::Rig rig;
    rig::ExternalFx externalFx;
    tv::PresetLibrary presets { rig, externalFx, controls, status };
    tv::Meters meters { tuner };
    tv::AudioRoad road { rig, externalFx, controls, meters, tuner };
    tv::BlockPresets blockPresets { rig, status };
    struct PendingFootswitchAssign
    {
        int row = -1;
        int uid = -1;
        juce::String param;
    } pendingFootswitchAssign;

    std::atomic<int> footMode { stomp };
    double sampleRate = 48000.0;
    std::atomic<double> manualBpm { 120.0 };
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<double> hostPpq { -1.0 };
    std::atomic<bool> useHostTempo { true };
    std::atomic<bool> hostTempoAvailable { false };
    std::atomic<bool> hostPlaying { false };
    std::atomic<std::int64_t> samplesProcessed { 0 };
    juce::AbstractFifo midiFifo { midiQueueSize };
    std::array<QueuedMidi, midiQueueSize> midiQueue {};

private:
    void captureMidi (juce::MidiBuffer& midi, std::int64_t samplesBefore) noexcept;
    void readSettings();
    rig::ProcessInfo readTempo() noexcept;

    void selectScene (int scene);
    double tapTimeOfMessage (double messageSeconds) const;
    void dispatchMidiHit (const rig::MidiMap::Hit& hit, double timeSeconds);
    void completeMidiLearn (const juce::MidiMessage& message);

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrevoxProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxProcessor)
};

template <typename Handle>
void BrevoxProcessor::takeQueuedMidi (Handle&& handle)
{
    const int ready = midiFifo.getNumReady();
    if (ready == 0)
        return;
    int start1, size1, start2, size2;
    midiFifo.prepareToRead (ready, start1, size1, start2, size2);
    for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        for (int i = start; i < start + size; ++i)
        {
            const auto& entry = midiQueue[(size_t) i];
            handle (juce::MidiMessage (entry.bytes, entry.size, entry.time), entry.time);
        }
    midiFifo.finishedRead (size1 + size2);
}
