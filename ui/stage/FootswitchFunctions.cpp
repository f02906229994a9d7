/*
 * Translates between a footswitch function's stored float and what the dialogs show: labels, text
 * and slider range. A null spec stands for the block's own on state throughout.
 */
#include "ui/stage/FootswitchFunctions.h"

#include "rig/model/Block.h"
#include "ui/text/ParamValueText.h"
#include "ui/text/Translation.h"

namespace ui::footswitch
{
juce::StringArray valueLabels (const rig::ParamSpec* spec)
{
    if (spec == nullptr || spec->toggle)
        return { tr ("Desligado"), tr ("Ligado") };
    juce::StringArray labels;
    for (const auto& choice : spec->choices)
        labels.add (tr (choice));
    return labels;
}

int nearestLabel (float v, int count)
{
    // With no labels the upper limit becomes 0, so the result is 0 and not a valid index. With
    // three labels, 1.6 gives 2 and 7 also gives 2.
    return juce::jlimit (0, juce::jmax (count - 1, 0), juce::roundToInt (v));
}

juce::String valueText (const rig::ParamSpec* spec, float v)
{
    if (spec == nullptr)
        return tr (v > 0.5f ? "Ligado" : "Desligado");
    return paramValueText (*spec, v);
}

const rig::ParamSpec* findParam (const rig::Block& block, const juce::String& paramId)
{
    const int index = block.type().paramIndex (paramId);
    // Points into the block type's own list, so it must not be kept longer than that type.
    return index >= 0 ? &block.type().params[(size_t) index] : nullptr;
}

juce::NormalisableRange<double> sliderRange (const rig::ParamSpec& spec)
{
    const auto range = spec.range();
    // An interval of 0 leaves the slider without steps; the skew is carried over so the travel
    // matches the parameter's range.
    return { (double) range.start, (double) range.end, 0.0, (double) range.skew };
}
} // namespace ui::footswitch
