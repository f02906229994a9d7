/*
 * Converts a stream from one sample rate to another by weighting the buffered input around each
 * output position with an interpolated kernel table. Construction turns the two rates into integer
 * phase steps and makes sure the shared tables exist. PushBlock stores input and advances
 * inputPhase, PopBlock reads the same ring and advances outputPhase, and the gap between the two
 * phases is the input still held, in units of 1 / divisor of a sample. GetNumSamplesRequiredFor
 * works from that gap to tell a caller how much to push before popping.
 */
#include "rig/dsp/resampler/LanczosResampler.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace dsp
{
template <typename T, int NCHANS, int A>
float LanczosResampler<T, NCHANS, A>::sTable[tableSteps + 1][taps];
template <typename T, int NCHANS, int A>
float LanczosResampler<T, NCHANS, A>::sDeltaTable[tableSteps + 1][taps];
template <typename T, int NCHANS, int A>
std::once_flag LanczosResampler<T, NCHANS, A>::sTablesOnce;

template <typename T, int NCHANS, int A>
LanczosResampler<T, NCHANS, A>::LanczosResampler (float inRate, float outRate)
    : ring ((size_t) NCHANS * 2 * ringSize, T (0)), inputRate (inRate), outputRate (outRate)
{
    SetPhases();
    // Two captures may load at once; the shared tables must still be built exactly once.
    std::call_once (sTablesOnce, &LanczosResampler::BuildTables);
}

template <typename T, int NCHANS, int A>
void LanczosResampler<T, NCHANS, A>::SetPhases()
{
    const auto wholeHertz = [] (float rate) {
        const double value = rate;
        // The lower bound keeps the truncated rate, and so the divisor, from being 0; the upper
        // bound keeps inputIncrement * count within a signed 64-bit value for any int count.
        if (! std::isfinite (value) || value < 1.0 || value > (double) std::numeric_limits<std::int32_t>::max())
            throw std::invalid_argument ("Unsupported sample rate for resampling: " + std::to_string (value));
        const auto whole = (std::int64_t) value;
        if ((double) whole != value)
            std::cerr << "Expected long-like sample rate; got " << value << " instead! Truncating..." << std::endl;
        return whole;
    };
    const auto in = wholeHertz (inputRate);
    const auto out = wholeHertz (outputRate);
    const auto g = std::gcd (in, out);
    // For 44100 to 48000 the gcd is 300, so a pushed sample adds 160, a popped one adds 147 and
    // 160 units make one input sample.
    inputIncrement = out / g;
    outputIncrement = in / g;
    divisor = out / g;
}

template <typename T, int NCHANS, int A>
void LanczosResampler<T, NCHANS, A>::BuildTables()
{
    const auto kernel = [] (double x) {
        // The formula below is 0 / 0 at x = 0, where the kernel's limit is 1.
        if (std::abs (x) < 1e-7)
            return 1.0;
        return A * std::sin (M_PI * x) * std::sin (M_PI * x / A) / (M_PI * M_PI * x * x);
    };
    for (int r = 0; r <= tableSteps; ++r)
        for (int j = 0; j < taps; ++j)
            sTable[r][j] = (float) kernel (j + (double) r / tableSteps - A);
    for (int r = 0; r < tableSteps; ++r)
        for (int j = 0; j < taps; ++j)
            sDeltaTable[r][j] = sTable[r + 1][j] - sTable[r][j];
    for (int j = 0; j < taps; ++j)
        sDeltaTable[tableSteps][j] = sTable[0][j];
}

template <typename T, int NCHANS, int A>
const float* LanczosResampler<T, NCHANS, A>::TableRow (int row)
{
    std::call_once (sTablesOnce, &LanczosResampler::BuildTables);
    return sTable[row];
}

template <typename T, int NCHANS, int A>
void LanczosResampler<T, NCHANS, A>::PushBlock (T** inputs, int count)
{
    for (int c = 0; c < NCHANS; ++c)
    {
        T* channelRing = ring.data() + (size_t) c * 2 * ringSize;
        int position = writePosition;
        for (int i = 0; i < count; ++i)
        {
            channelRing[position] = inputs[c][i];
            channelRing[position + ringSize] = inputs[c][i];
            position = (position + 1) & ringMask;
        }
    }
    // Moved after the channel loop because each channel has to start writing at the same position.
    writePosition = (writePosition + std::max (count, 0)) & ringMask;
    inputPhase += (std::uint64_t) (inputIncrement * std::max (count, 0));
}

template <typename T, int NCHANS, int A>
int LanczosResampler<T, NCHANS, A>::GetNumSamplesRequiredFor (int outputCount) const
{
    const double held = (double) (std::int64_t) (inputPhase - outputPhase);
    // PopBlock needs more than A + 1 held samples; the extra one here makes up for the truncation
    // to int. A fresh 44100 to 48000 resampler asked for 1 output gets 14 + 147 / 160 = 14.92, so
    // 14.
    const double needed = (A + 2) - (held - (double) outputCount * (double) outputIncrement) / (double) divisor;
    return (int) std::max (0.0, needed);
}

template <typename T, int NCHANS, int A>
int LanczosResampler<T, NCHANS, A>::PopBlock (T** outputs, int maxCount)
{
    int produced = 0;
    const auto threshold = (std::uint64_t) ((A + 1) * divisor);
    while (produced < maxCount && (inputPhase - outputPhase) > threshold)
    {
        const double position = writePosition - (double) (inputPhase - outputPhase) / (double) divisor;
        const double whole = std::floor (position);
        // The position is negative when the held input reaches back past the ring's start; the
        // mask wraps it, so -9 becomes 131063.
        int index = (int) (std::int64_t) whole & ringMask;
        // The window starts A samples before index, so a low index moves to the second copy: 5
        // becomes 131077 and the window starts at 131065.
        if (index < A + 1)
            index += ringSize;

        // Position 100.25 gives step 6144. A whole position gives exactly 8192, which is why the
        // tables have one row more than tableSteps; the fraction is then 0.
        const double step = (1.0 - (position - whole)) * tableSteps;
        const int row = (int) step;
        const double fraction = step - row;

        float weights[taps];
        for (int j = 0; j < taps; ++j)
            weights[j] = (float) (sTable[row][j] + fraction * sDeltaTable[row][j]);

        for (int c = 0; c < NCHANS; ++c)
        {
            const T* window = ring.data() + (size_t) c * 2 * ringSize + index - A;
            T sum = 0;
            for (int j = 0; j < taps; ++j)
                sum += weights[j] * window[j];
            outputs[c][produced] = sum;
        }

        ++produced;
        outputPhase += (std::uint64_t) outputIncrement;
    }
    return produced;
}

template <typename T, int NCHANS, int A>
void LanczosResampler<T, NCHANS, A>::RenormalizePhases()
{
    // Pushing and popping depend on the difference of the phases alone, so subtracting the same
    // amount from both changes no result.
    inputPhase -= outputPhase;
    outputPhase = 0;
}

template <typename T, int NCHANS, int A>
void LanczosResampler<T, NCHANS, A>::ClearBuffer()
{
    std::fill (ring.begin(), ring.end(), T (0));
}

// The member definitions live in this .cpp, so another combination of arguments needs its own
// instantiation here to link.
template class LanczosResampler<float, 1, 12>;
} // namespace dsp
