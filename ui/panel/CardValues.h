#pragma once

#include <juce_core/juce_core.h>

/**
    The value texts and knob skews of the block panel's cards. Rounding to whole numbers takes exact halves to
    the even neighbour (2.5 gives 2), so a value on a half never flickers between two texts.
*/
namespace ui::cardValues
{
/** The skew that puts `centre` at the knob's middle; 1 unless it lies strictly between the ends. */
float knobSkew (float min, float max, float centre);

/** Release knob 5..1000 ms with 100 ms at its middle; crossover knob 40..12000 Hz with 800 Hz there. */
double releaseSkew();
double crossoverSkew();

/** Whole number, halves to even. */
juce::String whole (double v);
/** "-40.0 dB". */
juce::String decibels (double v);
/** "100 ms". */
juce::String milliseconds (double v);
/** Balance or pan in percent: "C", "L30", "R45". */
juce::String side (double v);
/** Stereo width in percent: the translated "Mono" up to 0.5, else "100%". */
juce::String width (double v);
/** A/B balance in percent: "A = B", "A 25%", "B 40%". */
juce::String splitBalance (double v);
/** "500 Hz", "1.00 kHz". */
juce::String crossover (double v);
} // namespace ui::cardValues
