#pragma once

#include "rig/dsp/TestSound.h"

namespace rig::dsp
{
/** Reads where the test sound's play stands, which strings sound and how long their rings are: the six strings sum
    into one output from one shared noise generator, so no output separates one string's pluck or period from the
    rest short of a second chord built the same way, and the audio road's tests read the play's place between
    buffers that the road skips. */
struct TestSoundProbe
{
    const TestSound& sound;

    /** Samples since the play started. */
    std::int64_t position() const { return sound.position; }
    bool isSounding (int string) const { return sound.sounding[(size_t) string]; }
    /** The string's ring: its period and two spare samples. */
    std::size_t ringLength (int string) const { return sound.lines[(size_t) string].size(); }
};
} // namespace rig::dsp
