#pragma once

#include "rig/blocks/reverb/SkyFdn.h"

namespace rig
{
/** Reads the settings a reverb block last handed its network: how a variant voices the network is a dozen
    values (band decays, diffusion, early level), which its output shows only against a second network set from
    every one of them. */
struct SkyFdnProbe
{
    const SkyFdn& fdn;

    /** What `configure` last took, the sizes held. */
    const SkyFdnSettings& settings() const { return fdn.settings; }
};
} // namespace rig
