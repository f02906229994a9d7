/*
 * Turns each incoming sample into a weighted sum of samples held in a ring. The setters store
 * their value and rebuild two tables, offsets and weights, from the drawn seed values, so
 * `Process` does no more per tap than look up, multiply and add. Only a new seed draws the values
 * again.
 */
#include "rig/blocks/reverb/diffuse/MultitapDelay.h"

#include "rig/blocks/reverb/diffuse/RandomBuffer.h"

#include <algorithm>
#include <cmath>

namespace Cloudseed
{
MultitapDelay::MultitapDelay (int ringSize) : buffer ((size_t) std::max (ringSize, 1), 0.0f), size ((int) buffer.size())
{
    SetSeed (seed, crossSeed);
}

void MultitapDelay::SetSeed (std::int64_t newSeed, float newCrossSeed) noexcept
{
    seed = newSeed;
    crossSeed = newCrossSeed;
    RandomBuffer::Fill (seed, crossSeed, seedValues.data(), (int) seedValues.size());
    UpdateTaps();
}

void MultitapDelay::SetTapCount (int count) noexcept
{
    tapCount = std::clamp (count, 1, maxTaps);
    UpdateTaps();
}

void MultitapDelay::SetTapLength (float samples) noexcept
{
    tapLength = samples;
    UpdateTaps();
}

void MultitapDelay::SetTapDecay (float decay) noexcept
{
    tapDecay = decay;
    UpdateTaps();
}

void MultitapDelay::UpdateTaps() noexcept
{
    const float step = tapLength / (float) tapCount;
    // Level falls as taps are added: at decay 0, 3 taps give 3 / 2 = 1.5 and 15 taps give 3 / 4 =
    // 0.75. Decay 1 triples it.
    const float scale = (2.0f * tapDecay + 1.0f) * 3.0f / std::sqrt ((float) tapCount + 1.0f);
    for (int j = 0; j < tapCount; ++j)
    {
        const float sign = seedValues[(size_t) (3 * j)] < 0.5f ? 1.0f : -1.0f;
        const float level = std::pow (10.0f, (seedValues[(size_t) (3 * j + 1)] * 20.0f - 20.0f) * 0.05f);
        // Each tap stays within its own slot: with 4 taps over 1000 samples, tap 2 drawing 0.5
        // reads 625 samples back.
        const float position = (float) j + seedValues[(size_t) (3 * j + 2)];
        const float reach = position * step;
        const float fade = tapDecay * std::exp (-3.3f * reach / tapLength) + 1.0f - tapDecay;
        tapOffset[(size_t) j] = (int) reach % size;
        tapWeight[(size_t) j] = sign * level * fade * scale;
    }
}

void MultitapDelay::Process (float* samples, int count) noexcept
{
    float* const ring = buffer.data();
    for (int i = 0; i < count; ++i)
    {
        // Stored before the taps read, so an offset of 0 hears the current sample.
        ring[writeIndex] = samples[i];
        float y = 0.0f;
        for (int j = 0; j < tapCount; ++j)
        {
            // Offsets are below `size`, so one wrap is enough.
            int read = writeIndex - tapOffset[(size_t) j];
            if (read < 0)
                read += size;
            y += ring[read] * tapWeight[(size_t) j];
        }
        samples[i] = y;
        if (++writeIndex == size)
            writeIndex = 0;
    }
    dirty = dirty || count > 0;
}

void MultitapDelay::ClearBuffers() noexcept
{
    if (dirty)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    dirty = false;
}
} // namespace Cloudseed
