/*
 * Plays a stereo reverb in place, in chunks of at most the prepared block size. prepare builds the
 * channels and rings and forces a full resend of parameters; each process call then sends the
 * channels only what differs from the values last sent. Within a chunk the input passes the
 * shimmer voices or the bloom all-passes, the pre-delay, a cross-feed and the two channels, and is
 * finally mixed with the untouched dry signal. In the shimmer's regeneration modes, pitched and
 * filtered wet sound is kept in a buffer and joins the next chunk's input ahead of the pre-delay.
 */
#include "rig/blocks/reverb/ReverbCore.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace cloudParam = Cloudseed::Parameter;

/** One voicing's fixed design values; times in ms, rates in Hz, levels in dB. */
struct ReverbCore::Voicing
{
    // The rows below fill these fields by position and all are doubles, so reordering fields
    // without reordering the rows would still compile and change the sound.
    double earlyStages, earlyDelayBase, earlyFeedback, earlyModBase, earlyModRate;
    double lineCount, lineSizeBase, lateStages, lateDelayBase, lateFeedback;
    double lineModBase, lineModRate, lateModBase, lateModRate;
    double lowShelfHz, lowShelfDbBase, highShelfHz, highShelfDb;
    double earlyDb, lateDb, inputMix, trimDb;
};

namespace
{
    // Caps the modulation depths and also enters the line ring's size in ringSizes, so a depth
    // beyond it would not have been allowed for.
    constexpr double maxModDepthMs = 2.5;

    // The sparkle's all-pass delays in ms; the right side's are slightly longer so the sides stay apart.
    constexpr std::array<double, 4> bloomLeftMs { 23.0, 37.0, 53.0, 71.0 };
    // Each entry is 1.09 times its left counterpart.
    constexpr std::array<double, 4> bloomRightMs { 25.07, 40.33, 57.77, 77.39 };

    template <typename T>
    T clamp01 (T x)
    {
        return std::clamp (x, T (0), T (1));
    }
} // namespace

const ReverbCore::Voicing& ReverbCore::voicingRow (int voicing) noexcept
{
    // clang-format off
    static constexpr Voicing ambient { 8, 55, 0.82, 1.2, 0.2,  12, 260, 8, 45, 0.85,  1.1, 0.22, 1.0, 0.3,  200, -4, 3500, -6,  -6, 0, 0.5, 5.6 };
    static constexpr Voicing shimmer { 8, 50, 0.8,  1.0, 0.2,  12, 200, 8, 40, 0.82,  0.9, 0.25, 0.8, 0.3,  200, -3, 5000, -4,  -6, 0, 0.5, 4.1 };
    static constexpr Voicing sparkle { 8, 60, 0.78, 1.0, 0.18, 12, 220, 8, 50, 0.84,  0.8, 0.25, 0.8, 0.3,  200, -2, 7000, -2,  -9, 0, 0.45, 5.5 };
    // clang-format on
    return voicing == 4 ? shimmer : voicing == 6 ? sparkle : ambient;
}

ReverbCore::ChannelPair::ChannelPair (int sampleRate, int longestCall, const Cloudseed::RingSizes& rings)
    : left (sampleRate, Cloudseed::ChannelLR::Left, longestCall, rings),
      right (sampleRate, Cloudseed::ChannelLR::Right, longestCall, rings)
{
}

// Size 0 to 1 scales the row's base by 0.5 to 1.5: ambient at size 0.75 gives 1.25 * 260 = 325 ms,
// unless the buffer limit, which shrinks as the rate rises, is lower.
double ReverbCore::lineLengthMs (double size, const Voicing& row) const noexcept
{
    // The longest line, one and a half times this length, must fit the lines' delay buffers.
    const double longest = Cloudseed::ModulatedDelay::bufferSize / rate * 0.65 * 1000.0 / 1.5;
    return std::clamp (std::min (longest, (clamp01 (size) + 0.5) * row.lineSizeBase), 20.0, 1000.0);
}

Cloudseed::RingSizes ReverbCore::ringSizes() const noexcept
{
    // What the settings can reach, not what the channel accepts: a line is at most one and a half times the
    // longest line length plus its swing; the taps span at most a second; the channels' own pre-delays stay
    // at zero, since the core delays both sides before them.
    double longestLineMs = 0.0;
    // Lists each voicing that has its own row, at full size. A new row must be added here, or its
    // lines may outgrow the rings.
    for (const int voicing : { 3, 4, 6 })
        longestLineMs = std::max (longestLineMs, lineLengthMs (1.0, voicingRow (voicing)));
    // Where the buffer limit does not bite, ambient is longest at 390 ms, so the ring covers 1.5 *
    // 390 + 2.5 = 587.5 ms, about 28200 samples at 48 kHz.
    const int line = (int) std::ceil ((1.5 * longestLineMs + maxModDepthMs) * 0.001 * rate) + 8;
    return { Cloudseed::ModulatedDelay::shortestRing, line, Cloudseed::ReverbChannel::AllpassReach ((int) rate),
             (int) rate + 2, Cloudseed::ReverbChannel::LongestSwing ((int) rate) };
}

void ReverbCore::prepare (double sampleRate, int maxBlock)
{
    // Must be set before ringSizes runs below, since the line lengths and ring sizes are worked
    // out from it.
    rate = sampleRate;
    // Also the chunk length of process, and so the size of every scratch buffer.
    blockSize = std::max (maxBlock, 16);

    pair.reset(); // free the old pair before building the new one
    pair = std::make_unique<ChannelPair> ((int) sampleRate, std::min (blockSize, Cloudseed::ReverbChannel::maxBlock),
                                          ringSizes());

    // Fixed seeds, sides fully apart; the channels give no dry signal, the core mixes it.
    setBoth (cloudParam::TapSeed, 333);
    setBoth (cloudParam::EarlyDiffusionSeed, 184);
    setBoth (cloudParam::LineSeed, 217);
    setBoth (cloudParam::PostDiffusionSeed, 364);
    setBoth (cloudParam::CrossSeed, 0);
    setBoth (cloudParam::LateInterpolation, 1);
    setBoth (cloudParam::DryDb, -30);
    setBoth (cloudParam::PostOutput, 1);
    setBoth (cloudParam::LateDiffusionOn, 1);
    setBoth (cloudParam::LowCutOn, 1);
    setBoth (cloudParam::PreDelayMs, 0);

    // Room for 1.6 s plus a block and a few samples; applySettings takes the block and three
    // samples off the ring's size again to bound the pre-delay.
    const int preDelayLength = (int) std::ceil (1.6 * sampleRate) + blockSize + 4;
    preDelayLeft.setSize (preDelayLength);
    preDelayRight.setSize (preDelayLength);
    for (auto* scratch : { &preDelayedLeft, &preDelayedRight, &wetLeft, &wetRight, &regenerationLeft, &regenerationRight })
        scratch->assign ((size_t) blockSize, 0.0f);

    for (auto* voices : { &inputVoicesLeft, &inputVoicesRight, &regenerationVoicesLeft, &regenerationVoicesRight })
        voices->prepare (sampleRate);

    // The longest delay asked for is 77.39 ms at the full spread of 3, about 232 ms, so 300 ms
    // holds it.
    const int bloomLength = (int) std::ceil (0.3 * sampleRate) + 8;
    for (auto* bloom : { &bloomLeft, &bloomRight })
    {
        for (auto& ring : bloom->rings)
            ring.setSize (bloomLength);
        // The cap at 0.49 of the rate keeps each corner below half the sample rate when that rate
        // is low.
        bloom->highPass.setCoefficients (cookbook::highPass (sampleRate, std::min (0.49 * sampleRate, 120.0), 0.6));
        bloom->lowPass.setCoefficients (cookbook::lowPass (sampleRate, std::min (0.49 * sampleRate, 7000.0), 0.6));
    }
    for (auto* filter : { &regenerationHighPassLeft, &regenerationHighPassRight })
        filter->setCoefficients (cookbook::highPass (sampleRate, std::min (0.49 * sampleRate, 350.0), 0.7));
    for (auto* filter : { &regenerationLowPassLeft, &regenerationLowPassRight })
        filter->setCoefficients (cookbook::lowPass (sampleRate, std::min (0.49 * sampleRate, 9000.0), 0.7));

    // No interval in the table equals 1000, so the next settings with the shimmer on send both
    // ratios.
    lastShift1 = lastShift2 = 1000.0f;
    // The new channels hold only the fixed parameters set above. This makes the next applySettings
    // send all the others, even if the block's settings have not changed.
    appliedVoicing = -1;

    for (auto* gain : { &dryGain, &wetGain, &regenerationGain })
    {
        gain->reset (sampleRate, 0.05);
        // Leaves no ramp running; the first settings applied afterwards glide from here over 50
        // ms.
        gain->setCurrentAndTargetValue (gain->getTargetValue());
    }

    reset();
}

void ReverbCore::reset()
{
    // There is no pair before the first prepare.
    if (pair != nullptr)
    {
        pair->left.ClearBuffers();
        pair->right.ClearBuffers();
    }
    preDelayLeft.clear();
    preDelayRight.clear();
    // These hold the last chunk's pitched sound, which would otherwise enter the next chunk after
    // the reset.
    std::fill (regenerationLeft.begin(), regenerationLeft.end(), 0.0f);
    std::fill (regenerationRight.begin(), regenerationRight.end(), 0.0f);
    for (auto* voices : { &inputVoicesLeft, &inputVoicesRight, &regenerationVoicesLeft, &regenerationVoicesRight })
        voices->reset();
    bloomLeft.reset();
    bloomRight.reset();
    // The regeneration filters too: whatever they still held would sound again after a reset.
    for (auto* filter : { &regenerationHighPassLeft, &regenerationHighPassRight, &regenerationLowPassLeft,
                          &regenerationLowPassRight })
        filter->reset();
}

// Needs a built pair: prepare calls it after making one, and process returns on null before it
// reaches applySettings.
void ReverbCore::setBoth (int index, double value) noexcept
{
    pair->left.SetParameter (index, value);
    pair->right.SetParameter (index, value);
}

// Sends what depends on the row alone. The feedbacks and low shelf set here are replaced straight
// afterwards, because a change of voicing also makes applySettings run its diffusion and low-end
// steps.
void ReverbCore::applyVoicing (const Voicing& row) noexcept
{
    setBoth (cloudParam::TapsOn, 0);
    setBoth (cloudParam::TapCount, 1);
    setBoth (cloudParam::TapDecay, 0);
    setBoth (cloudParam::TapSpanMs, 10);
    setBoth (cloudParam::EarlyDiffusionOn, 1);
    setBoth (cloudParam::EarlyStages, row.earlyStages);
    setBoth (cloudParam::EarlyFeedback, row.earlyFeedback);
    setBoth (cloudParam::EarlyModRateHz, row.earlyModRate);
    setBoth (cloudParam::LineCount, row.lineCount);
    setBoth (cloudParam::LateStages, row.lateStages);
    setBoth (cloudParam::LateFeedback, row.lateFeedback);
    setBoth (cloudParam::LineModRateHz, row.lineModRate);
    setBoth (cloudParam::LateModRateHz, row.lateModRate);
    setBoth (cloudParam::LowShelfOn, row.lowShelfDbBase != 0.0 ? 1 : 0);
    setBoth (cloudParam::HighShelfOn, 1);
    setBoth (cloudParam::LineLowPassOn, 0);
    setBoth (cloudParam::LowShelfHz, row.lowShelfHz);
    setBoth (cloudParam::LowShelfDb, row.lowShelfDbBase);
    setBoth (cloudParam::HighShelfHz, row.highShelfHz);
    setBoth (cloudParam::HighShelfDb, row.highShelfDb);
    setBoth (cloudParam::EarlyDb, row.earlyDb);
    setBoth (cloudParam::LateDb, row.lateDb);
    setBoth (cloudParam::InputMix, row.inputMix);
    // An input mix of 0.5 gives 0.25, so each channel hears a quarter of the other side.
    crossFeed = (float) (0.5 * row.inputMix);
}

// Compares the wanted settings with those last sent and passes on the differences. The voicing
// goes first, since the steps after it refine what the row has set; gains, pre-delay and bloom
// values are cheap and are worked out on every call.
void ReverbCore::applySettings() noexcept
{
    const auto& s = settings;
    const int voicing = std::clamp (s.voicing, 0, 6);
    const auto& row = voicingRow (voicing);
    // Nothing applied yet leaves appliedVoicing at -1, which no clamped voicing matches.
    const bool everything = voicing != appliedVoicing;
    if (everything)
        applyVoicing (row);

    if (everything || std::abs (s.size - sentSize) > 1e-4f)
    {
        setBoth (cloudParam::LineLengthMs, lineLengthMs (s.size, row));
        // Runs from 0.6 at size 0 to 1.4 at size 1. Ambient at 0.75 gets 1.2, so its late stages
        // take 54 ms and its early ones 66 ms.
        const double stretch = s.size * 0.8 + 0.6;
        setBoth (cloudParam::LateStageDelayMs, std::clamp (stretch * row.lateDelayBase, 10.0, 100.0));
        setBoth (cloudParam::EarlyStageDelayMs, std::clamp (stretch * row.earlyDelayBase, 10.0, 100.0));
        sentSize = s.size;
    }
    if (everything || std::abs (s.mod - sentMod) > 1e-4f)
    {
        // Half way gives the row's own depths and full gives twice them. The largest base, 1.2 ms,
        // reaches 2.4 ms, just under the cap; a base above 1.25 would meet it.
        const double depth = 2.0 * clamp01 (s.mod);
        setBoth (cloudParam::LineModDepthMs, std::min (depth * row.lineModBase, maxModDepthMs));
        setBoth (cloudParam::LateModDepthMs, std::min (depth * row.lateModBase, maxModDepthMs));
        setBoth (cloudParam::EarlyModDepthMs, std::min (depth * row.earlyModBase, maxModDepthMs));
        sentMod = s.mod;
    }
    if (everything || std::abs (s.decay - sentDecay) > 1e-4f)
    {
        setBoth (cloudParam::LineDecaySeconds, std::clamp (s.decay, 0.1f, 60.0f));
        sentDecay = s.decay;
    }
    if (everything || s.diffusion != applied.diffusion)
    {
        // Below zero the row's feedbacks apply. Otherwise 0 to 1 maps to 0.35 to 0.9 late and 0.4
        // to 0.9 early, so 0.5 gives 0.625 and 0.65.
        const bool own = s.diffusion < 0.0f;
        const double c = std::min (s.diffusion, 1.0f);
        setBoth (cloudParam::LateFeedback, own ? row.lateFeedback : 0.55 * c + 0.35);
        setBoth (cloudParam::EarlyFeedback, own ? row.earlyFeedback : 0.5 * c + 0.4);
    }
    if (everything || s.lowEnd != applied.lowEnd)
    {
        // The low end only lifts the voicing's shelf cut back towards flat, never boosts.
        const double shelfDb = std::clamp (s.lowEnd + row.lowShelfDbBase, -20.0, 0.0);
        // With ambient's -4 dB, a low end of -10 gives -14 dB, while +4 or more ends at 0 and
        // switches the shelf off.
        setBoth (cloudParam::LowShelfOn, shelfDb != 0.0 ? 1 : 0);
        setBoth (cloudParam::LowShelfDb, shelfDb);
    }
    if (everything || s.highCut != applied.highCut)
    {
        // When off, no frequency is sent; returning below the threshold is itself a change, so the
        // frequency is sent then.
        const bool on = s.highCut < 19500.0f;
        setBoth (cloudParam::HighCutOn, on ? 1 : 0);
        if (on)
            setBoth (cloudParam::HighCutHz, std::clamp (s.highCut, 400.0f, 20000.0f));
    }
    if (everything || s.lowCut != applied.lowCut)
        setBoth (cloudParam::LowCutHz, std::clamp (s.lowCut, 20.0f, 1000.0f));

    // Copied only after all the comparisons above, which need the previous values.
    applied = s;
    appliedVoicing = voicing;

    if (s.shimmerOn)
    {
        // Sets one interval on all four voice pairs, so input and regeneration are pitched alike
        // on both sides. 12 semitones give a ratio of 2 and -12 give 0.5; the comparison saves the
        // power on unchanged calls.
        const auto retune = [this] (float shift, float& lastShift, int interval) {
            if (shift == lastShift)
                return;
            const double ratio = std::pow (2.0, shift / 12.0);
            for (auto* voices : { &inputVoicesLeft, &inputVoicesRight, &regenerationVoicesLeft, &regenerationVoicesRight })
                voices->setRatio (interval, ratio);
            lastShift = shift;
        };
        retune (s.shift1, lastShift1, 0);
        retune (s.shift2, lastShift2, 1);
    }

    const float mix = clamp01 (s.mix);
    const float amount = clamp01 (s.amount);
    dryGain.setTargetValue (std::min (2.0f * (1.0f - mix), 1.0f));
    // The trim scales the wet side only: ambient's 5.6 dB is a factor of about 1.91.
    wetGain.setTargetValue (std::min (2.0f * mix, 1.0f) * (float) std::pow (10.0, row.trimDb / 20.0));
    // Modes 1 and 2 regenerate, modes 0 and 2 pitch the input. The regeneration gain glides to its
    // target, while the input gain takes effect at once.
    regenerationGain.setTargetValue (voicing == 4 && s.mode != 0 ? 0.72f * amount : 0.0f);
    inputShimmerGain = voicing == 4 && s.shimmerOn && s.mode != 1 ? 0.8f * amount : 0.0f;

    const int longestPreDelay = preDelayLeft.size() - 1 - blockSize - 2;
    // 50 ms at 48 kHz is 2400 samples. The bounds are long because std::clamp needs one type and
    // lround returns long.
    preDelay = (int) std::clamp (std::lround (s.preDelay * 0.001 * rate), 0L, (long) longestPreDelay);

    if (voicing == 6)
    {
        const float bloom = clamp01 (s.bloom);
        bloomAllpassGain = 0.2f * bloom + 0.55f;
        bloomFeedbackGain = 0.8f * clamp01 (s.feedback);
        // Bloom 0 to 1 stretches the delays from 0.6 to 3 times their table values: at 0.5 the
        // factor is 1.8, so 23 ms becomes 41.4 ms, or 1987 samples at 48 kHz.
        const double spread = 2.4 * bloom + 0.6;
        for (int k = 0; k < 4; ++k)
        {
            const auto samples = [&] (double ms) {
                // Keeps the read inside the ring. The first ring's size serves for all, since
                // prepare gives them the same length.
                return std::clamp ((int) (rate * ms * spread * 0.001), 2, bloomLeft.rings[0].size() - 3);
            };
            bloomLeft.delays[(size_t) k] = samples (bloomLeftMs[(size_t) k]);
            bloomRight.delays[(size_t) k] = samples (bloomRightMs[(size_t) k]);
        }
    }
}

// Adds the previous call's filtered output to the input, then runs the four all-passes in turn.
// The delays must have been set by applySettings first.
float ReverbCore::Bloom::process (float x, float allpassGain, float feedbackGain) noexcept
{
    float y = x + feedbackGain * feedbackSample;
    // Whole-sample delays: the ring's interpolation would only return the sample itself, at four times the reads.
    for (size_t k = 0; k < rings.size(); ++k)
    {
        auto& ring = rings[k];
        // Read before the write below, so this is the sample stored delays[k] calls ago.
        const float delayed = ring.at (ring.getWriteIndex() - delays[k]);
        const float stored = y + allpassGain * delayed;
        ring.write (stored);
        // For a single 1 at the input and a gain of 0.55, a stage gives -0.55 at once and 1 - 0.55
        // * 0.55 = 0.6975 after its delay.
        y = delayed - allpassGain * stored;
    }
    // The filters shape only what is fed back; the caller gets the unfiltered output.
    feedbackSample = lowPass.process (highPass.process (y));
    return y;
}

// Clears the sound but keeps the delays, which applySettings owns.
void ReverbCore::Bloom::reset() noexcept
{
    for (auto& ring : rings)
        ring.clear();
    highPass.reset();
    lowPass.reset();
    feedbackSample = 0.0f;
}

void ReverbCore::process (float* left, float* right, int count) noexcept
{
    if (pair == nullptr)
        return;
    // Runs once per call, so all chunks of a buffer share the same settings.
    applySettings();
    // With a block size of 512, a call of 1200 samples runs as 512, 512 and 176, so no chunk
    // overruns the scratch buffers.
    for (int start = 0; start < count; start += blockSize)
        processChunk (left + start, right + start, std::min (blockSize, count - start), appliedVoicing);
}

// The count must not exceed blockSize. The left and right arrays keep the dry input until the last
// loop, which needs it for the mix.
void ReverbCore::processChunk (float* left, float* right, int count, int voicing) noexcept
{
    const bool bothIntervals = settings.shift2On;
    const bool blooming = voicing == 6;

    for (int i = 0; i < count; ++i)
    {
        // Taken for every sample, used or not, so that the ramp keeps its 50 ms.
        const float regeneration = regenerationGain.getNextValue();
        float l = left[i], r = right[i];
        if (inputShimmerGain > 0.0f)
        {
            l += inputVoicesLeft.process (left[i], bothIntervals) * inputShimmerGain;
            r += inputVoicesRight.process (right[i], bothIntervals) * inputShimmerGain;
        }
        if (blooming)
        {
            l = bloomLeft.process (l, bloomAllpassGain, bloomFeedbackGain);
            r = bloomRight.process (r, bloomAllpassGain, bloomFeedbackGain);
        }
        preDelayLeft.write (l + regenerationLeft[(size_t) i] * regeneration);
        preDelayRight.write (r + regenerationRight[(size_t) i] * regeneration);
        // The newest sample sits one behind the write index, so a pre-delay of 0 returns what was
        // just written.
        preDelayedLeft[(size_t) i] = preDelayLeft.at (preDelayLeft.getWriteIndex() - 1 - preDelay);
        preDelayedRight[(size_t) i] = preDelayRight.at (preDelayRight.getWriteIndex() - 1 - preDelay);
    }

    // The two weights add up to one, so a signal equal on both sides passes at its own level.
    const float own = 1.0f - crossFeed;
    // The channels were built for calls of at most maxBlock samples, so a longer chunk is fed to
    // them in slices.
    for (int start = 0; start < count; start += Cloudseed::ReverbChannel::maxBlock)
    {
        const int n = std::min (Cloudseed::ReverbChannel::maxBlock, count - start);
        for (int i = start; i < start + n; ++i)
        {
            const float l = preDelayedLeft[(size_t) i], r = preDelayedRight[(size_t) i];
            wetLeft[(size_t) i] = l * own + r * crossFeed;
            wetRight[(size_t) i] = r * own + l * crossFeed;
        }
        pair->left.Process (wetLeft.data() + start, wetLeft.data() + start, n);
        pair->right.Process (wetRight.data() + start, wetRight.data() + start, n);
    }

    // The pitched wet signal re-enters at the same places of the next chunk.
    if (voicing == 4 && settings.mode != 0)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto k = (size_t) i;
            // The voices take the wet signal before its gain and trim, so the mix control does not
            // alter the loop. The filters, at 350 Hz and 9 kHz, thin out both ends of the spectrum
            // on every trip round.
            regenerationLeft[k] = regenerationLowPassLeft.process (
                regenerationHighPassLeft.process (regenerationVoicesLeft.process (wetLeft[k], bothIntervals)));
            regenerationRight[k] = regenerationLowPassRight.process (
                regenerationHighPassRight.process (regenerationVoicesRight.process (wetRight[k], bothIntervals)));
        }
    }
    else
    {
        // Leaves silence for the next chunk, so that no old pitched sound repeats while the
        // regeneration gain glides down or when the mode returns.
        std::fill (regenerationLeft.begin(), regenerationLeft.begin() + count, 0.0f);
        std::fill (regenerationRight.begin(), regenerationRight.begin() + count, 0.0f);
    }

    for (int i = 0; i < count; ++i)
    {
        // One step of each ramp serves both sides, which keeps their balance steady during a
        // change of mix.
        const float dry = dryGain.getNextValue();
        const float wet = wetGain.getNextValue();
        left[i] = left[i] * dry + wetLeft[(size_t) i] * wet;
        right[i] = right[i] * dry + wetRight[(size_t) i] * wet;
    }
}
} // namespace rig
