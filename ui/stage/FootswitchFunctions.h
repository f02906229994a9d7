#pragma once

#include <juce_core/juce_core.h>

class BrevoxProcessor;

namespace rig
{
class Block;
struct ParamSpec;
} // namespace rig

/**
    The rules the two footswitch dialogs share: what a function's values read as, whether a footswitch has
    anything to switch, and which state it is put back in after its functions change. Message thread.
*/
namespace ui::footswitch
{
/** The block's loaded file name without extension, else its type's display name. */
juce::String blockLabel (const rig::Block& block);

/** Whether footswitch `fs` switches an existing block or has a function naming one; false outside 0..11. */
bool hasAssignment (const BrevoxProcessor& processor, int fs);

/** The state footswitch `fs` is re-applied in after its functions change, read before they do: the first
    assigned block's on flag, else its "fs" parameter; off when nothing was assigned. */
bool stateToReapply (const BrevoxProcessor& processor, int fs);

/** The labels of a function's values: "Desligado" and "Ligado" for a block's on state (no parameter) or a
    toggle, the translated choices of a choice parameter, none for a continuous one. */
juce::StringArray valueLabels (const rig::ParamSpec* spec);

/** What value `v` of a function reads as: its label (the nearest one, clamped), else the parameter's format. */
juce::String valueText (const rig::ParamSpec* spec, float v);

/** The index of the nearest label to `v`, clamped to `count` labels. */
int nearestLabel (float v, int count);

/** The parameter of `block` with `paramId` (first match), or nullptr. */
const rig::ParamSpec* findParam (const rig::Block& block, const juce::String& paramId);

/** The slider range of a continuous parameter: minimum to maximum, no step, its centre mid-track. */
juce::NormalisableRange<double> sliderRange (const rig::ParamSpec& spec);
} // namespace ui::footswitch
