/*
 * Splits each channel into a high and a low band, delays each band by a sine-swept amount and
 * mixes them with the direct signal. render advances the two rotor phases once per sample and
 * hands both sides delays and gains derived from them; Side::process does the filtering and the
 * ring access. The room, when switched on, takes both sides' results, and the output level comes
 * last. prepare sizes the rings and sets up the room before reset clears the running state.
 */
#include "rig/blocks/modulation/RotaryChorus.h"

#include "rig/dsp/Gain.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    constexpr double rotorCrossoverHz = 800.0;
    constexpr double drumRatio = 0.86;

    // The cabinet's room: a small, bright-topped space with early reflections close in.
    void setUpRoom (SkyFdn& room, double sampleRate)
    {
        room.prepare (sampleRate, 0.5);
        SkyFdnSettings settings;
        settings.size = 0.32;
        settings.decayMid = 0.75f;
        settings.decayLow = 0.825f;
        settings.decayHigh = 0.375f;
        settings.coefLow = OnePole::coefficient (250.0, sampleRate);
        settings.coefHigh = OnePole::coefficient (3359.38, sampleRate);
        settings.diffusion = 0.525f;
        settings.erLevel = 0.6f;
        settings.erSize = 0.35;
        // Depth and rate are scaled by the sample rate, so the room must be configured again
        // whenever that changes. At 48 kHz the depth is 11.52.
        settings.modDepth = 0.00024 * sampleRate;
        settings.modRate = 0.4 / sampleRate;
        room.configure (settings);
    }
} // namespace

RotaryChorus::RotaryChorus (const BlockType& blockType) : FxBlock (blockType) {}

void RotaryChorus::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    for (auto& side : sides)
    {
        // 30 ms leaves ample room: at full intensity the horn reads at most 2.5 + 2 * 1.1 = 4.7 ms
        // back.
        side.hornRing.setSize (ringLength (0.03, sampleRate));
        side.drumRing.setSize (ringLength (0.03, sampleRate));
        side.crossover.setCutoff (rotorCrossoverHz, sampleRate);
    }
    setUpRoom (roomCore, sampleRate);
    level.reset (sampleRate, 0.03);
    reset();
}

void RotaryChorus::reset()
{
    for (auto& side : sides)
        side.reset();
    roomCore.reset();
    horn = drum = 0.0;
}

void RotaryChorus::Side::reset() noexcept
{
    crossover.reset();
    hornRing.clear();
    drumRing.clear();
}

float RotaryChorus::Side::process (float x, double hornDelay, float hornGain, double drumDelay, float drumGain) noexcept
{
    const float low = crossover.lowPass (x);
    // Taking the high band by subtraction lets the two bands add back up to the input.
    const float high = x - low;
    // Each ring is read before the new sample is written; the caller's minimum of 2 samples
    // belongs with this order.
    const float hornOut = hornRing.read (hornDelay);
    hornRing.write (high);
    const float drumOut = drumRing.read (drumDelay);
    drumRing.write (low);
    return 0.55f * x + 0.75f * (hornOut * hornGain + drumOut * drumGain);
}

void RotaryChorus::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;
    using namespace modParam::rotary;

    level.setTargetValue (volumeKnobGain (value (volume), 2.0f));
    // Speed 0 still turns the horn at 0.4 Hz, and 10 gives 7 Hz. The exponent spreads the slow
    // speeds over more of the knob: 4 gives about 2.07 Hz.
    const double hornHz = 0.4 + 6.6 * std::pow (value (speed) / 10.0, 1.5);
    const double hornStep = hornHz / sampleRate;
    const double drumStep = drumRatio * hornHz / sampleRate;
    const double intensityAmount = value (intensity) / 10.0;
    // The swing never reaches 0: even at no intensity the rotors keep a little Doppler.
    const double swing = (0.15 + 0.85 * intensityAmount) * 0.0011 * sampleRate;
    // The level falls as the delay grows. At full intensity the horn's gain runs from 1 at its
    // shortest delay to 0.65 at its longest, and the drum's from 1 to 0.75.
    const auto hornLevelSwing = (float) (0.35 * intensityAmount);
    const auto drumLevelSwing = (float) (0.25 * intensityAmount);
    // This is the shortest horn delay, not the middle, because the sweep adds 0 to 2 swings. At 48
    // kHz and full intensity it runs from 120 to 225.6 samples.
    const double hornCentre = 0.0025 * sampleRate;
    const double drumCentre = 0.003 * sampleRate;
    const bool withRoom = value (modParam::rotary::room) > 0.5f;

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    for (int n = 0; n < numSamples; ++n)
    {
        horn += hornStep;
        if (horn >= 1.0)
            horn -= 1.0;
        // The drum needs its own phase: scaling the horn's by 0.86 would make it jump each time
        // the horn wraps.
        drum += drumStep;
        if (drum >= 1.0)
            drum -= 1.0;
        const double hornSine = std::sin (juce::MathConstants<double>::twoPi * horn);
        const double drumSine = std::sin (juce::MathConstants<double>::twoPi * drum);
        const float gain = level.getNextValue();

        // `facing` is +1 for the left side and -1 for the right, which hears the rotor half a turn later.
        const auto rotate = [&] (Side& side, float x, double facing) {
            const double h = facing * hornSine;
            const double d = facing * drumSine;
            return side.process (x,
                                 std::max (2.0, hornCentre + (1.0 + h) * swing),
                                 1.0f - hornLevelSwing * (float) (0.5 + 0.5 * h),
                                 std::max (2.0, drumCentre + (1.0 + d) * 0.35 * swing),
                                 1.0f - drumLevelSwing * (float) (0.5 + 0.5 * d));
        };

        float yL = rotate (sides[0], left[n], 1.0);
        // In mono the room still needs two inputs, so it gets the left result twice.
        float yR = stereo ? rotate (sides[1], right[n], -1.0) : yL;

        if (withRoom)
        {
            float roomL, roomR;
            roomCore.process (yL, yR, roomL, roomR);
            yL += 0.45f * roomL;
            yR += 0.45f * roomR;
        }

        // The level is applied after the room, so fades and volume changes cover its sound too.
        left[n] = gain * yL;
        if (stereo)
            right[n] = gain * yR;
    }
}
} // namespace rig
