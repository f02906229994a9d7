#pragma once

#include "rig/dsp/FloatLanes.h"

#include <array>

namespace rig
{
/**
    A polyphonic shifter without delay line or pitch detector: a bank of narrow resonators a whole tone apart
    measures each band's amplitude and instantaneous frequency from its complex (analytic) output, and two
    oscillators per band resynthesise it at `subRatio` and `upRatio` times that frequency. Each band is
    weighted by its share of the fourth power of its own and its neighbours' amplitudes, so that a partial
    is voiced by the band it sits in rather than by all three.

    The bands run side by side in vector lanes: every quantity of the bank is one contiguous array, and the
    arctangent and cosine are polynomials within a few tenths of a millionth of the library's.
*/
class BandShifter
{
public:
    /** The most bands any rate gives: whole tones from 50 Hz up to 8 kHz. */
    static constexpr int maxBands = 44;

    /** Builds the bank for this rate and clears it; allocates nothing. */
    void prepare (double newSampleRate);
    /** Silences every band without rebuilding the bank. */
    void clear() noexcept;

    void setRatios (float sub, float up) noexcept
    {
        subRatio = sub;
        upRatio = up;
    }
    void setGains (float sub, float up) noexcept
    {
        subGain = sub;
        upGain = up;
    }

    /** One input sample in, the sum of both oscillator sets of every band out. Audio thread; allocates nothing. */
    float process (float x) noexcept;
    /** As `process` for a sample whose output nobody hears: the bands and phases move on exactly as there, but
        no sound is made. Audio thread; allocates nothing. */
    void advance (float x) noexcept;

private:
    /** Runs every band's resonators on `x` and measures its magnitude and phase step. */
    void analyse (float x) noexcept;
    /** Moves the oscillators on by the measured steps and, when `sounding`, returns their weighted sum. */
    float moveOscillators (bool sounding) noexcept;

    // Whole vectors of lanes; the lanes past the last band hold a silent band that never sounds.
    static constexpr int laneCount = (maxBands + dsp::lanes - 1) / dsp::lanes * dsp::lanes;
    using Lanes = std::array<float, laneCount>;

    int bandCount = 0;
    int vectorCount = 0;
    alignas (32) Lanes poleReal {}, poleImaginary {}, inputGain {};
    alignas (32) Lanes firstReal {}, firstImaginary {}, secondReal {}, secondImaginary {};
    alignas (32) Lanes previousAngle {}, magnitude {}, phaseStep {}, subPhase {}, upPhase {};
    // Fourth powers of the magnitudes with a silent band on either side of the bank.
    alignas (32) std::array<float, laneCount + 2> fourth {};

    double sampleRate = 48000.0;
    float subRatio = 1.0f, upRatio = 1.0f;
    float subGain = 0.0f, upGain = 0.0f;
};
} // namespace rig
