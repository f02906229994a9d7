/*
 * Runs each sample through one of two pitch engines, the delay ring or the band shifter, while the
 * other one's state stands still. The delay engine writes a sample, reads at a drifting distance
 * behind it, and splices to another distance when that leaves its range. prepare has to run before
 * any audio, as it allocates the ring and the search's scratch.
 */
#include "rig/blocks/pitch/engine/DualEngine.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // The highest ratio either block asks for; the search sizes its reach for it.
    constexpr int maxRatio = 4;
} // namespace

void DualEngine::prepare (double newSampleRate)
{
    bandShifter.prepare (newSampleRate);
    sampleRate = newSampleRate;
    jumpLength = (int) std::lround (0.04 * sampleRate);
    fadeLength = (int) std::lround (0.01 * sampleRate);
    searchHalfWidth = (int) std::lround (0.012 * sampleRate);

    // A power of two lets the mask wrap indices, negative ones included: 0.2 s at 48 kHz is 9600
    // samples, rounded up to 16384.
    int length = 1;
    while (length < (int) std::ceil (0.2 * sampleRate))
        length <<= 1;
    ring.assign ((size_t) length, 0.0f);
    mask = length - 1;

    const int segment = std::max (fadeLength, 16);
    search.prepare (2 * searchHalfWidth + 1, segment, maxRatio * segment);
    reset();
}

void DualEngine::reset() noexcept
{
    bandShifter.clear();
    std::fill (ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
    readDistance = restingDistance();
    fading = false;
    fadeCounter = 0;
}

float DualEngine::readBehind (int newest, double distance) const noexcept
{
    // With newest 100 and distance 2.25 the position is 97.75: a quarter of sample 97 plus three
    // quarters of sample 98.
    const double position = newest - distance;
    const double whole = std::floor (position);
    const auto index = (int) (long long) whole;
    const auto fraction = (float) (position - whole);
    const float a = ring[(size_t) (index & mask)];
    const float b = ring[(size_t) ((index + 1) & mask)];
    return a + fraction * (b - a);
}

float DualEngine::processClassic (float x, double newRatio) noexcept
{
    ratio = newRatio;
    // Change of distance per sample: -1 at ratio 2, +0.5 at ratio 0.5.
    const double drift = 1.0 - ratio;
    ring[(size_t) writeIndex] = x;
    writeIndex = (writeIndex + 1) & mask;
    const int newest = (writeIndex - 1) & mask;

    float out = readBehind (newest, readDistance);
    if (fading)
    {
        const auto f = (float) (0.5 - 0.5 * std::cos (M_PI * fadeCounter / fadeLength));
        out = f * out + (1.0f - f) * readBehind (newest, fadingDistance);
        fadingDistance += drift;
        // Both readers drift alike during a fade, and the range test waits until it ends, so
        // splices never overlap.
        if (++fadeCounter < fadeLength)
        {
            readDistance += drift;
            return out;
        }
        fading = false;
    }

    readDistance += drift;
    // Going up, the reader closes in on the writer: keep it far enough back to finish a crossfade.
    const double spread = fadeLength * std::abs (drift);
    // At ratio 2 and 48 kHz the spread is 480, so the range runs from 484 to 3564.
    const double low = drift < 0.0 ? spread + 4.0 : 4.0;
    const double high = jumpLength + 2.0 * searchHalfWidth + spread + 12.0;
    if (readDistance >= low && readDistance <= high)
        return out;

    // Too close jumps back into older audio, too far jumps nearer: 484 would aim at 2404, searched
    // from 1828 to 2980.
    const double aim = readDistance < low ? readDistance + jumpLength : readDistance - jumpLength;
    const int first = (int) std::max (aim - searchHalfWidth, low);
    const int last = (int) std::min (aim + searchHalfWidth, high);
    const int landing = first <= last ? search.best (ring, mask, newest, readDistance, ratio, first, last,
                                                     std::max (fadeLength, 16), searchStride())
                                      : (int) std::lround (aim);
    fadingDistance = readDistance;
    // Keeping the fraction leaves both readers interpolating at the same point between samples.
    readDistance = (readDistance - std::floor (readDistance)) + landing;
    fading = true;
    fadeCounter = 0;
    return out;
}

void DualEngine::tuneChords (double newRatio) noexcept
{
    ratio = newRatio;
    bandShifter.setRatios ((float) ratio, 1.0f);
    bandShifter.setGains (1.0f, 0.0f);
}

float DualEngine::processChords (float x, double newRatio) noexcept
{
    tuneChords (newRatio);
    return bandShifter.process (x);
}

float DualEngine::processAtLevel (float x, double newRatio, bool chords, float level) noexcept
{
    // Half the band shifter's work is the sound; the delay line's reads cost too little to skip.
    if (chords && level == 0.0f)
    {
        // Set before advancing, because an oscillator without gain would not move.
        tuneChords (newRatio);
        bandShifter.advance (x);
        return 0.0f;
    }
    return level * process (x, newRatio, chords);
}
} // namespace rig
