#pragma once

#include <cmath>

namespace rig
{
/** dB to linear gain; at or below `silenceDb` the gain is exactly 0. */
inline float dbToGain (float db, float silenceDb = -100.0f) noexcept
{
    return db <= silenceDb ? 0.0f : std::pow (10.0f, db / 20.0f);
}
} // namespace rig
