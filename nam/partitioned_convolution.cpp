#include "nam/partitioned_convolution.h"

#include "nam/stop_question.h"
#include "nam/zeroed_asking.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace nam
{
namespace
{
// The frames a chunk may take when there are no tiers to cut it at their block boundaries.
constexpr int kHeadOnlyChunk = 64;
// How much larger each tier's block is than the one before.
constexpr int kTierGrowth = 16;

// Transform steps of about this many butterflies: a few microseconds each, fine enough to spread the
// largest tier's transforms over the buffers of its block.
constexpr int kButterfliesPerStep = 512;
// What a transform step costs against one complex product, for spreading a block's work by its cost.
constexpr double kStepCost = 1.25 * kButterfliesPerStep;

bool isPowerOfTwo (int n) { return n > 0 && (n & (n - 1)) == 0; }

int log2Of (int powerOfTwo)
{
    int order = 0;
    while ((1 << order) < powerOfTwo)
        ++order;
    return order;
}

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
    // A tier's transforms cost about the same per frame whatever its block, and its partitions a few products
    // per frame each: few tiers with many partitions cost least. A tier of block B can start no earlier than 2 B
    // taps in (its work is spread over the block after the one it takes), so each tier but the largest reaches
    // twice the next block.
    std::vector<TierPlan> plans;
    for (int covered = head_length, block = head_length; covered < length;)
    {
        const int next = std::min (kTierGrowth * block, largest_partition);
        const int remaining = (length - covered + block - 1) / block;
        const int partitions = block == largest_partition ? remaining : std::min (remaining, (2 * next - covered) / block);
        plans.push_back ({ covered, block, partitions });
        covered += partitions * block;
        block = next;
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
    if (! isPowerOfTwo (head_length) || ! isPowerOfTwo (largest_partition))
        throw std::invalid_argument ("PartitionedConvolution partitions must be powers of two");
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
    // Built in place: each tier holds its transform tables and spectra, too large to move around.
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
        tier.fft.prepare (log2Of (fft_size), kButterfliesPerStep, StopQuestion::inForce());
        largest_block = std::max (largest_block, block);

        const auto bins = static_cast<size_t> (tier.bins);
        const auto partitions = static_cast<size_t> (tier.plan.num_partitions);
        // Tens of megabytes for a response of millions of taps, as are the input spectra below.
        assignZeroedAsking (tier.partition_spectra, responses.size() * partitions * bins, StopQuestion::inForce());
        for (size_t k = 0; k < responses.size(); ++k)
            for (int p = 0; p < tier.plan.num_partitions; ++p)
            {
                // A response of millions of taps takes hundreds of transforms: a load no longer wanted stops
                // between them.
                StopQuestion::inForce().throwIfStopRequested();
                auto* spectrum = reinterpret_cast<float*> (tier.partition_spectra.data()
                                                           + (k * partitions + static_cast<size_t> (p)) * bins);
                const int first_tap = tier.plan.start + p * block;
                const int count = std::max (0, std::min (block, length - first_tap));
                std::copy_n (responses[k].begin() + first_tap, count, spectrum);
                tier.fft.performForward (spectrum);
            }

        tier.input_blocks.assign (input_count * static_cast<size_t> (block), 0.0f);
        assignZeroedAsking (tier.input_spectra, input_count * partitions * bins, StopQuestion::inForce());
        tier.accumulators.assign (lane_count * bins, Complex {});
        tier.same_as_previous.assign (input_count, 0);

        tier.jobs.clear();
        for (int i = 0; i < num_inputs; ++i)
            tier.jobs.push_back ({ Job::Kind::forward, i, tier.fft.forwardSteps() });
        for (int l = 0; l < static_cast<int> (lane_count); ++l)
        {
            tier.jobs.push_back ({ Job::Kind::products, l, static_cast<int> (partitions * bins) });
            tier.jobs.push_back ({ Job::Kind::inverse, l, tier.fft.inverseSteps() });
        }
        tier.cost_before.assign (1, 0.0);
        for (const auto& job : tier.jobs)
            tier.cost_before.push_back (tier.cost_before.back()
                                        + job.units * (job.kind == Job::Kind::products ? 1.0 : kStepCost));
        // A later tier's results are due a block after it completes, and its work ends a head length
        // earlier, so the chunk that first reads them never finds them missing.
        tier.frames_for_work = tier.first ? 0 : block - head;
    }

    chunk_cap = tiers.empty() ? std::max (head, kHeadOnlyChunk) : head;
    head_history.assign (input_count * static_cast<size_t> (head - 1 + chunk_cap), 0.0f);
    // A tier's results may be added as early as the frame its block completes and reach start + block - 1
    // frames past it; with the largest partition at the head length the second tier starts 4 heads in, past
    // the usual four blocks, and would wrap onto frames not yet read.
    ring_size = 4 * largest_block;
    for (const auto& tier : tiers)
        ring_size = std::max (ring_size, tier.plan.start + tier.plan.block_size);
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
        std::fill (tier.same_as_previous.begin(), tier.same_as_previous.end(), 0);
        // The first tier's blocks complete every head-length frames; every later tier starts half a block
        // in, so tier B completes on frames whose count is an odd multiple of B / 2 and no two later tiers
        // complete on the same frame.
        tier.fill = tier.first ? 0 : tier.plan.block_size / 2;
        tier.write_index = 0;
        tier.newest_index = 0;
        tier.frames_since_block = 0;
        tier.job = tier.jobs.size();
        tier.job_progress = 0;
        tier.block_start = 0;
        tier.pending = false;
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

// One chunk of frames within which no tier completes a block: the pending blocks' work due in these frames
// (finishing a block early is fine: its results belong to frames after the chunk), the head, the tier
// results waiting in the rings, then the new input into every tier.
void PartitionedConvolution::runChunk (const float* const* inputs, float* const* outputs, int offset,
                                       int frames) noexcept
{
    for (auto& tier : tiers)
        if (tier.pending)
            advance (tier, frames);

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
        const int block = tier.plan.block_size;
        for (int i = 0; i < num_inputs; ++i)
            std::copy_n (head_history.data() + i * history_stride + head - 1, frames,
                         tier.input_blocks.data() + i * block + tier.fill);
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

// The block just completed goes into the newest row of its input's spectra, where its forward transform runs
// in place; the first tier's work is done at once, a later tier's is spread over the frames that follow.
void PartitionedConvolution::completeBlock (Tier& tier) noexcept
{
    if (tier.pending) // never, as the work is scheduled; finishing it keeps the output right regardless
        advance (tier, tier.frames_for_work);

    const int block = tier.plan.block_size;
    const auto bins = static_cast<size_t> (tier.bins);
    const auto partitions = static_cast<size_t> (tier.plan.num_partitions);
    tier.newest_index = tier.write_index;
    tier.write_index = (tier.write_index + 1) % tier.plan.num_partitions;
    for (int i = 0; i < num_inputs; ++i)
    {
        const float* samples = tier.input_blocks.data() + i * block;
        // A stereo signal is often the same on both sides: one transform serves both then.
        tier.same_as_previous[static_cast<size_t> (i)] = i > 0 && std::equal (samples, samples + block, samples - block);
        auto* row = reinterpret_cast<float*> (tier.input_spectra.data()
                                              + (static_cast<size_t> (i) * partitions + static_cast<size_t> (tier.newest_index)) * bins);
        std::copy_n (samples, block, row);
        std::fill_n (row + block, block + 2, 0.0f);
    }

    std::fill (tier.accumulators.begin(), tier.accumulators.end(), Complex {});
    tier.job = 0;
    tier.job_progress = 0;
    tier.frames_since_block = 0;
    tier.block_start = frame_counter - block;
    tier.pending = true;
    tier.fill = 0;
    if (tier.first)
        advance (tier, 0);
}

// Runs the pending block's jobs until the work done is the share of the whole that `frames` more frames are
// due, all of it once frames_for_work frames have passed.
void PartitionedConvolution::advance (Tier& tier, int frames) noexcept
{
    tier.frames_since_block += frames;
    const double total = tier.cost_before.back();
    const double due = tier.frames_since_block >= tier.frames_for_work
                           ? total
                           : total * static_cast<double> (tier.frames_since_block) / tier.frames_for_work;
    while (tier.job < tier.jobs.size())
    {
        const Job& job = tier.jobs[tier.job];
        const double unit = (tier.cost_before[tier.job + 1] - tier.cost_before[tier.job]) / job.units;
        const double done = tier.cost_before[tier.job] + unit * tier.job_progress;
        if (done >= due)
            break;
        const int to = std::min (job.units, tier.job_progress + static_cast<int> (std::ceil ((due - done) / unit)));
        runJob (tier, job, tier.job_progress, to);
        tier.job_progress = to;
        if (to == job.units)
        {
            ++tier.job;
            tier.job_progress = 0;
        }
    }
    tier.pending = tier.job < tier.jobs.size();
}

// Units `from` to `to` of one job: transform steps, or products in the order partition by partition.
void PartitionedConvolution::runJob (Tier& tier, const Job& job, int from, int to) noexcept
{
    const int bins = tier.bins;
    const int partitions = tier.plan.num_partitions;
    switch (job.kind)
    {
        case Job::Kind::forward:
        {
            auto* row = reinterpret_cast<float*> (tier.input_spectra.data() + (job.index * partitions + tier.newest_index) * bins);
            if (tier.same_as_previous[static_cast<size_t> (job.index)])
            {
                // The previous input's transform, an earlier job, is complete by this one's last unit.
                if (to == job.units)
                    std::copy_n (row - 2 * partitions * bins, 2 * bins, row);
                return;
            }
            for (int step = from; step < to; ++step)
                tier.fft.forwardStep (row, step);
            return;
        }
        case Job::Kind::products:
        {
            const auto& lane = lanes[static_cast<size_t> (job.index)];
            auto* acc = reinterpret_cast<float*> (tier.accumulators.data() + job.index * bins);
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
            return;
        }
        case Job::Kind::inverse:
        {
            auto* acc = reinterpret_cast<float*> (tier.accumulators.data() + job.index * bins);
            for (int step = from; step < to; ++step)
                tier.fft.inverseStep (acc, step);
            if (to == job.units)
                addToRing (lanes[static_cast<size_t> (job.index)].output, tier.block_start + tier.plan.start, acc,
                           2 * tier.plan.block_size - 1);
            return;
        }
    }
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
