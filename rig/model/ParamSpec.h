#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace rig
{
/** One parameter of a block type: what it is called, where it may go and how it reads on screen. */
struct ParamSpec
{
    juce::String id;
    juce::String name;
    float min = 0.0f;
    float max = 1.0f;
    float def = 0.0f;
    float centre = 0.0f;
    juce::String unit;
    juce::StringArray choices;
    bool toggle = false;

    /** The text a value shows on cards, footswitch labels and the stage view. */
    juce::String format (float value) const;

    /** The control range; skewed so that `centre` sits mid-travel when it lies strictly inside. */
    juce::NormalisableRange<float> range() const;

    float clamp (float value) const { return juce::jlimit (min, max, value); }
};
} // namespace rig
