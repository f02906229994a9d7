#include "rig/blocks/drive/MoonVoice.h"

#include <cmath>

namespace rig
{
void MoonVoice::setup (double oversampledRate, double clipSplitHz)
{
    for (auto& c : channels)
    {
        c.clipSplit.setCutoff (clipSplitHz, oversampledRate);
        c.toneSplit.setCutoff (1000.0, oversampledRate);
        c.smoothing.setCutoff (7500.0, oversampledRate);
    }
}

void MoonVoice::clear() noexcept
{
    for (auto& c : channels)
        for (auto* pole : { &c.clipSplit, &c.toneSplit, &c.smoothing })
            pole->reset();
}

void MoonVoice::setControls (float driveKnob, float driveScale, float ceiling, float toneKnob, float level) noexcept
{
    const float g = driveKnob / 10.0f;
    driveGain = (106.0f * g * std::sqrt (g) + 12.0f) * driveScale;
    clipCeiling = ceiling;
    driveOverCeiling = driveGain / ceiling;
    const float tone = 0.95f * toneKnob / 10.0f + 0.05f;
    toneGain = 1.25f * tone + 0.15f;
    outputLevel = level;
}
} // namespace rig
