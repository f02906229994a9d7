#include "rig/blocks/delay/DigitalDelay.h"

#include <cmath>

namespace rig
{
void DigitalDelay::prepareBlock (int)
{
    dynamics = value (delayParam::digital::dynamics) / 100.0f;
}

float DigitalDelay::feedbackGain (DelayVoice& voice, float repeat, float feedback)
{
    if (dynamics <= 0.0f)
        return feedback;
    // Instant attack, slow release: the echoes duck under themselves and recover as they fade.
    const float level = std::abs (repeat);
    voice.dynamicsEnvelope = level > voice.dynamicsEnvelope ? level : voice.dynamicsEnvelope * 0.9995f;
    return feedback / (1.0f + 6.0f * dynamics * voice.dynamicsEnvelope);
}
} // namespace rig
