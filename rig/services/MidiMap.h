#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace rig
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

    /** What the binding does, in the player's words ("Footswitch 1", "Cena B"); empty for an unknown action. */
    juce::String describeAction() const;
    /** What it listens to, then on which channel ("CC 20  canal: todos", "Nota C3  canal 2"). */
    juce::String describeMessage() const;
};

/** The player's MIDI bindings in map order, stored in the settings as a JSON array. */
struct MidiMap
{
    /** One binding's answer to a message: value 0 to 1; a release is a footswitch let go. */
    struct Hit
    {
        MidiAction action = footswitchAction;
        int index = 0;
        float value = 0.0f;
        bool latch = false;
        bool release = false;
    };

    bool pcSelectsPreset = true;
    std::vector<MidiBinding> bindings;

    /**
        The bindings stored under "midiMap": one binding per array element, missing integers read as 0 and a
        missing "latch" as false, values taken as stored. Text that is not a JSON array gives no binding.
    */
    static std::vector<MidiBinding> parseBindings (const juce::String& storedJson);

    /** One hit per binding the message matches, in map order. */
    std::vector<Hit> match (const juce::MidiMessage& message) const;

    /** Puts a learned binding at the end, dropping every binding of the same action and index or of the
        same kind and number on any channel. */
    void learn (const MidiBinding& binding);

    /** Writes the bindings and the program-change flag to the settings file at once; false when the file
        could not be written, so the map would be gone at the next start. Message thread. */
    bool save (juce::PropertiesFile& settings) const;
};
} // namespace rig
