#include "ui/stage/FootswitchFunctions.h"

#include "app/BrevoxProcessor.h"
#include "ui/text/Translation.h"

namespace ui::footswitch
{
namespace
{
bool isFootswitch (int fs)
{
    return fs >= 0 && fs < rig::Rig::numFootswitches;
}
} // namespace

juce::String blockLabel (const rig::Block& block)
{
    const auto file = block.getFileLabel();
    return file.isNotEmpty() ? file : block.type->name;
}

bool hasAssignment (const BrevoxProcessor& processor, int fs)
{
    if (! isFootswitch (fs))
        return false;
    const auto& rig = processor.rig;
    if (! rig.footswitchBlocks (fs).empty())
        return true;
    for (const auto& function : rig.footswitchFunctions[(size_t) fs])
        if (rig.findBlock (function.uid) != nullptr)
            return true;
    return false;
}

bool stateToReapply (const BrevoxProcessor& processor, int fs)
{
    if (! hasAssignment (processor, fs))
        return false;
    const auto blocks = processor.rig.footswitchBlocks (fs);
    if (! blocks.empty())
        return blocks.front()->on.load();
    return processor.controls.footswitchOn (fs);
}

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
    return juce::jlimit (0, juce::jmax (count - 1, 0), juce::roundToInt (v));
}

juce::String valueText (const rig::ParamSpec* spec, float v)
{
    if (spec == nullptr || spec->toggle)
        return tr (v > 0.5f ? "Ligado" : "Desligado");
    if (! spec->choices.isEmpty())
        return tr (spec->choices[nearestLabel (v, spec->choices.size())]);
    return spec->format (v);
}

const rig::ParamSpec* findParam (const rig::Block& block, const juce::String& paramId)
{
    const int index = block.type->paramIndex (paramId);
    return index >= 0 ? &block.type->params[(size_t) index] : nullptr;
}

juce::NormalisableRange<double> sliderRange (const rig::ParamSpec& spec)
{
    const auto range = spec.range();
    return { (double) range.start, (double) range.end, 0.0, (double) range.skew };
}
} // namespace ui::footswitch
