#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
class Block;
struct ParamSpec;
} // namespace rig

/**
    The rules the two footswitch dialogs share: what a function's values read as. Message thread.
*/
namespace ui::footswitch
{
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
