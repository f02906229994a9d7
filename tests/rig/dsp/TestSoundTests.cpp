#include "rig/dsp/TestSound.h"
#include "tests/rig/dsp/TestSoundProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
std::vector<float> render (rig::dsp::TestSound& sound, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    sound.render (out.data(), numSamples);
    return out;
}

TEST (TestSound, SixStringsStrummedAndSilentAfterFiveAndAHalfSeconds)
{
    rig::dsp::TestSound sound;
    const rig::dsp::TestSoundProbe played { sound };
    sound.prepare (48000.0);
    const size_t periods[] = { 582, 389, 291, 231, 194, 146 };
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ (played.ringLength (k), periods[k] + 2) << k;

    // The first noise value from the generator's starting state, through the pluck's smoothing and the output gain.
    const std::uint32_t x = 22222u * 1664525u + 1013904223u;
    const float u = (float) ((x >> 9) & 0x7FFF) / 16384.0f - 1.0f;
    sound.start();
    float first = 0.0f;
    sound.render (&first, 1);
    EXPECT_FLOAT_EQ (first, 0.16f * 0.4f * u);
    EXPECT_NEAR (first, -0.0442852f, 1e-6f);

    // One string every 25 ms: string k is plucked at sample 1200 k.
    for (int k = 1; k < 6; ++k)
    {
        render (sound, 1200 * k - (int) played.position());
        EXPECT_FALSE (played.isSounding (k)) << k;
        render (sound, 1);
        EXPECT_TRUE (played.isSounding (k)) << k;
    }

    const auto rest = render (sound, 264000 - (int) played.position());
    EXPECT_GT (*std::max_element (rest.begin() + 96000, rest.end()), 0.0f); // the second strum rings on
    EXPECT_TRUE (sound.isActive());
    render (sound, 1); // sample 264000 is the last one
    EXPECT_FALSE (sound.isActive());
    const auto after = render (sound, 1000);
    EXPECT_TRUE (std::all_of (after.begin(), after.end(), [] (float s) { return s == 0.0f; }));
}

TEST (TestSound, ASecondPlaySoundsDifferent)
{
    rig::dsp::TestSound sound;
    const rig::dsp::TestSoundProbe played { sound };
    sound.prepare (48000.0);
    sound.start();
    const auto first = render (sound, 9600);
    sound.start();
    const auto second = render (sound, 9600);
    EXPECT_NE (first, second);

    // Preparing again stops it.
    sound.prepare (44100.0);
    EXPECT_FALSE (sound.isActive());
    EXPECT_EQ (played.ringLength (0), 535u + 2);
}
} // namespace
