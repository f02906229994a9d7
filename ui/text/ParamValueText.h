#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
struct ParamSpec;
} // namespace rig

namespace ui
{
/** What value `v` of a parameter reads as in the interface language: a toggle's "Ligado" or "Desligado", a choice's
    label (the nearest, clamped) translated, else the parameter's own format, whose units read alike in every
    language. Message thread. */
juce::String paramValueText (const rig::ParamSpec& spec, float v);
} // namespace ui
