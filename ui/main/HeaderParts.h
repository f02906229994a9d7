#pragma once

#include "app/processor/ProcessorParts.h"

namespace ui
{
/**
    The parts of the processor the main view's header shows and works through: its keys open the tuner and the
    stage view, tap the tempo and step the presets; its boxes read the rig, the tempo, the meters and the road.
    Message thread.
*/
struct HeaderParts
{
    /** The header's share of the views' parts. */
    explicit HeaderParts (const tv::ProcessorParts& parts);

    /** The processor's broadcaster, told when the tuner key opens or closes the tuner. */
    juce::ChangeBroadcaster& changes;
    rig::Tuner& tuner;
    tv::Footswitches& footswitches;
    tv::Tempo& tempo;
    tv::PresetLibrary& presets;
    const tv::MidiControl& midiControl;
    const rig::Rig& rig;
    const tv::ControlParameters& controls;
    const tv::Meters& meters;
    const tv::AudioRoad& road;
    /** True when the processor runs as the standalone program, which has no host to take a tempo from. */
    const bool standalone;
};
} // namespace ui
