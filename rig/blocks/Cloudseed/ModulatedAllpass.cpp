#include "rig/blocks/Cloudseed/ModulatedAllpass.h"

#include "rig/dsp/CycleSine.h"

#include <algorithm>
#include <cmath>

namespace Cloudseed
{
ModulatedAllpass::ModulatedAllpass (int bufferSize)
    : buffer ((size_t) std::max (bufferSize, minBufferSize), 0.0f),
      size ((int) buffer.size()),
      writeIndex (size - 1)
{
}

void ModulatedAllpass::UpdateReadDelays() noexcept
{
    if (amount >= (float) delay)
        amount = (float) (delay - 1);

    phase += rate * (float) updateInterval;
    if (phase > 1.0f)
        phase = std::fmod (phase, 1.0f);

    float d = rig::cycleSine (phase) * amount + (float) delay;
    if (d <= 0.0f)
        d = 1.0f;
    // The second read sits one sample further back: both stay inside the ring whatever the owner asks.
    d = std::min (d, (float) (size - 2));
    delayA = (int) d;
    delayB = delayA + 1;
    const float frac = d - (float) delayA;
    gainA = 1.0f - frac;
    gainB = frac;
    samplesSinceUpdate = 0;
}

void ModulatedAllpass::ProcessWithMod (const float* in, float* out, int count) noexcept
{
    float* const ring = buffer.data();
    // Between two updates the read delays stand still: each stretch runs without checking for one.
    for (int i = 0; i < count;)
    {
        if (samplesSinceUpdate >= updateInterval)
            UpdateReadDelays();
        const int end = std::min (count, i + updateInterval - samplesSinceUpdate);
        samplesSinceUpdate += end - i;

        int readA = writeIndex - delayA;
        if (readA < 0)
            readA += size;
        int readB = writeIndex - delayB;
        if (readB < 0)
            readB += size;
        for (; i < end; ++i)
        {
            float r = ring[readA];
            if (interpolationEnabled)
                r = r * gainA + ring[readB] * gainB;

            const float v = feedback * r + in[i];
            ring[writeIndex] = v;
            out[i] = r - feedback * v;

            if (++writeIndex == size)
                writeIndex = 0;
            if (++readA == size)
                readA = 0;
            if (++readB == size)
                readB = 0;
        }
    }
}

void ModulatedAllpass::ProcessFixed (const float* in, float* out, int count) noexcept
{
    float* const ring = buffer.data();
    const int d = std::clamp (delay, 0, size - 1);
    int readIndex = writeIndex - d;
    if (readIndex < 0)
        readIndex += size;
    for (int i = 0; i < count; ++i)
    {
        const float r = ring[readIndex];
        const float v = feedback * r + in[i];
        ring[writeIndex] = v;
        out[i] = r - feedback * v;

        if (++writeIndex == size)
            writeIndex = 0;
        if (++readIndex == size)
            readIndex = 0;
    }
    // Only whether eight samples have passed matters; held there, the count cannot overflow over a long run.
    samplesSinceUpdate = std::min (samplesSinceUpdate + count, updateInterval);
}

void ModulatedAllpass::ClearBuffers() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}
} // namespace Cloudseed
