/*
 * Compares the partitioned convolution with a plain time-domain sum, which is slow but easy to
 * trust as a reference. Seeded noise serves as input and decaying noise as responses; run() cuts
 * the input into calls of chosen sizes, and matches() judges the result against direct() with a
 * tolerance tied to the signal's peak. An instance is configured before its first process() call
 * and reset before it is reused, since the history of earlier input would otherwise sound in the
 * next comparison. Two further tests cover output written over its own input and a count of
 * allocations while processing.
 */
#include "nam/partitioned_convolution.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Convolution = nam::PartitionedConvolution;
using Signal = std::vector<float>;

// The generator is seeded on each call, so equal arguments give equal samples and a failure can be
// repeated. Different seeds keep signals unrelated, which makes a mixed-up input or response show
// as a large error.
Signal noise (int count, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> distribution (0.0f, 0.3f);
    Signal values (static_cast<size_t> (count));
    for (auto& v : values)
        v = distribution (random);
    return values;
}

// The envelope falls from 1 at the first tap to about exp(-3) = 0.05 at the last. The tail stays
// loud enough that a late section which is lost or shifted in time still exceeds the tolerance of
// matches().
Signal decaying (int taps, unsigned seed)
{
    auto response = noise (taps, seed);
    for (int i = 0; i < taps; ++i)
        response[static_cast<size_t> (i)] *= std::exp (-3.0f * static_cast<float> (i) / static_cast<float> (taps));
    return response;
}

// Input before frame 0 counts as silence: at t = 2 with five taps only d = 0, 1 and 2 contribute.
// The output has the input's length, so the tail that would ring on after it is dropped. The sum
// runs in double, which keeps the reference's own rounding well below the tolerance.
Signal direct (const Signal& input, const Signal& taps)
{
    Signal out (input.size());
    for (size_t t = 0; t < input.size(); ++t)
    {
        double sum = 0.0;
        for (size_t d = 0; d < taps.size() && d <= t; ++d)
            sum += static_cast<double> (taps[d]) * input[t - d];
        out[t] = static_cast<float> (sum);
    }
    return out;
}

// Runs `inputs` through the convolution in calls of the given sizes, repeating the last size to the end.
std::vector<Signal> run (Convolution& convolution, const std::vector<Signal>& inputs, int outputs,
                         const std::vector<int>& calls)
{
    // The first input sets the length for all signals, so the others must be at least as long.
    // Both `inputs` and `calls` need at least one entry.
    std::vector<Signal> out (static_cast<size_t> (outputs), Signal (inputs[0].size()));
    const int total = static_cast<int> (inputs[0].size());
    for (int done = 0, call = 0; done < total; ++call)
    {
        // The index stops at the last entry and the final call is shortened to what is left. With
        // { 3, 100 } and 6005 frames the calls are 3, then sixty of 100, then 2. Sizes must be
        // positive, or `done` would not advance.
        const int frames = std::min (total - done, calls[std::min (static_cast<size_t> (call), calls.size() - 1)]);
        std::vector<const float*> in;
        std::vector<float*> o;
        for (const auto& signal : inputs)
            in.push_back (signal.data() + done);
        for (auto& signal : out)
            o.push_back (signal.data() + done);
        convolution.process (in.data(), o.data(), frames);
        done += frames;
    }
    return out;
}

::testing::AssertionResult matches (const Signal& expected, const Signal& actual)
{
    // The limit scales with the expected peak: a peak of 2 allows an error of 4e-5. Below a peak
    // of 0.001 it stays at 2e-8, so near silence is not held to an impossible precision. `actual`
    // must be at least as long as `expected`.
    float peak = 0.0f, worst = 0.0f;
    size_t where = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        peak = std::max (peak, std::abs (expected[i]));
        if (std::abs (expected[i] - actual[i]) > worst)
        {
            worst = std::abs (expected[i] - actual[i]);
            where = i;
        }
    }
    // Float rounding of the transforms grows with their size, not with the response's loudness.
    if (worst <= 2e-5f * std::max (peak, 1e-3f))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs by " << worst << " at frame " << where << " (peak " << peak << ")";
}
} // namespace

TEST (PartitionedConvolution, EqualsDirectConvolutionForEveryLengthAndSplit)
{
    struct Case
    {
        int taps, head, largest;
        std::vector<int> calls;
    };
    // The lengths sit on both sides of the head size: 64 taps fill a head of 64 exactly, while 65
    // and 129 pass theirs by a single tap. The calls range from one frame to 6000, far beyond the
    // head, and the uneven lists move the call borders against the block borders.
    const Case cases[] = {
        { 1, 64, 8192, { 1 } },
        { 5, 64, 8192, { 3, 100 } },
        { 64, 64, 8192, { 4096 } },
        { 65, 64, 8192, { 1 } },
        { 129, 128, 256, { 64 } },
        { 1025, 128, 256, { 1, 7, 64, 300 } },
        { 1025, 128, 256, { 6000 } },
        { 5000, 64, 1024, { 16 } },
        { 5000, 64, 1024, { 1 } },
        { 20000, 64, 4096, { 2048 } },
        { 48000, 64, 4096, { 33, 1000, 1, 64 } },
        { 1000, 64, 64, { 1, 100 } },
        { 300, 16, 16, { 7 } },
        { 40, 1, 4, { 1, 3 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.taps << " taps, head " << c.head << ", calls from " << c.calls[0]);
        // The length doubles as the seed, so rows with equal lengths share one response and differ
        // only in sizes and calls.
        const auto taps = decaying (c.taps, static_cast<unsigned> (c.taps));
        // The input outlasts the response by 6000 frames, so even the last of 48000 taps meets
        // real input before the comparison ends.
        const auto input = noise (c.taps + 6000, 11);
        Convolution convolution;
        // A lane reads { input, response, output }, as indices into the signals and responses; the
        // two counts after the lanes are the inputs and outputs.
        convolution.configure ({ taps }, { { 0, 0, 0 } }, 1, 1, c.head, c.largest);
        EXPECT_TRUE (matches (direct (input, taps), run (convolution, { input }, 1, c.calls)[0]));
    }
}

// Two inputs, two responses: each side its own, then one input through both responses, then the same signal
// on both inputs for a while (one shared transform) before they part again.
TEST (PartitionedConvolution, LanesRouteInputsResponsesAndOutputs)
{
    const int taps = 3000, frames = 12000;
    const auto left = decaying (taps, 1), right = decaying (taps, 2);
    auto a = noise (frames, 3), b = noise (frames, 4);
    // The 5000 equal frames are longer than the 3000 taps, so for a stretch the whole history of
    // both inputs is identical. Frames 2000 to 4999 fill it, and from frame 7000 the inputs differ
    // again.
    std::copy (a.begin() + 2000, a.begin() + 7000, b.begin() + 2000);

    Convolution stereo;
    stereo.configure ({ left, right }, { { 0, 0, 0 }, { 1, 1, 1 } }, 2, 2, 64, 512);
    for (const auto& calls : { std::vector<int> { 1 }, std::vector<int> { 64 }, std::vector<int> { 5, 333 } })
    {
        SCOPED_TRACE (calls[0]);
        // One instance serves all call patterns; without the reset, the tail of the previous
        // pattern would add to the start of this one.
        stereo.reset();
        const auto out = run (stereo, { a, b }, 2, calls);
        EXPECT_TRUE (matches (direct (a, left), out[0]));
        EXPECT_TRUE (matches (direct (b, right), out[1]));
    }

    Convolution split;
    // Both lanes read input 0, so one signal has to reach two responses and two outputs.
    split.configure ({ left, right }, { { 0, 0, 0 }, { 0, 1, 1 } }, 1, 2, 64, 512);
    const auto out = run (split, { a }, 2, { 100 });
    EXPECT_TRUE (matches (direct (a, left), out[0]));
    EXPECT_TRUE (matches (direct (a, right), out[1]));
}

// Three inputs, four lanes, two of them summing into each output: the second input follows the first for a
// while and the third the second for a longer while (a chain of shared transforms), under odd call sizes that
// cut every tier's spread work at different places.
TEST (PartitionedConvolution, SumsLanesOfPartlyEqualInputsUnderOddSplits)
{
    const int taps = 2500, frames = 9000;
    const auto first = decaying (taps, 21), second = decaying (taps, 22);
    auto a = noise (frames, 23), b = noise (frames, 24), c = noise (frames, 25);
    std::copy (a.begin() + 1000, a.begin() + 4000, b.begin() + 1000);
    // This copy must come after the one into `b`, because it passes on what `b` received from `a`.
    // All three inputs then agree over frames 1000 to 3999, while only `b` and `c` agree over 500
    // to 999 and 4000 to 5999.
    std::copy (b.begin() + 500, b.begin() + 6000, c.begin() + 500);

    Convolution convolution;
    // Output 0 is a through `first` plus c through `second`; output 1 is b through `second` plus c
    // through `first`. The responses are crossed so that a lane sent to the wrong output cannot
    // cancel out.
    convolution.configure ({ first, second }, { { 0, 0, 0 }, { 1, 1, 1 }, { 2, 0, 1 }, { 2, 1, 0 } }, 3, 2, 32, 512);
    // `x` is taken by value, so the sum is built in a copy and the operands stay as they were.
    const auto sum = [] (Signal x, const Signal& y) {
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += y[i];
        return x;
    };
    for (const auto& calls : { std::vector<int> { 1 }, std::vector<int> { 7, 129, 1, 500 }, std::vector<int> { 3000 } })
    {
        SCOPED_TRACE (calls[0]);
        convolution.reset();
        const auto out = run (convolution, { a, b, c }, 2, calls);
        EXPECT_TRUE (matches (sum (direct (a, first), direct (c, second)), out[0]));
        EXPECT_TRUE (matches (sum (direct (b, second), direct (c, first)), out[1]));
    }
}

TEST (PartitionedConvolution, RunsInPlaceAndStartsFromSilenceAfterReset)
{
    const auto taps = decaying (2000, 7);
    const auto input = noise (5000, 8);
    Convolution convolution;
    convolution.configure ({ taps }, { { 0, 0, 0 } }, 1, 1, 64, 1024);
    // The output is thrown away; the run only fills the history with unrelated noise, so anything
    // that survives the reset would spoil the comparison below.
    run (convolution, { noise (3000, 9) }, 1, { 128 });
    convolution.reset();

    auto buffer = input;
    // The step has to divide 5000, as the last call is not shortened here.
    for (int done = 0; done < 5000; done += 250)
    {
        // Input and output share one address, so each block's samples must be taken in before they
        // are overwritten. `input` keeps the untouched signal for the reference.
        const float* in[] = { buffer.data() + done };
        float* out[] = { buffer.data() + done };
        convolution.process (in, out, 250);
    }
    EXPECT_TRUE (matches (direct (input, taps), buffer));
}

TEST (PartitionedConvolution, ProcessingAndResetAllocateNothing)
{
    Convolution convolution;
    convolution.configure ({ decaying (40000, 1), decaying (40000, 2) }, { { 0, 0, 0 }, { 1, 1, 1 } }, 2, 2, 64, 8192);
    auto a = noise (4096, 1), b = noise (4096, 2);
    Signal outA (4096), outB (4096);
    const float* in[] = { a.data(), b.data() };
    float* out[] = { outA.data(), outB.data() };

    // Configuration and buffers come before the counter, because they may allocate; it must only
    // see processing and reset.
    testing_support::ScopedAllocationCounter counter;
    // One round is 1 + 16 + 64 + 333 + 4096 = 4510 frames, so 40 rounds make 180400. That is over
    // four times the response length, enough for work on the latest taps to come up repeatedly.
    for (int round = 0; round < 40; ++round)
        for (int frames : { 1, 16, 64, 333, 4096 })
            convolution.process (in, out, frames);
    convolution.reset();
    convolution.process (in, out, 4096);
    EXPECT_EQ (counter.count(), 0u);
}
