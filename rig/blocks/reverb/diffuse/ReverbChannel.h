#pragma once

#include "rig/blocks/reverb/diffuse/AllpassDiffuser.h"
#include "rig/blocks/reverb/diffuse/DelayLine.h"
#include "rig/blocks/reverb/diffuse/ModulatedDelay.h"
#include "rig/blocks/reverb/diffuse/MultitapDelay.h"
#include "rig/dsp/HalfPowerPole.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Cloudseed
{
/** Which side a channel plays: the sides draw their structures from complementary seeds. */
enum class ChannelLR : int
{
    Left = 0,
    Right = 1
};

/** The channel's numbered parameters. Times in ms, rates in Hz, levels and gains in dB; a switch is on from 0.5. */
namespace Parameter
{
    enum : int
    {
        LateInterpolation,
        LowCutOn,
        HighCutOn,
        InputMix,
        LowCutHz,
        HighCutHz,
        DryDb,
        EarlyDb,
        LateDb,
        TapsOn,
        TapCount,
        TapDecay,
        PreDelayMs,
        TapSpanMs,
        EarlyDiffusionOn,
        EarlyStages,
        EarlyStageDelayMs,
        EarlyModDepthMs,
        EarlyFeedback,
        EarlyModRateHz,
        PostOutput,
        LineCount,
        LateDiffusionOn,
        LateStages,
        LineLengthMs,
        LineModDepthMs,
        LateStageDelayMs,
        LateModDepthMs,
        LineDecaySeconds,
        LineModRateHz,
        LateFeedback,
        LateModRateHz,
        LowShelfOn,
        HighShelfOn,
        LineLowPassOn,
        LowShelfHz,
        HighShelfHz,
        LineLowPassHz,
        LowShelfDb,
        HighShelfDb,
        CrossSeed,
        TapSeed,
        EarlyDiffusionSeed,
        LineSeed,
        PostDiffusionSeed,
        Count
    };
} // namespace Parameter

/**
    The ring lengths of a channel's parts, in samples. `Full` holds every delay the channel accepts; an owner
    that keeps to narrower ranges asks for less and saves most of the memory.
*/
struct RingSizes
{
    int preDelay;
    int line;
    int allpass;
    int taps;
    /** The swing a line or an all-pass stage may be set at most, in samples (see `ModulatedDelay`). */
    int swing;

    static RingSizes Full (int sampleRate) noexcept;
};

/**
    One mono channel of the diffuse reverb: low and high cut, a pre-delay, early echoes, an early all-pass
    diffuser and up to twelve late lines in parallel, mixed as dry, early and late by three levels. Every
    structural quantity comes from seeded sequences, so a seed set always builds the same reverb; the two sides
    of a stereo pair differ through the cross seed.

    Built once by its owner (with full rings it holds about six million samples), then driven through `SetParameter` and
    `Process`; neither allocates.
*/
class ReverbChannel
{
public:
    static constexpr int maxBlock = 1024;
    static constexpr int maxLines = 12;

    /**
        Builds every part at `sampleRate` and applies all parameters from zero; the owner sets the ones it
        needs afterwards. `longestCall` is the most samples the owner passes to one `Process` (at most 1024).
    */
    ReverbChannel (int sampleRate, ChannelLR side, int longestCall = maxBlock);
    /** As above, with rings of the given lengths; delays beyond them are held at their ends. */
    ReverbChannel (int sampleRate, ChannelLR side, int longestCall, const RingSizes& rings);

    /** Stores parameter `index` (0 to 44) and applies it. */
    void SetParameter (int index, double value) noexcept;
    double GetParameter (int index) const noexcept { return parameters[(std::size_t) index]; }

    /** Processes `count` samples from `in` into `out`; the two may be the same array. */
    void Process (const float* in, float* out, int count) noexcept;

    /**
        Below this level (an amplitude; 0 never rests) a channel whose input has gone silent, and whose early
        and late signals have stayed under it for as long as a sample takes through it, rests: it passes only
        its dry signal and moves its modulation on, until input returns.
    */
    void SetRestingLevel (float level) noexcept { restingLevel = level; }
    /** Whether the channel rests (see `SetRestingLevel`). */
    bool Resting() const noexcept { return resting; }

    /** Silences every filter, delay, diffuser and line; positions, phases and parameters stay. */
    void ClearBuffers() noexcept;
    /** Recomputes the late lines' lengths, modulation and feedback from the parameters. */
    void UpdateLines() noexcept;
    /** Reseeds the late lines' diffusers from the post-diffusion seed. */
    void UpdatePostDiffusion() noexcept;

    /** The ring an all-pass stage needs for the longest stage delay and swing the stereo core sets. */
    static int AllpassReach (int sampleRate) noexcept;
    /** The longest swing of a line or an all-pass stage the stereo core sets, in samples. */
    static int LongestSwing (int sampleRate) noexcept;
    /** Each all-pass stage's ring at this rate with full rings: `AllpassReach`, never below 19200. */
    static int AllpassBufferSize (int sampleRate) noexcept;

    const rig::HalfPowerPole& HighCut() const noexcept { return highCut; }
    const MultitapDelay& Taps() const noexcept { return taps; }
    const AllpassDiffuser& EarlyDiffuser() const noexcept { return earlyDiffuser; }
    const DelayLine& Line (int index) const { return lines[(std::size_t) index]; }

private:
    // Per line: modulation depth, modulation rate and length, then the delay's starting phase.
    static constexpr int lineSeedCount = 4 * maxLines;

    void ApplyParameter (int index, double value) noexcept;
    // The longest time a sample takes from the input to the output or round a line, in samples.
    int Reach() const noexcept;
    // Counts the quiet samples of a call whose input `x` was silent, and rests once they cover the reach.
    void WatchTail (int count) noexcept;

    const int sampleRate;
    const ChannelLR side;
    const int longestCall;
    std::array<double, Parameter::Count> parameters {};

    rig::HalfPowerPole lowCut;
    rig::HalfPowerPole highCut;
    ModulatedDelay preDelay;
    MultitapDelay taps;
    AllpassDiffuser earlyDiffuser;
    std::vector<DelayLine> lines;

    std::int64_t lineSeed = 0;
    std::int64_t postDiffusionSeed = 0;
    float crossSeed = 0.0f;
    std::array<float, lineSeedCount> lineSeedValues {};
    // The seed and cross seed the line values were drawn from; none yet.
    std::int64_t lineValuesSeed = -1;
    float lineValuesCrossSeed = -1.0f;

    int lineCount = 8;
    bool lowCutOn = false, highCutOn = false, tapsOn = false, earlyDiffusionOn = false;
    float dryGain = 0.0f, earlyGain = 0.0f, lateGain = 0.0f;

    std::array<float, maxBlock> work {};
    std::array<float, maxBlock> late {};

    // -120 dBFS, well below the input's floor: what a rest leaves out, or leaves in the rings to come out later,
    // lies far below hearing.
    float restingLevel = 1e-6f;
    // Samples since the input or the early or late signal last reached the resting level.
    int quietSamples = 0;
    // Cleared, every part holds silence: nothing to run until input comes.
    bool resting = true;
};
} // namespace Cloudseed
