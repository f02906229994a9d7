/*
 * Raises the sample rate by a power of two and brings it back, one doubling or halving per stage,
 * with polyphase half-band filters built from allpass sections. Preparation designs the filters,
 * sizes the buffers and works out the latency. Upsampling then runs the stages first to last and
 * ends in planar buffers, which downsampling reads as it runs the stages last to first. One
 * four-lane vector holds two channels times two filter branches, so a stage handles stereo in a
 * single pass. Filter memories last from block to block until a reset.
 */
#include "rig/dsp/Oversampler.h"

#include <cmath>
#include <cstring>

namespace rig
{
namespace
{
    using Lanes = Oversampler::Lanes;

    /** The allpass coefficients of JUCE's half-band design: the direct branch's, then the delayed branch's. */
    struct BranchCoefficients
    {
        std::vector<float> direct, delayed;
    };

    BranchCoefficients designHalfBand (float transitionWidth, float stopbandDb)
    {
        const auto structure =
            juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
        BranchCoefficients branches;
        for (int i = 0; i < structure.directPath.size(); ++i)
            branches.direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
        // The delayed branch starts with its pure delay, which the polyphase structure provides by itself.
        for (int i = 1; i < structure.delayedPath.size(); ++i)
            branches.delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
        return branches;
    }

    // The direct branch has as many sections as the delayed one or one more; a lane without a section of its
    // own gets a zero coefficient, a plain delay whose output the cascade discards.
    void load (std::vector<Lanes>& coefficients, bool& directHasExtra, const BranchCoefficients& branches)
    {
        coefficients.clear();
        for (size_t n = 0; n < branches.direct.size(); ++n)
        {
            // Lanes 0 and 1 are the left and right of the direct branch, lanes 2 and 3 those of
            // the delayed branch. With three direct and two delayed coefficients, the third vector
            // ends in two zeros and the extra-section flag is set.
            const float direct = branches.direct[n];
            const float delayed = n < branches.delayed.size() ? branches.delayed[n] : 0.0f;
            coefficients.push_back (Lanes { direct, direct, delayed, delayed });
        }
        directHasExtra = branches.direct.size() > branches.delayed.size();
    }

    // Upsampling feeds the same input sample to both branches; their two outputs become the two
    // samples at the doubled rate.
    inline Lanes pair (float left, float right) noexcept
    {
        return Lanes { left, right, left, right };
    }
} // namespace

// The number of sections is a template argument so that the local arrays have a fixed size and the
// section loop can be unrolled. Read gives the input lanes for index i, and Write takes the
// filtered lanes for the same index.
template <size_t sections, bool lastOnDirectOnly, typename Read, typename Write>
forcedinline void Oversampler::Cascade::runHeld (int count, Read read, Write write) noexcept
{
    // The coefficients and states held in registers for the whole run: kept in memory, every sample's
    // section would wait for the state its predecessor stored a moment before.
    Lanes c[sections], s[sections];
    for (size_t n = 0; n < sections; ++n)
    {
        c[n] = coefficients[n];
        s[n] = states[n];
    }
    constexpr size_t shared = lastOnDirectOnly ? sections - 1 : sections;
    for (int i = 0; i < count; ++i)
    {
        Lanes x = read (i);
#pragma GCC unroll 16
        for (size_t n = 0; n < shared; ++n)
        {
            // A first-order allpass with a single state per lane: y[n] = c x[n] + x[n-1] - c
            // y[n-1]. The output feeds the next section.
            const Lanes y = c[n] * x + s[n];
            s[n] = x - c[n] * y;
            x = y;
        }
        if constexpr (lastOnDirectOnly)
        {
            const Lanes y = c[shared] * x + s[shared];
            s[shared] = x - c[shared] * y;
            // The delayed lanes skip this section and keep their earlier value; taking y there
            // would delay that branch by one more sample and spoil its alignment with the direct
            // one.
            x = Lanes { y[0], y[1], x[2], x[3] };
        }
        write (i, x);
    }
    for (size_t n = 0; n < sections; ++n)
        states[n] = s[n];
}

// Returns false before reading or writing anything when the count differs, so that tries for
// several counts can be chained.
template <size_t sections, typename Read, typename Write>
forcedinline bool Oversampler::Cascade::runIfSections (int count, Read read, Write write) noexcept
{
    if (coefficients.size() != sections)
        return false;
    if (directHasExtra)
        runHeld<sections, true> (count, read, write);
    else
        runHeld<sections, false> (count, read, write);
    return true;
}

template <typename Read, typename Write>
forcedinline void Oversampler::Cascade::run (int count, Read read, Write write) noexcept
{
    static_assert (mostSections == 6, "one try for each count of sections up to the most");
    // Turns the run-time section count into a template argument: the || chain stops at the first
    // match, so the samples are filtered once. A count outside 1 to 6 would match nothing and
    // leave the output unwritten.
    [[maybe_unused]] const bool ran = runIfSections<1> (count, read, write) || runIfSections<2> (count, read, write)
                                      || runIfSections<3> (count, read, write) || runIfSections<4> (count, read, write)
                                      || runIfSections<5> (count, read, write) || runIfSections<6> (count, read, write);
    jassert (ran);
}

void Oversampler::Cascade::clear() noexcept
{
    std::fill (states.begin(), states.end(), Lanes {});
}

void Oversampler::Cascade::snapToZero() noexcept
{
    // Clears tiny remainders so that a decaying tail does not linger as slow denormal numbers. The
    // test is negated on purpose: a NaN fails both comparisons and is zeroed too, where a plain
    // magnitude test would keep it.
    for (auto& state : states)
        for (int lane = 0; lane < 4; ++lane)
            if (! (state[lane] < -1.0e-8f || state[lane] > 1.0e-8f))
                state[lane] = 0.0f;
}

// Allocates, so it belongs outside the audio callback, and it must run before any processing.
// Later blocks must not exceed maxBlockSize, because the buffers are sized from it and the
// processing does not check.
void Oversampler::prepare (int channels, int factorLog2, bool integerLatency, int maxBlockSize)
{
    jassert (channels >= 1 && channels <= maxChannels && factorLog2 >= 1);
    preparedBlock = std::max (maxBlockSize, 1);
    stages.assign ((size_t) factorLog2, {});
    for (size_t n = 0; n < stages.size(); ++n)
    {
        // The transition widths and stopbands of JUCE's oversampler at maximum quality.
        auto& stage = stages[n];
        // The first stage gets half the transition width because the audio reaches closest to the
        // band edge there; later stages run at higher rates with more room. The stopbands relax by
        // 10 dB a stage: -90, -80, -70 going up.
        const float firstStageScale = n == 0 ? 0.5f : 1.0f;
        load (stage.up.coefficients, stage.up.directHasExtra, designHalfBand (0.10f * firstStageScale, -90.0f + 10.0f * (float) n));
        load (stage.down.coefficients, stage.down.directHasExtra, designHalfBand (0.12f * firstStageScale, -75.0f + 10.0f * (float) n));
        // The designs at these settings have two to four sections a branch.
        jassert (stage.up.coefficients.size() <= Cascade::mostSections && stage.down.coefficients.size() <= Cascade::mostSections);
        stage.up.states.assign (stage.up.coefficients.size(), Lanes {});
        stage.down.states.assign (stage.down.coefficients.size(), Lanes {});
        // Holds this stage's output as interleaved stereo, twice as long for each further stage:
        // for blocks of 512 and two channels, 2048 floats, then 4096. The last stage writes to the
        // planar buffers instead and needs none.
        if (n + 1 < stages.size())
            stage.interleaved.assign ((size_t) (preparedBlock * 2 * maxChannels) << n, 0.0f);
    }
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        // Filled for mono as well, since the planar writer always stores both channels.
        planar[ch].assign ((size_t) preparedBlock << factorLog2, 0.0f);
        planarPointers[ch] = planar[ch].data();
    }

    // JUCE's own figures for the latency, so it is reported and compensated exactly as there.
    const juce::dsp::Oversampling<float> reference ((size_t) channels, (size_t) factorLog2,
                                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    const float uncompensated = reference.getLatencyInSamples();
    // What is missing to the next whole sample: a latency of 4.3 needs 0.7. A latency that is
    // already whole gives 1 here, which becomes 0.
    float fractionalDelay = 1.0f - (uncompensated - std::floor (uncompensated));
    // Below 0.618 a whole sample is added, so the delay stays between 0.618 and 1.618 and the
    // allpass coefficient within about 0.236 of zero. A latency of 4.6 needs 0.4, is given 1.4 and
    // totals 6.
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    compensating = integerLatency && fractionalDelay > 0.0f;
    thiranAlpha = (1.0f - fractionalDelay) / (1.0f + fractionalDelay);
    // Without compensation the fraction remains in the audio and the reported figure is just the
    // nearest whole number.
    latency = (int) std::lround (integerLatency ? uncompensated + fractionalDelay : uncompensated);
    reset();
}

// Silences the filter, branch-delay and compensation memories but keeps the design and the
// buffers, so processing can go on without another prepare.
void Oversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.up.clear();
        stage.down.clear();
        std::fill (std::begin (stage.downDelay), std::end (stage.downDelay), 0.0f);
    }
    std::fill (std::begin (previousIn), std::end (previousIn), 0.0f);
    std::fill (std::begin (previousOut), std::end (previousOut), 0.0f);
}

template <typename Read, typename Write>
void Oversampler::runUp (Cascade& cascade, int numIn, Read read, Write write) noexcept
{
    cascade.run (numIn, read, write);
    cascade.snapToZero();
}

template <typename Read, typename Write>
void Oversampler::runDown (Stage& stage, int numOut, Read read, Write write) noexcept
{
    float delayLeft = stage.downDelay[0], delayRight = stage.downDelay[1];
    stage.down.run (numOut, read, [&delayLeft, &delayRight, write] (int i, Lanes y) {
        // Joins the branches into one sample: the delayed branch's previous output plus the direct
        // branch's current one. Both branches pass a constant signal at gain 1, so the half keeps
        // the level.
        write (i, (delayLeft + y[0]) * 0.5f, (delayRight + y[1]) * 0.5f);
        delayLeft = y[2];
        delayRight = y[3];
    });
    // The lambda changed these locals by reference; storing them lets the next block start with
    // the right delayed sample.
    stage.downDelay[0] = delayLeft;
    stage.downDelay[1] = delayRight;
    stage.down.snapToZero();
}

// The returned block points into this object's own planar buffers. The caller works on it in
// place, and its contents last until the next call here overwrites them.
juce::dsp::AudioBlock<float> Oversampler::upsample (float* const* channels, int numChannels, int numSamples) noexcept
{
    const float* left = channels[0];
    const float* right = numChannels > 1 ? channels[1] : nullptr;
    const int last = (int) stages.size() - 1;
    float* planarLeft = planar[0].data();
    float* planarRight = planar[1].data();

    const auto writeInterleaved = [] (float* out) {
        // The lanes already lie in the order left, right, left, right, so one copy stores two
        // interleaved frames; memcpy asks no alignment of the float buffer.
        return [out] (int i, Lanes y) { std::memcpy (out + 4 * i, &y, sizeof (y)); };
    };
    const auto writePlanar = [planarLeft, planarRight] (int i, Lanes y) {
        // The direct branch gives the even samples and the delayed branch the odd ones.
        planarLeft[2 * i] = y[0];
        planarRight[2 * i] = y[1];
        planarLeft[2 * i + 1] = y[2];
        planarRight[2 * i + 1] = y[3];
    };
    const auto readBase = [left, right] (int i) { return pair (left[i], right != nullptr ? right[i] : 0.0f); };

    int count = numSamples;
    if (last == 0)
        runUp (stages[0].up, count, readBase, writePlanar);
    else
        runUp (stages[0].up, count, readBase, writeInterleaved (stages[0].interleaved.data()));
    for (int n = 1; n <= last; ++n)
    {
        // Counts the samples entering the stage, half of what it writes. For 64 samples and three
        // stages it goes 64, 128, 256, and the returned block holds 512.
        count *= 2;
        const float* in = stages[(size_t) n - 1].interleaved.data();
        const auto readInterleaved = [in] (int i) { return pair (in[2 * i], in[2 * i + 1]); };
        if (n == last)
            runUp (stages[(size_t) n].up, count, readInterleaved, writePlanar);
        else
            runUp (stages[(size_t) n].up, count, readInterleaved, writeInterleaved (stages[(size_t) n].interleaved.data()));
    }

    return { planarPointers, (size_t) numChannels, (size_t) count * 2 };
}

void Oversampler::downsample (float* const* channels, int numChannels, int numSamples) noexcept
{
    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : nullptr;
    const int last = (int) stages.size() - 1;
    const float* planarLeft = planar[0].data();
    const float* planarRight = planar[1].data();
    const bool stereo = right != nullptr;

    const auto readPlanar = [planarLeft, planarRight, stereo] (int i) {
        // Each vector takes two neighbouring samples: the earlier goes to the direct branch, the
        // later to the delayed one. Mono feeds zeros so that the second planar buffer has no
        // influence.
        return stereo ? Lanes { planarLeft[2 * i], planarRight[2 * i], planarLeft[2 * i + 1], planarRight[2 * i + 1] }
                      : Lanes { planarLeft[2 * i], 0.0f, planarLeft[2 * i + 1], 0.0f };
    };
    const auto readInterleaved = [] (const float* in) {
        return [in] (int i) {
            Lanes x;
            std::memcpy (&x, in + 4 * i, sizeof (x));
            return x;
        };
    };
    const auto writeInterleaved = [] (float* out) {
        return [out] (int i, float l, float r) {
            out[2 * i] = l;
            out[2 * i + 1] = r;
        };
    };
    const auto writeBase = [left, right] (int i, float l, float r) {
        left[i] = l;
        if (right != nullptr)
            right[i] = r;
    };

    // Counts the samples leaving the stage: for 64 samples and three stages 256, 128, 64.
    int count = numSamples << last;
    for (int n = last; n >= 0; --n)
    {
        auto& stage = stages[(size_t) n];
        if (n == last && n == 0)
            runDown (stage, count, readPlanar, writeBase);
        else if (n == last)
            runDown (stage, count, readPlanar, writeInterleaved (stages[(size_t) n - 1].interleaved.data()));
        else if (n == 0)
            runDown (stage, count, readInterleaved (stage.interleaved.data()), writeBase);
        else
            runDown (stage, count, readInterleaved (stage.interleaved.data()),
                     writeInterleaved (stages[(size_t) n - 1].interleaved.data()));
        count /= 2;
    }

    // Runs last, at the base rate, because the fractional delay is measured in base-rate samples.
    if (compensating)
        compensateLatency (channels, numChannels, numSamples);
}

void Oversampler::compensateLatency (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = channels[ch];
        float in = previousIn[ch], out = previousOut[ch];
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            // A first-order allpass that adds the fractional delay without changing the level at
            // any frequency. On the right-hand side, in and out still hold the previous sample's
            // values, so in may be updated only afterwards.
            out = in + thiranAlpha * (x - out);
            in = x;
            samples[i] = out;
        }
        previousIn[ch] = in;
        previousOut[ch] = out;
    }
}
} // namespace rig
