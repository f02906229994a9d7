#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace rig
{
/** Where the level controls of the capture and impulse-response blocks fall silent: lower than the others' -100 dB. */
constexpr float levelSilenceDb = -120.0f;

/** How long the amp, impulse-response and capture blocks take to glide to a new level, so that no change clicks. */
constexpr double levelRampSeconds = 0.03;

// Levels go through juce::Decibels: a gain of exactly 0 at or below its floor (-100 dB unless given), and the
// floor for silence and negative gains the other way; neither allocates, so the audio thread uses them too.

/** The 0-to-10 "volume" knob of the pedal-style blocks, in dB: 2.4 dB a step, unity at 5. */
inline float knobVolumeDb (float knob) noexcept
{
    return (knob - 5.0f) * 2.4f;
}

/** The same knob as a gain, `offsetDb` above the knob's own law. */
inline float volumeKnobGain (float knob, float offsetDb = 0.0f) noexcept
{
    return juce::Decibels::decibelsToGain (knobVolumeDb (knob) + offsetDb);
}
} // namespace rig
