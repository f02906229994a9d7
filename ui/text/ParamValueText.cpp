#include "ui/text/ParamValueText.h"

#include "rig/model/ParamSpec.h"
#include "ui/text/Translation.h"

namespace ui
{
juce::String paramValueText (const rig::ParamSpec& spec, float v)
{
    if (spec.toggle)
        return tr (v > 0.5f ? "Ligado" : "Desligado");
    // A choice's label is written in the source language, as every name of the catalogue is.
    return spec.choices.isEmpty() ? spec.format (v) : tr (spec.format (v));
}
} // namespace ui
