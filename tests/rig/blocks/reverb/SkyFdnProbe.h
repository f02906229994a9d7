#pragma once

#include "rig/blocks/reverb/SkyFdn.h"

namespace rig
{
/** Reads the network's settings, its rings, line lengths, band gains and modulation phases. */
struct SkyFdnProbe
{
    using Lines = std::array<double, SkyFdn::numLines>;
    using Gains = std::array<float, SkyFdn::numLines>;

    const SkyFdn& fdn;

    double sampleRate() const { return fdn.sampleRate; }
    /** The largest size factor the rings were prepared for. */
    double maxSize() const { return fdn.maxSize; }
    /** What `configure` last took, the sizes held. */
    const SkyFdnSettings& settings() const { return fdn.settings; }
    const FracDelay& line (int index) const { return fdn.lines[(size_t) index]; }
    /** In samples. */
    const Lines& lengths() const { return fdn.lengths; }
    const Lines& phases() const { return fdn.phases; }
    const Gains& gainLow() const { return fdn.gainLow; }
    const Gains& gainMid() const { return fdn.gainMid; }
    const Gains& gainHigh() const { return fdn.gainHigh; }
};
} // namespace rig
