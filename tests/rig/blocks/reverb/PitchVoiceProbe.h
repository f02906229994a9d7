#pragma once

#include "rig/blocks/reverb/PitchVoice.h"

namespace rig
{
/** Reads the ratio a shimmer voice shifts by. */
struct PitchVoiceProbe
{
    const PitchVoice& voice;

    double ratio() const { return voice.ratio; }
};
} // namespace rig
