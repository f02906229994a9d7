#pragma once

#include "rig/model/Rig.h"
#include "rig/model/RigRuntime.h"

#include <cmath>
#include <cstddef>
#include <vector>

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

    /** Plays `buffers` buffers of `blockSize` samples of a sine of `hz` and `amplitude` on both channels, going on
        from where the last call ended; `in` and `out` grow by what went in and what came out of channel 0. */
    void playSine (int buffers, int blockSize, double hz, double amplitude, std::vector<float>& in, std::vector<float>& out)
    {
        for (int b = 0; b < buffers; ++b)
        {
            const auto start = in.size();
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = (float) (amplitude * std::sin (2.0 * M_PI * hz * (double) (start + (size_t) i) / info.sampleRate));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
                in.push_back (v);
            }
            rig.runSection (buffer, blockSize, controls, info);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
    }

    rig::Rig rig;
    rig::Rig::Controls controls;
    rig::ProcessInfo info;
    juce::AudioBuffer<float> buffer;
};
} // namespace testcat
