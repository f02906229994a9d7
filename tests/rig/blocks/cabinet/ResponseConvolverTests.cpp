/*
 * Tests the cabinet convolver in three areas: the static helpers that convert and scale a
 * response, the loading and installing of responses, and the sound while one response fades into
 * another. The switch tests share three small responses and one steady tone: switched plays a
 * change of response, alone and abrupt build the signals it is measured against, and largestStep
 * and worstDifference reduce a comparison to one number. Responses are handed over between two
 * calls of process, so each switch falls on a known sample and outputs can be compared sample by
 * sample.
 */
#include "rig/blocks/cabinet/engine/ResponseConvolver.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// The right channel is the left one inverted at half level, so a mix-up of channels, a lost sign
// or a lost gain shows in a comparison.
juce::AudioBuffer<float> sine (double frequency, double rate, int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto v = (float) std::sin (2.0 * M_PI * frequency * i / rate);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, -0.5f * v);
    }
    return buffer;
}

// The fixed seed gives the same noise on every run, so a failure repeats.
juce::AudioBuffer<float> cabNoise (int length)
{
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}
} // namespace

TEST (ResponseConvolverConvertRate, OutputLengthFollowsTheRateRatio)
{
    // The expected length is the source length times hostRate / sourceRate, rounded up: 4801
    // samples from 48 kHz to 44.1 kHz are 4410.92, so 4411. Rounding up also keeps a single sample
    // alive when the ratio is far below one, as 1/6 is from 48 kHz to 8 kHz.
    struct Case
    {
        const char* name;
        int length;
        double sourceRate, hostRate;
        int expectedLength;
    };
    const Case cases[] = {
        { "48 kHz on a 44.1 kHz host", 4801, 48000, 44100, (int) std::ceil (4801 * 0.91875) },
        { "44.1 kHz on a 96 kHz host", 4410, 44100, 96000, (int) std::ceil (4410 * (96000.0 / 44100.0)) },
        { "one sample still gives one", 1, 48000, 8000, 1 },
        { "one sample upsampled", 1, 44100, 96000, 3 },
        { "same rate is not converted", 300, 48000, 48000, 300 },
        { "rates 0.4 Hz apart count as the same", 300, 48000, 48000.4, 300 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (rig::ResponseConvolver::convertRate (cabNoise (c.length), c.sourceRate, c.hostRate).getNumSamples(),
                   c.expectedLength);
    }
}

TEST (ResponseConvolverConvertRate, UnconvertedResponseIsAnExactCopy)
{
    // The odd, prime length and the exact comparison leave no room for a resampler that runs at a
    // ratio of one and only comes close.
    const auto source = cabNoise (257);
    const auto copy = rig::ResponseConvolver::convertRate (source, 48000, 48000);
    ASSERT_EQ (copy.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            ASSERT_EQ (copy.getSample (ch, i), source.getSample (ch, i));
}

TEST (ResponseConvolverConvertRate, KeepsThePassbandAndRemovesWhatCannotExistAtTheNewRate)
{
    struct Case
    {
        const char* name;
        double frequency, sourceRate, hostRate;
        double expectedAmplitude, tolerance;
    };
    // The last tone lies below the source's 24 kHz limit but above the 22.05 kHz limit of the new
    // rate. Without a filter it would fold back to 44100 - 23500 = 20600 Hz at full level, hence
    // an expected amplitude of zero.
    const Case cases[] = {
        { "1 kHz down to 44.1 kHz", 1000, 48000, 44100, 1.0, 1e-4 },
        { "15 kHz down to 44.1 kHz", 15000, 48000, 44100, 1.0, 1e-4 },
        { "1 kHz up to 96 kHz", 1000, 44100, 96000, 1.0, 1e-4 },
        { "19 kHz up to 96 kHz", 19000, 44100, 96000, 1.0, 1e-4 },
        { "above the new Nyquist frequency is gone", 23500, 48000, 44100, 0.0, 1e-4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cast comes before the division, so this is a whole number of samples: a tenth of a
        // second, 4800 at 48 kHz or 4410 at 44.1 kHz.
        const int length = (int) c.sourceRate / 10;
        const auto converted = rig::ResponseConvolver::convertRate (sine (c.frequency, c.sourceRate, length),
                                                                    c.sourceRate, c.hostRate);
        // Away from the ends, where the filter sees the whole sine: compare with the ideal sine at the new rate.
        const int margin = converted.getNumSamples() / 4;
        double worstError = 0.0;
        for (int j = margin; j < converted.getNumSamples() - margin; ++j)
        {
            // The phase is counted from sample 0 at the host rate, so a conversion that delayed
            // the response by even a fraction of a sample would miss the tolerance.
            const double ideal = c.expectedAmplitude * std::sin (2.0 * M_PI * c.frequency * j / c.hostRate);
            worstError = std::max (worstError, std::abs (converted.getSample (0, j) - ideal));
            // Adding half the ideal compares the right channel with -0.5 times it, as sine built
            // it.
            worstError = std::max (worstError, std::abs (converted.getSample (1, j) + 0.5 * ideal));
        }
        EXPECT_LT (worstError, c.tolerance);
    }
}

// installForRate returns true only when it had to convert and hand over a response. The steps
// below depend on their order, as each one starts from the rate that the previous one left
// installed.
TEST (ResponseConvolverInstall, ConvertsOnlyWhenTheHostRateChangesOrANewResponseArrives)
{
    rig::ResponseConvolver cab;
    EXPECT_FALSE (cab.installForRate (48000)) << "nothing loaded";

    cab.prepare (48000, 256);
    cab.replaceSource (cabNoise (64), 48000);
    EXPECT_FALSE (cab.installForRate (48000)) << "the load installed it for this rate";
    // 0.3 Hz is within the difference that convertRate also treats as the same rate.
    EXPECT_FALSE (cab.installForRate (48000.3));
    EXPECT_TRUE (cab.installForRate (44100));
    EXPECT_FALSE (cab.installForRate (44100));

    cab.prepare (44100, 256);
    EXPECT_FALSE (cab.installForRate (44100)) << "a second prepare at the same rate hands nothing over";
    // The response installed last was converted for 44.1 kHz, so going back to 48 kHz leaves work
    // for installForRate, although that is the file's own rate.
    cab.prepare (48000, 256);
    EXPECT_TRUE (cab.installForRate (48000)) << "a prepare converts nothing itself";
    EXPECT_FALSE (cab.installForRate (48000));

    // A new source is converted for the prepared rate, 48 kHz, as part of the load, so only the
    // move to 96 kHz asks for another conversion.
    cab.replaceSource (cabNoise (32), 48000);
    EXPECT_FALSE (cab.installForRate (48000));
    EXPECT_TRUE (cab.installForRate (96000));
}

// What a load records beside its response (the block's saved path) is part of the load's commit: a load that
// overlaps waits until the one before it has recorded, so the response that plays last is the one recorded last.
TEST (ResponseConvolverCommit, AnOverlappingLoadWaitsForTheRecordOfTheOneBefore)
{
    rig::ResponseConvolver cab;
    cab.prepare (48000, 256);
    // Atomic because the two loading threads and the test's thread read and write them while the
    // loads run.
    std::atomic<bool> firstRecording { false }, secondCommitted { false };
    bool secondDuringFirst = false;
    std::vector<const char*> records; // written by the commits alone
    std::thread first ([&] {
        // The last argument runs on the loading thread inside the commit, so sleeping in it holds
        // the commit open for the second load to run into.
        cab.replaceSource (cabNoise (64), 48000, nam::StopQuestion::never(), [&] {
            firstRecording = true;
            // Time enough for a load that did not wait to commit, even on a loaded machine.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            // Read after the sleep: true here means that the second replaceSource returned while
            // this record was still pending.
            secondDuringFirst = secondCommitted.load();
            records.push_back ("first");
        });
    });
    // The second load starts only once the first is inside its record. Started earlier, it might
    // commit first and the order checked below would mean nothing.
    while (! firstRecording.load())
        std::this_thread::yield();
    std::thread second ([&] {
        cab.replaceSource (cabNoise (32), 48000, nam::StopQuestion::never(), [&] { records.push_back ("second"); });
        secondCommitted = true;
    });
    // Both joins come before the checks, because secondDuringFirst and records are plain variables
    // that the threads write.
    first.join();
    second.join();
    EXPECT_FALSE (secondDuringFirst) << "a load committed while the one before it was recording";
    ASSERT_EQ (records.size(), 2u);
    EXPECT_STREQ (records.back(), "second");
}

TEST (ResponseConvolverResponseToPlay, DropsSilentEndsAndScalesTheLouderChannel)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> channels;
        std::vector<std::vector<float>> expected; // before the scale
    };
    // In the first case the two leading samples are silent on both sides and go, while the last
    // stays because the right side still sounds there. In the second nothing goes, since dropping
    // the right side's two zeros alone would shift it against the left. In the third 5e-5 is about
    // -86 dB.
    const Case cases[] = {
        { "silence common to both sides goes", { { 0, 0, 0.5f, 0 }, { 0, 0, 0, 0.25f } }, { { 0.5f, 0 }, { 0, 0.25f } } },
        { "a side's own delay stays", { { 0.5f, 0, 0 }, { 0, 0, 0.5f } }, { { 0.5f, 0, 0 }, { 0, 0, 0.5f } } },
        { "below -80 dB counts as silence", { { 5e-5f, 0.5f, 0.25f, 5e-5f } }, { { 0.5f, 0.25f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> response ((int) c.channels.size(), (int) c.channels[0].size());
        for (size_t ch = 0; ch < c.channels.size(); ++ch)
            for (size_t i = 0; i < c.channels[ch].size(); ++i)
                response.setSample ((int) ch, (int) i, c.channels[ch][i]);
        // One scale, taken from the channel with the most energy, serves both sides and so keeps
        // their balance. In the first case the energies are 0.25 and 0.0625, the scale is 0.125 /
        // 0.5 = 0.25, and the peaks of 0.5 and 0.25 play as 0.125 and 0.0625.
        double loudest = 0.0;
        for (const auto& channel : c.channels)
        {
            double energy = 0.0;
            for (float v : channel)
                energy += (double) v * v;
            loudest = std::max (loudest, energy);
        }
        const auto played = rig::ResponseConvolver::responseToPlay (response, 48000, 48000);
        ASSERT_EQ (played.getNumSamples(), (int) c.expected[0].size());
        for (size_t ch = 0; ch < c.expected.size(); ++ch)
            for (size_t i = 0; i < c.expected[ch].size(); ++i)
                EXPECT_NEAR (played.getSample ((int) ch, (int) i), c.expected[ch][i] * 0.125 / std::sqrt (loudest), 1e-6);
    }

    // With no energy there is nothing to scale by and no sounding sample to trim to. The result
    // must still hold one sample, and a zero one, even when the rates differ.
    juce::AudioBuffer<float> silent (2, 100);
    silent.clear();
    const auto played = rig::ResponseConvolver::responseToPlay (silent, 48000, 96000);
    EXPECT_EQ (played.getNumSamples(), 1);
    EXPECT_EQ (played.getMagnitude (0, 1), 0.0f) << "a silent response plays silence";
}

// A response converted for another host rate has as many more samples as the rate is higher, so normalising it
// by its own energy made it 3 dB louder at 96 kHz than at 48 kHz: its gains must be those of the file at its rate.
TEST (ResponseConvolverResponseToPlay, GainsAreTheFilesAtEveryHostRate)
{
    // A cabinet-like response at 48 kHz after a little silence, as recorded: a decaying resonance at 2 kHz over
    // a short body.
    constexpr double fileRate = 48000;
    constexpr int onset = 64;
    // 600 samples are 12.5 ms, in which the factor exp (-800 t) falls to about 5e-5, so the
    // response has all but died away before the buffer ends.
    juce::AudioBuffer<float> response (2, onset + 600);
    response.clear();
    for (int i = onset; i < response.getNumSamples(); ++i)
    {
        const double t = (i - onset) / fileRate;
        const auto v = (float) (std::exp (-t * 800.0) * (0.6 * std::sin (2.0 * M_PI * 2000.0 * t) + 0.4 * std::exp (-t * 4000.0)));
        response.setSample (0, i, v);
        response.setSample (1, i, 0.5f * v);
    }

    // The response's gain in dB at `hz`, from its samples at `rate`.
    const auto gainDb = [] (const juce::AudioBuffer<float>& played, int channel, double hz, double rate) {
        // Sums the response against one rotating phasor, which is its spectrum at that single
        // frequency. Only the magnitude is used, so the time shift from dropping the silent start
        // does not matter. The sum is not divided by the length: twice as many samples of the same
        // height would read 6 dB higher.
        std::complex<double> sum;
        for (int i = 0; i < played.getNumSamples(); ++i)
            sum += (double) played.getSample (channel, i) * std::polar (1.0, -2.0 * M_PI * hz * i / rate);
        return 20.0 * std::log10 (std::abs (sum));
    };
    // The reference is the response played at the file's own rate, so the test asks for equal
    // gains and not for a particular level.
    const auto atFileRate = rig::ResponseConvolver::responseToPlay (response, fileRate, fileRate);
    for (const double hostRate : { 44100.0, 96000.0, 192000.0 })
    {
        const auto played = rig::ResponseConvolver::responseToPlay (response, fileRate, hostRate);
        for (const double hz : { 100.0, 1000.0, 2000.0, 8000.0 })
            for (int ch = 0; ch < 2; ++ch)
            {
                SCOPED_TRACE (juce::String (hostRate) + " Hz host, " + juce::String (hz) + " Hz, channel " + juce::String (ch));
                // Each side is measured with its own rate, since the same frequency advances by a
                // different phase per sample at each.
                EXPECT_NEAR (gainDb (played, ch, hz, hostRate), gainDb (atFileRate, ch, hz, fileRate), 0.05);
            }
    }
}

namespace
{
constexpr double switchRate = 48000;
// One period is 480 samples, so this is 160 samples into the sixth, where the sine is at 0.87 of
// its crest and a sudden change of gain makes a large jump. It is also exactly 10 calls of 256, so
// the switch falls between two full calls.
constexpr int switchAt = 2560;   // where the sine of the steady signal is near its crest
constexpr int steadyCall = 256;  // the prepared block size
// The 9000 samples after the switch leave room for two fades of 2400 in a row and a stretch of the
// last response alone.
constexpr int switchLength = switchAt + 9000;

// A response of a few taps, the same on both sides.
juce::AudioBuffer<float> taps (const std::vector<std::pair<int, float>>& list)
{
    // Starting at one means that an empty list gives a single silent sample and not an empty
    // buffer.
    int length = 1;
    for (const auto& [position, gain] : list)
        length = std::max (length, position + 1);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    for (const auto& [position, gain] : list)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, position, gain);
    return buffer;
}

// The three differ in gain and in tap positions, so a mix of two is told apart from either alone.
// The longest spans 91 samples, which is how much input must pass before its history is full.
const auto firstCabinet = taps ({ { 0, 0.5f } });
const auto secondCabinet = taps ({ { 0, 0.1f }, { 24, 0.5f }, { 90, -0.2f } });
const auto thirdCabinet = taps ({ { 0, -0.3f }, { 7, 0.4f } });

// Feeds the samples from `from` to `to` of `signal` through `cab` in place, in calls whose sizes cycle
// through `splits`.
void play (rig::ResponseConvolver& cab, juce::AudioBuffer<float>& signal, int from, int to,
           const std::vector<int>& splits)
{
    // One scratch buffer of the largest size serves each call. The list must not be empty and must
    // hold at least one positive size, or the loop would never advance.
    juce::AudioBuffer<float> call (2, *std::max_element (splits.begin(), splits.end()));
    for (size_t k = 0; from < to; ++k)
    {
        // The last call is cut to what is left, so playing stops exactly at `to` whatever the
        // sizes are.
        const int n = std::min (splits[k % splits.size()], to - from);
        for (int ch = 0; ch < 2; ++ch)
            call.copyFrom (ch, 0, signal, ch, from, n);
        cab.process (call, n);
        for (int ch = 0; ch < 2; ++ch)
            signal.copyFrom (ch, from, call, ch, 0, n);
        from += n;
    }
}

juce::AudioBuffer<float> steadySignal()
{
    auto signal = sine (100.0, switchRate, switchLength);
    signal.applyGain (0.5f);
    return signal;
}

// The steady signal through `first`, handed `second` at `switchAt` and then played in calls of `splits`.
juce::AudioBuffer<float> switched (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second,
                                   const std::vector<int>& splits)
{
    rig::ResponseConvolver cab;
    // Loaded before prepare, the first response has nothing to fade from and plays from the first
    // sample, so the only fade in the result is the one at switchAt.
    cab.replaceSource (juce::AudioBuffer<float> (first), switchRate);
    cab.prepare (switchRate, steadyCall);
    auto signal = steadySignal();
    play (cab, signal, 0, switchAt, { steadyCall });
    cab.replaceSource (juce::AudioBuffer<float> (second), switchRate);
    play (cab, signal, switchAt, switchLength, splits);
    return signal;
}

// The steady signal from `from` on through a cabinet that never played anything else (silence before).
juce::AudioBuffer<float> alone (const juce::AudioBuffer<float>& response, int from)
{
    rig::ResponseConvolver cab;
    cab.replaceSource (juce::AudioBuffer<float> (response), switchRate);
    cab.prepare (switchRate, steadyCall);
    auto signal = steadySignal();
    // Clearing the start makes the returned signal silent there, as play begins only at `from` and
    // leaves the earlier samples as they are.
    signal.clear (0, from);
    play (cab, signal, from, switchLength, { steadyCall });
    return signal;
}

// What switching without a fade gave: the first cabinet, then the second starting from silent history.
juce::AudioBuffer<float> abrupt (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second)
{
    // The second response's output is kept from switchAt on, and everything before it is
    // overwritten with the first's, which puts a hard cut between two otherwise clean signals.
    auto signal = alone (second, switchAt);
    const auto before = alone (first, 0);
    for (int ch = 0; ch < 2; ++ch)
        signal.copyFrom (ch, 0, before, ch, 0, switchAt);
    return signal;
}

// The largest step between neighbouring samples from `from` to `to`: a click is a step no steady tone makes.
float largestStep (const juce::AudioBuffer<float>& signal, int from, int to)
{
    // Starts one sample after `from`, so both samples of each pair lie inside the range and the
    // step into it is not counted.
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from + 1; i < to; ++i)
            largest = std::max (largest, std::abs (signal.getSample (ch, i) - signal.getSample (ch, i - 1)));
    return largest;
}

// Takes the worst of both channels. A result of exactly zero means the signals are identical
// sample for sample, which several tests below require.
float worstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}
} // namespace

TEST (ResponseConvolverSwitch, FadesWithoutAClickWhereAnAbruptSwitchClicks)
{
    // This convolver plays nothing. It is prepared only because the fade's length in samples
    // depends on the rate: 2400 at 48 kHz is 50 ms.
    rig::ResponseConvolver probe;
    probe.prepare (switchRate, steadyCall);
    const int fadeEnd = switchAt + probe.fadeLength();
    ASSERT_EQ (probe.fadeLength(), 2400);

    // Each cabinet's own steps on the steady tone, once its history is full.
    const float steady = std::max (largestStep (alone (firstCabinet, 0), 200, switchLength),
                                   largestStep (alone (secondCabinet, 0), 200, switchLength));
    // The window reaches 200 samples past both ends of the fade, so a click at its start or its
    // end is seen as well as one within it.
    const float faded = largestStep (switched (firstCabinet, secondCabinet, { steadyCall }), switchAt - 200, fadeEnd + 200);
    const float cut = largestStep (abrupt (firstCabinet, secondCabinet), switchAt - 200, fadeEnd + 200);

    EXPECT_LT (faded, 1.25f * steady);
    EXPECT_GT (cut, 10.0f * steady) << "the measure must see the click of a switch without a fade";
}

TEST (ResponseConvolverSwitch, AnySplitGivesTheSameFadeAndThenTheNewResponseAlone)
{
    rig::ResponseConvolver probe;
    probe.prepare (switchRate, steadyCall);
    const int fadeEnd = switchAt + probe.fadeLength();
    // Playing in the prepared block size gives the reference, and each list of splits below must
    // reproduce it exactly.
    const auto reference = switched (firstCabinet, secondCabinet, { steadyCall });
    const auto newAlone = alone (secondCabinet, switchAt);

    EXPECT_EQ (worstDifference (reference, alone (firstCabinet, 0), 0, switchAt), 0.0f)
        << "nothing changes before the switch";
    // Guards the comparison after it: if the switch were immediate, the output would match the new
    // response from the start and the last check would pass without any fade.
    EXPECT_GT (worstDifference (reference, newAlone, switchAt, fadeEnd), 1e-3f) << "the old response fades out";
    // Both have had the same input since switchAt, and 2400 samples are far more than the new
    // response's 91, so past the fade no trace of the old one may remain.
    EXPECT_LT (worstDifference (reference, newAlone, fadeEnd, switchLength), 1e-6f);

    struct Case
    {
        const char* name;
        std::vector<int> splits;
    };
    // The odd sizes add up to 417 a round, so after five rounds, 7 and 300 the fade ends 8 samples
    // into a call of 13. With 1024 and 3000 it ends inside the second call, which is also far
    // longer than the prepared 256.
    const Case cases[] = {
        { "one sample a call", { 1 } },
        { "odd sizes", { 7, 300, 13, 97 } },
        { "calls longer than prepared", { 1024, 3000 } },
        { "a call ending exactly with the fade", { 2400, 256 } },
        { "a call straddling the fade's end", { 2399, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Compared for exact equality, so the fade's gain must depend on the sample's position in
        // the fade and not on where calls begin.
        EXPECT_EQ (worstDifference (switched (firstCabinet, secondCabinet, c.splits), reference, 0, switchLength), 0.0f);
    }
}

TEST (ResponseConvolverSwitch, StartsAtOnceWhenNothingWasPlayingAndQueuesBehindAFade)
{
    // Written out as a number here; the first switch test asserts that it is the length at this
    // rate.
    const int fade = 2400;
    {
        SCOPED_TRACE ("a response installed by prepare plays from its first sample");
        rig::ResponseConvolver cab;
        cab.prepare (switchRate, steadyCall);
        cab.replaceSource (juce::AudioBuffer<float> (firstCabinet), switchRate);
        // Moves to another rate and back before anything plays. The response was converted for 48
        // kHz, so it fits again after the second prepare and needs no installForRate.
        cab.prepare (44100, steadyCall);
        cab.prepare (switchRate, steadyCall);
        auto signal = steadySignal();
        play (cab, signal, 0, switchLength, { steadyCall });
        EXPECT_LT (worstDifference (signal, alone (firstCabinet, 0), 0, switchLength), 1e-6f);
    }
    {
        SCOPED_TRACE ("the first response while playing has nothing to fade from");
        rig::ResponseConvolver cab;
        cab.prepare (switchRate, steadyCall);
        auto signal = steadySignal();
        // Plays with no response loaded, so audio is already running when the first one arrives
        // and only the lack of an old response can rule out a fade.
        play (cab, signal, 0, switchAt, { steadyCall });
        cab.replaceSource (juce::AudioBuffer<float> (firstCabinet), switchRate);
        play (cab, signal, switchAt, switchLength, { steadyCall });
        EXPECT_LT (worstDifference (signal, alone (firstCabinet, switchAt), switchAt, switchLength), 1e-6f);
    }
    {
        SCOPED_TRACE ("a response arriving during a fade waits for its end");
        rig::ResponseConvolver cab;
        cab.replaceSource (juce::AudioBuffer<float> (firstCabinet), switchRate);
        cab.prepare (switchRate, steadyCall);
        auto signal = steadySignal();
        play (cab, signal, 0, switchAt, { steadyCall });
        cab.replaceSource (juce::AudioBuffer<float> (secondCabinet), switchRate);
        // Four calls, 1024 of the fade's 2400 samples, so the third response arrives while the
        // first is still fading into the second.
        play (cab, signal, switchAt, switchAt + 1024, { steadyCall });
        cab.replaceSource (juce::AudioBuffer<float> (thirdCabinet), switchRate);
        play (cab, signal, switchAt + 1024, switchLength, { steadyCall });

        // The first call after the fade's end, at a whole number of calls, takes the third response.
        const int thirdAt = switchAt + (fade + steadyCall - 1) / steadyCall * steadyCall;
        const auto uninterrupted = switched (firstCabinet, secondCabinet, { steadyCall });
        EXPECT_EQ (worstDifference (signal, uninterrupted, 0, thirdAt), 0.0f);
        // A single sample is enough: the third response must already be heard in the first sample
        // of its own fade, so a start one call later fails here.
        EXPECT_GT (worstDifference (signal, uninterrupted, thirdAt, thirdAt + 1), 0.0f);
        // Its fade takes another 2400 samples, after which the output must be the third response
        // alone.
        EXPECT_LT (worstDifference (signal, alone (thirdCabinet, thirdAt), thirdAt + fade, switchLength), 1e-6f);
    }
}

TEST (ResponseConvolverSwitch, SwitchesAndFadesAllocateNothing)
{
    rig::ResponseConvolver cab;
    cab.replaceSource (juce::AudioBuffer<float> (firstCabinet), switchRate);
    cab.prepare (switchRate, steadyCall);
    auto signal = steadySignal();
    // Made once at the size of the longest call, so no buffer grows inside the loop.
    juce::AudioBuffer<float> call (2, 3000);

    std::size_t heapCalls = 0;
    for (const auto* response : { &secondCabinet, &thirdCabinet, &firstCabinet, &secondCabinet })
    {
        cab.replaceSource (juce::AudioBuffer<float> (*response), switchRate);
        // The sizes add up to 4213 samples, more than the fade's 2400, so each fade is over before
        // the next response is handed over. It ends inside the call of 3000, which begins at
        // sample 257.
        for (int n : { 256, 1, 3000, 700, 256 }) // longer than prepared, and across the fade's end
        {
            call.copyFrom (0, 0, signal, 0, 0, n);
            call.copyFrom (1, 0, signal, 1, 0, n);
            // Created after the load and the copies, so only process is counted. Loading a
            // response may allocate, while playing it may not.
            const testing_support::ScopedAllocationCounter counter;
            cab.process (call, n);
            heapCalls += counter.count();
        }
    }
    EXPECT_EQ (heapCalls, 0u);
}
