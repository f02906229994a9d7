#include "nam/partitioned_convolution.h"

#include <Eigen/Core>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace nam
{
namespace
{
// The frames a chunk may take when there are no tiers to cut it at their block boundaries.
constexpr int kHeadOnlyChunk = 64;

// acc += x * h over `count` complex values. Written out: std::complex's operator* guards against NaN results
// with a slow library call, and the flat form vectorises.
void multiply_accumulate (float* acc, const float* x, const float* h, int count) noexcept
{
    for (int i = 0; i < 2 * count; i += 2)
    {
        const float re = x[i] * h[i] - x[i + 1] * h[i + 1];
        const float im = x[i] * h[i + 1] + x[i + 1] * h[i];
        acc[i] += re;
        acc[i + 1] += im;
    }
}
} // namespace

std::vector<PartitionedConvolution::TierPlan> PartitionedConvolution::plan (int length, int head_length,
                                                                            int largest_partition)
{
    std::vector<TierPlan> plans;
    for (int covered = head_length, block = head_length; covered < length;)
    {
        const int remaining = (length - covered + block - 1) / block;
        const int partitions = plans.empty()                ? std::min (remaining, 3)
                               : block == largest_partition ? remaining
                                                            : std::min (remaining, 2);
        plans.push_back ({ covered, block, partitions });
        covered += partitions * block;
        if (block < largest_partition)
            block = std::min (2 * block, largest_partition);
    }
    return plans;
}

void PartitionedConvolution::configure (const std::vector<std::vector<float>>& responses,
                                        const std::vector<Lane>& laneList, int inputCount, int outputCount,
                                        int head_length, int largest_partition)
{
    if (responses.empty() || responses[0].empty() || laneList.empty() || head_length < 1
        || largest_partition < head_length)
        throw std::invalid_argument ("PartitionedConvolution needs a response, a lane and a head of at least one tap");
    for (const auto& response : responses)
        if (response.size() != responses[0].size())
            throw std::invalid_argument ("PartitionedConvolution responses must have equal lengths");
    for (const auto& lane : laneList)
        if (lane.input < 0 || lane.input >= inputCount || lane.output < 0 || lane.output >= outputCount
            || lane.response < 0 || lane.response >= static_cast<int> (responses.size()))
            throw std::invalid_argument ("PartitionedConvolution lane out of range");

    lanes = laneList;
    num_inputs = inputCount;
    num_outputs = outputCount;
    length = static_cast<int> (responses[0].size());
    head = std::min (head_length, length);

    head_weights.assign (responses.size(), {});
    for (size_t k = 0; k < responses.size(); ++k)
        head_weights[k].assign (responses[k].rend() - head, responses[k].rend());

    const auto plans = plan (length, head, largest_partition);
    // Built in place: the FFT objects cache their plans and should not be copied around.
    tiers = std::vector<Tier> (plans.size());
    int largest_block = head;
    const auto lane_count = lanes.size();
    const auto input_count = static_cast<size_t> (num_inputs);

    for (size_t index = 0; index < plans.size(); ++index)
    {
        auto& tier = tiers[index];
        tier.plan = plans[index];
        const int block = tier.plan.block_size;
        const int fft_size = 2 * block;
        tier.bins = block + 1;
        tier.first = index == 0;
        tier.fft.SetFlag (Eigen::FFT<float>::HalfSpectrum);
        largest_block = std::max (largest_block, block);

        // Lane l of a later tier finishes (l + 1) head lengths before the block's deadline, so the lanes'
        // inverse transforms and the block's forward transforms each get a chunk of their own where the
        // block is long enough. Within its frames, a lane does ceil (remaining / frames left) products a
        // frame.
        const auto bins = static_cast<size_t> (tier.bins);
        const auto partitions = static_cast<size_t> (tier.plan.num_partitions);
        const std::uint64_t total = partitions * bins;
        tier.lane_steps.assign (lane_count, 1);
        tier.products_before.assign (lane_count, {});
        for (size_t l = 0; l < lane_count; ++l)
        {
            const int steps = tier.first ? 1 : std::max (std::min (head, block), block - static_cast<int> (l + 1) * head);
            tier.lane_steps[l] = steps;
            auto& before = tier.products_before[l];
            before.assign (static_cast<size_t> (steps) + 1, 0);
            std::uint64_t scheduled = 0;
            for (int step = 0; step < steps; ++step)
            {
                const auto left = static_cast<std::uint64_t> (steps - step);
                scheduled += (total - scheduled + left - 1) / left;
                before[static_cast<size_t> (step) + 1] = static_cast<std::uint32_t> (scheduled);
            }
        }

        tier.partition_spectra.assign (responses.size() * partitions * bins, Complex {});
        std::vector<float> padded (static_cast<size_t> (fft_size));
        for (size_t k = 0; k < responses.size(); ++k)
            for (int p = 0; p < tier.plan.num_partitions; ++p)
            {
                std::fill (padded.begin(), padded.end(), 0.0f);
                const int first_tap = tier.plan.start + p * block;
                const int count = std::max (0, std::min (block, length - first_tap));
                std::copy_n (responses[k].begin() + first_tap, count, padded.begin());
                tier.fft.fwd (tier.partition_spectra.data() + (k * partitions + static_cast<size_t> (p)) * bins,
                              padded.data(), fft_size);
            }

        tier.input_blocks.assign (input_count * static_cast<size_t> (fft_size), 0.0f);
        tier.input_spectra.assign (input_count * partitions * bins, Complex {});
        tier.accumulators.assign (lane_count * bins, Complex {});
        tier.time_output.assign (static_cast<size_t> (fft_size), 0.0f);

        // Plans and work buffers are made here, not in the first processed block.
        tier.fft.fwd (tier.accumulators.data(), tier.time_output.data(), fft_size);
        tier.fft.inv (tier.time_output.data(), tier.accumulators.data(), fft_size);
    }

    chunk_cap = tiers.empty() ? std::max (head, kHeadOnlyChunk) : head;
    head_history.assign (input_count * static_cast<size_t> (head - 1 + chunk_cap), 0.0f);
    ring_size = 4 * largest_block;
    rings.assign (static_cast<size_t> (num_outputs) * static_cast<size_t> (ring_size), 0.0f);
    reset();
}

void PartitionedConvolution::reset() noexcept
{
    std::fill (head_history.begin(), head_history.end(), 0.0f);
    std::fill (rings.begin(), rings.end(), 0.0f);
    for (auto& tier : tiers)
    {
        std::fill (tier.input_blocks.begin(), tier.input_blocks.end(), 0.0f);
        std::fill (tier.input_spectra.begin(), tier.input_spectra.end(), Complex {});
        std::fill (tier.accumulators.begin(), tier.accumulators.end(), Complex {});
        // The first tier's blocks complete every head-length frames; every later tier starts half a block
        // in, so tier B completes on frames whose count is an odd multiple of B / 2 and no two tiers
        // complete on the same frame.
        tier.fill = tier.first ? 0 : tier.plan.block_size / 2;
        tier.write_index = 0;
        tier.newest_index = 0;
        tier.steps_done = 0;
        tier.block_start = 0;
        tier.pending = false;
        tier.inputs_waiting = false;
    }
    frame_counter = 0;
}

std::vector<PartitionedConvolution::TierPlan> PartitionedConvolution::tierPlans() const
{
    std::vector<TierPlan> plans;
    for (const auto& tier : tiers)
        plans.push_back (tier.plan);
    return plans;
}

void PartitionedConvolution::process (const float* const* inputs, float* const* outputs, int num_frames) noexcept
{
    if (length == 0)
    {
        for (int o = 0; o < num_outputs; ++o)
            std::fill_n (outputs[o], std::max (0, num_frames), 0.0f);
        return;
    }

    for (int done = 0; done < num_frames;)
    {
        // A chunk ends where any tier completes a block, so block transforms always see whole blocks.
        int frames = std::min (num_frames - done, chunk_cap);
        for (const auto& tier : tiers)
            frames = std::min (frames, tier.plan.block_size - tier.fill);
        runChunk (inputs, outputs, done, frames);
        done += frames;
    }
}

// One chunk of frames within which no tier completes a block: the pending blocks' products due in these
// frames (finishing a block early is fine: its results belong to frames after the chunk), the head, the
// tier results waiting in the rings, then the new input into every tier.
void PartitionedConvolution::runChunk (const float* const* inputs, float* const* outputs, int offset,
                                       int frames) noexcept
{
    for (auto& tier : tiers)
    {
        if (tier.inputs_waiting)
        {
            transformInputs (tier, 1, num_inputs);
            clearInputBlocks (tier);
            tier.inputs_waiting = false;
        }
        if (tier.pending)
            accumulate (tier, frames);
    }

    // The chunk's input is read before any output is written, so a lane may run in place.
    const int history_stride = head - 1 + chunk_cap;
    for (int i = 0; i < num_inputs; ++i)
        std::copy_n (inputs[i] + offset, frames, head_history.data() + i * history_stride + head - 1);
    for (int o = 0; o < num_outputs; ++o)
        std::fill_n (outputs[o] + offset, frames, 0.0f);

    using ConstVector = Eigen::Map<const Eigen::VectorXf>;
    for (const auto& lane : lanes)
    {
        const ConstVector weights (head_weights[static_cast<size_t> (lane.response)].data(), head);
        const float* history = head_history.data() + lane.input * history_stride;
        float* out = outputs[lane.output] + offset;
        for (int t = 0; t < frames; ++t)
            out[t] += weights.dot (ConstVector (history + t, head));
    }

    for (int o = 0; o < num_outputs; ++o)
    {
        float* ring = rings.data() + static_cast<std::ptrdiff_t> (o) * ring_size;
        float* out = outputs[o] + offset;
        auto index = static_cast<int> (frame_counter % ring_size);
        for (int t = 0; t < frames; ++t)
        {
            out[t] += ring[index];
            ring[index] = 0.0f;
            if (++index == ring_size)
                index = 0;
        }
    }

    for (auto& tier : tiers)
    {
        const int fft_size = 2 * tier.plan.block_size;
        for (int i = 0; i < num_inputs; ++i)
            std::copy_n (head_history.data() + i * history_stride + head - 1, frames,
                         tier.input_blocks.data() + i * fft_size + tier.fill);
    }
    for (int i = 0; i < num_inputs; ++i)
    {
        float* history = head_history.data() + i * history_stride;
        std::memmove (history, history + frames, sizeof (float) * static_cast<size_t> (head - 1));
    }

    frame_counter += frames;
    for (auto& tier : tiers)
    {
        tier.fill += frames;
        if (tier.fill == tier.plan.block_size)
            completeBlock (tier);
    }
}

// The forward transform of the block just completed: the first input's now, the others' at the start of the
// next chunk (a later tier's products are due over many frames), the first tier's all at once.
void PartitionedConvolution::completeBlock (Tier& tier) noexcept
{
    tier.newest_index = tier.write_index;
    tier.inputs_waiting = ! tier.first && num_inputs > 1;
    transformInputs (tier, 0, tier.inputs_waiting ? 1 : num_inputs);
    if (! tier.inputs_waiting)
        clearInputBlocks (tier);

    std::fill (tier.accumulators.begin(), tier.accumulators.end(), Complex {});
    tier.steps_done = 0;
    tier.block_start = frame_counter - tier.plan.block_size;
    tier.pending = true;
    tier.write_index = (tier.write_index + 1) % tier.plan.num_partitions;
    tier.fill = 0;
    if (tier.first)
        accumulate (tier, 1);
}

void PartitionedConvolution::transformInputs (Tier& tier, int from, int to) noexcept
{
    const int block = tier.plan.block_size;
    const int fft_size = 2 * block;
    const auto bins = static_cast<size_t> (tier.bins);
    const auto partitions = static_cast<size_t> (tier.plan.num_partitions);
    for (int i = from; i < to; ++i)
    {
        const float* samples = tier.input_blocks.data() + i * fft_size;
        Complex* spectrum = tier.input_spectra.data()
                            + (static_cast<size_t> (i) * partitions + static_cast<size_t> (tier.newest_index)) * bins;
        // A stereo signal is often the same on both sides: one transform serves both then.
        if (i > 0 && std::equal (samples, samples + block, samples - fft_size))
            std::copy_n (spectrum - partitions * bins, bins, spectrum);
        else
            tier.fft.fwd (spectrum, samples, fft_size);
    }
}

void PartitionedConvolution::clearInputBlocks (Tier& tier) noexcept
{
    const int block = tier.plan.block_size;
    for (int i = 0; i < num_inputs; ++i)
        std::fill_n (tier.input_blocks.data() + i * 2 * block, block, 0.0f);
}

// The products of the next `frames` frames of the pending block, for every lane; a lane's last frame
// finishes its part of the block.
void PartitionedConvolution::accumulate (Tier& tier, int frames) noexcept
{
    const int from_step = tier.steps_done;
    const int bins = tier.bins;
    const int partitions = tier.plan.num_partitions;
    bool done = true;

    for (size_t l = 0; l < lanes.size(); ++l)
    {
        const int lane_steps = tier.lane_steps[l];
        if (from_step >= lane_steps)
            continue;
        const int to_step = std::min (lane_steps, from_step + frames);
        const auto& before = tier.products_before[l];
        const auto from = static_cast<int> (before[static_cast<size_t> (from_step)]);
        const auto to = static_cast<int> (before[static_cast<size_t> (to_step)]);
        const auto& lane = lanes[l];
        auto* acc = reinterpret_cast<float*> (tier.accumulators.data() + l * static_cast<size_t> (bins));
        for (int v = from; v < to;)
        {
            const int p = v / bins;
            const int bin = v - p * bins;
            const int end = std::min (to, (p + 1) * bins);
            int slot = tier.newest_index - p;
            if (slot < 0)
                slot += partitions;
            const Complex* x = tier.input_spectra.data() + (lane.input * partitions + slot) * bins;
            const Complex* h = tier.partition_spectra.data() + (lane.response * partitions + p) * bins;
            multiply_accumulate (acc + 2 * bin, reinterpret_cast<const float*> (x + bin),
                                 reinterpret_cast<const float*> (h + bin), end - v);
            v = end;
        }
        if (to_step == lane_steps)
            finishLane (tier, l);
        else
            done = false;
    }

    tier.steps_done = from_step + frames;
    tier.pending = ! done;
}

void PartitionedConvolution::finishLane (Tier& tier, size_t lane) noexcept
{
    const int fft_size = 2 * tier.plan.block_size;
    tier.fft.inv (tier.time_output.data(), tier.accumulators.data() + lane * static_cast<size_t> (tier.bins), fft_size);
    addToRing (lanes[lane].output, tier.block_start + tier.plan.start, tier.time_output.data(), fft_size - 1);
}

void PartitionedConvolution::addToRing (int output, std::int64_t frame, const float* values, int count) noexcept
{
    float* ring = rings.data() + static_cast<std::ptrdiff_t> (output) * ring_size;
    const auto index = static_cast<int> (frame % ring_size);
    const int first = std::min (count, ring_size - index);
    for (int e = 0; e < first; ++e)
        ring[index + e] += values[e];
    for (int e = first; e < count; ++e)
        ring[e - first] += values[e];
}
} // namespace nam
