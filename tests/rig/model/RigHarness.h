#pragma once

#include "rig/model/Rig.h"
#include "rig/model/RigRuntime.h"

namespace testcat
{
/** A rig with the processor's side of the rig section: controls, a stereo buffer and a call per buffer. */
struct RigHarness
{
    explicit RigHarness (int blockSize = 128, double sampleRate = 48000.0)
    {
        rig.prepare (sampleRate, blockSize);
        info.sampleRate = sampleRate;
        buffer.setSize (2, 4096);
    }

    /** Runs one buffer of n samples holding `left` and `right` on every sample. */
    void run (int n, float left = 1.0f, float right = 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, left);
            buffer.setSample (1, i, right);
        }
        rig.runSection (buffer, n, controls, info);
    }

    float out (int channel, int sample) const { return buffer.getSample (channel, sample); }

    rig::Rig rig;
    rig::Rig::Controls controls;
    rig::ProcessInfo info;
    juce::AudioBuffer<float> buffer;
};
} // namespace testcat
