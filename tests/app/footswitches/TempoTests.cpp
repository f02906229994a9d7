/*
 * Drives tv::Tempo by hand: taps arrive as plain seconds, host readings come from a FakePlayHead,
 * and a SampleClock that moves only when told stands in for passing time. The tests read back the
 * manual tempo, who leads (host or player) and the beat position. That position comes from the
 * host while it leads and is otherwise counted from the clock, so each test sets up the clock
 * before the Tempo that refers to it.
 */
#include "app/footswitches/Tempo.h"
#include "tests/app/HostPlayHead.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using testing_support::FakePlayHead;

TEST (Tempo, TapTempoFromTheMeanOfTheLastIntervals)
{
    // The mean runs over at most four intervals. In the second case 2.0 to 3.0 gives four gaps of
    // 0.25 s, so 240; counting the first gap of 2 s too would give 100. A lone tap after a restart
    // has no interval, so 0.0, 0.5, 3.0 stays at 120.
    struct Case { const char* name; std::vector<double> taps; double bpm; };
    const Case cases[] = {
        { "steady half seconds", { 0.0, 0.5, 1.0, 1.5 }, 120.0 },
        { "only the last five taps count", { 0.0, 2.0, 2.25, 2.5, 2.75, 3.0 }, 240.0 },
        { "too fast is held at 300", { 0.0, 0.1, 0.2 }, 300.0 },
        { "a gap over two seconds starts a new series", { 0.0, 0.5, 3.0 }, 120.0 },
        { "the new series sets the tempo with its second tap", { 0.0, 0.5, 3.0, 3.4 }, 150.0 },
        { "a tap not after the last one starts again", { 5.0, 5.5, 5.5, 6.5 }, 60.0 },
        { "a gap of exactly two seconds still counts", { 0.0, 2.0 }, 30.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tv::SampleClock clock;
        // Moves the clock off zero, so a beat position of 0 can only come from the tap restarting
        // the count.
        clock.advance (4800);
        tv::Tempo tempo (clock);
        tempo.restore (99.0, true);
        for (double t : c.taps)
            tempo.tapTempo (t);
        EXPECT_NEAR (tempo.getManualBpm(), c.bpm, 1e-9);
        EXPECT_FALSE (tempo.usesHostTempo());
        EXPECT_EQ (tempo.beatPosition(), 0.0) << "the beat starts again at the last tap";
    }
}

TEST (Tempo, OneTapKeepsTheTempoAndTheBeatCountsFromIt)
{
    tv::SampleClock clock;
    clock.prepare (48000.0);
    tv::Tempo tempo (clock);
    tempo.restore (99.0, true);
    clock.advance (1000);
    tempo.tapTempo (10.0);
    EXPECT_EQ (tempo.getManualBpm(), 99.0);
    EXPECT_TRUE (tempo.usesHostTempo());

    // Half a second at the published tempo of 120 is one beat.
    clock.advance (24000);
    // 24000 samples at 48 kHz are 0.5 s, one beat at 120. The restored 99 would give 0.825, so the
    // count follows the published tempo, not the manual one.
    EXPECT_DOUBLE_EQ (tempo.beatPosition(), 1.0);
}

TEST (Tempo, TheSavedTempoIsHeldToItsRange)
{
    tv::SampleClock clock;
    tv::Tempo tempo (clock);
    struct Case { double saved; double expected; };
    for (const auto& c : { Case { 10.0, 30.0 }, Case { 500.0, 300.0 }, Case { 97.5, 97.5 } })
    {
        tempo.restore (c.saved, false);
        EXPECT_EQ (tempo.getManualBpm(), c.expected) << c.saved;
        EXPECT_FALSE (tempo.usesHostTempo());
    }
}

TEST (Tempo, TheHostLeadsOnlyInsideAPluginHostAndWhenAllowed)
{
    struct Case { const char* name; bool standalone; bool useHost; double bpm; bool available; double beat; };
    const Case cases[] = {
        { "plug-in host following its tempo", false, true, 140.0, true, 8.0 },
        { "plug-in host with its tempo switched off", false, false, 96.0, true, 0.0 },
        { "standalone application", true, true, 96.0, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tv::SampleClock clock;
        tv::Tempo tempo (clock);
        tempo.restore (96.0, c.useHost);
        FakePlayHead playHead;
        EXPECT_EQ (tempo.readTempo (&playHead, c.standalone), c.bpm);
        EXPECT_EQ (tempo.getCurrentBpm(), c.bpm);
        EXPECT_EQ (tempo.isHostTempoAvailable(), c.available);
        EXPECT_EQ (tempo.beatPosition(), c.beat) << "the host's position drives the beat only while it leads";
        // In the second case the host did not lead during the reading, yet its position was kept:
        // the beat jumps from 0 to 8 without another readTempo.
        tempo.setUseHostTempo (true);
        EXPECT_EQ (tempo.beatPosition(), c.available ? 8.0 : 0.0) << "the host's last position leads the moment the player lets it";
    }
}

TEST (Tempo, WithoutAPositionTheManualTempoLeadsAndNothingIsPlaying)
{
    tv::SampleClock clock;
    tv::Tempo tempo (clock);
    tempo.restore (87.0, true);
    FakePlayHead playHead;
    tempo.readTempo (&playHead, false);
    clock.advance (48000);
    playHead.reports = false;
    for (auto* head : { (juce::AudioPlayHead*) &playHead, (juce::AudioPlayHead*) nullptr })
    {
        EXPECT_EQ (tempo.readTempo (head, false), 87.0);
        EXPECT_FALSE (tempo.isHostTempoAvailable());
        // 48000 samples make one second, so 87 BPM gives 1.45 beats. The clock stands still
        // between the two passes, so both expect the same number.
        EXPECT_DOUBLE_EQ (tempo.beatPosition(), 87.0 / 60.0) << "the beat is counted again, not left at the host's last position";
    }
}
} // namespace
