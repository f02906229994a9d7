#pragma once

class BrevoxProcessor;

namespace rig
{
class ExternalFx;
class Rig;
class Tuner;
} // namespace rig

namespace tv
{
class ControlParameters;
class Footswitches;
class Meters;
class PresetLibrary;
class StatusLine;
class Tempo;
} // namespace tv

namespace ui
{
/**
    The parts of the processor the stage view shows and works through: the view and its dialogs are handed these
    and never the whole processor. Message thread.
*/
struct GigViewParts
{
    /** The parts of `processor`. Not explicit: whoever builds the stage view may hand it the processor itself,
        and this is the one place of the stage view that sees the processor whole. */
    GigViewParts (BrevoxProcessor& processor);

    tv::Footswitches& footswitches;
    tv::PresetLibrary& presets;
    const tv::Tempo& tempo;
    const tv::ControlParameters& controls;
    const tv::Meters& meters;
    const rig::Rig& rig;
    rig::ExternalFx& externalFx;
    rig::Tuner& tuner;
    tv::StatusLine& status;
};
} // namespace ui
