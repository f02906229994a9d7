#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace dsp
{
/**
    Streams samples from one rate to another through a windowed-sinc (Lanczos, a = A) kernel.

    The kernel is read from a table of 8192 steps per sample interval with linear interpolation between
    steps, so the audio path does no trigonometry. The phase runs on integer counters derived from the two
    rates, so an hour of audio drifts by nothing. Input goes into a ring written twice (at i and at
    i + ringSize) so the 2A-tap window never wraps.
*/
template <typename T = float, int NCHANS = 1, int A = 12>
class LanczosResampler
{
public:
    static constexpr int ringSize = 131072;
    static constexpr int ringMask = ringSize - 1;
    static constexpr int tableSteps = 8192;
    static constexpr int taps = 2 * A;

    /** Rates are used as whole hertz; a fractional part is dropped with a warning on standard error.
        Throws std::invalid_argument when a rate is below 1 Hz or not finite. */
    LanczosResampler (float inputRate, float outputRate);

    /** Appends `count` samples of every channel. */
    void PushBlock (T** inputs, int count);
    /** How many more input samples must be pushed before `outputCount` samples can be popped. */
    int GetNumSamplesRequiredFor (int outputCount) const;
    /** Writes up to `maxCount` samples of every channel; returns how many were written. */
    int PopBlock (T** outputs, int maxCount);
    /** Brings the output phase back to 0 so the counters never run away. */
    void RenormalizePhases();
    /** Silences the held input; the phases stay. */
    void ClearBuffer();

    std::int64_t InputIncrement() const noexcept { return inputIncrement; }
    std::int64_t OutputIncrement() const noexcept { return outputIncrement; }
    std::int64_t Divisor() const noexcept { return divisor; }

    /** Row r holds the kernel at j + r / tableSteps - A for the taps j; shared by every resampler. */
    static const float* TableRow (int row);

private:
    void SetPhases();
    static void BuildTables();

    std::vector<T> ring; // NCHANS rings of 2 x ringSize, one after another
    int writePosition = 0;
    float inputRate, outputRate;
    std::uint64_t inputPhase = 0, outputPhase = 0;
    std::int64_t inputIncrement = 1, outputIncrement = 1, divisor = 1;

    static float sTable[tableSteps + 1][taps];
    static float sDeltaTable[tableSteps + 1][taps];
    static std::once_flag sTablesOnce;
};
} // namespace dsp
