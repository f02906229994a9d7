/*
 * Smears a signal by passing it through a chain of all-pass stages whose delays, depths and rates
 * are varied by a seeded table of numbers. SetSeed refills the table and then reapplies the
 * remembered delay, depth and rate, each of which reads its own slice of it. Process runs the
 * stages one after another, or, when the used stages are all modulated and begin an update
 * together, works out their read positions side by side first. Settings go to all twelve stages,
 * used or not, so the stage count can change without setting them up again.
 */
#include "rig/blocks/reverb/diffuse/AllpassDiffuser.h"

#include "rig/blocks/reverb/diffuse/RandomBuffer.h"
#include "rig/blocks/reverb/diffuse/ReadDelays.h"
#include "rig/dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>

namespace Cloudseed
{
AllpassDiffuser::AllpassDiffuser (int rate, int stageBufferSize, int swingRoom) : sampleRate (rate)
{
    stageList.reserve ((size_t) maxStages);
    for (int i = 0; i < maxStages; ++i)
        stageList.emplace_back (stageBufferSize, swingRoom);
    // Applies the member defaults, so the stages have valid delays, rates and phases before any
    // setter is called.
    SetSeed (seed, crossSeed);
}

void AllpassDiffuser::SetSeed (std::int64_t newSeed, float newCrossSeed) noexcept
{
    seed = newSeed;
    crossSeed = newCrossSeed;
    RandomBuffer::Fill (seed, crossSeed, seedValues.data(), seedCount);
    // Starting phases from the seeds too: the same seeds always build the same reverb.
    for (int i = 0; i < maxStages; ++i)
        stageList[(size_t) i].SetPhase (seedValues[(size_t) (3 * maxStages + i)] * 0.98f + 0.01f);
    // These three calls read seedValues, so they must come after the fill.
    Update();
    SetModAmount (modDepthSamples, modulationEnabled);
    SetModRate (modRateHz);
}

void AllpassDiffuser::Update() noexcept
{
    // Spreads delays evenly on a logarithmic scale. With a delay of 1000, seed values 0, 0.5 and 1
    // give 100, 316 and 1000 samples.
    for (int i = 0; i < maxStages; ++i)
        stageList[(size_t) i].SetDelay ((int) (delay * std::pow (10.0, (double) seedValues[(size_t) i]) * 0.1));
}

void AllpassDiffuser::SetModRate (float hz) noexcept
{
    modRateHz = hz;
    // Dividing by the sample rate turns Hz into cycles per sample. A seed value of 0.5 gives
    // exactly the set rate, 0 gives 0.85 of it and 1 gives 1.15.
    for (int i = 0; i < maxStages; ++i)
        stageList[(size_t) i].SetRate ((seedValues[(size_t) (2 * maxStages + i)] * 0.3f + 0.85f) * hz / (float) sampleRate);
}

void AllpassDiffuser::SetModAmount (float depthSamples, bool enabled) noexcept
{
    modDepthSamples = depthSamples;
    modulationEnabled = enabled;
    for (int i = 0; i < maxStages; ++i)
    {
        auto& stage = stageList[(size_t) i];
        stage.SetModulation (enabled);
        stage.SetAmount ((seedValues[(size_t) (maxStages + i)] * 0.3f + 0.85f) * depthSamples);
    }
}

void AllpassDiffuser::SetFeedback (float gain) noexcept
{
    for (auto& stage : stageList)
        stage.SetFeedback (gain);
}

void AllpassDiffuser::SetInterpolation (bool enabled) noexcept
{
    for (auto& stage : stageList)
        stage.SetInterpolation (enabled);
}

void AllpassDiffuser::Process (const float* in, float* out, int count) noexcept
{
    const int used = std::clamp (stages, 1, maxStages);
    // The side-by-side path handles only whole updates, so another count, or a stage in the middle
    // of an update, takes the plain loop below.
    if (count % ModulatedAllpass::updateInterval == 0 && InStep (used))
    {
        ProcessInStep (in, out, count, used);
        return;
    }
    const float* source = in;
    for (int s = 0; s < used; ++s)
    {
        auto& stage = stageList[(size_t) s];
        if (s + 1 < used)
            stageList[(size_t) s + 1].Prefetch (count);
        if (stage.IsModulated())
            stage.ProcessWithMod (source, out, count);
        else
            stage.ProcessFixed (source, out, count);
        // From the second stage on, the chain works in place on the output array.
        source = out;
    }
}

bool AllpassDiffuser::InStep (int used) const noexcept
{
    for (int s = 0; s < used; ++s)
        if (const auto& stage = stageList[(size_t) s]; ! stage.IsModulated() || ! stage.StartsUpdate())
            return false;
    return true;
}

void AllpassDiffuser::ProcessInStep (const float* in, float* out, int count, int used) noexcept
{
    using rig::dsp::Floats;
    using rig::dsp::lanes;
    // The most samples whose read positions one ReadDelays can hold.
    constexpr int stretch = ReadDelays::most * ModulatedAllpass::updateInterval;
    std::array<ReadDelays, maxStages> placed;
    for (int start = 0; start < count; start += stretch)
    {
        // Both count and stretch are multiples of the update interval, so n is too, and the
        // division by it below is exact.
        const int n = std::min (stretch, count - start);
        // Every stage's reads for the stretch, eight stages side by side.
        for (int first = 0; first < used; first += lanes)
        {
            // Twelve used stages make a group of eight and one of four; the unused lanes stay
            // zero.
            const int group = std::min (lanes, used - first);
            Floats phases {}, steps {}, depths {}, centres {};
            // Every stage's ring has the one length the diffuser was built with; fitted, none reads that far.
            float longest = 0.0f;
            for (int l = 0; l < group; ++l)
            {
                auto& stage = stageList[(size_t) (first + l)];
                stage.Fit();
                phases[l] = stage.Phase();
                steps[l] = stage.PhaseStep();
                depths[l] = stage.Swing();
                centres[l] = (float) stage.Delay();
                longest = stage.Longest();
            }
            ReadDelays::PlaceSideBySide (phases, steps, depths, centres, 1.0f, longest, n / ModulatedAllpass::updateInterval,
                                         placed.data() + first, group);
            // Hands the advanced phases back to the stages, so the next stretch carries on where
            // this one ended.
            for (int l = 0; l < group; ++l)
                stageList[(size_t) (first + l)].SetPhase (phases[l]);
        }
        // Runs only after every group is placed, since the chain needs the read positions of all
        // used stages.
        ModulatedAllpass::ProcessPlacedChain (stageList.data(), placed.data(), used, in + start, out + start, n);
    }
}

void AllpassDiffuser::Skip (int count) noexcept
{
    // The same limit as in Process, so exactly the stages that would have run are moved on.
    const int used = std::clamp (stages, 1, maxStages);
    for (int s = 0; s < used; ++s)
        stageList[(size_t) s].Skip (count);
}

int AllpassDiffuser::Reach() const noexcept
{
    const int used = std::clamp (stages, 1, maxStages);
    int reach = 0;
    // The stages are in series, so their longest times add up.
    for (int s = 0; s < used; ++s)
        reach += stageList[(size_t) s].Reach();
    return reach;
}

void AllpassDiffuser::ClearBuffers() noexcept
{
    // Clears unused stages as well, so that one brought in later does not release old sound.
    for (auto& stage : stageList)
        stage.ClearBuffers();
}
} // namespace Cloudseed
