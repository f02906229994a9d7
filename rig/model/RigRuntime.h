#pragma once

#include "rig/dsp/Biquad.h"
#include "rig/dsp/FracDelay.h"
#include "rig/model/Block.h"
#include "rig/model/FootswitchDrive.h"
#include "rig/model/PathMix.h"
#include "rig/model/RigShape.h"

#include <array>
#include <memory>
#include <vector>

namespace rig
{
/**
    The snapshot of a rig that the audio thread runs. `compile` builds it on the message thread from what
    `Rig::rebuild` hands it, and its blocks, paths and assignments never change afterwards. What does change:
    the running state the audio thread keeps in it (the crossovers, the previous buffer's gains, the region fades,
    the lane delays, `fsPending`), and the paths' settings, which a preset change points at the snapshot's own copy
    (`keepPathSettings`) while the rig's take the next preset's values. A snapshot that replaces one playing while
    edits are heard takes its regions' fades, gains, crossovers and lane delays over (`continueRegionFades`), so
    that an edit restarts none of them; otherwise, and for `fsPending` always, the state starts fresh.
*/
struct RigRuntime : RigShape
{
    /** Delays one lane so that both lanes of a region meet in time. */
    class LaneDelay
    {
    public:
        /** Sizes each ring to the smallest power of two above `blockSize + delaySamples`; one slot for no delay. */
        void setup (int delaySamples, int blockSize);
        /** Delays the first `numSamples` samples of both channels in place. */
        void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
        /** Goes on with what `playing` holds when it delays as much: a lane delay started empty would gap its lane
            for as long as it delays. Copies into its own rings, so it allocates nothing. */
        void continueFrom (const LaneDelay& playing) noexcept;
        /** How far the lane is delayed, in samples: 0 for none. */
        int delaySamples() const noexcept { return delay; }
        /** The length of each channel's ring, the memory the delay holds. */
        int ringSize() const noexcept { return rings[0].size(); }

    private:
        std::array<FracDelay, 2> rings;
        int delay = 0;
    };

    /** A block taken out of the grid, still fading out in its old cell (lane 0 or 1, slot). */
    struct Departure
    {
        int lane = 0;
        int slot = 0;
        Block* block = nullptr;
    };

    /** A block taken out of the grid while it played, as the rig hands it to the next snapshot. */
    struct Leaving
    {
        int path = 0;
        int lane = 0;
        int slot = 0;
        std::shared_ptr<Block> block;
    };

    struct Path
    {
        std::array<Block*, numSlots> a {};
        std::array<Block*, numSlots> b {};
        int start = -1;
        int end = -1;
        PathMix* mix = nullptr;
        LaneDelay delayA;
        LaneDelay delayB;
        /** Per channel: low-pass 1, low-pass 2, high-pass 1, high-pass 2. */
        std::array<Biquad, 8> xover {};
        float lastHz = -1.0f;
        std::array<float, 2> lastSplit { 1.0f, 1.0f };
        std::array<float, 4> lastMerge { 1.0f, 1.0f, 1.0f, 1.0f };
        /** How much of the parallel region is heard: 0 plays the path as if lane B were empty, 1 the region whole. */
        float regionHeard = 1.0f;
        /** Where `regionHeard` goes: 0 for a region kept only to fade out once its lane B has emptied. */
        float regionTarget = 1.0f;
        int latency = 0;
        /** Blocks taken out of the path's cells that fade out where they stood. */
        std::vector<Departure> leaving;
    };

    /** A pedal assignment resolved to its block and parameter. */
    struct Exp
    {
        Block* block = nullptr;
        int param = 0;
        float min = 0.0f;
        float max = 1.0f;
    };

    /** What a snapshot is compiled from: the grid's cells, each path's parallel region (start and end slot, -1
        for none) and settings, and the footswitch rows and pedal assignments already tied to their blocks. */
    struct Plan
    {
        const Grid& grid;
        std::array<PathMix, numPaths>& mix;
        std::array<std::pair<int, int>, numPaths> regions;
        std::array<FootswitchDrive, numFootswitches> footswitches;
        std::array<std::vector<Exp>, numPedals> exps;
        double sampleRate = 48000.0;
        int blockSize = 512;
        /** Blocks taken out of the grid that still fade out; one whose lane no longer runs is left out. */
        std::vector<Leaving> leaving;
        /** Per path: its region (in `regions`) is kept only to fade out, its lane B emptied. */
        std::array<bool, numPaths> regionLeaving {};
    };

    /** The snapshot of `plan`: its paths laid out slot by slot, the lanes of a parallel region delayed so that
        they meet in time, and its buffers sized for blocks of up to `plan.blockSize`. Message thread. */
    static std::unique_ptr<RigRuntime> compile (Plan plan);

    /** An empty snapshot whose scratch buffers hold blocks of up to `blockSize` samples at `sampleRate`: with
        `runSlot`, a single block played as a rig plays it. */
    RigRuntime (double sampleRate, int blockSize);

    /** The samples the snapshot delays its input by: the sum of its paths'. */
    int latency() const noexcept;
    /** The most samples one call of `run` takes. */
    int maxBlockSize() const noexcept { return laneB.getNumSamples(); }
    /** Every block of the snapshot in the order it runs them: per slot, lane A then lane B. */
    const std::vector<Block*>& blocks() const noexcept { return all; }
    /** Path `index` (0 or 1) as laid out. */
    const Path& path (int index) const noexcept { return paths[(size_t) index]; }
    /** Footswitch `index`'s blocks and functions, tied to this snapshot's blocks. */
    const FootswitchDrive& footswitch (int index) const noexcept { return footswitches[(size_t) index]; }
    /** The parameters pedal `index` moves. */
    const std::vector<Exp>& pedal (int index) const noexcept { return exps[(size_t) index]; }
    /** Whether the footswitches' functions still wait to be applied once, as the states they find stand. */
    bool functionsPending() const noexcept { return fsPending; }
    /** Whether every block taken out of the grid, and every region whose lane B has emptied, has faded out, so
        that the next snapshot may go without them. Under the rig's lock. */
    bool departuresOver() const noexcept;
    /** This snapshot replaces `playing` while it plays: its paths' regions go on from where `playing` has them
        (their fades, the split and merge gains they reached, their crossovers), and a region `playing` has not got
        fades in from nothing. Message thread, under the lock. */
    void continueRegionFades (const RigRuntime& playing) noexcept;

    /** Keeps the paths' split and merge settings as they stand in the snapshot's own copy, so that the rig's
        settings can take a new preset's values while this snapshot still plays. Message thread, under the lock. */
    void keepPathSettings() noexcept;

    // The player's controls reach the blocks through these, on the audio thread; none allocates.
    /** Puts every block on `scene`; then the footswitches' parameter actions, by `footswitchStates`, win over the
        scene's stored values. */
    void applyScene (int scene, const std::array<bool, numFootswitches>& footswitchStates) noexcept;
    /** The first time after the snapshot was built: applies each footswitch's functions as its state stands. */
    void applyPendingFunctions (const std::array<bool, numFootswitches>& footswitchStates, int scene) noexcept;
    /** Footswitch `index` pressed into `state`, on `scene`. */
    void applyFootswitch (int index, bool state, int scene) noexcept;
    /** Pedal `index` moved to `position` (0 to 1): each parameter it moves goes to its place between the
        assignment's ends along the parameter's own travel. A position that is not a number moves nothing. */
    void applyPedal (int index, float position) noexcept;

    /** Runs both paths in place over the first `numSamples` (at most `maxBlockSize`) samples. */
    void run (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) noexcept;
    /** Runs one block in place with its 12 ms on/off crossfade. */
    void runSlot (Block* block, juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) noexcept;

private:
    std::array<Path, numPaths> paths;
    std::vector<std::shared_ptr<Block>> keepAlive;
    std::vector<Block*> all;
    juce::AudioBuffer<float> laneB;
    juce::AudioBuffer<float> dry;
    /** The input of a block entering or leaving the grid, for the fade between it and the block. */
    juce::AudioBuffer<float> passing;
    std::array<FootswitchDrive, numFootswitches> footswitches;
    bool fsPending = true;
    std::array<std::vector<Exp>, numPedals> exps;
    double sampleRate = 48000.0;
    /** The paths' settings a snapshot keeps for itself while a preset change plays it out (`keepPathSettings`). */
    std::array<PathMix, numPaths> keptMix;

    /** Runs one path in place over the first `numSamples` samples. */
    void runPath (Path& path, juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) noexcept;
    /** Runs a block of the grid (`heard` 1) or one taken out of it (`heard` 0), fading it in or out over the same
        12 ms from its input as its switch does when it has just entered or left; nothing for one that has left. */
    void runPlaced (Block* block, float heard, juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) noexcept;
    /** How long a block takes to fade in or out when it is switched, enters or leaves the grid, or when its first
        file arrives. */
    static constexpr double slotFadeSeconds = 0.012;
    /** How far a slot fade moves over `numSamples`, as a share of the whole fade. */
    float fadeStep (int numSamples) const noexcept;
    /** Splits the path's signal into its lanes; `region` is how far the region is heard over the buffer, and where
        it is not, lane A keeps the signal as it comes. */
    void splitLanes (Path& path, juce::AudioBuffer<float>& buffer, int numSamples, FadeMove region) noexcept;
    void mergeLanes (Path& path, juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
};
} // namespace rig
