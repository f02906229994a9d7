#pragma once

#include "nam/staged_real_fft.h"


#include <complex>
#include <cstdint>
#include <vector>

namespace nam
{
/**
    Zero-latency, non-uniformly partitioned FFT convolution of one or more lanes; a lane reads one input,
    convolves it with one response and adds into one output. The first taps (the head) are convolved directly,
    so the output has no latency; behind the head, tiers of uniform partitions whose block sizes grow sixteenfold up to
    a largest size. The first tier's block is done the frame it completes; every later tier's block (its
    forward transforms, products and inverse transforms, the transforms cut into steps) is spread evenly over
    the frames before its results are due, and the later tiers complete their blocks on different frames, so no
    buffer carries a whole transform and the cost of a buffer hardly depends on where it falls. Inputs whose
    latest block carries the same samples share one transform.
    This is the one home of long convolutions: the engine's Linear model and the impulse-response cabinet
    both run it. It depends on nothing but the engine, so the engine keeps free of JUCE.
    Threads: `configure` allocates and must not overlap `process`; `process` and `reset` allocate nothing.
*/
class PartitionedConvolution
{
public:
    struct Lane
    {
        int input = 0;
        int response = 0;
        int output = 0;
    };

    struct TierPlan
    {
        int start = 0;
        int block_size = 0;
        int num_partitions = 0;
        bool operator== (const TierPlan&) const = default;
    };

    /** Tiers covering taps `head_length` .. `length` - 1: block sizes grow sixteenfold from the head length up
        to `largest_partition`; every tier but the largest reaches twice the next block (the first thirty-one
        partitions, the others thirty), the largest size takes the whole rest. */
    static std::vector<TierPlan> plan (int length, int head_length, int largest_partition);

    /** Builds the state for `responses` (equal lengths, at least one tap) and `lanes`; starts from silence.
        The head length and the largest partition are powers of two. Allocates: never while `process` may run. */
    void configure (const std::vector<std::vector<float>>& responses, const std::vector<Lane>& lanes, int num_inputs,
                    int num_outputs, int head_length, int largest_partition);

    /** Forgets all input: the output starts from silence again. Allocates nothing. */
    void reset() noexcept;

    /** Writes into every output the sum of its lanes for `num_frames` frames; any split of the frames into
        calls gives the same result. An output may be the very buffer of an input. Allocates nothing. */
    void process (const float* const* inputs, float* const* outputs, int num_frames) noexcept;

    bool isConfigured() const noexcept { return length > 0; }
    int headLength() const noexcept { return head; }
    int ringSize() const noexcept { return ring_size; }
    int laneCount() const noexcept { return static_cast<int> (lanes.size()); }
    std::vector<TierPlan> tierPlans() const;

private:
    using Complex = std::complex<float>;

    // One piece of a later tier's block, in the order they run: each input's forward transform, then each
    // lane's products and inverse transform.
    struct Job
    {
        enum class Kind
        {
            forward,
            products,
            inverse
        };
        Kind kind;
        int index; // the input, or the lane
        int units; // transform steps, or products
    };

    struct Tier
    {
        StagedRealFft fft;
        TierPlan plan;
        int bins = 0;
        bool first = false;
        std::vector<Complex> partition_spectra; // per response, num_partitions rows of bins
        std::vector<float> input_blocks;        // per input, the block being filled
        std::vector<Complex> input_spectra;     // per input, num_partitions rows of bins (a ring)
        std::vector<Complex> accumulators;      // per lane, bins, transformed back in place
        std::vector<Job> jobs;
        std::vector<double> cost_before;  // per job and one past the last, the work before it
        std::vector<char> same_as_previous; // per input, for the pending block
        int frames_for_work = 0;            // over which a pending block's work is spread
        int fill = 0;
        int write_index = 0;
        int newest_index = 0;
        int frames_since_block = 0;
        size_t job = 0;       // the pending block's next job
        int job_progress = 0; // units of it done
        std::int64_t block_start = 0;
        bool pending = false;
    };

    void runChunk (const float* const* inputs, float* const* outputs, int offset, int frames) noexcept;
    void advance (Tier& tier, int frames) noexcept;
    void runJob (Tier& tier, const Job& job, int from, int to) noexcept;
    void completeBlock (Tier& tier) noexcept;
    void addToRing (int output, std::int64_t frame, const float* values, int count) noexcept;

    std::vector<Lane> lanes;
    int num_inputs = 0;
    int num_outputs = 0;
    int length = 0;
    int head = 0;
    int chunk_cap = 0;
    int ring_size = 0;
    std::int64_t frame_counter = 0;
    std::vector<std::vector<float>> head_weights; // per response, the head's taps reversed
    std::vector<float> head_history;              // per input, head - 1 past samples then chunk_cap new ones
    std::vector<Tier> tiers;
    std::vector<float> rings; // per output, ring_size samples of tier results waiting for their frame
};
} // namespace nam
