#pragma once

#include "rig/blocks/drive/MoonVoice.h"

namespace rig
{
/** Reads the clipping voice's drive and ceiling. */
struct MoonVoiceProbe
{
    const MoonVoice& voice;

    float drive() const { return voice.driveGain; }
    float ceiling() const { return voice.clipCeiling; }
};
} // namespace rig
