#pragma once

#include "app/road/AudioRoad.h"

#include <atomic>
#include <cstddef>

namespace tv
{
/** Reaches the road's flags, which the tests set as a lost interface or the setup screen would leave them,
    and the audio thread's state as it last left it, for the tests that follow the road buffer by buffer. */
struct AudioRoadProbe
{
    AudioRoad& road;

    std::atomic<bool>& outputCut() { return road.outputCut; }
    std::atomic<bool>& inputMute() { return road.inputMute; }
    std::atomic<bool>& temporaryMute() { return road.temporaryMute; }
    std::atomic<bool>& letRingArmed() { return road.letRingArmed; }
    std::atomic<bool>& letRingRestart() { return road.letRingRestart; }
    float muteFade() const { return road.muteFade; }
    const rig::dsp::TestSound& testSound() const { return road.testSound; }
    std::size_t testSoundBufferSize() const { return road.testSoundBuffer.size(); }
};
} // namespace tv
