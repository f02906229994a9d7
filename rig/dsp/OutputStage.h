#pragma once

#include <array>

namespace rig
{
/** The rig's output settings, read once per chunk. Routes: 0 processed left, 1 processed right, 2 both
    averaged, anything else silence. */
struct OutputSettings
{
    int routeL = 0;
    int routeR = 1;
    float balance = 0.0f;
    float widthPercent = 100.0f;
    float levelDb = 0.0f;
    bool invertL = false;
    bool invertR = false;
    bool mono = false;
};

/** out0 = m[0] L + m[1] R, out1 = m[2] L + m[3] R. */
using OutputMatrix = std::array<float, 4>;

inline constexpr OutputMatrix identityOutputMatrix { 1.0f, 0.0f, 0.0f, 1.0f };

/** The matrix that width, balance, polarity, routing, level and the mono switch add up to. */
OutputMatrix outputMatrix (const OutputSettings& settings) noexcept;

/**
    Applies `next` in place, ramping each coefficient linearly from `last` across the chunk so no setting
    change clicks; the chunk's last sample uses `next` exactly. `last` becomes `next`. An identity that stays
    the identity costs nothing. Audio thread; allocates nothing.
*/
void runOutputStage (const OutputMatrix& next, OutputMatrix& last, float* left, float* right, int numSamples) noexcept;
} // namespace rig
