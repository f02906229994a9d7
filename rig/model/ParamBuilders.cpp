/*
 * Builds parameter descriptions in layers: choices and toggles start from the continuous builder
 * and then set the field that marks their kind, and the channels parameter is itself a choice.
 */
#include "rig/model/ParamBuilders.h"

namespace rig
{
ParamSpec param (juce::String id, juce::String name, float min, float max, float def, float centre, juce::String unit)
{
    ParamSpec spec;
    spec.id = std::move (id);
    spec.name = std::move (name);
    spec.min = min;
    spec.max = max;
    spec.def = def;
    spec.centre = centre;
    spec.unit = std::move (unit);
    return spec;
}

ParamSpec choice (juce::String id, juce::String name, float def, juce::StringArray choices)
{
    // The count is taken here, before the list is moved away below; three names give a range of 0
    // to 2.
    auto spec = param (std::move (id), std::move (name), 0.0f, (float) (choices.size() - 1), def, 0.0f, "");
    spec.choices = std::move (choices);
    return spec;
}

ParamSpec toggle (juce::String id, juce::String name, float def)
{
    auto spec = param (std::move (id), std::move (name), 0.0f, 1.0f, def, 0.0f, "");
    spec.toggle = true;
    return spec;
}

ParamSpec channelsParam (bool stereo)
{
    return choice ("canais", "Canais", stereo ? 1.0f : 0.0f, { "Mono", "Estereo" });
}

std::vector<ParamSpec> withChannels (std::vector<ParamSpec> base, std::initializer_list<ParamSpec> extra)
{
    base.insert (base.end(), extra.begin(), extra.end());
    // Appended last, so the indices of the parameters before it do not depend on it.
    base.push_back (channelsParam (true));
    return base;
}
} // namespace rig
