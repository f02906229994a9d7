/*
 * Runs one side of the reverb: input filters, pre-delay, taps and early diffuser in series, then a
 * bank of parallel feedback lines, mixed with the dry signal. Parameters arrive by index and are
 * stored raw, then passed to the parts or, where several settings interact, used to recompute all
 * the lines. `Process` works in pieces of at most `longestCall` samples through the shared `work`
 * and `late` buffers. Once the tail has stayed quiet long enough the channel rests: it outputs
 * only the dry signal and moves the modulation on, until sound enters again.
 */
#include "rig/blocks/reverb/diffuse/ReverbChannel.h"

#include "rig/blocks/reverb/diffuse/RandomBuffer.h"

#include <algorithm>
#include <cmath>

namespace Cloudseed
{
namespace
{
    bool isOn (double value)
    {
        return value >= 0.5;
    }

    // Levels at or below -30 dB are silence.
    float levelGain (double db)
    {
        return db <= -30.0 ? 0.0f : (float) std::pow (10.0, db / 20.0);
    }

    // Counts are whole numbers of the used parts, which live in fixed arrays.
    int countOf (double value, int most)
    {
        // The fraction is dropped before clamping: 3.9 gives 3, and 0 gives 1.
        return std::clamp ((int) value, 1, most);
    }
} // namespace

// At 44100 Hz this is 4543 + 2 = 4545 samples.
int ReverbChannel::AllpassReach (int rate) noexcept
{
    // Stage delays of up to 100 ms, swinging by up to 1.15 x 2.5 ms, plus the interpolation's second read.
    return (int) std::ceil (rate * 0.103) + 2;
}

// At 44100 Hz, 126.79 rounds up to 127 samples.
int ReverbChannel::LongestSwing (int rate) noexcept
{
    // Depths of up to 2.5 ms, which the stages draw up to 1.15 times and the lines up to once.
    return (int) std::ceil (rate * 1.15 * 0.0025);
}

int ReverbChannel::AllpassBufferSize (int rate) noexcept
{
    return std::max (ModulatedAllpass::minBufferSize, AllpassReach (rate));
}

RingSizes RingSizes::Full (int sampleRate) noexcept
{
    return { ModulatedDelay::bufferSize, ModulatedDelay::bufferSize, ReverbChannel::AllpassBufferSize (sampleRate),
             MultitapDelay::bufferSize, ReverbChannel::LongestSwing (sampleRate) };
}

ReverbChannel::ReverbChannel (int rate, ChannelLR channelSide, int longestCallLength)
    : ReverbChannel (rate, channelSide, longestCallLength, RingSizes::Full (rate))
{
}

// `longestCall` is held to at least 1 because `Process` advances by it; a step of 0 would never
// end.
ReverbChannel::ReverbChannel (int rate, ChannelLR channelSide, int longestCallLength, const RingSizes& rings)
    : sampleRate (rate),
      side (channelSide),
      longestCall (std::clamp (longestCallLength, 1, maxBlock)),
      lowCut ((float) rate, 20.0f),
      highCut ((float) rate, 20000.0f),
      preDelay (rings.preDelay),
      taps (rings.taps),
      earlyDiffuser (rate, rings.allpass, rings.swing)
{
    // Reserving first lets the lines be built in place without moving those already made.
    lines.reserve ((size_t) maxLines);
    for (int i = 0; i < maxLines; ++i)
        lines.emplace_back (rate, rings.line, rings.allpass, longestCall, rings.swing);

    // Every part starts silent, so applying the parameters from zero leaves nothing to clear.
    for (int index = 0; index < Parameter::Count; ++index)
        SetParameter (index, 0.0);
    UpdateLines();
}

void ReverbChannel::SetParameter (int index, double value) noexcept
{
    if (index < 0 || index >= Parameter::Count)
        return;
    // Stored before it is applied, because `UpdateLines` reads its settings from `parameters` and
    // not from the value passed in.
    parameters[(size_t) index] = value;
    ApplyParameter (index, value);
}

void ReverbChannel::ApplyParameter (int index, double value) noexcept
{
    using namespace Parameter;
    const bool on = isOn (value);
    // Converts milliseconds to samples, dropping the fraction: 20 ms at 48000 Hz is 960.
    const auto samplesOf = [this] (double ms) { return (int) ((float) sampleRate * (float) ms / 1000.0f); };

    switch (index)
    {
        case LateInterpolation:
            for (auto& line : lines)
                line.SetDiffuserInterpolation (on);
            break;
        case LowCutOn:
            lowCutOn = on;
            // The filter does not run while it is off, so its memory would be stale when it comes
            // back.
            if (on)
                lowCut.reset();
            break;
        case HighCutOn:
            highCutOn = on;
            if (on)
                highCut.reset();
            break;
        case InputMix: break; // the owner mixes the two sides' inputs by it
        case LowCutHz: lowCut.setCutoff ((float) value); break;
        case HighCutHz: highCut.setCutoff ((float) value); break;
        case DryDb: dryGain = levelGain (value); break;
        case EarlyDb: earlyGain = levelGain (value); break;
        case LateDb: lateGain = levelGain (value); break;
        case TapsOn:
            // Cleared only on a real change, so sending the same setting again leaves sounding
            // echoes alone.
            if (on != tapsOn)
                taps.ClearBuffers();
            tapsOn = on;
            break;
        // The upper limit is applied while the value is still a double, so a huge one is never
        // cast to int.
        case TapCount: taps.SetTapCount (value < 2.0 ? 1 : (int) std::min (value, (double) MultitapDelay::maxTaps)); break;
        case TapDecay: taps.SetTapDecay ((float) value); break;
        case PreDelayMs: preDelay.SetDelay (samplesOf (value)); break;
        // The floor of ten samples keeps the span above zero, since the tap fade divides by it.
        case TapSpanMs: taps.SetTapLength ((float) std::max (10, samplesOf (value))); break;
        case EarlyDiffusionOn:
            if (on != earlyDiffusionOn)
                earlyDiffuser.ClearBuffers();
            earlyDiffusionOn = on;
            break;
        case EarlyStages: earlyDiffuser.SetStages (countOf (value, AllpassDiffuser::maxStages)); break;
        case EarlyStageDelayMs: earlyDiffuser.SetDelay (samplesOf (value)); break;
        case EarlyModDepthMs:
            // Depths of half a millisecond or less switch the early modulation off.
            earlyDiffuser.SetModAmount ((float) (sampleRate * value / 1000.0), value > 0.5);
            break;
        case EarlyFeedback: earlyDiffuser.SetFeedback ((float) value); break;
        case EarlyModRateHz: earlyDiffuser.SetModRate ((float) value); break;
        case PostOutput:
            for (auto& line : lines)
                line.SetPostOutput (on);
            break;
        // Lines beyond the count are not run but still receive every setting, so raising the count
        // brings in lines that are already configured.
        case LineCount: lineCount = countOf (value, maxLines); break;
        case LateDiffusionOn:
            for (auto& line : lines)
                line.EnableDiffuser (on);
            break;
        case LateStages:
            for (auto& line : lines)
                line.SetDiffuserStages (countOf (value, AllpassDiffuser::maxStages));
            break;
        case LateStageDelayMs:
            for (auto& line : lines)
                line.SetDiffuserDelay (samplesOf (value));
            break;
        // These six are recomputed together because they depend on one another: a line's swing
        // limits how short it may be, and its length sets its feedback.
        case LineLengthMs:
        case LineModDepthMs:
        case LateModDepthMs:
        case LineDecaySeconds:
        case LineModRateHz:
        case LateModRateHz: UpdateLines(); break;
        case LateFeedback:
            for (auto& line : lines)
                line.SetDiffuserFeedback ((float) value);
            break;
        case LowShelfOn:
            for (auto& line : lines)
                line.EnableShelf (DelayLine::Shelf::Low, on);
            break;
        case HighShelfOn:
            for (auto& line : lines)
                line.EnableShelf (DelayLine::Shelf::High, on);
            break;
        case LineLowPassOn:
            for (auto& line : lines)
                line.EnableLowPass (on);
            break;
        case LowShelfHz:
        case HighShelfHz:
        case LowShelfDb:
        case HighShelfDb:
        {
            const auto shelf = (index == LowShelfHz || index == LowShelfDb) ? DelayLine::Shelf::Low : DelayLine::Shelf::High;
            for (auto& line : lines)
            {
                if (index == LowShelfHz || index == HighShelfHz)
                    line.SetShelfFrequency (shelf, (float) value);
                else
                    line.SetShelfGain (shelf, (float) std::clamp (value, -60.0, 60.0));
            }
        }
            break;
        case LineLowPassHz:
            for (auto& line : lines)
                line.SetLowPassCutoff ((float) value);
            break;
        case CrossSeed:
            // At 0 the right side blends by 0 and the other by 1, so they draw from complementary
            // sequences. At 1 both blend by 0.5 and, given equal seeds, draw the same values.
            crossSeed = (float) (side == ChannelLR::Right ? 0.5 * value : 1.0 - 0.5 * value);
            taps.SetSeed (taps.Seed(), crossSeed);
            earlyDiffuser.SetSeed (earlyDiffuser.Seed(), crossSeed);
            UpdateLines();
            UpdatePostDiffusion();
            break;
        case TapSeed: taps.SetSeed ((std::int64_t) value, taps.CrossSeed()); break;
        case EarlyDiffusionSeed: earlyDiffuser.SetSeed ((std::int64_t) value, earlyDiffuser.CrossSeed()); break;
        case LineSeed:
            lineSeed = (std::int64_t) value;
            UpdateLines();
            break;
        case PostDiffusionSeed:
            postDiffusionSeed = (std::int64_t) value;
            UpdatePostDiffusion();
            break;
        default: break;
    }
}

void ReverbChannel::UpdateLines() noexcept
{
    using namespace Parameter;
    const auto rate = (float) sampleRate;
    const int lineDelay = (int) ((float) parameters[LineLengthMs] / 1000.0f * rate);
    const float modAmount = (float) parameters[LineModDepthMs] / 1000.0f * rate;
    // A decay of zero makes the quotient below infinite and the feedback exactly 0, so the line
    // does not repeat. Otherwise a 4800-sample line with a decay of 48000 samples loses 6 dB a
    // trip, a feedback of about 0.5.
    const float decaySamples = (float) (parameters[LineDecaySeconds] * 1000.0) / 1000.0f * rate;
    const float lateModAmount = (float) parameters[LateModDepthMs] / 1000.0f * rate;

    // Redrawn only when a seed changes; otherwise moving a length or depth would also throw every
    // line's modulation back to its starting phase.
    if (lineSeed != lineValuesSeed || crossSeed != lineValuesCrossSeed)
    {
        RandomBuffer::Fill (lineSeed, crossSeed, lineSeedValues.data(), lineSeedCount);
        lineValuesSeed = lineSeed;
        lineValuesCrossSeed = crossSeed;
        // Starting phases from the same sequence: the same seeds always build the same reverb.
        for (int i = 0; i < maxLines; ++i)
            lines[(size_t) i].SetDelayPhase (lineSeedValues[(size_t) (3 * maxLines + i)] * 0.98f + 0.01f);
    }

    for (int i = 0; i < maxLines; ++i)
    {
        auto& line = lines[(size_t) i];
        // Each line takes 70 to 100 % of the set swing, and likewise of the rate below, so the
        // lines do not move in step.
        const double amount = (lineSeedValues[(size_t) i] * 0.3 + 0.7) * modAmount;
        const double lineRate = (lineSeedValues[(size_t) (maxLines + i)] * 0.3 + 0.7) * parameters[LineModRateHz] / sampleRate;
        // Lengths spread from half to one and a half times the setting: 4800 samples with a draw
        // of 0.25 gives 3600. The lower bound keeps the delay longer than its swing, so the
        // modulated read stays behind the write.
        const double length = std::max (amount + 2.0, (lineSeedValues[(size_t) (2 * maxLines + i)] + 0.5) * lineDelay);
        line.SetDelay ((int) length, (float) amount, (float) lineRate);
        // The loop falls by 60 dB over the line decay.
        line.SetFeedback ((float) std::pow (10.0, (length / decaySamples * -60.0) * 0.05));
        line.SetDiffuserModulation (lateModAmount, (float) parameters[LateModRateHz]);
    }
}

void ReverbChannel::UpdatePostDiffusion() noexcept
{
    // Each line gets its own multiple of the seed; a seed of 0 gives them all the same one.
    for (int k = 0; k < maxLines; ++k)
        lines[(size_t) k].SetDiffuserSeed (postDiffusionSeed * (k + 1), crossSeed);
}

void ReverbChannel::ClearBuffers() noexcept
{
    // With every store emptied there is no tail to wait for, so the channel can rest at once.
    resting = true;
    lowCut.reset();
    highCut.reset();
    preDelay.ClearBuffers();
    taps.ClearBuffers();
    earlyDiffuser.ClearBuffers();
    for (auto& line : lines)
        line.ClearBuffers (longestCall);
}

void ReverbChannel::Process (const float* in, float* out, int count) noexcept
{
    // Calls longer than the lines' feedback holds are taken in pieces, so the loops never run dry.
    for (int start = 0; start < count; start += longestCall)
    {
        const int n = std::min (longestCall, count - start);
        const float* const input = in + start;
        float* const output = out + start;
        float* const x = work.data();

        // The filters work on this copy, leaving the dry signal unfiltered. `in` and `out` may be
        // the same buffer, since each input sample is read for the last time just as its output is
        // written.
        std::copy (input, input + n, x);
        if (lowCutOn)
            lowCut.highPass (x, n);
        if (highCutOn)
            highCut.lowPass (x, n);
        // Below about -90 dBFS nothing enters, so a silent input lets the tail settle on exact zeros.
        bool silent = true;
        for (int i = 0; i < n; ++i)
        {
            // The limit is on the square: 3e-5 gives 9e-10 and becomes zero, while 4e-5 gives
            // 1.6e-9 and passes.
            if (x[i] * x[i] < 1e-9f)
                x[i] = 0.0f;
            silent = silent && x[i] == 0.0f;
        }
        // Waking comes before the resting check, so the piece that brings sound back is processed
        // in full.
        if (! silent)
        {
            resting = false;
            quietSamples = 0;
        }
        // Only the parts that would have run are moved on. The taps have no modulation and need
        // nothing.
        if (resting)
        {
            preDelay.Skip (n);
            if (earlyDiffusionOn)
                earlyDiffuser.Skip (n);
            for (int k = 0; k < lineCount; ++k)
                lines[(size_t) k].Skip (n);
            // The dry input need not be zero here: silence is judged after the filters, which may
            // have removed what is in it.
            for (int i = 0; i < n; ++i)
                output[i] = dryGain * input[i];
            continue;
        }

        // From here `x` is changed in place stage by stage; what leaves the last one is both the
        // early output and the input to the late lines.
        preDelay.Process (x, n);
        if (tapsOn)
            taps.Process (x, n);
        if (earlyDiffusionOn)
            earlyDiffuser.Process (x, x, n);

        // The lines in use share this one buffer, so the previous piece must not remain in it.
        std::fill (late.begin(), late.begin() + n, 0.0f);
        for (int k = 0; k < lineCount; ++k)
            lines[(size_t) k].Feed (x, late.data(), n);
        // The shelves run across all lines in use at once, so every line must be fed before this
        // and none returned until after it.
        DelayLine::RunShelves (lines.data(), lineCount, n);
        for (int k = 0; k < lineCount; ++k)
            lines[(size_t) k].Return (late.data(), n);

        // Lines that differ add in power rather than in amplitude, so this keeps the level about
        // even as the count changes: 4 lines are scaled by 0.5.
        const float lineNorm = 1.0f / std::sqrt ((float) lineCount);
        for (int i = 0; i < n; ++i)
            output[i] = dryGain * input[i] + earlyGain * x[i] + lateGain * (late[(size_t) i] * lineNorm);
        // Pieces with input are not watched; they have already set the quiet count back to zero.
        if (silent)
            WatchTail (n);
    }
}

// Decides when the channel may rest, judging the early and late signals before their output gains,
// so a level turned down does not pass for a finished tail.
void ReverbChannel::WatchTail (int count) noexcept
{
    float loudest = 0.0f;
    for (int i = 0; i < count; ++i)
        loudest = std::max ({ loudest, std::abs (work[(size_t) i]), std::abs (late[(size_t) i]) });
    // One louder piece starts the count again.
    quietSamples = loudest < restingLevel ? quietSamples + count : 0;
    // A quiet output alone is not enough, since the rings may hold sound not yet read. With a
    // reach of 50000 and pieces of 512, it takes 98 quiet pieces in a row. A `restingLevel` of
    // zero turns resting off.
    resting = restingLevel > 0.0f && quietSamples >= Reach();
}

// Parts in series add their reaches, while the parallel lines count only by the longest. Parts
// switched off are left out, so the result follows the current settings and is worked out afresh
// for each check.
int ReverbChannel::Reach() const noexcept
{
    int longestLine = 0;
    for (int k = 0; k < lineCount; ++k)
        longestLine = std::max (longestLine, lines[(size_t) k].Reach());
    return preDelay.Reach() + (tapsOn ? taps.Reach() : 0) + (earlyDiffusionOn ? earlyDiffuser.Reach() : 0)
           + longestLine + longestCall;
}
} // namespace Cloudseed
