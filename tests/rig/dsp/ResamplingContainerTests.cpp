/*
 * Checks the resampling container from its rate arithmetic and kernel weights up to whole signals,
 * then the shortfall log and heap buffer beside it. A generated tone is cut into host blocks and
 * pushed through a container whose inner process only copies, so whatever changes on the way comes
 * from the resampling. Delay and drift are read from the tone's phase in a window. The audio tests
 * call Reset with the outer rate and largest block before the first ProcessBlock, and several read
 * TakeShortfalls afterwards to learn whether a block came up short.
 */
#include "tests/support/TonePhasor.h"

#include "rig/dsp/resampler/ResamplingContainer.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{
using capture_test::phasorAt;

using Resampler = dsp::LanczosResampler<float, 1, 12>;
using Container = dsp::ResamplingContainer<float, 1, 12>;

// Runs `input` through the container in blocks of the given sizes (cycled); the inner process copies.
std::vector<float> runThrough (Container& container, const std::vector<float>& input, const std::vector<int>& blockSizes,
                               std::vector<float>* innerSeen = nullptr, std::vector<int>* innerSizes = nullptr)
{
    std::vector<float> output (input.size());
    // The recorders are captured as pointers and stay optional. They append, because one
    // ProcessBlock may run the inner process more than once.
    const Container::InnerProcess passThrough = [innerSeen, innerSizes] (float** in, float** out, int count) {
        std::copy (in[0], in[0] + count, out[0]);
        if (innerSeen != nullptr)
            innerSeen->insert (innerSeen->end(), in[0], in[0] + count);
        if (innerSizes != nullptr)
            innerSizes->push_back (count);
    };
    size_t at = 0;
    // The last block is cut to what remains: 4800 samples in { 200, 1000, 64, 3 } make three
    // cycles of 1267, then 200 and 799. The list must not be empty, and its sizes must be positive
    // for the loop to advance.
    for (size_t block = 0; at < input.size(); ++block)
    {
        const int count = (int) std::min (input.size() - at, (size_t) blockSizes[block % blockSizes.size()]);
        // ProcessBlock takes mutable channel pointers. Callers reuse their input after the run, so
        // it must only be read.
        auto* in = const_cast<float*> (input.data() + at);
        auto* out = output.data() + at;
        container.ProcessBlock (&in, &out, count, passThrough);
        at += (size_t) count;
    }
    return output;
}

std::vector<float> sine (double frequency, double rate, size_t length)
{
    std::vector<float> samples (length);
    // The phase is computed afresh from n in double, so rounding does not build up over long
    // signals.
    for (size_t n = 0; n < length; ++n)
        samples[n] = (float) std::sin (2.0 * M_PI * frequency * (double) n / rate);
    return samples;
}
} // namespace

TEST (LanczosResampler, PhaseIncrementsComeFromTheWholeRates)
{
    struct Case
    {
        const char* name;
        float in, out;
        std::int64_t inputIncrement, outputIncrement, divisor;
    };
    // The increments are the rates divided by their common divisor, crosswise: 48000 and 44100
    // share 300, so the input increment is 44100 / 300 = 147 and the output increment 48000 / 300
    // = 160. The divisor equals the input increment.
    const Case cases[] = {
        { "48000 to 44100", 48000.0f, 44100.0f, 147, 160, 147 },
        { "44100 to 48000", 44100.0f, 48000.0f, 160, 147, 160 },
        { "96000 to 48000", 96000.0f, 48000.0f, 1, 2, 1 },
        { "a fractional rate is truncated", 44100.5f, 48000.0f, 160, 147, 160 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ::testing::internal::CaptureStderr();
        const Resampler resampler (c.in, c.out);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ (resampler.InputIncrement(), c.inputIncrement);
        EXPECT_EQ (resampler.OutputIncrement(), c.outputIncrement);
        EXPECT_EQ (resampler.Divisor(), c.divisor);
    }
}

TEST (LanczosResampler, WarnsOncePerResamplerAboutAFractionalRate)
{
    ::testing::internal::CaptureStderr();
    const Resampler one (44100.5f, 48000.0f);
    EXPECT_EQ (::testing::internal::GetCapturedStderr(),
               "Expected long-like sample rate; got 44100.5 instead! Truncating...\n");

    ::testing::internal::CaptureStderr();
    // Both the constructor and Reset run inside the capture. The container resamples once on the
    // way in and once on the way out, and each of the two resamplers warns about the model's rate,
    // hence two lines.
    Container container (44100.5);
    container.Reset (48000.0, 256);
    const auto lines = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ (std::count (lines.begin(), lines.end(), '\n'), 2) << lines;

    ::testing::internal::CaptureStderr();
    const Resampler whole (44100.0f, 48000.0f);
    EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");
}

TEST (LanczosResampler, RefusesRatesBelowOneHertz)
{
    // 0.3 would truncate to zero, which leaves no ratio to reduce.
    EXPECT_THROW (Resampler (0.3f, 48000.0f), std::invalid_argument);
    EXPECT_THROW (Resampler (48000.0f, NAN), std::invalid_argument);
    // A zero model rate is accepted at construction and refused only by Reset, where the outer
    // rate arrives too.
    Container container (0.0);
    EXPECT_THROW (container.Reset (48000.0, 256), std::invalid_argument);
}

TEST (LanczosResampler, KernelTableIsALanczosWindowOfTwentyFourTaps)
{
    static_assert (Resampler::taps == 24);
    const float* atSamples = Resampler::TableRow (0); // x = j - 12: the kernel at whole samples
    for (int j = 0; j < Resampler::taps; ++j)
    {
        SCOPED_TRACE (j);
        // Tap 12 sits at x = 0, where the kernel is exactly one. At the other whole x the sine is
        // zero only to float rounding, hence the tolerance.
        if (j == 12)
            EXPECT_EQ (atSamples[j], 1.0f);
        else
            EXPECT_NEAR (atSamples[j], 0.0f, 1e-6f);
    }

    // Half-way between samples the weights still add up to (nearly) one, so a constant passes unchanged.
    const float* halfway = Resampler::TableRow (Resampler::tableSteps / 2);
    // The 0.0 start value makes accumulate sum in double. Taps 11 and 12 lie at -0.5 and 0.5, and
    // the kernel is even, so their weights agree.
    EXPECT_NEAR (std::accumulate (halfway, halfway + Resampler::taps, 0.0), 1.0, 2e-3);
    EXPECT_NEAR (halfway[11], halfway[12], 1e-6f);
}

TEST (ResamplingContainer, ReturnsExactlyAsManySamplesWithoutShortfall)
{
    struct Case
    {
        const char* name;
        double outer, inner;
        int maxBlock;
        std::vector<int> blocks;
    };
    // No block exceeds its case's maxBlock. Odd and one-sample sizes make the number of inner
    // samples due vary from block to block.
    const Case cases[] = {
        { "48 kHz host, 44.1 kHz model", 48000.0, 44100.0, 256, { 256, 1, 100, 255, 37 } },
        { "44.1 kHz host, 48 kHz model", 44100.0, 48000.0, 128, { 128, 64, 3, 127 } },
        { "96 kHz host, 48 kHz model", 96000.0, 48000.0, 64, { 64, 17, 1 } },
        { "48 kHz host, 96 kHz model", 48000.0, 96000.0, 512, { 512, 511, 2 } },
        { "one-sample blocks", 48000.0, 44100.0, 1, { 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ::testing::internal::CaptureStderr();
        Container container (c.inner);
        container.Reset (c.outer, c.maxBlock);
        const auto out = runThrough (container, sine (440.0, c.outer, (size_t) c.outer / 2), c.blocks);
        EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ (container.TakeShortfalls().count, 0u);
        // The limit of 1.1 leaves the unit tone room for filter ripple and still catches NaN or
        // runaway values.
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 1.1f; }));
    }
}

TEST (ResamplingContainer, BlocksLongerThanPreparedRunInPreparedPieces)
{
    const auto input = sine (440.0, 48000.0, 4800);
    Container prepared (44100.0), overrun (44100.0);
    prepared.Reset (48000.0, 64);
    overrun.Reset (48000.0, 64);
    std::vector<int> innerSizes;
    const auto expected = runThrough (prepared, input, { 64 });
    const auto out = runThrough (overrun, input, { 200, 1000, 64, 3 }, nullptr, &innerSizes);
    // Exact equality holds although the pieces differ (200 runs as 64, 64, 64 and 8), so the
    // samples must not depend on where blocks are cut.
    EXPECT_EQ (out, expected);
    EXPECT_LE (*std::max_element (innerSizes.begin(), innerSizes.end()), overrun.MaxInnerBlock());
    EXPECT_EQ (overrun.TakeShortfalls().count, 0u);
}

TEST (ResamplingContainer, KeepsPitchAndDoesNotDrift)
{
    constexpr double host = 48000.0, model = 44100.0, tone = 1000.0;
    Container container (model);
    container.Reset (host, 256);
    std::vector<float> inner;
    const auto out = runThrough (container, sine (tone, host, 3 * (size_t) host), { 256, 200, 13 }, &inner);

    // A pitch error of 0.01 % would turn the phase by more than 0.1 rad between these windows, 2 s apart.
    for (const auto& [signal, rate] : { std::pair<const std::vector<float>*, double> { &out, host }, { &inner, model } })
    {
        SCOPED_TRACE (rate);
        const auto early = phasorAt (*signal, (size_t) (0.5 * rate), (size_t) (0.2 * rate), tone, rate);
        const auto late = phasorAt (*signal, (size_t) (2.5 * rate), (size_t) (0.2 * rate), tone, rate);
        EXPECT_NEAR (std::abs (early), 1.0, 1e-3);
        EXPECT_NEAR (std::abs (late), 1.0, 1e-3);
        // The windows start 2 s, or 2000 whole cycles, apart, so a steady tone has the same phase
        // in both. The division cancels the constant delay and leaves only the drift.
        EXPECT_NEAR (std::arg (late / early), 0.0, 1e-3);
    }
}

// The delay a capture made at another rate costs comes from the container's design, whatever the block size: the
// first resampler is primed with the silence that lets the first block be answered in full (the second resampler's
// look-ahead of A + 2 inner samples, rounded down, and the first's A + 2 outer samples beyond the inner ones it must
// yield for it), and each resampler's kernel is centred one input sample behind where it reads. A 44.1 kHz capture
// at 48 kHz: 29 + 1 + 48/44.1 = 31.09 samples, 0.65 ms. A tone comes out of the container delayed by that much, and
// no pair of a capture's and a host's rates costs more than 1 ms.
TEST (ResamplingContainer, DelaysByWhatItsPrimingAndKernelsAdd)
{
    constexpr int a = 12; // the kernel's half width
    struct Case
    {
        double model, host;
    };
    const Case cases[] = { { 44100.0, 48000.0 }, { 48000.0, 44100.0 }, { 44100.0, 96000.0 }, { 48000.0, 88200.0 },
                           { 96000.0, 48000.0 }, { 48000.0, 32000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.model) + " Hz capture at " + std::to_string (c.host) + " Hz");
        const double outerPerInner = c.host / c.model;
        // For a 96 kHz capture at 48 kHz the ratio is 0.5: the look-ahead is 14 + 2 = 16, the
        // priming 14 + 8 = 22, and the delay 22 + 1 + 0.5 = 23.5 outer samples, against a limit of
        // 48.
        const double lookAhead = std::floor (a + 2 + 1.0 / outerPerInner);
        const double primed = std::floor (a + 2 + lookAhead * outerPerInner);
        const double designed = primed + 1.0 + outerPerInner;
        if (c.model == 44100.0 && c.host == 48000.0)
            EXPECT_EQ (std::lround (designed), 31);
        EXPECT_LE (designed, c.host * 0.001) << "no more than 1 ms";

        for (const int block : { 16, 128, 2048 })
        {
            SCOPED_TRACE (block);
            Container container (c.model);
            container.Reset (c.host, block);
            EXPECT_NEAR (container.LatencySamples(), designed, 1e-9);

            // A tone well inside both rates' bands: its phase gives the delay to a small part of a sample.
            constexpr double tone = 1000.0;
            const auto in = sine (tone, c.host, (size_t) c.host);
            const auto out = runThrough (container, in, { block });
            const auto from = (size_t) (0.5 * c.host), window = (size_t) (0.2 * c.host);
            // The quotient's magnitude is the gain through the container, and its negated angle is
            // the delay.
            const auto turned = phasorAt (out, from, window, tone, c.host) / phasorAt (in, from, window, tone, c.host);
            EXPECT_NEAR (std::abs (turned), 1.0, 1e-3);
            const double period = c.host / tone;
            // Phase gives the delay only up to whole periods, so the one nearest the design is
            // taken. At 48 kHz a period is 48 samples: a delay of 31.09 reads as -16.91, differs
            // from the design by -48, and folds back to 31.09.
            const double heard = std::remainder (-std::arg (turned) / (2.0 * M_PI) * period - designed, period) + designed;
            EXPECT_NEAR (heard, designed, 0.01);
        }
    }
}

TEST (ResamplingContainer, SecondResetWithSameValuesSilencesHeldAudio)
{
    Container container (44100.0);
    container.Reset (48000.0, 128);
    runThrough (container, sine (1000.0, 48000.0, 4800), { 128 });

    container.Reset (48000.0, 128);
    std::vector<float> innerSeen;
    // Eight blocks of silence outlast the container's delay, so a leftover of the earlier tone
    // would surface. The inner signal is checked as well, since the first resampler's leftovers
    // reach the model before the output.
    const auto out = runThrough (container, std::vector<float> (1024, 0.0f), { 128 }, &innerSeen);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (innerSeen.begin(), innerSeen.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_EQ (container.TakeShortfalls().count, 0u);
}

TEST (ResamplingContainer, ProcessBlockAllocatesNothing)
{
    Container container (44100.0);
    container.Reset (48000.0, 256);
    std::vector<float> input = sine (1000.0, 48000.0, 256), output (256);
    float* in = input.data();
    float* out = output.data();
    const Container::InnerProcess passThrough = [] (float** i, float** o, int n) { std::copy (i[0], i[0] + n, o[0]); };

    // Counting starts once the buffers and the callback exist, so their own allocations stay out.
    // The blocks then shrink from 256 to 207 samples.
    const testing_support::ScopedAllocationCounter counter;
    for (int block = 0; block < 50; ++block)
        container.ProcessBlock (&in, &out, 256 - block, passThrough);
    EXPECT_EQ (counter.count(), 0u);
}

TEST (ShortfallLog, ReportsFromAnotherThreadAtMostOncePerInterval)
{
    // The caller passes the time in milliseconds, so the interval is tested without waiting.
    dsp::ShortfallLog log;
    std::ostringstream text;
    EXPECT_FALSE (log.report (text, 1000)) << "nothing pending";

    log.add ({ 1, 100, 128 });
    EXPECT_TRUE (log.report (text, 5000));
    EXPECT_EQ (text.str(),
               "Did not yield enough samples (100) to provide the required output buffer (expected128)! Filling with last sample...\n");

    text.str ({});
    log.add ({ 2, 5, 64 });
    // Counts add up, 2 + 1 = 3, while the sample figures come from the latest entry. The refused
    // report at 5999 must keep all of it for the one at 6000.
    log.add ({ 1, 0, 64 });
    EXPECT_FALSE (log.report (text, 5999)) << "within a second of the last line";
    EXPECT_TRUE (log.report (text, 6000));
    EXPECT_EQ (text.str(),
               "Did not yield enough samples (0) to provide the required output buffer (expected64)! Filling with last sample... (3 times)\n");
    EXPECT_FALSE (log.report (text, 9000)) << "the count was taken";
}

TEST (WDL_HeapBuf, KeepsSpareRoomAndGivesItBackOnlyWhenAllowed)
{
    dsp::WDL_HeapBuf buffer (4096);
    auto* first = static_cast<char*> (buffer.Resize (1024, true));
    ASSERT_NE (first, nullptr);
    // Allocations come in steps of 4096 less 96 bytes: 1024 gets 4000, and 4001 needs the next
    // step, 8096. That growth may move the block, so first is not used after it.
    EXPECT_EQ (buffer.GetAlloc(), 4000);
    std::fill (first, first + 1024, 'x');

    EXPECT_EQ (buffer.Resize (4000, true), first) << "growing within the allocation keeps the block";
    auto* grown = static_cast<char*> (buffer.Resize (4001, true));
    EXPECT_EQ (buffer.GetAlloc(), 8096);
    EXPECT_EQ (grown[1023], 'x');

    EXPECT_EQ (buffer.Resize (0, false), nullptr);
    EXPECT_EQ (buffer.GetAlloc(), 8096) << "without shrinking the memory stays";
    // Gives the buffer a size again, so that the next call really goes down to zero, this time
    // with shrinking allowed.
    buffer.Resize (16, false);
    EXPECT_EQ (buffer.Resize (0, true), nullptr);
    EXPECT_EQ (buffer.GetAlloc(), 0);
    EXPECT_EQ (buffer.Resize (-5, true), nullptr);
}
