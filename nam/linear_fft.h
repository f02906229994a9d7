#pragma once

#include <unsupported/Eigen/FFT>

#include <complex>
#include <cstdint>
#include <vector>

namespace nam
{
/**
    State of the Linear model's zero-latency, non-uniformly partitioned FFT convolution: a direct head of
    head_length taps, then tiers of uniform partitions whose block sizes double up to the largest partition.
    Every tier but the first spreads its frequency-domain work evenly over the block after the one it computes.
*/
struct LinearFFTState
{
    using Complex = std::complex<float>;

    struct OutputChannelState
    {
        std::vector<float> ring;
    };

    struct TierChannelState
    {
        std::vector<float> input_block;
        std::vector<Complex> spectra; // num_partitions rows of num_bins
        std::vector<Complex> accumulator;
        std::vector<float> time_output;
        int fill = 0;
        int write_index = 0;
        int newest_index = 0;
        std::uint64_t work_done = 0;
        int samples_left = 0;
        int partition_cursor = 0; // where the next product is: work_done = partition_cursor * num_bins + bin_cursor
        int bin_cursor = 0;
        std::int64_t block_start = 0;
        bool pending = false;
    };

    struct Tier
    {
        Eigen::FFT<float> fft;
        int start = 0;
        int block_size = 0;
        int fft_size = 0;
        int num_bins = 0;
        int num_partitions = 0;
        bool is_first = false;
        std::vector<Complex> partition_spectra; // per response, num_partitions rows of num_bins
        /** Products of each work step of a block, from the first to the last (samples_left counting down). */
        std::vector<std::uint32_t> step_products;
        std::vector<TierChannelState> lanes;

        /** The spectrum of partition `index` of response `response`. */
        const Complex* partition (int response, int index) const
        {
            return partition_spectra.data() + partition_offset (response, index);
        }
        Complex* partition (int response, int index) { return partition_spectra.data() + partition_offset (response, index); }

        size_t partition_offset (int response, int index) const
        {
            return (static_cast<size_t> (response) * static_cast<size_t> (num_partitions) + static_cast<size_t> (index))
                   * static_cast<size_t> (num_bins);
        }
    };

    int head_length = 0;
    int ring_size = 0;
    std::int64_t sample_counter = 0;
    std::vector<Tier> tiers;
    std::vector<OutputChannelState> outputs;
};
} // namespace nam
