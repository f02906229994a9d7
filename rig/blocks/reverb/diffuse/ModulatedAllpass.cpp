#include "rig/blocks/reverb/diffuse/ModulatedAllpass.h"

#include "rig/blocks/reverb/diffuse/ReadDelays.h"
#include "rig/blocks/reverb/diffuse/RingFit.h"
#include "rig/dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Cloudseed
{
using rig::dsp::Floats;
using rig::dsp::lanes;
using rig::dsp::load;
using rig::dsp::store;

ModulatedAllpass::ModulatedAllpass (int bufferSize, int swing)
    : buffer ((size_t) std::max (bufferSize, shortestBuffer), 0.0f),
      size ((int) buffer.size()),
      swingRoom (std::max (swing, 0)),
      modulus (size),
      writeIndex (size - 1)
{
}

namespace
{
// Eight samples at once, reading a straight stretch at `readA` (and `readB`) and writing one at `write`.
template <bool interpolated>
[[gnu::always_inline]] inline void Eight (float* ring, int write, int readA, int readB, const float* in, float* out,
                                          float g, float weightA, float weightB) noexcept
{
    Floats r = load (ring + readA);
    if constexpr (interpolated)
        r = r * weightA + load (ring + readB) * weightB;
    const Floats v = g * r + load (in);
    store (ring + write, v);
    store (out, r - g * v);
}
} // namespace

template <bool interpolated>
[[gnu::always_inline]] inline
void ModulatedAllpass::Run (const float* in, float* out, int from, int to, int back) noexcept
{
    // Locals, so that the stores into the ring do not make the compiler reload them.
    float* const ring = buffer.data();
    const int length = modulus;
    const float g = feedback, weightA = gainA, weightB = gainB;
    int write = writeIndex;
    int readA = write - back;
    if (readA < 0)
        readA += length;
    int readB = readA - 1;
    if (readB < 0)
        readB += length;
    const auto step = [length] (int& index, int by) {
        index += by;
        if (index >= length)
            index -= length;
    };

    int i = from;
    // Reading at least eight samples back, eight samples at once see only what earlier samples wrote, as when
    // taken singly; a stretch that would cross the ring's end goes singly.
    if (back >= lanes)
        for (; to - i >= lanes && write <= length - lanes && readA <= length - lanes && (! interpolated || readB <= length - lanes);
             i += lanes)
        {
            Eight<interpolated> (ring, write, readA, readB, in + i, out + i, g, weightA, weightB);
            step (write, lanes);
            step (readA, lanes);
            step (readB, lanes);
        }

    for (; i < to; ++i)
    {
        float r = ring[readA];
        if constexpr (interpolated)
            r = r * weightA + ring[readB] * weightB;
        const float v = g * r + in[i];
        ring[write] = v;
        out[i] = r - g * v;
        step (write, 1);
        step (readA, 1);
        step (readB, 1);
    }
    writeIndex = write;
}

void ModulatedAllpass::ProcessWithMod (const float* in, float* out, int count) noexcept
{
    Fit();
    if (interpolationEnabled)
        ProcessModulated<true> (in, out, count);
    else
        ProcessModulated<false> (in, out, count);
    dirty = true;
}

template <bool interpolated>
[[gnu::always_inline]] inline void ModulatedAllpass::RunPlaced (const ReadDelays& placed, int updates, const float* in,
                                                                 float* out, int& i, int count) noexcept
{
    // Whole updates clear of the ring's end take one step of eight each, the ring position held in a register
    // across them.
    static_assert (updateInterval == lanes);
    float* const ring = buffer.data();
    const float g = feedback;
    int write = writeIndex;
    int k = placed.RunStraight (updates, write, modulus, i, count, lanes, modulus, [ring, in, out, g, &placed] (int update, int at, int read, int from) {
        Eight<interpolated> (ring, at, read, read - 1, in + from, out + from, g, placed.GainA (update), placed.GainB (update));
    });
    writeIndex = write;
    if (k > 0)
    {
        delayA = placed.Whole (k - 1);
        gainA = placed.GainA (k - 1);
        gainB = placed.GainB (k - 1);
        samplesSinceUpdate = updateInterval;
    }
    for (; k < updates; ++k)
    {
        const int end = std::min (count, i + updateInterval);
        delayA = placed.Whole (k);
        gainA = placed.GainA (k);
        gainB = placed.GainB (k);
        Run<interpolated> (in, out, i, end, delayA);
        samplesSinceUpdate = end - i;
        i = end;
    }
}

template <bool interpolated>
void ModulatedAllpass::ProcessModulated (const float* in, float* out, int count) noexcept
{
    ReadDelays placed;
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
        const int updates = std::min (ReadDelays::most, (count - i + updateInterval - 1) / updateInterval);
        // The second read sits one sample further back: both stay inside the ring whatever the owner asks.
        placed.Place (phase, PhaseStep(), Swing(), (float) delay, 1.0f, Longest(), updates);
        RunPlaced<interpolated> (placed, updates, in, out, i, count);
    }
}

void ModulatedAllpass::ProcessPlacedChain (ModulatedAllpass* stages, const ReadDelays* placed, int used, const float* in,
                                           float* out, int count) noexcept
{
    for (int s = 0; s < used; ++s)
    {
        if (s + 1 < used)
            stages[s + 1].Prefetch (count);
        stages[s].ProcessPlaced (placed[s], s == 0 ? in : out, out, count);
    }
}

[[gnu::always_inline]] inline void ModulatedAllpass::ProcessPlaced (const ReadDelays& placed, const float* in, float* out,
                                                                     int count) noexcept
{
    int i = 0;
    const int updates = count / updateInterval;
    if (interpolationEnabled)
        RunPlaced<true> (placed, updates, in, out, i, count);
    else
        RunPlaced<false> (placed, updates, in, out, i, count);
    dirty = true;
}

float ModulatedAllpass::Swing() noexcept
{
    if (amount >= (float) delay)
        amount = (float) (delay - 1);
    return amount;
}

void ModulatedAllpass::ProcessFixed (const float* in, float* out, int count) noexcept
{
    Fit();
    Run<false> (in, out, 0, count, std::clamp (delay, 0, modulus - 1));
    // Only whether eight samples have passed matters; held there, the count cannot overflow over a long run.
    samplesSinceUpdate = std::min (samplesSinceUpdate + count, updateInterval);
    dirty = true;
}

void ModulatedAllpass::Skip (int count) noexcept
{
    if (modulationEnabled)
        ReadDelays::Skip (phase, rate * (float) updateInterval, samplesSinceUpdate, count);
    else
        samplesSinceUpdate = std::min (samplesSinceUpdate + count, updateInterval);
}

int ModulatedAllpass::Reach() const noexcept
{
    return std::min (delay + (modulationEnabled ? (int) std::ceil (amount) : 0) + 1, size);
}

void ModulatedAllpass::Prefetch (int count) const noexcept
{
    constexpr int lineFloats = 16; // a 64-byte cache line
    const float* const ring = buffer.data();
    // Over one call the modulation moves the reads by a few samples at most: a margin of a line covers it.
    const int back = (modulationEnabled ? delayA : delay) + 1 + lineFloats;
    // The reach is at most a few lines beyond the ring: adding its length back costs less than a division.
    int write = writeIndex, read = writeIndex - back;
    while (read < 0)
        read += modulus;
    const int span = count + 2 * lineFloats;
    // Mostly both stretches lie straight in the ring; the stretch that wraps steps round its end.
    if (write <= modulus - span && read <= modulus - span)
    {
        for (int k = 0; k < span; k += lineFloats)
        {
            __builtin_prefetch (ring + write + k, 1);
            __builtin_prefetch (ring + read + k, 0);
        }
        return;
    }
    for (int k = 0; k < span; k += lineFloats)
    {
        __builtin_prefetch (ring + write, 1);
        __builtin_prefetch (ring + read, 0);
        write = write + lineFloats < modulus ? write + lineFloats : write + lineFloats - modulus;
        read = read + lineFloats < modulus ? read + lineFloats : read + lineFloats - modulus;
    }
}

void ModulatedAllpass::Refit() noexcept
{
    fittedDelay = delay;
    fittedAmount = amount;
    // The furthest read is the delay and the swing, or the delay placed last while its update runs; a step of
    // eight more keeps the straight stretches long.
    const long long furthestSet = (long long) delay + SwingReach (amount, swingRoom);
    heldByRead = delayA > furthestSet;
    const int needed = FittedLength (size, delay, std::max (furthestSet, (long long) delayA), 2 * lanes);
    if (needed != modulus)
        writeIndex = FitRing (buffer.data(), modulus, needed, writeIndex, dirty);
}

void ModulatedAllpass::ClearBuffers() noexcept
{
    // A ring untouched since it was last cleared is still silent.
    if (dirty)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    dirty = false;
}
} // namespace Cloudseed
