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

/**
    Designs by the bilinear transform's tan(pi f / rate) with the shelf's slope fixed (no Q): the diffuse reverb's
    late lines were voiced on these shelves. A gain of 0 dB or more boosts, below it the boost's inverse cuts.
*/
namespace bilinear
{
    BiquadCoefficients lowShelf (double sampleRate, double frequency, double gainDb);
    BiquadCoefficients highShelf (double sampleRate, double frequency, double gainDb);
} // namespace bilinear

/** One biquad section in transposed direct form II. */
struct Biquad
{
    BiquadCoefficients c;
    float s1 = 0.0f, s2 = 0.0f;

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
};

/**
    One biquad section in direct form I: the form the diffuse reverb's late lines were voiced in, which rounds
    otherwise than `Biquad`'s and so keeps its sound to the bit. Its sections run many at once, in pairs
    (`processPairs`). Audio thread for processing; allocates nothing.
*/
class DirectFormBiquad
{
public:
    /** Takes a new design; the memory stays. */
    void setCoefficients (const BiquadCoefficients& design) noexcept
    {
        b0 = design.b0, b1 = design.b1, b2 = design.b2, a1 = design.a1, a2 = design.a2;
    }
    /** Filters `count` samples in place. */
    void process (float* samples, int count) noexcept;
    /**
        Signal k in place through `firsts[k]` then `seconds[k]`, for many signals at once, eight side by side
        and both sections in one pass: the recursions overlap instead of queueing. A null section leaves its
        signal as it is.
    */
    static void processPairs (DirectFormBiquad* const* firsts, DirectFormBiquad* const* seconds, float* const* signals,
                              int signalCount, int count) noexcept;
    /** Zeroes the section's memory; keeps its design. */
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

private:
    struct Lanes;

    // One step of the recursion of `section`, a single one (float) or eight side by side (lanes of floats).
    template <typename Sample, typename Section>
    static Sample step (Section& section, Sample x) noexcept
    {
        const Sample y = section.b0 * x + section.b1 * section.x1 + section.b2 * section.x2 - section.a1 * section.y1
                         - section.a2 * section.y2;
        section.x2 = section.x1;
        section.x1 = x;
        section.y2 = section.y1;
        section.y1 = y;
        return y;
    }

    // The design passes its input unchanged until the first `setCoefficients`.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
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
