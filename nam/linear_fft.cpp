#include "nam/linear.h"
#include "nam/linear_fft.h"

#include <Eigen/Core>

#include <algorithm>

namespace nam
{
namespace
{
using Complex = LinearFFTState::Complex;

// Accumulates the next share of a pending block's products: ceil(remaining / samples_left) of them, so the
// block is complete exactly when its last available sample has passed. The shares are worked out once per tier
// (step_products), which keeps divisions out of the per-sample path. Finishing a block adds its result into
// the output ring.
void work_step (LinearFFTState& state, LinearFFTState::Tier& tier, LinearFFTState::TierChannelState& lane,
                int response, std::vector<float>& ring)
{
    const int bins = tier.num_bins;
    const int stepIndex = (tier.is_first ? 1 : tier.block_size) - lane.samples_left;
    std::uint32_t products = tier.step_products[static_cast<size_t> (stepIndex)];
    lane.work_done += products;

    Complex* accumulator = lane.accumulator.data();
    while (products > 0)
    {
        const int firstBin = lane.bin_cursor;
        const int lastBin = firstBin + static_cast<int> (std::min<std::uint32_t> (products, static_cast<std::uint32_t> (bins - firstBin)));
        int slot = lane.newest_index - lane.partition_cursor;
        if (slot < 0)
            slot += tier.num_partitions;
        const Complex* input = lane.spectra.data() + static_cast<size_t> (slot) * static_cast<size_t> (bins);
        const Complex* filter = tier.partition (response, lane.partition_cursor);
        for (int b = firstBin; b < lastBin; ++b)
        {
            // Written out: std::complex's operator* guards against NaN results with a slow library call.
            const float re = input[b].real() * filter[b].real() - input[b].imag() * filter[b].imag();
            const float im = input[b].real() * filter[b].imag() + input[b].imag() * filter[b].real();
            accumulator[b] += Complex (re, im);
        }
        products -= static_cast<std::uint32_t> (lastBin - firstBin);
        lane.bin_cursor = lastBin;
        if (lane.bin_cursor == bins)
        {
            lane.bin_cursor = 0;
            ++lane.partition_cursor;
        }
    }
    --lane.samples_left;

    if (lane.partition_cursor < tier.num_partitions)
        return;
    tier.fft.inv (lane.time_output.data(), lane.accumulator.data(), tier.fft_size);
    auto index = static_cast<size_t> ((lane.block_start + tier.start) % state.ring_size);
    for (int e = 0; e < tier.fft_size - 1; ++e)
    {
        ring[index] += lane.time_output[static_cast<size_t> (e)];
        if (++index == ring.size())
            index = 0;
    }
    lane.pending = false;
}

struct TierPlan
{
    int start, block_size, num_partitions;
};

// Block sizes double from the head length up to the largest partition; the first tier takes at most three
// partitions, the largest size the whole rest, every other size two.
std::vector<TierPlan> plan_tiers (int receptiveField, int headLength, int largestPartition)
{
    std::vector<TierPlan> plans;
    for (int covered = headLength, block = headLength; covered < receptiveField;)
    {
        const int remaining = (receptiveField - covered + block - 1) / block;
        const int partitions = plans.empty()                ? std::min (remaining, 3)
                               : block == largestPartition ? remaining
                                                           : std::min (remaining, 2);
        plans.push_back ({ covered, block, partitions });
        covered += partitions * block;
        if (block < largestPartition)
            block = std::min (2 * block, largestPartition);
    }
    return plans;
}
} // namespace

void Linear::_configure_fft_state()
{
    const int* row = linear_dispatch_row (receptive_field);
    const int headLength = std::min (row[2], receptive_field);
    const int largestPartition = row[3];
    const int responses = static_cast<int> (impulse_responses.size());
    const auto lanes = static_cast<size_t> (lane_count());

    head_weights.assign (impulse_responses.size(), {});
    for (size_t k = 0; k < impulse_responses.size(); ++k)
    {
        head_weights[k].resize (static_cast<size_t> (headLength));
        for (int m = 0; m < headLength; ++m)
            head_weights[k][static_cast<size_t> (m)] = impulse_responses[k][static_cast<size_t> (headLength - 1 - m)];
    }

    auto state = std::make_unique<LinearFFTState>();
    state->head_length = headLength;
    int largestBlock = headLength;

    // Tiers are built in place: the FFT objects cache their plans and should not be copied around.
    const auto plans = plan_tiers (receptive_field, headLength, largestPartition);
    state->tiers = std::vector<LinearFFTState::Tier> (plans.size());

    for (size_t index = 0; index < plans.size(); ++index)
    {
        auto& tier = state->tiers[index];
        const int start = plans[index].start;
        const int block = plans[index].block_size;
        tier.num_partitions = plans[index].num_partitions;
        tier.start = start;
        tier.block_size = block;
        tier.fft_size = 2 * block;
        tier.num_bins = block + 1;
        tier.is_first = index == 0;
        tier.fft.SetFlag (Eigen::FFT<float>::HalfSpectrum);

        const int steps = tier.is_first ? 1 : block;
        const std::uint64_t total = static_cast<std::uint64_t> (tier.num_partitions) * static_cast<std::uint64_t> (tier.num_bins);
        std::uint64_t scheduled = 0;
        tier.step_products.resize (static_cast<size_t> (steps));
        for (int step = 0; step < steps; ++step)
        {
            const auto left = static_cast<std::uint64_t> (steps - step);
            const auto share = (total - scheduled + left - 1) / left;
            tier.step_products[static_cast<size_t> (step)] = static_cast<std::uint32_t> (share);
            scheduled += share;
        }
        largestBlock = std::max (largestBlock, block);

        const auto bins = static_cast<size_t> (tier.num_bins);
        const auto partitions = static_cast<size_t> (tier.num_partitions);
        tier.partition_spectra.assign (static_cast<size_t> (responses) * partitions * bins, Complex {});
        std::vector<float> padded (static_cast<size_t> (tier.fft_size));
        for (int k = 0; k < responses; ++k)
        {
            const auto& taps = impulse_responses[static_cast<size_t> (k)];
            for (int p = 0; p < tier.num_partitions; ++p)
            {
                std::fill (padded.begin(), padded.end(), 0.0f);
                const int first = start + p * block;
                const int count = std::max (0, std::min (block, receptive_field - first));
                std::copy_n (taps.begin() + first, count, padded.begin());
                tier.fft.fwd (tier.partition (k, p), padded.data(), tier.fft_size);
            }
        }

        tier.lanes.resize (lanes);
        for (auto& lane : tier.lanes)
        {
            lane.input_block.assign (static_cast<size_t> (tier.fft_size), 0.0f);
            lane.spectra.assign (partitions * bins, Complex {});
            lane.accumulator.assign (bins, Complex {});
            lane.time_output.assign (static_cast<size_t> (tier.fft_size), 0.0f);
            lane.fill = tier.is_first ? 0 : block / 2;
        }

        // Plans and work buffers are made here, not in the first processed block.
        std::vector<Complex> spectrum (bins);
        std::fill (padded.begin(), padded.end(), 0.0f);
        tier.fft.fwd (spectrum.data(), padded.data(), tier.fft_size);
        tier.fft.inv (padded.data(), spectrum.data(), tier.fft_size);
    }

    state->ring_size = 4 * largestBlock;
    state->outputs.resize (lanes);
    for (auto& output : state->outputs)
        output.ring.assign (static_cast<size_t> (state->ring_size), 0.0f);
    state->sample_counter = 0;
    fft_state = std::move (state);
}

void Linear::_process_fft (float** input, float** output, int num_frames)
{
    _update_buffers_ (input, num_frames);
    auto& state = *fft_state;
    const int headLength = state.head_length;
    const auto ringSize = static_cast<std::int64_t> (state.ring_size);
    using ConstVector = Eigen::Map<const Eigen::VectorXf>;

    for (int t = 0; t < num_frames; ++t)
    {
        for (int o = 0; o < num_output_channels; ++o)
            output[o][t] = bias[static_cast<size_t> (o)];

        for (int laneIndex = 0; laneIndex < lane_count(); ++laneIndex)
        {
            const auto lane = static_cast<size_t> (laneIndex);
            const int response = lane_response (laneIndex);
            auto& ring = state.outputs[lane].ring;
            const float* history = input_buffers[static_cast<size_t> (lane_input (laneIndex))].data();
            const std::int64_t now = input_buffer_offset + t;

            for (auto& tier : state.tiers)
                if (tier.lanes[lane].pending)
                    work_step (state, tier, tier.lanes[lane], response, ring);

            float& slot = ring[static_cast<size_t> (state.sample_counter % ringSize)];
            const float delayed = slot;
            slot = 0.0f;

            const float head = ConstVector (head_weights[static_cast<size_t> (response)].data(), headLength)
                                   .dot (ConstVector (history + now - headLength + 1, headLength));
            float& destination = output[lane_output (laneIndex)][t];
            destination = (head + destination) + delayed;

            const float sample = history[now];
            for (auto& tier : state.tiers)
            {
                auto& channel = tier.lanes[lane];
                channel.input_block[static_cast<size_t> (channel.fill++)] = sample;
                if (channel.fill < tier.block_size)
                    continue;

                const auto bins = static_cast<size_t> (tier.num_bins);
                channel.newest_index = channel.write_index;
                tier.fft.fwd (channel.spectra.data() + static_cast<size_t> (channel.write_index) * bins,
                              channel.input_block.data(), tier.fft_size);
                std::fill (channel.accumulator.begin(), channel.accumulator.end(), Complex {});
                channel.work_done = 0;
                channel.samples_left = tier.is_first ? 1 : tier.block_size;
                channel.partition_cursor = 0;
                channel.bin_cursor = 0;
                channel.block_start = state.sample_counter - tier.block_size + 1;
                channel.pending = true;
                channel.write_index = (channel.write_index + 1) % tier.num_partitions;
                std::fill_n (channel.input_block.begin(), tier.block_size, 0.0f);
                if (tier.is_first)
                    work_step (state, tier, channel, response, ring);
                channel.fill = 0;
            }
        }
        ++state.sample_counter;
    }
    _advance_input_buffer_ (num_frames);
}
} // namespace nam
