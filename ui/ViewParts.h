#pragma once

class BrevoxProcessor;

namespace juce
{
class AudioProcessorValueTreeState;
class ChangeBroadcaster;
class PropertiesFile;
} // namespace juce

namespace rig
{
class ExternalFx;
class Rig;
class Tuner;
} // namespace rig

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
} // namespace tv

namespace ui
{
/**
    What the views need of the processor: its parts, each handed on to the view that shows or steers it, so that
    a view never reaches for the whole processor. The processor outlives every view built on its parts.
*/
struct ViewParts
{
    /** The processor's own broadcaster: a view tells it of a change it made and hears of every other. */
    juce::ChangeBroadcaster& changes;
    juce::AudioProcessorValueTreeState& parameters;
    juce::PropertiesFile& settings;
    tv::ControlParameters& controls;
    tv::StatusLine& status;
    rig::Tuner& tuner;
    rig::Rig& rig;
    rig::ExternalFx& externalFx;
    tv::PresetLibrary& presets;
    tv::Meters& meters;
    tv::AudioRoad& road;
    tv::BlockPresets& blockPresets;
    tv::Tempo& tempo;
    tv::Footswitches& footswitches;
    tv::MidiControl& midiControl;
    /** True when the processor runs as the standalone program, which has no host to take a tempo from. */
    bool standalone = true;
};

/** The parts of `processor`, for the views built on it. */
ViewParts viewPartsOf (BrevoxProcessor& processor);
} // namespace ui
