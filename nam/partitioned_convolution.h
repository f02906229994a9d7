#pragma once

#include <unsupported/Eigen/FFT>

#include <complex>
#include <cstdint>
#include <vector>

namespace nam
{
/**
    Zero-latency, non-uniformly partitioned FFT convolution of one or more lanes; a lane reads one input,
    convolves it with one response and adds into one output. The first taps (the head) are convolved directly,
    so the output has no latency; behind the head, tiers of uniform partitions whose block sizes double up to
    a largest size. Every tier but the first spreads its frequency-domain work evenly over the block after
    the one it computes, and the tiers complete their blocks on different frames, so the cost of a buffer
    hardly depends on where it falls. Within a tier, the transforms of several inputs and lanes fall on
    different chunks of head-length frames as well. Inputs whose latest block carries the same samples
    share one transform.

    This is the one home of long convolutions: the engine's Linear model and the impulse-response cabinet
    both run it. It depends on nothing but Eigen, so the engine keeps free of JUCE.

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

    /** Tiers covering taps `head_length` .. `length` - 1: block sizes double from the head length up to
        `largest_partition`; the first tier takes at most three partitions, the largest size the whole rest,
        every other size two. */
    static std::vector<TierPlan> plan (int length, int head_length, int largest_partition);

    /** Builds the state for `responses` (equal lengths, at least one tap) and `lanes`; starts from silence.
        Allocates: never while `process` may run. */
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

    struct Tier
    {
        Eigen::FFT<float> fft;
        TierPlan plan;
        int bins = 0;
        bool first = false;
        std::vector<Complex> partition_spectra; // per response, num_partitions rows of bins
        std::vector<int> lane_steps; // per lane, frames over which its products are spread
        std::vector<std::vector<std::uint32_t>> products_before; // per lane, products due before each frame
        std::vector<float> input_blocks;            // per input, 2B: the block being filled, then B zeros
        std::vector<Complex> input_spectra;         // per input, num_partitions rows of bins (a ring)
        std::vector<Complex> accumulators;          // per lane, bins
        std::vector<float> time_output;             // 2B, shared scratch
        int fill = 0;
        int write_index = 0;
        int newest_index = 0;
        int steps_done = 0;
        std::int64_t block_start = 0;
        bool pending = false;
        bool inputs_waiting = false; // inputs after the first still to be transformed
    };

    void runChunk (const float* const* inputs, float* const* outputs, int offset, int frames) noexcept;
    void accumulate (Tier& tier, int steps) noexcept;
    void finishLane (Tier& tier, size_t lane) noexcept;
    void completeBlock (Tier& tier) noexcept;
    void transformInputs (Tier& tier, int from, int to) noexcept;
    void clearInputBlocks (Tier& tier) noexcept;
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
