#pragma once

#include "rig/blocks/reverb/SkyFdn.h"

namespace rig
{
/** Reads the settings a reverb block last handed its network, and the line lengths they gave (see `SkyReverbProbe`). */
struct SkyFdnProbe
{
    using Lines = std::array<double, SkyFdn::numLines>;

    const SkyFdn& fdn;

    /** What `configure` last took, the sizes held. */
    const SkyFdnSettings& settings() const { return fdn.settings; }
    /** In samples. */
    const Lines& lengths() const { return fdn.lengths; }
};
} // namespace rig
