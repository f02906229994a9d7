#pragma once

#include <juce_core/juce_core.h>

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

/** The player's MIDI bindings in map order, stored in the settings as a JSON array. */
struct MidiMap
{
    bool pcSelectsPreset = true;
    std::vector<MidiBinding> bindings;

    /**
        The bindings stored under "midiMap": one binding per array element, missing integers read as 0 and a
        missing "latch" as false, values taken as stored. Text that is not a JSON array gives no binding.
    */
    static std::vector<MidiBinding> parseBindings (const juce::String& storedJson);
};
} // namespace rig
