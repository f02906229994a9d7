#pragma once

#include "rig/blocks/drive/GloryVoice.h"

namespace rig
{
/** Reads the overdrive voice's drive, level and high cuts. */
struct GloryVoiceProbe
{
    const GloryVoice& voice;

    float drive() const { return voice.driveGain; }
    float level() const { return voice.outputLevel; }
    /** The two high cuts' one-pole coefficients. */
    std::array<float, 2> highCutCoefficients() const { return { voice.channels[0].highCut1.k, voice.channels[0].highCut2.k }; }
};
} // namespace rig
