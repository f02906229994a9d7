/*
 * Supplies the tape transport's movement and settings to the render loop of SimpleDelay.
 * prepareBlock converts the controls once per block, and modulation turns them into a read offset
 * in samples for each channel.
 */
#include "rig/blocks/delay/TapeDelay.h"

#include <cmath>

namespace rig
{
float TapeDelay::RandomCurve::advance (double step) noexcept
{
    const double value = previous + (next - previous) * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * phase));
    phase += step;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        previous = next;
        next = noise.next();
    }
    return (float) value;
}

void TapeDelay::machinePrepare()
{
    wowCurve.noise.reseed (3668339988u);
    crinkleCurve.noise.reseed (387276918u);
    flutterPhase = 0.0;
}

// Exponential from 20 to 400 Hz: 50 % gives about 89 Hz.
float TapeDelay::highPassHz() const
{
    return 20.0f * std::pow (20.0f, value (delayParam::tape::lowEnd) / 100.0f);
}

bool TapeDelay::fastSelected() const
{
    return std::lround (value (delayParam::tape::tapeSpeed)) == 1;
}

// Fast halves the delay time, as the same head spacing passes in half the time.
double TapeDelay::timeScale() const
{
    return fastSelected() ? 0.5 : 1.0;
}

void TapeDelay::prepareBlock (int)
{
    // The head bump follows the transport from the next block, since the filters were updated first.
    const bool fast = fastSelected();
    if (fast != fastTape)
    {
        fastTape = fast;
        filterUpdateForced = true;
    }
    wowMs = value (delayParam::wow) / 100.0;
    crinkleMs = value (delayParam::crinkle) / 100.0 * 0.25;
}

double TapeDelay::modulation (int channel)
{
    // Channel 0 must be asked first in each sample: it advances the shared curves, and channel 1
    // reuses the stored values. Advancing for both would double the speed in stereo.
    if (channel == 0)
    {
        const double speed = fastTape ? 2.0 : 1.0;
        flutterPhase += 7.3 * speed / rate;
        if (flutterPhase >= 1.0)
            flutterPhase -= 1.0;
        const float wowRandom = wowCurve.advance (0.55 * speed / rate);
        wowValue = 0.7 * wowRandom + 0.3 * std::sin (0.15 * juce::MathConstants<double>::pi * flutterPhase);
        flutterValue = std::sin (juce::MathConstants<double>::twoPi * flutterPhase);
        crinkleValue = crinkleCurve.advance (23.0 * speed / rate);
    }
    // Wow and flutter move both channels together; crinkle moves them apart.
    const double side = channel == 0 ? 1.0 : -1.0;
    const double ms = wowMs * (1.6 * wowValue + 0.12 * flutterValue) + side * crinkleMs * crinkleValue;
    return ms * 0.001 * rate;
}
} // namespace rig
