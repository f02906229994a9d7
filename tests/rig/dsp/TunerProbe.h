#pragma once

#include "rig/dsp/Tuner.h"

namespace rig
{
/** What the tuner keeps between calls, for the tests that follow its analysis and its ring. */
struct TunerProbe
{
    const Tuner& tuner;

    double sampleRate() const { return tuner.sampleRate.load(); }
    int writeIndex() const { return tuner.writeIndex.load(); }
    float ringAt (int index) const { return tuner.ring[(size_t) index].load(); }
    std::size_t frameSize() const { return tuner.frame.size(); }
    int historyCount() const { return tuner.historyCount; }
    float smoothedHz() const { return tuner.smoothedHz; }
    float lastLevel() const { return tuner.lastLevel; }
    const Tuner::Reading& lastReading() const { return tuner.lastReading; }
};
} // namespace rig
