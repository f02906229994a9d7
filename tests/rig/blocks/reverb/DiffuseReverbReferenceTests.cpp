#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/reverb/DiffuseReverbReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

// The ambient, shimmer and sparkle reverbs against renderings kept from their first, plainly written
// implementation: a faster engine must play the same reverb. Half a second covers the early diffusion and the
// first returns of every late line; the probes see single samples, the window energies everything between them.
namespace
{
using namespace diffuse_reference;

struct ReverbSetting
{
    const char* id;
    std::initializer_list<std::pair<const char*, float>> controls;
};

// Per type, its defaults at full wet, then a second voicing of its own controls.
const ReverbSetting settings[] = {
    { "rev_cloud", { { "mix", 100 } } },
    { "rev_cloud", { { "mix", 90 }, { "decay", 12 }, { "predelay", 40 }, { "mod", 100 }, { "tone", 35 }, { "lowend", 90 }, { "diffusion", 30 } } },
    { "rev_shimmer", { { "mix", 100 } } },
    { "rev_shimmer", { { "mix", 80 }, { "shift1", 4 }, { "shift2", 7 }, { "amount", 90 }, { "mode", 2 }, { "mod", 70 } } },
    { "rev_glitz", { { "mix", 100 } } },
    { "rev_glitz", { { "mix", 70 }, { "bloom", 90 }, { "feedback", 70 }, { "lowcut", 300 }, { "highcut", 6000 }, { "decay", 3 } } },
};

// An impulse with the sides at different levels, then a burst of the reverb tests' two sines, 20 ms long.
std::pair<float, float> inputSample (int input, int i)
{
    if (input == 0)
        return { i == 0 ? 1.0f : 0.0f, i == 0 ? 0.5f : 0.0f };
    return i < 960 ? std::pair<float, float> { tailtest::steadyInput (i), tailtest::steadyInput (i + 57) } : std::pair<float, float> { 0.0f, 0.0f };
}

juce::AudioBuffer<float> render (const ReverbSetting& setting, int input)
{
    auto block = tailtest::makeBlock (setting.id, 48000.0, blockSize);
    for (const auto& [control, value] : setting.controls)
        tailtest::set (*block, control, value);
    return tailtest::run (*block, length, [input] (int i) { return inputSample (input, i); }, blockSize);
}
} // namespace

// Within float rounding: a probe may move by 2e-6 (about -114 dBFS), a window's energy by a relative 1e-5.
TEST (DiffuseReverbReference, OutputsMatchTheKeptRenderings)
{
    constexpr float probeTolerance = 2e-6f;
    constexpr double energyTolerance = 1e-5;
    for (int s = 0; s < settingCount; ++s)
        for (int input = 0; input < inputCount; ++input)
        {
            SCOPED_TRACE (testing::Message() << settings[s].id << " setting " << s << (input == 0 ? " impulse" : " burst"));
            const auto out = render (settings[s], input);
            const auto& expected = references[s * inputCount + input];
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int p = 0; p < probeCount; ++p)
                    ASSERT_NEAR (out.getSample (ch, probeIndex (p)), expected.probes[ch][p], probeTolerance)
                        << "channel " << ch << " sample " << probeIndex (p);
                for (int w = 0; w < windowCount; ++w)
                {
                    double energy = 0.0;
                    for (int i = w * windowLength; i < (w + 1) * windowLength; ++i)
                        energy += (double) out.getSample (ch, i) * out.getSample (ch, i);
                    const double kept = expected.energies[ch][w];
                    EXPECT_NEAR (energy, kept, energyTolerance * kept + 1e-12) << "channel " << ch << " window " << w;
                }
            }
        }
}
