#include "rig/blocks/pitch/Ricochet.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/RigRuntime.h"
#include "tests/rig/blocks/TailTypes.h"
#include "tests/rig/blocks/TestRate.h"
#include "tests/rig/blocks/modulation/ModulationMeasure.h"
#include "tests/rig/blocks/pitch/PitchMeasure.h"
#include "tests/rig/model/BypassFade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using blocktest::rate;
constexpr int blockSize = 64;

std::unique_ptr<rig::Ricochet> makeJump (std::initializer_list<std::pair<const char*, float>> settings = {},
                                         double sampleRate = rate)
{
    auto block = std::make_unique<rig::Ricochet> (tailtest::typeOf ("pitch_ricochet"));
    for (const auto& [id, value] : settings)
        tailtest::set (*block, id, value);
    block->prepare (sampleRate, blockSize);
    return block;
}

float input (long long n)
{
    return 0.3f * std::sin ((float) n * 0.031f) + 0.2f * std::sin ((float) n * 0.0071f + 1.0f);
}

/** Runs `buffers` buffers of the test signal and returns whether the output was the input exactly; the left
    output goes to `left` when given. */
bool runBuffers (rig::Ricochet& block, int buffers, long long& n, std::vector<float>* left = nullptr)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    bool unchanged = true;
    for (int b = 0; b < buffers; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, input (n + i));
            buffer.setSample (1, i, -input (n + i + 7));
        }
        block.process (buffer, blockSize, { rate, 120.0 });
        for (int i = 0; i < blockSize; ++i)
            unchanged = unchanged && buffer.getSample (0, i) == input (n + i) && buffer.getSample (1, i) == -input (n + i + 7);
        if (left != nullptr)
            left->insert (left->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        n += blockSize;
    }
    return unchanged;
}

// The glides are read from a steady 1 kHz tone an octave jump plays: the "Chords" engine shifts the phase of each
// band by the ratio of the moment, so the tone's pitch shows the glide's level, 2^level kHz.
constexpr double jumpToneHz = 1000.0;

/** A switch of the block's on flag before the buffer that starts at sample `at`. */
struct Switch
{
    int at;
    bool on;
};

/** The left output of the 1 kHz tone through the octave jump `block` over `buffers` buffers, switched on the way;
    `runSlot` runs a buffer as the rig does, else the block runs it itself. */
juce::AudioBuffer<float> toneThrough (rig::Ricochet& block, int buffers, std::initializer_list<Switch> switches,
                                      rig::RigRuntime* runtime = nullptr)
{
    juce::AudioBuffer<float> out (2, buffers * blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < buffers; ++b)
    {
        for (const auto& s : switches)
            if (s.at == b * blockSize)
                block.setLiveOn (s.on);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.3f * (float) std::sin (2.0 * M_PI * jumpToneHz * (b * blockSize + i) / rate);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        if (runtime != nullptr)
            runtime->runSlot (&block, buffer, blockSize, { rate, 120.0 });
        else
            block.process (buffer, blockSize, { rate, 120.0 });
        out.copyFrom (0, b * blockSize, buffer, 0, 0, blockSize);
        out.copyFrom (1, b * blockSize, buffer, 1, 0, blockSize);
    }
    return out;
}

/** A glide's expected level, straight between the (sample, level) corners given, flat after the last. */
double levelAt (const std::vector<std::pair<int, double>>& corners, double n)
{
    if (n <= corners.front().first)
        return corners.front().second;
    for (size_t i = 1; i < corners.size(); ++i)
        if (n <= corners[i].first)
        {
            const auto& [n0, l0] = corners[i - 1];
            const auto& [n1, l1] = corners[i];
            return l0 + (l1 - l0) * (n - n0) / (n1 - n0);
        }
    return corners.back().second;
}

/** Expects the pitch of the tone in `out` to follow the glide through `corners`, reading by reading. */
void expectGlide (const juce::AudioBuffer<float>& out, const std::vector<std::pair<int, double>>& corners)
{
    for (const auto& reading : modtest::zeroCrossingFrequencies (out, 0, 0, rate))
    {
        // A reading spans a period: the level may be anywhere the glide went within it.
        const double n = reading.seconds * rate, reach = rate / reading.hertz;
        double low = 1e9, high = -1e9;
        for (double k = n - reach; k <= n + reach; k += 1.0)
        {
            low = std::min (low, levelAt (corners, k));
            high = std::max (high, levelAt (corners, k));
        }
        // Below a twelfth of the way the shifted tone fades in over the dry one: two tones, no one pitch.
        if (low < 1.0 / 12.0)
            continue;
        const double level = std::log2 (reading.hertz / jumpToneHz);
        ASSERT_GE (level, low - 0.02) << "at sample " << n;
        ASSERT_LE (level, high + 0.02) << "at sample " << n;
    }
}
} // namespace

// The glide's top gives the interval's ratio: a 440 Hz tone comes out at 440 Hz times it. The clamp to two
// octaves never cuts an interval of the table.
TEST (Ricochet, IntervalsAtTheTopOfTheGlide)
{
    struct Case
    {
        int interval;
        double ratio;
    };
    const Case cases[] = { { 0, 0.25 }, { 1, 0.5 }, { 2, std::exp2 (-7 / 12.0) }, { 6, std::exp2 (2 / 12.0) },
                           { 9, std::exp2 (7 / 12.0) }, { 10, 2.0 }, { 11, 4.0 }, { 14, 4.0 }, { -3, 0.25 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.interval);
        auto block = makeJump ({ { "interval", (float) c.interval }, { "time", 0.01f } });
        const auto tone = pitchtest::sine (440.0, rate, 9600);
        const auto out = tailtest::run (*block, 9600, [&] (int i) { return std::pair { tone[(size_t) i], tone[(size_t) i] }; },
                                        blockSize, { rate, 120.0 });
        const std::vector<float> atTheTop (out.getReadPointer (0) + 4800, out.getReadPointer (0) + 9600);
        const double expected = 440.0 * c.ratio;
        EXPECT_NEAR (pitchtest::dominantHz (atTheTop, rate, 0.8 * expected, 1.25 * expected), expected, 0.01 * expected);
    }
}

// At rest, with the mix at 0, or before the first switch, the block hands back its input unchanged.
TEST (Ricochet, TheInputPassesExactly)
{
    {
        auto block = makeJump();
        block->setLiveOn (false);
        block->reset();
        long long n = 0;
        EXPECT_TRUE (runBuffers (*block, 200, n)) << "off in Trava: level 0";
    }
    for (const auto* engine : { "0", "1" })
    {
        SCOPED_TRACE (engine);
        auto block = makeJump ({ { "mix", 0 }, { "engine", (float) std::atoi (engine) } });
        long long n = 0;
        EXPECT_TRUE (runBuffers (*block, 200, n)) << "mix 0";
        // The glide went on unheard: with the mix up the input's 237 Hz comes out an octave up at once.
        tailtest::set (*block, "mix", 100);
        std::vector<float> raised;
        runBuffers (*block, 75, n, &raised);
        EXPECT_NEAR (pitchtest::dominantHz (raised, rate, 300.0, 600.0), 2.0 * 0.031 * rate / (2.0 * M_PI), 5.0);
    }
    {
        // Ricochete: a reset takes the present state as seen, so nothing starts until a switch.
        auto block = makeJump ({ { "mode", 1 } });
        long long n = 0;
        EXPECT_TRUE (runBuffers (*block, 200, n));
    }
}

// Glide lengths in samples; below 0.01 s the control acts as 0.01 s.
TEST (Ricochet, GlideTimes)
{
    struct Case
    {
        float time, returnTime;
        int up, down;
    };
    const Case cases[] = { { 0.15f, 0.25f, 7200, 12000 }, { 0.001f, 0.0f, 480, 480 }, { 0.01f, 2.0f, 480, 96000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        auto block = makeJump ({ { "time", c.time }, { "return", c.returnTime }, { "engine", 1 } });
        block->setLiveOn (false);
        block->reset();
        const int on = 640, off = on + (c.up / blockSize + 10) * blockSize;
        const auto out = toneThrough (*block, (off + c.down) / blockSize + 20, { { on, true }, { off, false } });
        expectGlide (out, { { on, 0.0 }, { on + c.up, 1.0 }, { off, 1.0 }, { off + c.down, 0.0 } });
    }
}

// Ricochete: each switch starts one rise that turns back by itself at the top; a second switch during the rise
// adds nothing, one during the fall rises again from where the level stands, and the level always comes home.
TEST (Ricochet, RicochetGestures)
{
    auto block = makeJump ({ { "mode", 1 }, { "time", 0.1f }, { "return", 0.1f }, { "engine", 1 } });
    // A rise and a fall take 4800 samples each; the third switch comes 1600 samples into the second fall.
    const auto out = toneThrough (*block, 500, { { 0, false }, { 640, true }, { 13248, false }, { 19648, true } });
    expectGlide (out, { { 0, 0.0 }, { 4800, 1.0 }, { 9600, 0.0 }, { 13248, 0.0 }, { 18048, 1.0 }, { 19648, 2.0 / 3.0 },
                        { 21248, 1.0 }, { 26048, 0.0 } });
    // Home again, the output is the input itself (the float steps may land a few samples late).
    for (int i = 26048 + blockSize; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), 0.3f * (float) std::sin (2.0 * M_PI * jumpToneHz * i / rate)) << i;
}

// Through the rig's slot runner: switched off, the block keeps running and glides back over "return".
TEST (Ricochet, SwitchedOffInTheRigItGlidesBack)
{
    rig::RigRuntime runtime (rate, blockSize);
    auto block = makeJump ({ { "time", 0.05f }, { "return", 0.2f }, { "engine", 1 } });
    const auto out = toneThrough (*block, 220, { { 3200, false } }, &runtime);
    EXPECT_EQ (rig::bypassFadeOf (*block), 0.0f);
    expectGlide (out, { { 0, 0.0 }, { 2400, 1.0 }, { 3200, 1.0 }, { 12800, 0.0 } });
}
