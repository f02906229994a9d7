#pragma once

#include "rig/dsp/TestSound.h"

namespace rig::dsp
{
/** Reads where the test sound's play stands, which strings sound and how long their rings are. */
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
