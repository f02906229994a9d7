#include "rig/blocks/delay/DigitalDelay.h"
#include "rig/blocks/delay/PingPongDelay.h"
#include "rig/blocks/delay/ReverseDelay.h"
#include "rig/blocks/delay/TlDelay.h"
#include "tests/rig/blocks/Setting.h"
#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using tailtest::makeBlock;
using tailtest::runSilence;
using tailtest::set;

namespace
{
using blocktest::Setting;

std::unique_ptr<rig::FxBlock> makeDelay (const char* type, std::initializer_list<Setting> settings)
{
    auto block = makeBlock (type);
    set (*block, "mix", 100);
    set (*block, "repeats", 0);
    for (const auto& s : settings)
        set (*block, s.id, s.value);
    return block;
}
} // namespace

TEST (DelayFramework, TimeComesFromTheKnobOrTheTempoWithinItsLimits)
{
    struct Case
    {
        const char* name;
        const char* type;
        float timeMs, sync;
        double bpm;
        int expectedSamples;
    };
    const Case cases[] = {
        { "free time", "dly_digital", 450, 0, 120, 21600 },
        { "quarter note at 120 BPM is 500 ms", "dly_digital", 450, 1, 120, 24000 },
        { "dotted eighth at 120 BPM", "dly_digital", 450, 2, 120, 18000 },
        { "tempo below 20 BPM counts as 20, capped at 2.6 s", "dly_digital", 450, 1, 10, 124800 },
        { "sync above 5 counts as a sixteenth", "dly_digital", 450, 9, 120, 6000 },
        { "below the knob's shortest plays at 60 ms", "dly_digital", 10, 0, 120, 2880 },
        { "above the knob's longest plays at 2.5 s", "dly_digital", 5000, 0, 120, 120000 },
        { "tape at normal speed", "dly_tape", 450, 0, 120, 21600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeDelay (c.type, { { "time", c.timeMs }, { "sync", c.sync } });
        if (juce::String (c.type) == "dly_tape")
        {
            set (*block, "wow", 0);
            set (*block, "crinkle", 0);
        }
        const auto out = tailtest::run (*block, c.expectedSamples + 2000, tailtest::impulse (0.5f, 0.5f, 0), 256,
                                        { 48000.0, c.bpm });
        // The tape's filters hold its echo's peak two samples after the head.
        const int peakLag = juce::String (c.type) == "dly_tape" ? 2 : 0;
        EXPECT_EQ (tailtest::peakIndex (out, 0, 200, c.expectedSamples + 2000), c.expectedSamples + peakLag);
    }
}

TEST (DelayFramework, MixKeepsTheDryFullUpToThreeQuarters)
{
    struct Case
    {
        float mix, dry, wet;
    };
    const Case cases[] = { { 0, 1, 0 }, { 37.5f, 1, 0.5f }, { 75, 1, 1 }, { 100, 0, 1 } };
    const auto input = [] (int i) { return std::pair<float, float> { (float) std::sin (i * 0.05) * 0.3f, 0.0f }; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        // The second half of a 60 ms-delayed steady sine: input and repeat are both known.
        auto block = makeDelay ("dly_digital", { { "time", 60 }, { "mix", c.mix } });
        const auto out = tailtest::run (*block, 9600, input);
        auto wetOnly = makeDelay ("dly_digital", { { "time", 60 } });
        const auto wet = tailtest::run (*wetOnly, 9600, input);
        for (int n = 4800; n < 9600; n += 7)
            ASSERT_NEAR (out.getSample (0, n), c.dry * input (n).first + c.wet * wet.getSample (0, n), 1e-5f) << n;
    }
}

namespace
{
// One click every 1000 samples: the echoes of each read-head distance land on their own places in the period.
constexpr int clickPeriod = 1000;

/** Plays clicks of 0.1 into `block` for `numSamples`, from the input's sample `from` on; appends the left output. */
void playClicks (rig::FxBlock& block, int from, int numSamples, std::vector<float>& out)
{
    const auto played = tailtest::run (block, numSamples, [from] (int i) {
        const float x = (from + i) % clickPeriod == 0 ? 0.1f : 0.0f;
        return std::pair<float, float> { x, x };
    });
    out.insert (out.end(), played.getReadPointer (0), played.getReadPointer (0) + numSamples);
}

/** Where the echo of a click heard at `at` peaks, within a few samples after it. */
int echoPeak (const std::vector<float>& out, int at)
{
    int best = at;
    for (int i = at; i < at + 8; ++i)
        if (std::abs (out[(size_t) i]) > std::abs (out[(size_t) best]))
            best = i;
    return best;
}

/** How far a crossfade of 45 ms begun at `start` has gone by sample `n`, as the raised-cosine weight of its target. */
double fadeWeight (int n, int start)
{
    const double progress = std::clamp ((n - start + 1) / (0.045 * 48000.0), 0.0, 1.0);
    return 0.5 - 0.5 * std::cos (M_PI * progress);
}
} // namespace

// The clicks' echoes show which read-head distances sound and how loud: a change of less than a sample leaves the
// echoes alone, a change crossfades over 45 ms, and a further change waits for the running crossfade to end.
TEST (DelayFramework, TimeChangesCrossfadeOneAtATime)
{
    auto block = makeDelay ("dly_digital", { { "time", 500 } });
    std::vector<float> out;
    playClicks (*block, 0, 26000, out);
    const int offset = echoPeak (out, 25000) - 25000;
    const float echo = out[(size_t) (25000 + offset)];
    ASSERT_GT (echo, 0.05f);

    set (*block, "time", 500.02f);
    playClicks (*block, 26000, 3000, out);
    const int first = 29000; // the first fade, to 600 ms
    set (*block, "time", 600);
    playClicks (*block, first, 256, out);
    set (*block, "time", 700);
    playClicks (*block, first + 256, 6000, out);
    // The running fade ends within the block from `first` + 2048; the next block begins the fade to 700 ms.
    const int second = first + 2304;

    struct Head
    {
        int samples;
        std::function<double (int)> weight;
    };
    const Head heads[] = {
        { 24000, [&] (int n) { return 1.0 - fadeWeight (n, first); } },
        { 28800, [&] (int n) { return fadeWeight (n, first) * (1.0 - fadeWeight (n, second)); } },
        { 33600, [&] (int n) { return fadeWeight (n, second); } },
    };
    for (const auto& head : heads)
        for (int click = 0; click + head.samples + offset < (int) out.size(); click += clickPeriod)
        {
            const int n = click + head.samples;
            if (n < 25000)
                continue;
            SCOPED_TRACE ("echo at " + std::to_string (head.samples) + " of the click at " + std::to_string (click));
            ASSERT_NEAR (out[(size_t) (n + offset)] / echo, head.weight (n), 0.01);
        }
}

// The tape's head glides to a new time instead, 0.22 s a step of 1/e: each click comes back once, as late as the
// head then stands.
TEST (TapeDelay, TimeChangesGlideTheHead)
{
    auto tape = makeDelay ("dly_tape", { { "time", 500 }, { "wow", 0 }, { "crinkle", 0 } });
    std::vector<float> out;
    const int change = 26000;
    playClicks (*tape, 0, change, out);
    // The tape's filters hold its echo's peak two samples after the head.
    ASSERT_EQ (echoPeak (out, 25000), 25002);
    const float echo = out[25002];
    set (*tape, "time", 600);
    playClicks (*tape, change, 24000, out);

    int click = change - 24000;
    for (int n = change; n + 1 < (int) out.size(); ++n)
    {
        // Each echo is a local peak well above the filters' ripple.
        if (out[(size_t) n] < 0.5f * echo || out[(size_t) n] < out[(size_t) n - 1] || out[(size_t) n] < out[(size_t) n + 1])
            continue;
        SCOPED_TRACE ("echo heard at " + std::to_string (n));
        const double head = 28800.0 - 4800.0 * std::exp (-(n - change) / (0.22 * 48000.0));
        ASSERT_NEAR (n - 2 - click, head, 2.0);
        click += clickPeriod;
    }
    // The echoes went on to the end: the last heard is of a click the head, near its new distance, reaches by then.
    EXPECT_GE (click, (int) out.size() - 28800);
}

TEST (DelayFramework, FullRepeatsSustainAtTheSaturationLevelWithoutGrowing)
{
    auto block = makeDelay ("dly_digital", { { "time", 60 }, { "repeats", 100 } });
    const auto out = tailtest::run (*block, 48000 * 10, tailtest::impulse (1.0f, 1.0f, 0));
    float early = 0.0f, late = 0.0f;
    for (int n = 0; n < out.getNumSamples(); ++n)
    {
        const float v = std::abs (out.getSample (0, n));
        ASSERT_TRUE (std::isfinite (v));
        (n < 48000 ? early : late) = std::max (n < 48000 ? early : late, v);
    }
    EXPECT_LT (late, 1.7f);
    EXPECT_GT (late, 0.05f);
}

TEST (DigitalDelay, RepeatDynamicsDivideTheFeedbackBySevenAtFullScale)
{
    struct Probe : rig::DigitalDelay
    {
        using rig::DigitalDelay::DigitalDelay;
        float gainFor (float repeat, float feedback)
        {
            prepareBlock (1);
            return feedbackGain (voices[0], repeat, feedback);
        }
    };
    Probe probe (tailtest::typeOf ("dly_digital"));
    probe.prepare (48000.0, 256);
    set (probe, "dynamics", 0);
    EXPECT_FLOAT_EQ (probe.gainFor (1.0f, 0.7f), 0.7f);
    set (probe, "dynamics", 100);
    EXPECT_FLOAT_EQ (probe.gainFor (1.0f, 0.7f), 0.1f);
    // The envelope holds the peak and releases slowly.
    EXPECT_NEAR (probe.gainFor (0.0f, 0.7f), 0.7f / (1.0f + 6.0f * 0.9995f), 1e-6f);
}

TEST (SwellDelay, NotesDuckThenSwellBackWithTheRiseTime)
{
    const auto sine = [] (int i) { return 0.5f * (float) std::sin (i * 2.0 * M_PI * 1000.0 / 48000.0); };
    const auto level = [] (const juce::AudioBuffer<float>& out, double fromSeconds) {
        float peak = 0.0f;
        for (int n = (int) (fromSeconds * 48000); n < (int) (fromSeconds * 48000) + 48; ++n)
            peak = std::max (peak, std::abs (out.getSample (0, n)));
        return peak;
    };

    // After a second of silence the gain stands near 1; the note's onset ducks it below 1 % within about 18 ms,
    // and the held note does not trigger again.
    auto block = makeDelay ("dly_swell", { { "time", 2500 } });
    const auto held = tailtest::run (*block, 48000 * 2, [&] (int i) {
        const float x = i < 48000 ? 0.0f : sine (i);
        return std::pair<float, float> { x, x };
    });
    EXPECT_LT (level (held, 1.0 + 0.0186), 0.5f * 0.02f * 0.02f);
    EXPECT_GT (level (held, 1.99), 0.47f);

    // From a reset the gain rises from 0 once the onset has passed, towards 1 with a time constant of
    // 0.33 x rise (0.198 s at the default 0.6 s): the distance to full gain shrinks by e every 0.198 s.
    block->reset();
    const auto swell = tailtest::run (*block, 48000, [&] (int i) { return std::pair<float, float> { sine (i), sine (i) }; });
    const auto distance = [&] (double seconds) { return 1.0 - std::sqrt (level (swell, seconds) / 0.5); };
    const double timeConstant = 0.3 / std::log (distance (0.3) / distance (0.6));
    EXPECT_NEAR (timeConstant, 0.33 * 0.6, 0.01);
}

TEST (DualDelay, SecondLineFollowsItsRatioWithinItsLimits)
{
    struct Case
    {
        const char* name;
        float timeMs, ratio;
        int line1, line2;
    };
    const Case cases[] = {
        { "3/2 of 400 ms is 600 ms", 400, 10, 19200, 28800 },
        { "7/1 of 2000 ms is cut to 7.28 s", 2000, 16, 96000, 349440 },
        { "1/8 of 60 ms is raised to 30 ms", 60, 0, 2880, 1440 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeDelay ("dly_dual", { { "time", c.timeMs }, { "ratio", c.ratio } });
        const int length = std::max (c.line1, c.line2) + 1000;
        const auto out = tailtest::run (*block, length, tailtest::impulse (0.5f, 0.5f, 0), 2048);
        // Parallel and stereo: line 1 on the left, line 2 on the right.
        EXPECT_NEAR (tailtest::peakIndex (out, 0, 200, length), c.line1, 2);
        EXPECT_NEAR (tailtest::peakIndex (out, 1, 200, length), c.line2, 2);
    }
}

TEST (DualDelay, MonoAndSeriesSumBothLinesWithTheSecondLevel)
{
    auto mono = makeDelay ("dly_dual", { { "canais", 0 }, { "mix2track", 0 }, { "mix2", 50 } });
    const auto out = tailtest::run (*mono, 30000, tailtest::impulse (0.5f, 0.5f, 0));
    const float first = out.getSample (0, tailtest::peakIndex (out, 0, 18000, 20000));
    const float second = out.getSample (0, tailtest::peakIndex (out, 0, 28000, 30000));
    EXPECT_NEAR (second / first, 0.665f, 0.01f);
    EXPECT_EQ (out.getSample (1, 19200), out.getSample (0, 19200));

    // In series line 2 also repeats line 1: an echo at 400 + 600 ms joins the others.
    auto series = makeDelay ("dly_dual", { { "config", 0 } });
    const auto chained = tailtest::run (*series, 50000, tailtest::impulse (0.5f, 0.5f, 0));
    EXPECT_NEAR (tailtest::peakIndex (chained, 1, 40000, 50000), 48000, 2);
    EXPECT_EQ (chained.getSample (0, 48000), chained.getSample (1, 48000));
}

TEST (ReverseDelay, SegmentsPlayTheInputBackwards)
{
    // 60 ms segments (2880 samples). In the second segment the first head reads the first one from its end
    // to its start, so a later impulse is heard before an earlier one.
    constexpr int segment = 2880;
    auto block = makeDelay ("dly_reverse", { { "time", 60 } });
    const auto out = tailtest::run (*block, 3 * segment, [] (int i) {
        const float x = i == 200 ? 1.0f : (i == segment - 200 ? -1.0f : 0.0f);
        return std::pair<float, float> { x, x };
    });
    const int later = tailtest::peakIndex (out, 0, segment, segment + segment / 2);
    const int earlier = tailtest::peakIndex (out, 0, segment + segment / 2, 2 * segment);
    EXPECT_NEAR (later, segment + 196, 2);
    EXPECT_LT (out.getSample (0, later), 0.0f);
    EXPECT_NEAR (earlier, 2 * segment - 204, 2);
    EXPECT_GT (out.getSample (0, earlier), 0.0f);
}

// A segment's length shows where an impulse comes back: an impulse at sample p of the first segment is read
// back from that segment's end, loudest at S - p - 4.
TEST (ReverseDelay, SegmentsAreAtLeastSixtyMilliseconds)
{
    struct Case
    {
        const char* name;
        float timeMs, sync;
        double bpm;
        int segment;
    };
    const Case cases[] = {
        { "60 ms", 60, 0, 120, 2880 },
        { "a sixteenth at 300 BPM (50 ms) still plays 60 ms segments", 450, 5, 300, 2880 },
        { "450 ms", 450, 0, 120, 21600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = makeDelay ("dly_reverse", { { "time", c.timeMs }, { "sync", c.sync } });
        const int length = c.segment + 1000;
        const auto out = tailtest::run (*block, length, tailtest::impulse (0.5f, 0.5f, 200), 256, { 48000.0, c.bpm });
        EXPECT_EQ (tailtest::peakIndex (out, 0, 201, length), c.segment - 204);
    }

    // Shortened below where it stands in its segment, it steps back one new segment per sample until inside,
    // so an impulse soon after comes back within two of the new segments.
    auto block = makeDelay ("dly_reverse", { { "time", 600 } });
    runSilence (*block, 20000);
    set (*block, "time", 60);
    runSilence (*block, 256);
    const auto out = tailtest::run (*block, 2 * 2880, tailtest::impulse (0.5f, 0.5f, 0));
    EXPECT_GT (out.getMagnitude (0, 1, 2 * 2880 - 1), 0.1f);
}

TEST (PingPongDelay, PatternsPlaceTheirTapsLeftAndRight)
{
    auto block = makeDelay ("dly_pingpong", { { "time", 500 }, { "repeats", 50 } });
    const auto out = tailtest::run (*block, 80000, tailtest::impulse (0.5f, 0.5f, 0), 512);
    // 500 ms left, 1000 ms right, then 1500 ms left through the feedback.
    EXPECT_NEAR (tailtest::peakIndex (out, 0, 20000, 30000), 24000, 2);
    EXPECT_NEAR (tailtest::peakIndex (out, 1, 40000, 56000), 48000, 2);
    EXPECT_NEAR (tailtest::peakIndex (out, 0, 60000, 80000), 72000, 2);
    EXPECT_EQ (out.getSample (1, 24000), 0.0f);
    EXPECT_NEAR (out.getSample (0, 48000), 0.0f, 1e-3f);

    // "Cascata" is four base delays long: 2500 ms is cut to 7.95 s / 4.
    auto cascade = makeDelay ("dly_pingpong", { { "time", 2500 }, { "pattern", 5 } });
    const auto long_ = tailtest::run (*cascade, 100000, tailtest::impulse (0.5f, 0.5f, 0), 2048);
    EXPECT_NEAR (tailtest::peakIndex (long_, 0, 90000, 100000), 95400, 2);

    // Mono carries the average of both sides.
    auto mono = makeDelay ("dly_pingpong", { { "time", 500 }, { "canais", 0 } });
    const auto sum = tailtest::run (*mono, 50000, tailtest::impulse (0.5f, 0.5f, 0), 512);
    EXPECT_NEAR (sum.getSample (0, 24000), 0.5f * out.getSample (0, 24000), 1e-6f);
    EXPECT_NEAR (sum.getSample (0, 48000), 0.5f * out.getSample (1, 48000), 1e-6f);
}

TEST (PingPongDelay, EveryPatternEndsWithItsFeedbackTap)
{
    for (const auto& pattern : rig::PingPongDelay::patterns())
    {
        ASSERT_GE (pattern.numTaps, 2);
        EXPECT_EQ (pattern.taps[(size_t) pattern.numTaps - 1].time, pattern.length);
    }
}

namespace
{
/** The digital delay with its silent buffers worked through sample by sample, as every buffer is worked through
    while it holds something. */
class WorkedThroughDelay final : public rig::DigitalDelay
{
public:
    using rig::DigitalDelay::DigitalDelay;

protected:
    bool hooksRestOnSilence() const override { return false; }
};
} // namespace

// A digital delay that holds nothing and hears silence skips its work; its sound does not change: a note after a
// silence comes out sample for sample as from a delay that worked the silence through (its modulation's phases and
// its mix where they would be), whatever parts are on. A delay holds nothing until its first sound, and again once
// every echo has died away to exact zeros.
TEST (DigitalDelay, ANoteAfterASilenceSoundsAsThoughTheSilenceWasWorkedThrough)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
    };
    const Case cases[] = {
        { "modulated, with repeats", { { "depth", 60 }, { "speed", 1.7f }, { "repeats", 40 }, { "time", 320 } } },
        { "grit, smear, high pass and dynamics",
          { { "grit", 70 }, { "smear", 80 }, { "highpass", 300 }, { "dynamics", 90 }, { "repeats", 30 }, { "time", 180 } } },
        { "mix moved during the silence", { { "depth", 30 }, { "time", 450 } } },
    };
    constexpr int rate = 48000, movedAt = rate, noteAt = 2 * rate, length = 3 * rate;
    const auto input = [] (int i) {
        const float x = i >= noteAt && i < noteAt + rate / 4 ? 0.4f * (float) std::sin (0.037 * i) : 0.0f;
        return std::pair<float, float> { x, 0.5f * x };
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& type = tailtest::typeOf ("dly_digital");
        rig::DigitalDelay resting (type);
        WorkedThroughDelay working (type);
        std::array<juce::AudioBuffer<float>, 2> outputs;
        for (auto* block : { static_cast<rig::FxBlock*> (&resting), static_cast<rig::FxBlock*> (&working) })
        {
            block->prepare (rate, 256);
            set (*block, "mix", 50);
            for (const auto& s : c.settings)
                set (*block, s.id, s.value);
            auto& out = outputs[block == &resting ? 0 : 1];
            out.setSize (2, length);
            const auto before = tailtest::run (*block, movedAt, input, 128, { (double) rate, 120.0 });
            if (juce::String (c.name).startsWith ("mix"))
                set (*block, "mix", 80);
            const auto after = tailtest::run (*block, length - movedAt, [&] (int i) { return input (movedAt + i); }, 128,
                                              { (double) rate, 120.0 });
            for (int ch = 0; ch < 2; ++ch)
            {
                out.copyFrom (ch, 0, before, ch, 0, movedAt);
                out.copyFrom (ch, movedAt, after, ch, 0, length - movedAt);
            }
        }
        ASSERT_GT (outputs[0].getMagnitude (0, noteAt + rate / 2, rate / 4), 0.01f) << "no echo of the note";
        int firstApart = -1;
        for (int ch = 0; ch < 2 && firstApart < 0; ++ch)
            for (int i = 0; i < length && firstApart < 0; ++i)
                if (outputs[0].getSample (ch, i) != outputs[1].getSample (ch, i))
                    firstApart = i;
        EXPECT_EQ (firstApart, -1) << "the outputs part at sample " << firstApart;
    }
}
