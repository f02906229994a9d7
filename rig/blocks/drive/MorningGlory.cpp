/*
 * Hands all the sound to one GloryVoice and only translates parameters for it. As setup() leaves
 * the voice's cut at 6000 Hz, update() must follow it to restore the switch's choice.
 */
#include "rig/blocks/drive/MorningGlory.h"

#include "rig/blocks/drive/DriveParams.h"

namespace rig
{
MorningGlory::MorningGlory (const BlockType& blockType) : DriveBlock (blockType)
{
}

void MorningGlory::setup()
{
    voice.setup (oversampledRate);
}

void MorningGlory::clear()
{
    voice.clear();
}

void MorningGlory::update()
{
    using namespace driveParam::glory;
    voice.setControls (value (volume), value (drive), value (tone), isOn (gain));
    voice.selectHighCut (isOn (hicut) ? 6000.0f : 12000.0f);
}

void MorningGlory::shape (int channel, float* samples, int numSamples)
{
    voice.process (channel, samples, numSamples);
}
} // namespace rig
