#pragma once

namespace rig
{
/** Float biquad coefficients, a0 normalised to 1; the default passes its input unchanged. */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/**
    Audio EQ Cookbook designs, computed in double precision. Frequencies are held to 1 Hz .. 0.49 x rate.
    `q` sets alpha = sin(w) / (2q); shelves take the cookbook's shelf slope instead. A peak or shelf at
    exactly 0 dB is the identity, so it passes the signal unchanged.
*/
namespace cookbook
{
    BiquadCoefficients lowPass (double sampleRate, double frequency, double q);
    BiquadCoefficients highPass (double sampleRate, double frequency, double q);
    BiquadCoefficients bandPass (double sampleRate, double frequency, double q);
    BiquadCoefficients notch (double sampleRate, double frequency, double q);
    BiquadCoefficients allPass (double sampleRate, double frequency, double q);
    BiquadCoefficients peak (double sampleRate, double frequency, double q, double gainDb);
    BiquadCoefficients lowShelf (double sampleRate, double frequency, double slope, double gainDb);
    BiquadCoefficients highShelf (double sampleRate, double frequency, double slope, double gainDb);
} // namespace cookbook

/** One biquad section in transposed direct form II. */
class Biquad
{
public:
    /** Takes a new design; the states run on through the change. */
    void setCoefficients (const BiquadCoefficients& design) noexcept { c = design; }
    const BiquadCoefficients& coefficients() const noexcept { return c; }

    float process (float x) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void process (float* samples, int numSamples) noexcept
    {
        // A copy keeps the states in registers through the loop, where the samples could otherwise alias them.
        Biquad section = *this;
        for (int i = 0; i < numSamples; ++i)
            samples[i] = section.process (samples[i]);
        *this = section;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
    /** Whether its states hold zeros: silence in then gives silence out and leaves them so. */
    bool isAtRest() const noexcept { return s1 == 0.0f && s2 == 0.0f; }

private:
    BiquadCoefficients c;
    float s1 = 0.0f, s2 = 0.0f;
};

/**
    Runs the samples through `numSections` sections in order, sample by sample. The same result as one
    section over the whole block after another, but the sections' recurrences overlap in the processor,
    which makes a long cascade several times faster.
*/
inline void processCascade (Biquad* sections, int numSections, float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float x = samples[i];
        for (int k = 0; k < numSections; ++k)
            x = sections[k].process (x);
        samples[i] = x;
    }
}
} // namespace rig
