#include "rig/blocks/Cloudseed/ModulatedAllpass.h"

#include "rig/blocks/Cloudseed/Lanes.h"
#include "rig/dsp/CycleSine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Cloudseed
{
ModulatedAllpass::ModulatedAllpass (int bufferSize)
    : buffer ((size_t) std::max (bufferSize, shortestBuffer), 0.0f),
      size ((int) buffer.size()),
      writeIndex (size - 1)
{
}

void ModulatedAllpass::PlaceReadDelays (int updates, int* __restrict delays, float* __restrict gainsA, float* __restrict gainsB) noexcept
{
    if (amount >= (float) delay)
        amount = (float) (delay - 1);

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
        Float8 d = cycleSine8 (load8 (phases + k)) * depth + centre;
        d = select8 (d <= 0.0f, Float8 {} + 1.0f, d);
        // The second read sits one sample further back: both stay inside the ring whatever the owner asks.
        d = select8 (d > longest, Float8 {} + longest, d);
        const Int8 whole = __builtin_convertvector (d, Int8);
        const Float8 frac = d - __builtin_convertvector (whole, Float8);
        std::memcpy (delays + k, &whole, sizeof whole);
        store8 (gainsA + k, 1.0f - frac);
        store8 (gainsB + k, frac);
    }
}

void ModulatedAllpass::ProcessWithMod (const float* in, float* out, int count) noexcept
{
    if (interpolationEnabled)
        ProcessModulated<true> (in, out, count);
    else
        ProcessModulated<false> (in, out, count);
    dirty = true;
}

template <bool interpolated>
void ModulatedAllpass::ProcessModulated (const float* in, float* out, int count) noexcept
{
    int delays[maxUpdatesAtOnce];
    float gainsA[maxUpdatesAtOnce], gainsB[maxUpdatesAtOnce];
    for (int i = 0; i < count;)
    {
        // What is left of the stretch before the next update runs on the read delays already placed.
        if (samplesSinceUpdate < updateInterval)
        {
            const int end = std::min (count, i + updateInterval - samplesSinceUpdate);
            Run<interpolated> (in, out, i, end, delayA);
            samplesSinceUpdate += end - i;
            i = end;
            continue;
        }
        const int updates = std::min (maxUpdatesAtOnce, (count - i + updateInterval - 1) / updateInterval);
        PlaceReadDelays (updates, delays, gainsA, gainsB);
        for (int k = 0; k < updates; ++k)
        {
            const int end = std::min (count, i + updateInterval);
            delayA = delays[k];
            gainA = gainsA[k];
            gainB = gainsB[k];
            Run<interpolated> (in, out, i, end, delayA);
            samplesSinceUpdate = end - i;
            i = end;
        }
    }
}

void ModulatedAllpass::ProcessFixed (const float* in, float* out, int count) noexcept
{
    Run<false> (in, out, 0, count, std::clamp (delay, 0, size - 1));
    // Only whether eight samples have passed matters; held there, the count cannot overflow over a long run.
    samplesSinceUpdate = std::min (samplesSinceUpdate + count, updateInterval);
    dirty = true;
}

template <bool interpolated>
void ModulatedAllpass::Run (const float* in, float* out, int from, int to, int back) noexcept
{
    float* const ring = buffer.data();
    int readA = writeIndex - back;
    if (readA < 0)
        readA += size;
    int readB = readA - 1;
    if (readB < 0)
        readB += size;
    const auto step = [this] (int& index, int by) {
        index += by;
        if (index >= size)
            index -= size;
    };

    int i = from;
    // Reading at least eight samples back, eight samples at once see only what earlier samples wrote, as when
    // taken singly; a stretch that would cross the ring's end goes singly.
    if (back >= lanes)
        for (; to - i >= lanes && writeIndex <= size - lanes && readA <= size - lanes && (! interpolated || readB <= size - lanes);
             i += lanes)
        {
            Float8 r = load8 (ring + readA);
            if constexpr (interpolated)
                r = r * gainA + load8 (ring + readB) * gainB;
            const Float8 v = feedback * r + load8 (in + i);
            store8 (ring + writeIndex, v);
            store8 (out + i, r - feedback * v);
            step (writeIndex, lanes);
            step (readA, lanes);
            step (readB, lanes);
        }

    for (; i < to; ++i)
    {
        float r = ring[readA];
        if constexpr (interpolated)
            r = r * gainA + ring[readB] * gainB;
        const float v = feedback * r + in[i];
        ring[writeIndex] = v;
        out[i] = r - feedback * v;
        step (writeIndex, 1);
        step (readA, 1);
        step (readB, 1);
    }
}

void ModulatedAllpass::Prefetch (int count) const noexcept
{
    constexpr int lineFloats = 16; // a 64-byte cache line
    const float* const ring = buffer.data();
    // Over one call the modulation moves the reads by a few samples at most: a margin of a line covers it.
    const int back = (modulationEnabled ? delayA : delay) + 1 + lineFloats;
    int write = writeIndex, read = (writeIndex - back) % size;
    if (read < 0)
        read += size;
    for (int k = 0; k < count + 2 * lineFloats; k += lineFloats)
    {
        __builtin_prefetch (ring + write, 1);
        __builtin_prefetch (ring + read, 0);
        write = write + lineFloats < size ? write + lineFloats : write + lineFloats - size;
        read = read + lineFloats < size ? read + lineFloats : read + lineFloats - size;
    }
}

void ModulatedAllpass::ClearBuffers() noexcept
{
    // A ring untouched since it was last cleared is still silent.
    if (dirty)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    dirty = false;
}
} // namespace Cloudseed
