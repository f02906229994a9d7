#pragma once

#include "app/processor/ProcessorParts.h"

class BrevoxProcessor;

namespace ui
{
/**
    The parts of the processor the stage view shows and works through: the view and its dialogs are handed these
    and never the whole processor. Message thread.
*/
struct GigViewParts
{
    /** The stage view's share of the views' parts. */
    GigViewParts (const tv::ProcessorParts& parts);
    /** The same from the processor. Not explicit: whoever builds the stage view may hand it the processor. */
    GigViewParts (BrevoxProcessor& processor);

    tv::Footswitches& footswitches;
    tv::PresetLibrary& presets;
    const tv::Tempo& tempo;
    const tv::ControlParameters& controls;
    const tv::Meters& meters;
    const rig::Rig& rig;
    services::ExternalFx& externalFx;
    rig::Tuner& tuner;
    tv::StatusLine& status;
};
} // namespace ui
