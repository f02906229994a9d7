#pragma once

#include "app/footswitches/Footswitches.h"
#include "app/midi/MidiQueue.h"
#include "app/midi/ReceivedMidi.h"
#include "app/presets/PresetLibrary.h"
#include "app/processor/ControlParameters.h"
#include "app/processor/SampleClock.h"
#include "app/processor/StatusLine.h"
#include "rig/dsp/Tuner.h"
#include "rig/model/Rig.h"
#include "services/settings/MidiMap.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace tv
{
/**
    MIDI control: the queue from the audio thread, the MIDI map and its place in the settings file, MIDI learn,
    the last message received and the dispatch of matched bindings to the footswitches, scenes, presets,
    tempo, tuner, pedals and stage view. A program change no binding takes selects a preset by its number. The
    map is read from the settings when built and written back after every change. Message thread, except
    `captureMidi`.
*/
class MidiControl
{
public:
    MidiControl (juce::PropertiesFile& settings, Footswitches& footswitches, PresetLibrary& presets,
                 ControlParameters& controls, rig::Rig& rig, rig::Tuner& tuner, const SampleClock& clock, StatusLine& status);

    /** Audio thread: queues the buffer's messages timed on the sample clock, then empties the buffer; `samplesBefore`
        is the count before the buffer. Allocates nothing. */
    void captureMidi (juce::MidiBuffer& midi, std::int64_t samplesBefore) noexcept;
    /** Hands every queued message to `handleMidi`, oldest first; false when none was queued. */
    bool drainMidi();
    /** Calls `handle` (message, time in seconds) for every queued message in arrival order, then frees them. */
    template <typename Handle>
    void takeQueuedMidi (Handle&& handle)
    {
        queue.takeQueuedMidi (std::forward<Handle> (handle));
    }

    /** One message with its time in seconds on the sample clock: learnt while learning, else dispatched. */
    void handleMidi (const juce::MidiMessage& message, double timeSeconds);

    /** Learns the next suitable message for that action and index. */
    void startMidiLearn (services::MidiAction action, int index);
    void stopMidiLearn();
    bool isMidiLearning() const { return midiLearning; }
    /** Whether learn waits for that action and index. */
    bool isMidiLearning (int action, int index) const;

    const services::MidiMap& getMidiMap() const { return midiMap; }
    /** Changes the map with `edit` (called with the map), then saves it. */
    template <typename Edit>
    void editMidiMap (Edit&& edit)
    {
        edit (midiMap);
        saveMidiMap();
    }
    /** Saves the map; false, and the map marked unsaved, when the file could not be written. */
    bool saveMidiMap();
    /** The last save of the map failed: it lives only in memory until a save succeeds. */
    bool isMidiMapUnsaved() const { return midiMapUnsaved; }
    /** The file the map is saved in. */
    juce::File midiMapFile() const { return settings.getFile(); }
    /** The last control change, note-on or program change received; none before the first. */
    const std::optional<ReceivedMidi>& lastReceived() const { return lastMidi; }

private:
    double tapTimeOfMessage (double messageSeconds) const;
    void dispatchMidiHit (const services::MidiMap::Hit& hit, double timeSeconds);
    void completeMidiLearn (const juce::MidiMessage& message);

    juce::PropertiesFile& settings;
    Footswitches& footswitches;
    PresetLibrary& presets;
    ControlParameters& controls;
    rig::Rig& rig;
    rig::Tuner& tuner;
    const SampleClock& clock;
    StatusLine& status;

    MidiQueue queue;
    services::MidiMap midiMap;
    bool midiLearning = false;
    int midiLearnAction = services::footswitchAction;
    int midiLearnIndex = 0;
    std::optional<ReceivedMidi> lastMidi;
    bool midiMapUnsaved = false;
};
} // namespace tv
