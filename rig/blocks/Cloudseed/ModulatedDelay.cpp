#include "rig/blocks/Cloudseed/ModulatedDelay.h"

#include "rig/blocks/Cloudseed/Lanes.h"
#include "rig/dsp/CycleSine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Cloudseed
{
ModulatedDelay::ModulatedDelay (int ringSize)
    : buffer ((size_t) std::max (ringSize, shortestRing), 0.0f),
      size ((int) buffer.size())
{
}

void ModulatedDelay::PlaceReadDelays (int updates, int* __restrict delays, float* __restrict gainsA, float* __restrict gainsB) noexcept
{
    // The phases follow one another; the read delays from them are independent and computed side by side.
    float phases[maxUpdatesAtOnce];
    for (int k = 0; k < updates; ++k)
    {
        phase += rate * (float) updateInterval;
        if (phase > 1.0f)
            phase = std::fmod (phase, 1.0f);
        phases[k] = phase;
    }
    const auto longest = (float) (size - 2);
    const float depth = amount, centre = (float) delay;
    for (int k = updates; k % lanes != 0; ++k)
        phases[k] = 0.0f;
    for (int k = 0; k < updates; k += lanes)
    {
        // Held inside the ring whatever the owner asks, so a read never leaves the buffer.
        Float8 d = cycleSine8 (load8 (phases + k)) * depth + centre;
        d = select8 (d < 0.0f, Float8 {}, select8 (d > longest, Float8 {} + longest, d));
        const Int8 whole = __builtin_convertvector (d, Int8);
        const Float8 frac = d - __builtin_convertvector (whole, Float8);
        std::memcpy (delays + k, &whole, sizeof whole);
        store8 (gainsA + k, 1.0f - frac);
        store8 (gainsB + k, frac);
    }
}

void ModulatedDelay::Process (float* samples, int count) noexcept
{
    int delays[maxUpdatesAtOnce];
    float gainsA[maxUpdatesAtOnce], gainsB[maxUpdatesAtOnce];
    for (int i = 0; i < count;)
    {
        // What is left of the stretch before the next update reads from the positions already placed.
        if (samplesSinceUpdate < updateInterval)
        {
            const int end = std::min (count, i + updateInterval - samplesSinceUpdate);
            Run (samples, i, end);
            samplesSinceUpdate += end - i;
            i = end;
            continue;
        }
        const int updates = std::min (maxUpdatesAtOnce, (count - i + updateInterval - 1) / updateInterval);
        PlaceReadDelays (updates, delays, gainsA, gainsB);
        for (int k = 0; k < updates; ++k)
        {
            const int end = std::min (count, i + updateInterval);
            readDelay = delays[k];
            gainA = gainsA[k];
            gainB = gainsB[k];
            readA = writeIndex - readDelay;
            if (readA < 0)
                readA += size;
            readB = readA - 1;
            if (readB < 0)
                readB += size;
            Run (samples, i, end);
            samplesSinceUpdate = end - i;
            i = end;
        }
    }
    dirty = true;
}

void ModulatedDelay::Run (float* samples, int from, int to) noexcept
{
    float* const ring = buffer.data();
    const auto step = [this] (int& index, int by) {
        index += by;
        if (index >= size)
            index -= size;
    };
    int i = from;
    // Eight samples written before any of them is read give what writing and reading each in turn gives,
    // unless a read reaches round the ring to a place one of the eight overwrites.
    if (readDelay < size - 2 * lanes)
        for (; to - i >= lanes && writeIndex <= size - lanes && readA <= size - lanes && readB <= size - lanes; i += lanes)
        {
            store8 (ring + writeIndex, load8 (samples + i));
            store8 (samples + i, load8 (ring + readA) * gainA + load8 (ring + readB) * gainB);
            step (writeIndex, lanes);
            step (readA, lanes);
            step (readB, lanes);
        }
    for (; i < to; ++i)
    {
        ring[writeIndex] = samples[i];
        samples[i] = ring[readA] * gainA + ring[readB] * gainB;
        step (writeIndex, 1);
        step (readA, 1);
        step (readB, 1);
    }
}

void ModulatedDelay::ClearBuffers() noexcept
{
    // A ring untouched since it was last cleared is still silent.
    if (dirty)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    dirty = false;
}
} // namespace Cloudseed
