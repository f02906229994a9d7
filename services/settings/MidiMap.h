#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace services
{
/** What a MIDI binding does; the values are stored in the settings and must not change. */
enum MidiAction : int
{
    footswitchAction = 0,
    sceneAction = 1,
    nextPresetAction = 2,
    previousPresetAction = 3,
    tapTempoAction = 4,
    tunerAction = 5,
    expressionAction = 6,
    allBlocksOnAction = 7,
    sceneByValueAction = 8,
    stageViewAction = 9,
    footModeAction = 10
};

/** The kinds of message a binding listens to; stored in the settings. */
enum MidiKind : int
{
    controlChangeKind = 0,
    noteKind = 1,
    programChangeKind = 2
};

/** The name of a MIDI note with its octave, note 60 being "C3"; empty outside 0 to 127. */
juce::String midiNoteName (int note);

/** One MIDI binding. kind: 0 control change, 1 note, 2 program change; channel 0 means any channel. */
struct MidiBinding
{
    int action = 0;
    int index = 0;
    int kind = 0;
    int channel = 0;
    int number = 0;
    bool latch = false;
};

/** The player's MIDI bindings in map order, stored in the settings as a JSON array, and whether a program change
    no binding takes selects a preset. */
class MidiMap
{
public:
    /** One binding's answer to a message: value 0 to 1; a release is a footswitch let go. */
    struct Hit
    {
        MidiAction action = footswitchAction;
        int index = 0;
        float value = 0.0f;
        bool latch = false;
        bool release = false;
    };

    /** Far more bindings than learning and the MIDI screen can make (learning keeps one per action and one
        per message); a stored map holding more is not one the program wrote, and saving it would stall. */
    static constexpr int maxBindings = 1024;

    /**
        The bindings stored under "midiMap": one binding per array element, missing integers read as 0 and a
        missing "latch" as false, values taken as stored. Empty text gives no binding; text that is not a
        JSON array, nests too deep or holds more than `maxBindings` elements gives nothing.
    */
    static std::optional<std::vector<MidiBinding>> readBindings (const juce::String& storedJson);
    /** `readBindings`, with no binding for what it cannot read. */
    static std::vector<MidiBinding> parseBindings (const juce::String& storedJson);

    /**
        The map the settings hold. A stored map that cannot be read is kept beside the settings file as
        "midiMap.json.damaged" (`keepDamagedText`, so the status line tells the player), taken out of the
        settings once it is kept, and the map starts empty. Message thread.
    */
    static MidiMap load (juce::PropertiesFile& settings);

    /** The bindings in map order. */
    const std::vector<MidiBinding>& getBindings() const { return bindings; }
    /** Puts `newBindings` in the place of every binding; past `maxBindings`, the oldest give way as in `learn`. */
    void setBindings (std::vector<MidiBinding> newBindings);
    /** Drops every binding of `action` and `index`. */
    void forget (int action, int index);
    /** Makes every binding of `action` and `index` follow a controller's level (`latch`) or its presses. */
    void setLatch (int action, int index, bool latch);

    /** Whether a program change that no binding takes selects the preset of its number. */
    bool getPcSelectsPreset() const { return pcSelectsPreset; }
    void setPcSelectsPreset (bool selects) { pcSelectsPreset = selects; }

    /** One hit per binding the message matches, in map order. */
    std::vector<Hit> match (const juce::MidiMessage& message) const;

    /** Puts a learned binding at the end, dropping every binding of the same action and index or of the
        same kind and number on any channel, and the oldest when the map would outgrow `maxBindings`. */
    void learn (const MidiBinding& binding);

    /** Writes the bindings and the program-change flag to the settings file at once; false when the file
        could not be written, so the map would be gone at the next start. Message thread. */
    bool save (juce::PropertiesFile& settings) const;

private:
    bool pcSelectsPreset = true;
    std::vector<MidiBinding> bindings;
};
} // namespace services
