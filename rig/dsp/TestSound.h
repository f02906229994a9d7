#pragma once

#include "rig/dsp/Lcg.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rig::dsp
{
/**
    The test chord the audio setup screen plays: an open E major chord strummed twice on six plucked strings
    (Karplus-Strong), 5.5 s in all. Prepared on the message thread; started and rendered on the audio thread,
    where it allocates nothing.
*/
class TestSound
{
public:
    static constexpr int numStrings = 6;

    /** Sizes the strings for this rate and stops any play. */
    void prepare (double sampleRate);
    /** Starts a play from the beginning; the strings stay silent until their plucks. */
    void start() noexcept;
    /** Writes the next `numSamples` samples; zeros once the play has ended. */
    void render (float* out, int numSamples) noexcept;

    bool isActive() const noexcept { return active; }

private:
    double rate = 48000.0;
    std::array<std::vector<float>, numStrings> lines; // each a ring of its period, plus two spare samples
    std::array<std::size_t, numStrings> index {};
    std::array<bool, numStrings> sounding {};
    std::array<float, numStrings> gain {};
    bool active = false;
    std::int64_t position = 0;
    /** The pluck noise; it runs on across plucks and plays, so no two strums sound the same. */
    Lcg noise { 22222 };

    static constexpr int numStrums = 2;

    void pluck (int string) noexcept;
    std::size_t period (int string) const noexcept { return lines[(size_t) string].size() - 2; }

    std::array<std::array<std::int64_t, numStrings>, numStrums> pluckAt {};
    std::int64_t lastPosition = 0;
};
} // namespace rig::dsp
