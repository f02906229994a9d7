/*
 * Maps the knobs onto one MoonVoice and mixes its output with the clean input. The volume reaches
 * the driven part through the voice's level and the clean part through cleanLevel, so both follow
 * the knob.
 */
#include "rig/blocks/drive/Moonshine.h"

#include "rig/blocks/drive/DriveParams.h"
#include "rig/blocks/drive/DriveShaping.h"

namespace rig
{
Moonshine::Moonshine (const BlockType& blockType) : DriveBlock (blockType)
{
}

void Moonshine::setup()
{
    voice.setup (oversampledRate, 720.0);
}

void Moonshine::clear()
{
    voice.clear();
}

void Moonshine::update()
{
    using namespace driveParam::moonshine;
    const bool plus = std::lround (value (gain)) == 0;
    const float volumeGain = levelLaw (value (volume));
    voice.setControls (value (drive), plus ? 0.6f : 1.0f, plus ? 0.8f : 0.55f, value (tone), volumeGain * (plus ? 0.51f : 0.69f));
    blendShare = value (blend) / 100.0f;
    cleanLevel = volumeGain * 1.2f;
}

void Moonshine::shape (int channel, float* samples, int numSamples)
{
    // At blend 50 and volume 5 the clean gain is 0.5 x 1.2 = 0.6 and the voice is scaled by 0.7.
    voice.process (channel, samples, numSamples, blendShare * cleanLevel, 1.0f - 0.6f * blendShare);
}
} // namespace rig
