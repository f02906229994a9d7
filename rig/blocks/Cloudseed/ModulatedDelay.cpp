#include "rig/blocks/Cloudseed/ModulatedDelay.h"

#include "rig/dsp/CycleSine.h"

#include <algorithm>
#include <cmath>

namespace Cloudseed
{
ModulatedDelay::ModulatedDelay() : buffer ((size_t) bufferSize, 0.0f) {}

void ModulatedDelay::UpdateReadPositions() noexcept
{
    phase += rate * (float) updateInterval;
    if (phase > 1.0f)
        phase = std::fmod (phase, 1.0f);

    // Held inside the ring whatever the owner asks, so a read never leaves the buffer.
    const float d = std::clamp (rig::cycleSine (phase) * amount + (float) delay, 0.0f, (float) (bufferSize - 2));
    const int whole = (int) d;
    const float frac = d - (float) whole;
    gainA = 1.0f - frac;
    gainB = frac;
    readA = writeIndex - whole;
    if (readA < 0)
        readA += bufferSize;
    readB = readA - 1;
    if (readB < 0)
        readB += bufferSize;
    samplesSinceUpdate = 0;
}

void ModulatedDelay::Process (float* samples, int count) noexcept
{
    float* const ring = buffer.data();
    for (int i = 0; i < count; ++i)
    {
        if (samplesSinceUpdate >= updateInterval)
            UpdateReadPositions();

        ring[writeIndex] = samples[i];
        samples[i] = ring[readA] * gainA + ring[readB] * gainB;

        if (++writeIndex == bufferSize)
            writeIndex = 0;
        if (++readA == bufferSize)
            readA = 0;
        if (++readB == bufferSize)
            readB = 0;
        ++samplesSinceUpdate;
    }
}

void ModulatedDelay::ClearBuffers() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}
} // namespace Cloudseed
