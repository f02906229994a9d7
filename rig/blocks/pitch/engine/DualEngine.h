#pragma once

#include "rig/blocks/pitch/engine/BandShifter.h"
#include "rig/blocks/pitch/engine/SpliceSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rig
{
/**
    The pitch shifter of the pitch jump and the pitch pedal, one per channel, with two engines:

    - "Classic": one reader moves through a delay ring at the pitch ratio; when it drifts out of range it
      jumps by about 40 ms to the best-matching point nearby and crossfades from the old reader over 10 ms.
    - "Chords": the band shifter, with its first oscillator set at the ratio; polyphonic, no splices.
*/
class DualEngine
{
public:
    /** Sizes the ring and the bank for this rate and clears them; allocates. */
    void prepare (double newSampleRate);
    /** Clears the ring and the bank and puts the reader back at its resting distance. */
    void reset() noexcept;

    /** One sample through the delay-line engine at `ratio` (0.25 to 4). Audio thread; allocates nothing. */
    float processClassic (float x, double ratio) noexcept;
    /** One sample through the band shifter at `ratio`. Audio thread; allocates nothing. */
    float processChords (float x, double ratio) noexcept;

    /** The ratio a pitch in semitones plays at: the engine goes no further than two octaves either way. */
    static double ratioOf (double semitones) noexcept { return std::clamp (std::exp2 (semitones / 12.0), 0.25, 4.0); }

    float process (float x, double ratio, bool chords) noexcept
    {
        return chords ? processChords (x, ratio) : processClassic (x, ratio);
    }

    /** The engine's output times `level`. At level 0 "Chords" makes no sound and returns 0, but its bands and
        phases move on exactly as in `process`. Audio thread; allocates nothing. */
    float processAtLevel (float x, double ratio, bool chords, float level) noexcept;

private:
    /** The distance the reader rests at after a reset: a jump, a search half-width and a margin. */
    double restingDistance() const noexcept { return jumpLength + searchHalfWidth + 8; }
    /** The stride of the splice search at this rate. */
    int searchStride() const noexcept { return sampleRate > 60000.0 ? 4 : 2; }

    /** Sets the band shifter's first oscillator set to `newRatio` at full gain, the second silent. */
    void tuneChords (double newRatio) noexcept;
    /** The ring at `distance` behind the newest sample, linearly interpolated. */
    float readBehind (int newest, double distance) const noexcept;

    BandShifter bandShifter;
    std::vector<float> ring;
    int mask = 0;
    int writeIndex = 0;
    int jumpLength = 1920, fadeLength = 480, searchHalfWidth = 576;
    double sampleRate = 48000.0;
    double ratio = 1.0;
    double readDistance = 2500.0;
    double fadingDistance = 0.0;
    bool fading = false;
    int fadeCounter = 0;
    SpliceSearch search;
};
} // namespace rig
