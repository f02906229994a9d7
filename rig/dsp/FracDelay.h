#pragma once

#include <algorithm>
#include <cmath>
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
    }

    /** Zeroes the samples and rewinds the write index; keeps the size. */
    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    void write (float x) noexcept
    {
        buffer[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** The four samples around a fractional position and where between the middle two it falls. */
    struct Neighbours
    {
        float a, b, c, d; // at n - 1, n, n + 1, n + 2
        float t;          // position - n, in [0, 1)
    };

    /** Catmull-Rom through the neighbours: b at t = 0, c at t = 1. Apart from the reads, so that a caller
        reading many rings can fetch first and interpolate them all in one vectorisable loop. */
    static float interpolate (float a, float b, float c, float d, float t) noexcept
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

    int size() const noexcept { return (int) buffer.size(); }
    int getWriteIndex() const noexcept { return writeIndex; }

private:
    std::vector<float> buffer = std::vector<float> (1, 0.0f);
    int mask = 0;
    int writeIndex = 0;
};
} // namespace rig
