#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace rig
{
/** The ring length that holds `seconds` at this rate, with room for the interpolation's neighbours. */
inline int ringLength (double seconds, double sampleRate)
{
    return (int) std::ceil (seconds * sampleRate) + 8;
}

/**
    A power-of-two ring of float samples read at fractional positions with four-point Catmull-Rom
    interpolation. Positions count on the write index's scale, so reading `delay` samples back is
    reading at (writeIndex - delay); callers keep every delay at 2 samples or more so the interpolation
    never reaches the slot about to be written.
*/
class FracDelay
{
public:
    /** Sizes the ring to the smallest power of two holding `minLength` samples and clears it. */
    void setSize (int minLength)
    {
        int length = 1;
        while (length < minLength)
            length <<= 1;
        buffer.assign ((size_t) length, 0.0f);
        mask = length - 1;
        writeIndex = 0;
        zerosWritten = length;
    }

    /** Zeroes the samples and rewinds the write index; keeps the size. */
    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
        zerosWritten = size();
    }

    /** Takes `other`'s samples and write position. For a ring of `other`'s size, which it then fills without allocating. */
    void copyFrom (const FracDelay& other) noexcept
    {
        std::copy (other.buffer.begin(), other.buffer.end(), buffer.begin());
        writeIndex = other.writeIndex;
        zerosWritten = other.zerosWritten;
    }

    void write (float x) noexcept
    {
        buffer[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
        zerosWritten = x == 0.0f ? std::min (zerosWritten + 1, mask + 1) : 0;
    }

    /** Whether every sample the ring holds is zero: the latest writes, a whole ring of them, were zeros. */
    bool holdsOnlyZeros() const noexcept { return zerosWritten > mask; }

    /** As `write` of `count` zeros, for a ring that `holdsOnlyZeros`: only the write index moves. */
    void skipZeros (int count) noexcept { writeIndex = (writeIndex + count) & mask; }

    /** The four samples around a fractional position and where between the middle two it falls. */
    struct Neighbours
    {
        float a, b, c, d; // at n - 1, n, n + 1, n + 2
        float t;          // position - n, in [0, 1)
    };

    /** Catmull-Rom through the neighbours: b at t = 0, c at t = 1. Apart from the reads, so that a caller
        reading many rings can fetch first and interpolate them all at once; `T` is float or a vector of floats. */
    template <typename T>
    static T interpolate (T a, T b, T c, T d, T t) noexcept
    {
        return b + t * (0.5f * (c - a) + t * ((a - 2.5f * b + 2.0f * c - 0.5f * d) + t * (0.5f * (d - a) + 1.5f * (b - c))));
    }

    /** The neighbours of fractional position `position` (wrapped; may be negative). */
    Neighbours neighboursAt (double position) const noexcept
    {
        const double whole = std::floor (position);
        const auto n = (int) (long long) whole;
        return { buffer[(size_t) ((n - 1) & mask)], buffer[(size_t) (n & mask)], buffer[(size_t) ((n + 1) & mask)],
                 buffer[(size_t) ((n + 2) & mask)], (float) (position - whole) };
    }

    /** Four floats side by side: the neighbours a, b, c and d of one position. */
    using Quad = float __attribute__ ((vector_size (4 * sizeof (float))));

    /** The neighbours of whole position `n` (wrapped; may be negative), at n - 1 to n + 2: one load where they
        lie straight in the ring. */
    Quad quadAt (int n) const noexcept
    {
        const int first = (n - 1) & mask;
        Quad q;
        if (first <= mask - 3)
            std::memcpy (&q, buffer.data() + first, sizeof q);
        else
            q = Quad { buffer[(size_t) first], buffer[(size_t) ((first + 1) & mask)], buffer[(size_t) ((first + 2) & mask)],
                       buffer[(size_t) ((first + 3) & mask)] };
        return q;
    }

    /**
        `readAt` of `firstPosition`, `firstPosition` + 1 and so on, `count` samples into `out`: one fraction serves
        them all, so they are read and interpolated side by side.
    */
    void readRun (double firstPosition, int count, float* out) const noexcept
    {
        const double whole = std::floor (firstPosition);
        const float t = (float) (firstPosition - whole);
        const int first = ((int) (long long) whole - 1) & mask;
        const float* const ring = buffer.data();
        if (first + count + 3 <= mask + 1)
            for (int j = 0; j < count; ++j)
                out[j] = interpolate (ring[first + j], ring[first + j + 1], ring[first + j + 2], ring[first + j + 3], t);
        else
            for (int j = 0; j < count; ++j)
                out[j] = interpolate (ring[(first + j) & mask], ring[(first + j + 1) & mask], ring[(first + j + 2) & mask],
                                      ring[(first + j + 3) & mask], t);
    }

    /** `write` of `count` samples in turn. */
    void write (const float* samples, int count) noexcept
    {
        for (int i = 0; i < count;)
        {
            const int run = std::min (count - i, mask + 1 - writeIndex);
            std::copy (samples + i, samples + i + run, buffer.data() + writeIndex);
            writeIndex = (writeIndex + run) & mask;
            i += run;
        }
        int trailingZeros = 0;
        while (trailingZeros < count && samples[count - 1 - trailingZeros] == 0.0f)
            ++trailingZeros;
        zerosWritten = trailingZeros == count ? std::min (zerosWritten + count, mask + 1) : trailingZeros;
    }

    /** The longest run whose reads, `delay` samples back or more, all fall before the run's first write. */
    static int runBefore (double delay) noexcept { return std::max (1, (int) std::ceil (delay - 1.0) - 1); }

    /**
        `allPass` of `count` samples in place, all at the same `delay`; a run of at most `runBefore (delay)`
        reads before it writes, so the samples go through side by side.
    */
    void allPass (float* samples, int count, double delay, float gain) noexcept
    {
        constexpr int piece = 64;
        const int most = std::min (piece, runBefore (delay));
        float v[piece], w[piece];
        for (int i = 0; i < count; i += most)
        {
            const int n = std::min (most, count - i);
            readRun ((double) writeIndex - delay, n, v);
            float* const x = samples + i;
            for (int j = 0; j < n; ++j)
            {
                w[j] = x[j] + gain * v[j];
                x[j] = v[j] - gain * w[j];
            }
            write (w, n);
        }
    }

    /** The sample at fractional position `position` (wrapped; may be negative). */
    float readAt (double position) const noexcept
    {
        const auto n = neighboursAt (position);
        return interpolate (n.a, n.b, n.c, n.d, n.t);
    }

    /** The sample `delay` samples before the next write. */
    float read (double delay) const noexcept { return readAt ((double) writeIndex - delay); }

    /** One sample through a Schroeder all-pass on this ring: `delay` samples long, feedback gain `gain`. */
    float allPass (float x, double delay, float gain) noexcept
    {
        const float v = read (delay);
        const float w = x + gain * v;
        write (w);
        return v - gain * w;
    }

    /** The stored sample at ring index `index` (wrapped). */
    float at (int index) const noexcept { return buffer[(size_t) (index & mask)]; }

    /** The ring's samples, `size` of them, for a reader that works out its own wrapped positions. */
    const float* samples() const noexcept { return buffer.data(); }
    int size() const noexcept { return (int) buffer.size(); }
    int getWriteIndex() const noexcept { return writeIndex; }

private:
    std::vector<float> buffer = std::vector<float> (1, 0.0f);
    int mask = 0;
    int writeIndex = 0;
    int zerosWritten = 1; // the latest writes that were zeros, counted up to the ring's size
};
} // namespace rig
