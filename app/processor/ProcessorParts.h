#pragma once

namespace juce
{
class AudioProcessorValueTreeState;
class ChangeBroadcaster;
class PropertiesFile;
} // namespace juce

namespace rig
{
class Rig;
class Tuner;
} // namespace rig

namespace services
{
class ExternalFx;
} // namespace services

namespace tv
{
class AudioRoad;
class BlockPresets;
class ControlParameters;
class Footswitches;
class Meters;
class MidiControl;
class PresetLibrary;
class StatusLine;
class Tempo;

/**
    What the processor hands out of itself: its parts, each handed on to the view or service that shows or steers
    it, so that nothing reaches for the whole processor. The processor outlives everything built on its parts.
*/
struct ProcessorParts
{
    /** The processor's own broadcaster: a view tells it of a change it made and hears of every other. */
    juce::ChangeBroadcaster& changes;
    juce::AudioProcessorValueTreeState& parameters;
    juce::PropertiesFile& settings;
    ControlParameters& controls;
    StatusLine& status;
    rig::Tuner& tuner;
    rig::Rig& rig;
    services::ExternalFx& externalFx;
    PresetLibrary& presets;
    Meters& meters;
    AudioRoad& road;
    BlockPresets& blockPresets;
    Tempo& tempo;
    Footswitches& footswitches;
    MidiControl& midiControl;
    /** True when the processor runs as the standalone program, which has no host to take a tempo from. */
    bool standalone = true;
};
} // namespace tv
