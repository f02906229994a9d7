#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace Cloudseed
{
/**
    The early echoes: up to 256 taps spread over `tapLength` samples, their signs, levels and places drawn
    from a seeded sequence, each tap fading with its distance by the tap decay.
*/
class MultitapDelay
{
public:
    static constexpr int bufferSize = 384000;
    static constexpr int maxTaps = 256;

    /** A ring of `ringSize` samples: the longest tap span an owner sets, plus one. */
    explicit MultitapDelay (int ringSize = bufferSize);

    /** Draws the taps from `seed` blended with its complement by `crossSeed`. */
    void SetSeed (std::int64_t seed, float crossSeed) noexcept;
    /** Taps in use, 1 to 256. */
    void SetTapCount (int count) noexcept;
    /** Span of the taps in samples. */
    void SetTapLength (float samples) noexcept;
    /** How strongly far taps fade: 0 none, 1 fully. */
    void SetTapDecay (float decay) noexcept;

    /** Replaces each of `count` samples by the sum of its taps. */
    void Process (float* samples, int count) noexcept;
    /** Zeroes the stored samples, unless none was stored since the last time. */
    void ClearBuffers() noexcept;

    /** How far back the furthest tap reads, in samples. */
    int Reach() const noexcept { return std::min ((int) tapLength + 1, size); }
    std::int64_t Seed() const noexcept { return seed; }
    float CrossSeed() const noexcept { return crossSeed; }
    const std::vector<float>& Samples() const noexcept { return buffer; }

private:
    // Each tap's reach and weight follow from the seeds, the count, the span and the decay: computed when
    // one of them changes, not per sample.
    void UpdateTaps() noexcept;

    std::vector<float> buffer;
    int size;
    int writeIndex = 0;
    bool dirty = false;
    std::int64_t seed = 0;
    float crossSeed = 0.0f;
    int tapCount = 1;
    float tapLength = 1000.0f;
    float tapDecay = 1.0f;
    std::array<float, 3 * maxTaps> seedValues {};
    std::array<int, maxTaps> tapOffset {};
    std::array<float, maxTaps> tapWeight {};
};
} // namespace Cloudseed
