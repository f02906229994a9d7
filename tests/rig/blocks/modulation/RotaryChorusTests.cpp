#include "rig/blocks/modulation/RotaryChorus.h"
#include "tests/rig/blocks/DelayTrack.h"
#include "tests/rig/blocks/TailTypes.h"

#include <gtest/gtest.h>

#include <cmath>

using tailtest::constant;
using tailtest::set;

namespace
{
float rotaryInput (int i)
{
    return 0.4f * (float) std::sin (i * 0.713) * (float) std::cos (i * 0.0137);
}
} // namespace

// Both rotors start from a standstill and turn at the horn's rate of 0.4 + 6.6 (speed / 10)^1.5 Hz, the drum at
// 0.86 of it. Clicks every 400 samples come back as late as the horn then stands, 2.5 ms plus (1 + sin) times
// 1.1 ms at full intensity; a steady input reaches the output through the dry part and the drum, whose level
// dips by 0.25 x (0.5 + 0.5 sin) of the drum's turn.
TEST (RotaryChorus, SpeedSetsBothRotors)
{
    constexpr double rate = 48000.0, swing = 0.0011 * rate;
    for (const float speed : { 0.0f, 4.0f, 10.0f })
    {
        SCOPED_TRACE (speed);
        const double hornHz = 0.4 + 6.6 * std::pow (speed / 10.0, 1.5);
        const auto turn = [&] (double hz, double n) { return std::sin (2.0 * M_PI * hz * n / rate); };

        auto clicked = tailtest::makeBlock ("mod_rotary");
        set (*clicked, "speed", speed);
        set (*clicked, "intensity", 10);
        const auto echoes = tailtest::run (*clicked, 9600, [] (int i) {
            const float x = i % 400 == 0 ? 1.0f : 0.0f;
            return std::pair<float, float> { x, x };
        });
        for (int at = 0; at + 400 <= echoes.getNumSamples(); at += 400)
        {
            double heard = at + 120.0;
            for (int k = 0; k < 8; ++k)
                heard = at + 120.0 + (1.0 + turn (hornHz, heard)) * swing;
            EXPECT_NEAR (tailtest::peakIndex (echoes, 0, at + 60, at + 300), heard, 1.0) << "click at " << at;
        }

        auto steady = tailtest::makeBlock ("mod_rotary");
        set (*steady, "speed", speed);
        set (*steady, "intensity", 10);
        const auto out = tailtest::run (*steady, 9600, constant (0.5f));
        const double level = std::pow (10.0, 2.0 / 20.0);
        for (int n = 2400; n < out.getNumSamples(); n += 7)
        {
            const double drumGain = 1.0 - 0.25 * (0.5 + 0.5 * turn (0.86 * hornHz, n + 1));
            ASSERT_NEAR (out.getSample (0, n) / (0.5 * level), 0.55 + 0.75 * drumGain, 1e-4) << n;
        }
    }
}

// A steady input reaches the output through the dry part (0.55) and the drum (0.75): the drum's level swing
// shows on it, and so does the volume law, which sits 2 dB above the tremolos'. A new block fades in.
TEST (RotaryChorus, VolumeLawAndTheDrumsLevelSwing)
{
    struct Case
    {
        float volume, intensity;
        double levelDb;
        double lowest, highest; // the steady gain's range, before the level
    };
    const Case cases[] = {
        { 5, 0, 2, 1.3, 1.3 },
        { 0, 0, -10, 1.3, 1.3 },
        { 10, 0, 14, 1.3, 1.3 },
        { 5, 10, 2, 0.55 + 0.75 * 0.75, 1.3 },
        { 5, 5, 2, 0.55 + 0.75 * 0.875, 1.3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("volume " + juce::String (c.volume) + " intensity " + juce::String (c.intensity));
        auto block = tailtest::makeBlock ("mod_rotary");
        set (*block, "volume", c.volume);
        set (*block, "intensity", c.intensity);
        set (*block, "speed", 10);
        const auto out = tailtest::run (*block, 96000, constant (0.5f));
        const double level = std::pow (10.0, c.levelDb / 20.0);
        EXPECT_NEAR (out.getSample (0, 0), level / 1440.0 * 0.55 * 0.5, 1e-7);

        double lowest = 1e9, highest = 0.0;
        for (int n = 48000; n < 96000; ++n)
        {
            const double gain = out.getSample (0, n) / (0.5 * level);
            lowest = std::min (lowest, gain);
            highest = std::max (highest, gain);
        }
        EXPECT_NEAR (lowest, c.lowest, 1e-4);
        EXPECT_NEAR (highest, c.highest, 1e-4);
    }
}

// Impulses every 400 samples show where the horn's delay stands: 2.5 ms plus a swing of up to twice A, with
// A from 0.165 ms at no intensity to 1.1 ms at full.
TEST (RotaryChorus, HornDelaySweepsWithIntensity)
{
    struct Case
    {
        float intensity;
        double longest;
    };
    for (const auto& c : { Case { 0, 120 + 2 * 0.165 * 48 }, Case { 10, 120 + 2 * 1.1 * 48 } })
    {
        SCOPED_TRACE (c.intensity);
        auto block = tailtest::makeBlock ("mod_rotary");
        set (*block, "intensity", c.intensity);
        set (*block, "speed", 10);
        const int length = 96000;
        const auto out = tailtest::run (*block, length, [] (int i) {
            const float x = i % 400 == 0 ? 1.0f : 0.0f;
            return std::pair<float, float> { x, x };
        });
        int shortest = 1 << 20, longest = 0;
        for (int at = 0; at + 400 <= length; at += 400)
        {
            const int delay = tailtest::peakIndex (out, 0, at + 60, at + 300) - at;
            shortest = std::min (shortest, delay);
            longest = std::max (longest, delay);
        }
        EXPECT_NEAR (shortest, 120, 1);
        EXPECT_NEAR (longest, c.longest, 1);
    }
}

// In mono the room hears the left result on both inputs and adds 0.45 of its left output. The reference room
// is set up here from the figures the rotary's cabinet calls for.
TEST (RotaryChorus, MonoRoomTakesTheLeftResultOnBothInputs)
{
    constexpr double rate = 48000.0;
    constexpr int preRoll = 2048, length = 24000;
    const auto input = [] (int i) { return std::pair<float, float> { i < preRoll ? 0.0f : rotaryInput (i), 0.0f }; };

    auto dry = tailtest::makeBlock ("mod_rotary");
    auto roomy = tailtest::makeBlock ("mod_rotary");
    for (auto* block : { dry.get(), roomy.get() })
        set (*block, "canais", 0);
    set (*roomy, "room", 1);
    const auto withoutRoom = tailtest::run (*dry, preRoll + length, input);
    const auto withRoom = tailtest::run (*roomy, preRoll + length, input);

    rig::SkyFdn room;
    room.prepare (rate, 0.5);
    rig::SkyFdnSettings settings;
    settings.size = 0.32;
    settings.decayMid = 0.75f;
    settings.decayLow = 0.825f;
    settings.decayHigh = 0.375f;
    settings.coefLow = (float) std::exp (-2.0 * M_PI * 250.0 / rate);
    settings.coefHigh = (float) std::exp (-2.0 * M_PI * 1500.0 * std::pow (6.0, 0.45) / rate);
    settings.diffusion = 0.525f;
    settings.erLevel = 0.6f;
    settings.erSize = 0.35;
    settings.modDepth = 0.00024 * rate;
    settings.modRate = 0.4 / rate;
    room.configure (settings);

    const float level = std::pow (10.0f, 2.0f / 20.0f);
    double roomEnergy = 0.0;
    for (int n = 0; n < preRoll + length; ++n)
    {
        // Past the pre-roll the fade-in is over and the level is steady.
        const float y = n < preRoll ? 0.0f : withoutRoom.getSample (0, n) / level;
        float roomL, roomR;
        room.process (y, y, roomL, roomR);
        if (n < preRoll)
            continue;
        ASSERT_NEAR (withRoom.getSample (0, n), withoutRoom.getSample (0, n) + 0.45f * level * roomL, 2e-5f) << n;
        roomEnergy += (double) roomL * roomL;
    }
    EXPECT_GT (roomEnergy, 1.0);
}

// The room runs only while it is switched on: off, it stands as it was, modulation and tail; on again, it
// resumes from there, so a long pause and a short one leave the same tail.
TEST (RotaryChorus, RoomPausesWhileSwitchedOff)
{
    const auto signal = [] (int i) { return std::pair<float, float> { rotaryInput (i), rotaryInput (i + 5) }; };
    juce::AudioBuffer<float> tails[2];
    const int pauses[] = { 24000, 960 };
    for (int i = 0; i < 2; ++i)
    {
        auto block = tailtest::makeBlock ("mod_rotary");
        set (*block, "room", 1);
        tailtest::run (*block, 24000, signal);
        set (*block, "room", 0);
        // A pause of silence: past the rotors' few milliseconds of memory they hand the room nothing more.
        tailtest::run (*block, pauses[i], constant (0.0f));
        set (*block, "room", 1);
        tails[i] = tailtest::run (*block, 4800, constant (0.0f));
    }
    // Past the rotors' own 5 ms of memory only the room can sound.
    EXPECT_GT (tails[0].getRMSLevel (0, 2400, 2400), 1e-3f);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 4800; ++n)
            ASSERT_NEAR (tails[0].getSample (ch, n), tails[1].getSample (ch, n), 1e-6f) << "channel " << ch << ", " << n;
}

// "speed" turns the rotors: on a steady input only the drum sounds, and its level swings at 0.86 of the horn's
// rate of 0.4 + 6.6 (speed / 10)^1.5 Hz.
TEST (RotaryChorus, SpeedSetsTheSwingThatIsHeard)
{
    struct Case
    {
        float speed;
        double drumHz;
    };
    const Case cases[] = { { 0, 0.344 }, { 5, 0.86 * (0.4 + 6.6 * std::pow (0.5, 1.5)) }, { 10, 6.02 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.speed);
        auto block = tailtest::makeBlock ("mod_rotary");
        set (*block, "speed", c.speed);
        set (*block, "intensity", 10);
        const auto out = tailtest::run (*block, 480000, constant (0.5f));
        std::vector<blocktest::DelayReading> level;
        for (int n = 4800; n < out.getNumSamples(); n += 48)
            level.push_back ({ n, out.getSample (0, n) });
        EXPECT_NEAR (blocktest::trackRateHz (level, 48000.0), c.drumHz, 0.01 * c.drumHz);
    }
}
