#pragma once

namespace rig
{
/** The rig's input gate settings, read once per chunk. */
struct GateSettings
{
    bool on = false;
    float thresholdDb = -60.0f;
    float releaseMs = 100.0f;
    float rangeDb = -80.0f;
};

/** What the gate carries from chunk to chunk and from buffer to buffer; never reset after construction. */
struct GateState
{
    float envelope = 0.0f;
    float gain = 1.0f;
    bool open = true;
};

/**
    The noise gate at the rig's input, in place over both channels. It opens above the threshold and closes
    4 dB below it, so a signal hovering at the threshold does not chatter; while closed it attenuates to the
    range. Audio thread; allocates nothing.
*/
void runInputGate (const GateSettings& settings, GateState& state, double sampleRate,
                   float* left, float* right, int numSamples) noexcept;
} // namespace rig
