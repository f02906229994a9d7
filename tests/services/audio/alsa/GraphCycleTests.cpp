// The graph's cycle read from where a sound server's route shows its capture at each look: the divisor of the steps,
// whichever of the graph's and the stream's cycles is the longer; a longer cycle told within a few of its steps,
// also when a look is late by one of them or the server's layer carries only part of each; and a late look's double
// step not taken for a cycle.
#include "services/audio/alsa/GraphCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
using services::GraphCycle;

struct Case
{
    const char* name;
    int streamFrames;
    std::vector<std::pair<int, int>> runs; // steps between looks, each as (frames, how many in a row)
    int expected;                          // the cycle told at the last look
    int withinLastRun;                     // the most looks into the last run before it is told, and kept from then on
};

const Case cases[] = {
    { "the stream's own cycle", 256, { { 256, 20 } }, 256, 16 },
    { "a cycle grown from 64 to 1024 under the stream", 64, { { 64, 20 }, { 1024, 6 } }, 1024, GraphCycle::stepsForLonger },
    { "a cycle grown from 64 to 1024, seen late by a cycle now and then", 64, { { 64, 20 }, { 1024, 1 }, { 2048, 1 }, { 1024, 2 }, { 2048, 1 } },
      1024, GraphCycle::stepsForLonger },
    { "a cycle grown past what the layer carries: its steps wander, and the one it carries most is told", 64,
      { { 64, 20 }, { 512, 1 }, { 448, 1 }, { 576, 1 }, { 512, 5 } }, 512, GraphCycle::stepsForLonger },
    { "a cycle shorter than the stream's, seen between two of its cycles", 1024,
      { { 1024, 3 }, { 960, 1 }, { 1088, 1 }, { 1024, 3 }, { 704, 1 }, { 1344, 1 }, { 1024, 3 }, { 960, 1 }, { 1088, 1 },
        { 1024, 3 }, { 704, 1 }, { 1344, 1 } }, 64, 1 },
    { "a late look's double steps among the stream's own", 64,
      { { 64, 16 }, { 128, 1 }, { 64, 2 }, { 128, 1 }, { 64, 2 }, { 128, 1 }, { 64, 1 }, { 128, 1 }, { 64, 20 } }, 64, 1 },
};

TEST (GraphCycle, TellsTheGraphsCycleFromTheCapturesSteps)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GraphCycle cycle (c.streamFrames);
        std::uint64_t position = 1000;
        int told = 0, lastRunLooks = 0, toldAt = -1;
        cycle.seen (position);
        for (size_t run = 0; run < c.runs.size(); ++run)
            for (int i = 0; i < c.runs[run].second; ++i)
            {
                position += (std::uint64_t) c.runs[run].first;
                // A look that finds the capture where it was (the stream's cycles read from one graph cycle) tells
                // nothing more.
                for (int look = 0; look < 2; ++look)
                    if (const int now = cycle.seen (position); now > 0)
                        told = now;
                if (run + 1 == c.runs.size())
                {
                    ++lastRunLooks;
                    if (told != c.expected)
                        toldAt = -1;
                    else if (toldAt < 0)
                        toldAt = lastRunLooks;
                }
            }
        EXPECT_EQ (told, c.expected);
        EXPECT_GE (toldAt, 1);
        EXPECT_LE (toldAt, c.withinLastRun);
    }
}

// The stream's capture prepared again starts from 0: a position before the prepare makes no step with those after,
// which would leave a divisor no graph runs for as long as it is among the steps.
TEST (GraphCycle, APrepareStartsTheStepsAgain)
{
    GraphCycle cycle (256);
    cycle.seen (0);
    cycle.seen (100);
    cycle.restart();
    int told = 0;
    for (int look = 0; look <= 16; ++look)
        told = cycle.seen (300 + 256 * (std::uint64_t) look);
    EXPECT_EQ (told, 256);
}
} // namespace

// A stream whose rate the server converts gets each graph cycle as that cycle's length at its own rate: the graph's
// rate is read from the steps, a single cycle's or several at once; whole cycles at the stream's rate tell none.
TEST (GraphCycle, TellsTheGraphsRateWhereTheServerConverts)
{
    struct RateCase
    {
        const char* name;
        double streamRate, graphRate;
        int graphCycle;
        double expected;
    };
    const RateCase rateCases[] = {
        { "44.1 kHz on a 48 kHz graph of 256", 44100.0, 48000.0, 256, 48000.0 },
        { "48 kHz on a 44.1 kHz graph of 1024", 48000.0, 44100.0, 1024, 44100.0 },
        { "44.1 kHz on a 48 kHz graph of 32", 44100.0, 48000.0, 32, 48000.0 },
        { "48 kHz on a 48 kHz graph", 48000.0, 48000.0, 256, 0.0 },
    };
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (c.name);
        GraphCycle cycle (512);
        // The converted frames of each graph cycle, rounded where they fall, seen after one cycle or two.
        double converted = 0.0;
        std::uint64_t position = 0;
        for (int look = 0; look < 20; ++look)
        {
            for (int cycles = 0; cycles < 1 + look % 2; ++cycles)
                converted += c.graphCycle * c.streamRate / c.graphRate;
            position = (std::uint64_t) converted;
            cycle.seen (position);
        }
        EXPECT_EQ (cycle.graphRate (c.streamRate), c.expected);
    }
}
