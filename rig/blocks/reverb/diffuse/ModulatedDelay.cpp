#include "rig/blocks/reverb/diffuse/ModulatedDelay.h"

#include "rig/blocks/reverb/diffuse/ReadDelays.h"
#include "rig/blocks/reverb/diffuse/RingFit.h"
#include "rig/dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Cloudseed
{
using rig::dsp::lanes;
using rig::dsp::load;
using rig::dsp::store;

ModulatedDelay::ModulatedDelay (int ringSize, int swing)
    : buffer ((size_t) std::max (ringSize, shortestRing), 0.0f),
      size ((int) buffer.size()),
      swingRoom (std::max (swing, 0)),
      modulus (size)
{
}

namespace
{
// Eight samples at once into the ring at `write`, out from the straight stretches at `readA` and `readB`.
[[gnu::always_inline]] inline void Eight (float* ring, int write, int readA, int readB, float* samples, float gainA,
                                          float gainB) noexcept
{
    store (ring + write, load (samples));
    store (samples, load (ring + readA) * gainA + load (ring + readB) * gainB);
}
} // namespace

[[gnu::always_inline]] inline void ModulatedDelay::Run (float* samples, int from, int to) noexcept
{
    float* const ring = buffer.data();
    const int length = modulus;
    const auto step = [length] (int& index, int by) {
        index += by;
        if (index >= length)
            index -= length;
    };
    int i = from;
    // Eight samples written before any of them is read give what writing and reading each in turn gives,
    // unless a read reaches round the ring to a place one of the eight overwrites.
    if (readDelay < length - 2 * lanes)
        for (; to - i >= lanes && writeIndex <= length - lanes && readA <= length - lanes && readB <= length - lanes; i += lanes)
        {
            Eight (ring, writeIndex, readA, readB, samples + i, gainA, gainB);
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

void ModulatedDelay::ReadFrom (const ReadDelays& placed, int update) noexcept
{
    readDelay = placed.Whole (update);
    gainA = placed.GainA (update);
    gainB = placed.GainB (update);
    PlaceReads();
}

void ModulatedDelay::PlaceReads() noexcept
{
    readA = writeIndex - readDelay;
    if (readA < 0)
        readA += modulus;
    readB = readA - 1;
    if (readB < 0)
        readB += modulus;
}

void ModulatedDelay::Process (float* samples, int count) noexcept
{
    Fit();
    // No delay and no swing, placed so since the last update, read each sample as it is written at gains of one
    // and zero: the samples pass as they are, and only the ring and the modulation need to move on.
    if (delay <= 0 && amount == 0.0f && readDelay == 0 && gainB == 0.0f)
    {
        Pass (samples, count);
        return;
    }
    ReadDelays placed;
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
        const int updates = std::min (ReadDelays::most, (count - i + updateInterval - 1) / updateInterval);
        // Held inside the ring whatever the owner asks, so a read never leaves the buffer.
        placed.Place (phase, rate * (float) updateInterval, amount, (float) delay, 0.0f, (float) (size - 2), updates);
        // Whole updates clear of the ring's end take one step of eight each, the ring position held in a
        // register across them; a read reaching round the ring to the eight written goes singly.
        static_assert (updateInterval == lanes);
        float* const ring = buffer.data();
        int write = writeIndex;
        int k = placed.RunStraight (updates, write, modulus, i, count, 0, modulus - 2 * lanes, [ring, samples, &placed] (int update, int at, int read, int from) {
            Eight (ring, at, read, read - 1, samples + from, placed.GainA (update), placed.GainB (update));
        });
        writeIndex = write;
        if (k > 0)
        {
            ReadFrom (placed, k - 1);
            samplesSinceUpdate = updateInterval;
        }
        for (; k < updates; ++k)
        {
            const int end = std::min (count, i + updateInterval);
            ReadFrom (placed, k);
            Run (samples, i, end);
            samplesSinceUpdate = end - i;
            i = end;
        }
    }
    dirty = true;
}

void ModulatedDelay::Pass (const float* samples, int count) noexcept
{
    ReadDelays::Skip (phase, rate * (float) updateInterval, samplesSinceUpdate, count);
    // The reads left placed are those of the last update, as running would leave them.
    readDelay = 0;
    gainA = 1.0f;
    gainB = 0.0f;
    // Only the last ring's worth of samples stays in the ring; the write moves on past every one.
    const int kept = std::min (count, modulus);
    writeIndex = (writeIndex + (count - kept)) % modulus;
    for (int i = count - kept; i < count;)
    {
        const int run = std::min (count - i, modulus - writeIndex);
        std::copy (samples + i, samples + i + run, buffer.data() + writeIndex);
        writeIndex = writeIndex + run == modulus ? 0 : writeIndex + run;
        i += run;
    }
    readA = writeIndex;
    readB = writeIndex == 0 ? modulus - 1 : writeIndex - 1;
    dirty = true;
}

void ModulatedDelay::Skip (int count) noexcept
{
    ReadDelays::Skip (phase, rate * (float) updateInterval, samplesSinceUpdate, count);
}

int ModulatedDelay::Reach() const noexcept
{
    return std::min (delay + (int) std::ceil (amount) + 1, size);
}

void ModulatedDelay::Fit() noexcept
{
    // The furthest read is the delay and the swing, or the delay placed last while its update runs, and the
    // interpolation's sample behind; eight samples written at once must stay clear of it, and a step of
    // eight more keeps the straight stretches long.
    const long long furthest = std::max ((long long) delay + SwingReach (amount, swingRoom), (long long) readDelay);
    const int needed = FittedLength (size, delay, furthest, 4 * lanes);
    if (needed == modulus)
        return;
    writeIndex = FitRing (buffer.data(), modulus, needed, writeIndex, dirty);
    PlaceReads();
}

void ModulatedDelay::ClearBuffers() noexcept
{
    // A ring untouched since it was last cleared is still silent.
    if (dirty)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    dirty = false;
}
} // namespace Cloudseed
