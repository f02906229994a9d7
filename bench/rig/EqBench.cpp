// The graphic equalisers' design on the audio thread: a slider moving in every buffer, as when an
// expression pedal drives a band, makes every buffer solve the band gains afresh. A level moving in every buffer
// designs nothing: its cost beside the moving slider's shows whether a needless design crept in. 48 kHz stereo.

#include "bench/rig/MovingControl.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace
{
using benchrig::positions;
using benchrig::timeWithMovingControl;

const char* const graphicTypes[] = { "eq_10", "eq_6", "eq_7", "eq_mark" };

void graphicWithMovingSlider (benchmark::State& state)
{
    timeWithMovingControl (state, graphicTypes[state.range (0)], [] (rig::Block& block, int step) {
        // A pedal sweeping the second band through its travel, with a few others set.
        const float range = block.type().params[0].max;
        block.setLiveValue (1, range * ((float) step / (positions / 2) - 1.0f));
        block.setLiveValue (3, 0.5f * range);
        block.setLiveValue (0, -0.25f * range);
    });
}
BENCHMARK (graphicWithMovingSlider)
    ->ArgNames ({ "type", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (graphicTypes) - 1, 1), { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);

// Every equaliser with its level driven by a pedal and one band set: only the output gain moves.
const char* const equaliserTypes[] = { "eq_10", "eq_6", "eq_7", "eq_mark", "eq_param" };

void equaliserWithMovingLevel (benchmark::State& state)
{
    timeWithMovingControl (state, equaliserTypes[state.range (0)], [] (rig::Block& block, int step) {
        block.setLiveValue (1, 0.5f * block.type().params[1].max);
        benchrig::moveLevel (block, step);
    });
}
BENCHMARK (equaliserWithMovingLevel)
    ->ArgNames ({ "type", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (equaliserTypes) - 1, 1), { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
