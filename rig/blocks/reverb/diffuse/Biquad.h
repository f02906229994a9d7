#pragma once

namespace Cloudseed
{
/** The filter shapes a `Biquad` can take. */
enum class BiquadKind : int
{
    OnePoleLowPass = 0,
    OnePoleHighPass,
    LowPass,
    HighPass,
    BandPass,
    Notch,
    Peak,
    LowShelf,
    HighShelf
};

/**
    A second-order filter in direct form I, designed from the bilinear transform's tan(pi f / rate). The
    shelves have a fixed slope and ignore Q. The owner sets the fields, then calls `Update`; a kind outside
    the nine keeps the coefficients it had.
*/
class Biquad
{
public:
    /** Recomputes the coefficients from kind, frequency, gain, Q and sample rate. */
    void Update();
    /** Filters `count` samples in place. */
    void Process (float* samples, int count) noexcept;
    /**
        Signal k in place through `firsts[k]` then `seconds[k]`, for many signals at once, eight side by side
        and both filters in one pass: the recursions overlap instead of queueing. A null filter leaves its
        signal as it is.
    */
    static void ProcessCascades (Biquad* const* firsts, Biquad* const* seconds, float* const* signals, int signalCount,
                                 int count) noexcept;
    /** Zeroes the filter's memory; keeps its design. */
    void ClearBuffers() noexcept;

    BiquadKind kind = BiquadKind::LowPass;
    float sampleRate = 48000.0f;
    float frequency = 1000.0f;
    float gainDb = 0.0f;
    float q = 0.5f;

    // The design passes its input unchanged until the first `Update`.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

private:
    struct Lanes;

    // One step of the recursion of `filter`, a single one (float) or eight side by side (lanes of floats).
    template <typename Sample, typename Filter>
    static Sample Step (Filter& filter, Sample x) noexcept
    {
        const Sample y = filter.b0 * x + filter.b1 * filter.x1 + filter.b2 * filter.x2 - filter.a1 * filter.y1
                         - filter.a2 * filter.y2;
        filter.x2 = filter.x1;
        filter.x1 = x;
        filter.y2 = filter.y1;
        filter.y1 = y;
        return y;
    }

    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
} // namespace Cloudseed
