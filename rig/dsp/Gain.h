#pragma once

#include <algorithm>
#include <cmath>

namespace rig
{
/** Where the level controls of the capture and impulse-response blocks fall silent: lower than the others' -100 dB. */
constexpr float levelSilenceDb = -120.0f;

/** How long the amp, impulse-response and capture blocks take to glide to a new level, so that no change clicks. */
constexpr double levelRampSeconds = 0.03;

/** dB to linear gain; at or below `silenceDb` the gain is exactly 0. */
inline float dbToGain (float db, float silenceDb = -100.0f) noexcept
{
    return db <= silenceDb ? 0.0f : std::pow (10.0f, db / 20.0f);
}

/** Linear gain to dB; at or below `silenceDb` (silence and negative gains included) exactly `silenceDb`. */
inline float gainToDb (float gain, float silenceDb = -100.0f) noexcept
{
    return gain > 0.0f ? std::max (silenceDb, 20.0f * std::log10 (gain)) : silenceDb;
}

/** The 0-to-10 "volume" knob of the pedal-style blocks, in dB: 2.4 dB a step, unity at 5. */
inline float knobVolumeDb (float knob) noexcept
{
    return (knob - 5.0f) * 2.4f;
}

/** The same knob as a gain, `offsetDb` above the knob's own law. */
inline float volumeKnobGain (float knob, float offsetDb = 0.0f) noexcept
{
    return dbToGain (knobVolumeDb (knob) + offsetDb);
}
} // namespace rig
