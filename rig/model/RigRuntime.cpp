/*
 * Turns a plan of the rig's grid into a snapshot of block pointers, lane delays and fade states,
 * then plays it one buffer at a time. The paths run in series on the same buffer, slot by slot;
 * inside a path's split region lane A stays in that buffer while lane B lives in laneB from
 * splitLanes to mergeLanes. The scratch buffers laneB, dry and passing are shared by the paths and
 * slots, so no two of them may run at once. A snapshot that replaces a playing one has to take
 * over its region fades through continueRegionFades before its first buffer.
 */
#include "rig/model/RigRuntime.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <tuple>

namespace rig
{
namespace
{
    /** Settings arrive from views and presets; a value that is not a number falls back to its default. */
    float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

    /** A merge or split level in dB as a gain; at or below -100 dB exactly silent. */
    float levelGain (float db) noexcept
    {
        // A level that is not finite counts as 0 dB, so it plays at gain 1.
        return juce::Decibels::decibelsToGain (finiteOr (db, 0.0f));
    }

    /** Left and right gains of a pan or balance position: full on the near side, falling on the far one. */
    std::pair<float, float> panGains (float position) noexcept
    {
        const float p = juce::jlimit (-1.0f, 1.0f, finiteOr (position, 0.0f));
        // Position 0.5 gives 0.5 on the left and 1 on the right; the centre leaves both at 1, so
        // neither side is ever boosted.
        return { std::min (1.0f - p, 1.0f), std::min (1.0f + p, 1.0f) };
    }
} // namespace

//======================================================================================================
std::unique_ptr<RigRuntime> RigRuntime::compile (Plan plan)
{
    auto next = std::make_unique<RigRuntime> (plan.sampleRate, plan.blockSize);
    const int bufferSize = next->maxBlockSize();

    for (int p = 0; p < numPaths; ++p)
    {
        auto& path = next->paths[(size_t) p];
        const auto& lanes = plan.grid[p];
        // Only the address is kept, so the path reads these settings live at each buffer until
        // keepPathSettings points it at its own copy.
        path.mix = &plan.mix[(size_t) p];
        std::tie (path.start, path.end) = plan.regions[(size_t) p];
        // A region on its way out heads for 0, any other for 1. The fade starts at its target, so
        // nothing moves unless continueRegionFades sets an earlier position.
        path.regionTarget = plan.regionLeaving[(size_t) p] ? 0.0f : 1.0f;
        path.regionHeard = path.regionTarget;
        path.lastMerge[2] = path.lastMerge[3] = path.regionHeard;

        int serial = 0, laneA = 0, laneBLatency = 0;
        for (int k = 0; k < numSlots; ++k)
        {
            // The region is half open, and a negative start means there is none: start 2 and end 5
            // cover slots 2, 3 and 4.
            const bool inside = path.start >= 0 && path.start <= k && k < path.end;
            if (const auto& block = lanes[0][k])
            {
                // keepAlive shares ownership for the life of the snapshot; the other lists hold
                // raw pointers that depend on it.
                next->keepAlive.push_back (block);
                next->all.push_back (block.get());
                path.a[(size_t) k] = block.get();
                (inside ? laneA : serial) += block->latencySamples();
            }
            // A lane B block outside the region is left out entirely: it is not run, adds no
            // latency and takes no scene.
            if (const auto& block = lanes[1][k]; inside && block != nullptr)
            {
                next->keepAlive.push_back (block);
                next->all.push_back (block.get());
                path.b[(size_t) k] = block.get();
                laneBLatency += block->latencySamples();
            }
        }
        if (path.start >= 0)
        {
            // The shorter lane is delayed to match the longer, so both meet in time at the merge.
            // With 64 samples in lane A and 20 in lane B, A waits 0, B waits 44 and the path gains
            // 64.
            const int longest = std::max (laneA, laneBLatency);
            path.delayA.setup (longest - laneA, bufferSize);
            path.delayB.setup (longest - laneBLatency, bufferSize);
            serial += longest;
        }
        path.latency = serial;
    }

    for (auto& gone : plan.leaving)
    {
        auto& path = next->paths[(size_t) gone.path];
        // The same test as in runPath: a departing block that is never run could not finish its
        // fade, and departuresOver would stay false.
        const bool runs = gone.lane == 0 || (path.start <= gone.slot && gone.slot < path.end);
        if (gone.block == nullptr || ! runs)
            continue;
        // The raw pointer is taken before the owner moves into keepAlive on the next line.
        // Departing blocks are not added to `all`, so scene changes pass them by.
        path.leaving.push_back ({ gone.lane, gone.slot, gone.block.get() });
        next->keepAlive.push_back (std::move (gone.block));
    }

    next->footswitches = std::move (plan.footswitches);
    next->exps = std::move (plan.exps);
    return next;
}

RigRuntime::RigRuntime (double rate, int blockSize) : sampleRate (rate)
{
    // Stereo scratch space for one buffer; a run must not ask for more samples than this holds.
    laneB.setSize (2, std::max (blockSize, 1));
    dry.setSize (2, std::max (blockSize, 1));
    passing.setSize (2, std::max (blockSize, 1));
    laneB.clear();
    dry.clear();
    passing.clear();
}

// The paths follow one another, so their latencies add up.
int RigRuntime::latency() const noexcept
{
    int total = 0;
    for (const auto& path : paths)
        total += path.latency;
    return total;
}

// True once each region has reached its target and each departing block has faded out. The
// comparison is exact, so it relies on the fade landing precisely on its target.
bool RigRuntime::departuresOver() const noexcept
{
    for (const auto& path : paths)
    {
        if (path.start >= 0 && path.regionHeard != path.regionTarget)
            return false;
        for (const auto& gone : path.leaving)
            if (! gone.block->isSettledAt (0.0f))
                return false;
    }
    return true;
}

void RigRuntime::continueRegionFades (const RigRuntime& playing) noexcept
{
    for (size_t p = 0; p < paths.size(); ++p)
    {
        auto& path = paths[p];
        const auto& before = playing.paths[p];
        if (path.start < 0)
            continue;
        if (before.start < 0)
        {
            // The path played without a region: lane B comes in from nothing.
            path.regionHeard = 0.0f;
            // Entries 2 and 3 are lane B's left and right gains; 0 and 1 belong to lane A and stay
            // as they are.
            path.lastMerge[2] = path.lastMerge[3] = 0.0f;
            continue;
        }
        // The region goes on from the gains it has reached and with the crossover as it stands: ramped from where a
        // new snapshot starts them, a lane the mix silences would come back whole for a buffer, and filters started
        // from silence would cut the lows lane A carries, at every edit of the grid.
        path.regionHeard = before.regionHeard;
        path.lastSplit = before.lastSplit;
        path.lastMerge = before.lastMerge;
        path.xover = before.xover;
        // Has to travel with the filters: splitLanes sets coefficients only when the frequency
        // differs from lastHz, so copying this alone would leave the new filters unset.
        path.lastHz = before.lastHz;
        path.delayA.continueFrom (before.delayA);
        path.delayB.continueFrom (before.delayB);
    }
}

void RigRuntime::LaneDelay::setup (int delaySamples, int blockSize)
{
    // With no delay the ring is a token size, because mergeLanes then skips process.
    delay = std::max (delaySamples, 0);
    for (auto& ring : rings)
        ring.setSize (delay > 0 ? blockSize + delay + 1 : 1);
}

void RigRuntime::LaneDelay::continueFrom (const LaneDelay& playing) noexcept
{
    // Samples held for another delay length would come out at the wrong time, so the rings are
    // carried over only when both delay and size agree.
    if (delay != playing.delay)
        return;
    for (size_t ch = 0; ch < rings.size(); ++ch)
        if (rings[ch].size() == playing.rings[ch].size())
            rings[ch].copyFrom (playing.rings[ch]);
}

void RigRuntime::LaneDelay::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto& ring = rings[(size_t) ch];
        for (int i = 0; i < numSamples; ++i)
        {
            ring.write (data[i]);
            // The newest sample sits just behind the write index, so a delay of 44 returns the one
            // written 44 samples earlier.
            data[i] = ring.at (ring.getWriteIndex() - 1 - delay);
        }
    }
}

//======================================================================================================
void RigRuntime::keepPathSettings() noexcept
{
    // Detaches the paths from the shared settings: later edits there no longer reach this
    // snapshot. A second call changes nothing, as each path already points at its own copy.
    for (size_t p = 0; p < paths.size(); ++p)
    {
        if (paths[p].mix == &keptMix[p])
            continue;
        if (paths[p].mix != nullptr)
            PathMix::copy (*paths[p].mix, keptMix[p]);
        paths[p].mix = &keptMix[p];
    }
}

void RigRuntime::applyScene (int scene, const std::array<bool, numFootswitches>& footswitchStates) noexcept
{
    // The blocks take the scene first and the footswitches put their parameters on top, so the
    // order decides which value stands. Footswitch functions wait for applyPendingFunctions.
    for (auto* block : all)
        block->applyScene (scene);
    for (size_t f = 0; f < footswitches.size(); ++f)
        footswitches[f].applyParameters (footswitchStates[f], scene);
}

void RigRuntime::applyPendingFunctions (const std::array<bool, numFootswitches>& footswitchStates, int scene) noexcept
{
    if (! fsPending)
        return;
    fsPending = false;
    for (size_t f = 0; f < footswitches.size(); ++f)
        footswitches[f].applyFunctions (footswitchStates[f], scene);
}

void RigRuntime::applyFootswitch (int index, bool state, int scene) noexcept
{
    footswitches[(size_t) index].apply (state, scene);
}

void RigRuntime::applyPedal (int index, float position) noexcept
{
    for (const auto& exp : exps[(size_t) index])
    {
        // A min above max reverses the pedal's travel. A position that is not a number carries
        // through to p and is caught by the check below.
        const float p = exp.min + (exp.max - exp.min) * position;
        if (! std::isfinite (p) || exp.param < 0 || exp.param >= (int) exp.block->type().params.size())
            continue;
        const auto range = exp.block->type().params[(size_t) exp.param].range();
        const float normalised = juce::jlimit (0.0f, 1.0f, p);
        // The parameter's own skewed travel, without snapping, so a stepped choice moves continuously.
        const float q = (normalised == 0.0f || range.skew == 1.0f) ? normalised
                                                                   : std::pow (normalised, 1.0f / range.skew);
        // For a range of 0 to 100 with skew 0.5, p = 0.5 gives q = 0.25 and so the value 25.
        exp.block->setLiveValue (exp.param, range.start + (range.end - range.start) * q);
    }
}

void RigRuntime::run (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) noexcept
{
    for (auto& path : paths)
        runPath (path, buffer, numSamples, info);
}

void RigRuntime::runPath (Path& path, juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) noexcept
{
    for (int k = 0; k < numSlots; ++k)
    {
        const bool inside = path.start >= 0 && path.start <= k && k < path.end;
        // The region's fade advances once per buffer, here, before its blocks run; mergeLanes
        // relies on regionHeard being up to date.
        if (inside && k == path.start)
            splitLanes (path, buffer, numSamples, moveFade (path.regionHeard, path.regionTarget, fadeStep (numSamples)));
        // Departing blocks run ahead of the slot's new block in the same lane, so the old one
        // fades to a plain pass-through while its successor fades in behind it.
        for (const auto& gone : path.leaving)
            if (gone.slot == k && (gone.lane == 0 || inside))
                runPlaced (gone.block, 0.0f, gone.lane == 0 ? buffer : laneB, numSamples, info);
        if (auto* block = path.a[(size_t) k])
            runPlaced (block, 1.0f, buffer, numSamples, info);
        if (auto* block = path.b[(size_t) k]; inside && block != nullptr)
            runPlaced (block, 1.0f, laneB, numSamples, info);
        if (inside && k == path.end - 1)
            mergeLanes (path, buffer, numSamples);
    }
}

void RigRuntime::splitLanes (Path& path, juce::AudioBuffer<float>& buffer, int numSamples, FadeMove region) noexcept
{
    const auto& settings = *path.mix;
    // Type 3 splits by frequency, 1 by balance and 2 sends everything to one lane; any other value
    // feeds both lanes in full.
    const int type = settings.splitType.get (std::memory_order_relaxed);

    if (type == 3)
    {
        const float hz = juce::jlimit (40.0f, 12000.0f, finiteOr (settings.crossover.get (std::memory_order_relaxed), 500.0f));
        if (hz != path.lastHz)
        {
            path.lastHz = hz;
            const auto low = cookbook::lowPass (sampleRate, hz, juce::MathConstants<double>::sqrt2 / 2.0);
            const auto high = cookbook::highPass (sampleRate, hz, juce::MathConstants<double>::sqrt2 / 2.0);
            // Each channel owns four sections in a row, two low-pass then two high-pass: index 5
            // is the right channel's second low-pass.
            for (size_t i = 0; i < path.xover.size(); ++i)
                path.xover[i].setCoefficients ((i % 4) < 2 ? low : high);
        }

        // While the region comes or goes, lane A crossfades between the whole signal and its lows.
        const bool fading = region.from < 1.0f || region.to < 1.0f;
        // The filter loop overwrites the buffer with the lows, so the whole signal has to be saved
        // first.
        if (fading)
            for (int ch = 0; ch < 2; ++ch)
                dry.copyFrom (ch, 0, buffer, ch, 0, numSamples);

        // Two Butterworth sections in series per band: a 4th-order Linkwitz-Riley pair that sums flat.
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* lows = buffer.getWritePointer (ch);
            auto* highs = laneB.getWritePointer (ch);
            auto* sections = &path.xover[(size_t) ch * 4];
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = lows[i];
                lows[i] = sections[1].process (sections[0].process (x));
                highs[i] = sections[3].process (sections[2].process (x));
            }
            if (fading)
            {
                buffer.applyGainRamp (ch, 0, numSamples, region.from, region.to);
                buffer.addFromWithRamp (ch, 0, dry.getReadPointer (ch), numSamples, 1.0f - region.from, 1.0f - region.to);
            }
        }
        return;
    }

    float gainA = 1.0f, gainB = 1.0f;
    if (type == 1)
        std::tie (gainA, gainB) = panGains (settings.balance.get (std::memory_order_relaxed));
    else if (type == 2)
        std::tie (gainA, gainB) = settings.toB.get (std::memory_order_relaxed) ? std::pair { 0.0f, 1.0f }
                                                                                 : std::pair { 1.0f, 0.0f };
    // As the region fades out, lane A returns to full gain: a gain of 0 with the region at 0.25
    // becomes 0.75. Lane B needs no such step, since mergeLanes scales it by the same fade.
    gainA = std::lerp (1.0f, gainA, region.to);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Lane B must be copied before the buffer is scaled, because the buffer itself becomes
        // lane A.
        laneB.copyFrom (ch, 0, buffer, ch, 0, numSamples);
        laneB.applyGainRamp (ch, 0, numSamples, path.lastSplit[1], gainB);
        buffer.applyGainRamp (ch, 0, numSamples, path.lastSplit[0], gainA);
    }
    // The next buffer ramps on from these gains, so a changed setting glides instead of jumping.
    path.lastSplit = { gainA, gainB };
}

void RigRuntime::mergeLanes (Path& path, juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (path.delayA.delaySamples() > 0)
        path.delayA.process (buffer, numSamples);
    if (path.delayB.delaySamples() > 0)
        path.delayB.process (laneB, numSamples);

    const auto& settings = *path.mix;
    const float gainA = settings.muteA.get (std::memory_order_relaxed) ? 0.0f : levelGain (settings.levelA.get (std::memory_order_relaxed));
    float gainB = settings.muteB.get (std::memory_order_relaxed) ? 0.0f : levelGain (settings.levelB.get (std::memory_order_relaxed));
    // Inverting through the gain's sign lets the merge ramp pass through zero when the switch
    // changes.
    if (settings.phaseB.get (std::memory_order_relaxed))
        gainB = -gainB;
    const auto [panAL, panAR] = panGains (settings.panA.get (std::memory_order_relaxed));
    const auto [panBL, panBR] = panGains (settings.panB.get (std::memory_order_relaxed));
    // Where the region is not heard, lane A passes as it comes and lane B adds nothing.
    const float heard = path.regionHeard;
    // std::lerp is exactly either end at 0 and 1, so a whole region keeps its own gains.
    const std::array<float, 4> gains { std::lerp (1.0f, gainA * panAL, heard), std::lerp (1.0f, gainA * panAR, heard),
                                       std::lerp (0.0f, gainB * panBL, heard), std::lerp (0.0f, gainB * panBR, heard) };

    buffer.applyGainRamp (0, 0, numSamples, path.lastMerge[0], gains[0]);
    buffer.applyGainRamp (1, 0, numSamples, path.lastMerge[1], gains[1]);
    // A lane B still flagged as cleared holds only silence, so there is nothing to add; lastMerge
    // moves on all the same.
    if (! laneB.hasBeenCleared())
    {
        buffer.addFromWithRamp (0, 0, laneB.getReadPointer (0), numSamples, path.lastMerge[2], gains[2]);
        buffer.addFromWithRamp (1, 0, laneB.getReadPointer (1), numSamples, path.lastMerge[3], gains[3]);
    }
    path.lastMerge = gains;
}

void RigRuntime::runSlot (Block* block, juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) noexcept
{
    const bool isOn = block->isOn();
    const float step = fadeStep (numSamples);

    // These blocks handle bypass themselves, so they are processed even when off, and the fade is
    // moved by its full travel at once to stay in step with the switch.
    if (block->type().selfBypass)
    {
        block->process (buffer, numSamples, info);
        block->fadeFileSound (buffer, numSamples, step);
        block->moveBypassFade (isOn, 1.0f);
        return;
    }

    const bool tail = block->type().tail;
    const auto [from, to] = block->moveBypassFade (isOn, step);
    if (from == to)
    {
        if (isOn)
        {
            block->process (buffer, numSamples, info);
            block->fadeFileSound (buffer, numSamples, step);
            return;
        }
        // A block that is off and has no tail costs nothing and leaves the buffer as it came. A
        // tail block goes on below with both fade ends at 0: it is fed silence, its repeats sound,
        // and the dry signal passes in full.
        if (! tail)
            return;
    }

    for (int ch = 0; ch < 2; ++ch)
        dry.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    // A tail block fades its input, not its output, so that its repeats ring on after it is switched off.
    if (tail)
        buffer.applyGainRamp (0, numSamples, from, to);
    block->process (buffer, numSamples, info);
    block->fadeFileSound (buffer, numSamples, step);
    if (! tail)
        buffer.applyGainRamp (0, numSamples, from, to);

    // The dry share is the complement of the fade: a move from 0.2 to 0.4 takes it from 0.8 to
    // 0.6.
    if (! dry.hasBeenCleared())
        for (int ch = 0; ch < 2; ++ch)
            buffer.addFromWithRamp (ch, 0, dry.getReadPointer (ch), numSamples, 1.0f - from, 1.0f - to);
}

void RigRuntime::runPlaced (Block* block, float heard, juce::AudioBuffer<float>& buffer, int numSamples,
                            const ProcessInfo& info) noexcept
{
    // Once settled there is no crossfade to compute: a present block just runs, and one that has
    // gone is skipped.
    if (block->isSettledAt (heard))
    {
        if (heard > 0.0f)
            runSlot (block, buffer, numSamples, info);
        return;
    }

    // The input is kept in its own buffer because runSlot may overwrite dry.
    for (int ch = 0; ch < 2; ++ch)
        passing.copyFrom (ch, 0, buffer, ch, 0, numSamples);
    runSlot (block, buffer, numSamples, info);
    const auto fade = block->movePresence (heard, numSamples, fadeStep (numSamples));
    for (int ch = 0; ch < 2; ++ch)
    {
        buffer.applyGainRamp (ch, 0, numSamples, fade.from, fade.to);
        buffer.addFromWithRamp (ch, 0, passing.getReadPointer (ch), numSamples, 1.0f - fade.from, 1.0f - fade.to);
    }
}

// The share of a full fade that one buffer covers, which makes fade time independent of buffer
// size. If the fade lasted 480 samples, a buffer of 120 would move it by 0.25.
float RigRuntime::fadeStep (int numSamples) const noexcept
{
    return (float) (numSamples / (slotFadeSeconds * sampleRate));
}
} // namespace rig
