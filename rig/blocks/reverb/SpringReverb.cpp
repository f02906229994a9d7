/*
 * Sums the input to mono, saturates it and sends it into one to three parallel delay loops, whose
 * outputs are filtered and mixed with the dry signal. render first lets updateTone bring the
 * filters in line with the controls, then works sample by sample, because each loop's output feeds
 * its own next input. Every spring owns its delay line and filter memories, while the driving
 * signal and the modulation phase are shared. prepare must run first: it sizes the delay lines for
 * the sample rate.
 */
#include "rig/blocks/reverb/SpringReverb.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // Transducer drive per "dwell" choice: "Clean", "Combo", "Tube", "Overdrive".
    constexpr std::array<float, 4> dwellDrive { 0.8f, 1.6f, 3.0f, 6.0f };
    // The lengths differ so that the springs' echoes do not fall together.
    constexpr std::array<double, SpringReverb::maxSprings> lengthsMs { 33.7, 41.3, 37.9 };
} // namespace

SpringReverb::SpringReverb (const BlockType& blockType)
    : FxBlock (blockType)
{
}

void SpringReverb::prepare (double sampleRate, int)
{
    rate = sampleRate;
    // A tenth of a second leaves ample room above the longest spring, 41.3 ms, and its small
    // modulation swing.
    for (auto& spring : springs)
        spring.ring.setSize (ringLength (0.1, rate));
    preDelay.prepare (rate, 1.55);
    mix.prepare (rate, 0.03);
    // Filter coefficients depend on the rate, so the next render must rebuild them even if the
    // controls have not moved.
    toneKnown = false;
    reset();
}

void SpringReverb::reset()
{
    for (auto& spring : springs)
    {
        spring.ring.clear();
        for (auto& section : spring.dispersion)
            section.fill (0.0f);
        for (auto* filter : { &spring.loopLowPass, &spring.inputHighPass, &spring.inputLowPass })
            filter->reset();
        spring.loopFeedback = 0.0f;
    }
    for (auto* filter : { &highPassL, &highPassR, &shelfL, &shelfR })
        filter->reset();
    preDelay.reset();
    modulationPhase = 0.0;
}

void SpringReverb::updateTone (float tone, float lowEnd)
{
    // Compare both controls themselves: a combined key could make two settings look alike.
    if (toneKnown && tone == lastTone && lowEnd == lastLowEnd)
        return;
    toneKnown = true;
    lastTone = tone;
    lastLowEnd = lowEnd;

    const double t = tone / 100.0;
    const double b = lowEnd / 100.0;
    // More low end lowers the cutoff exponentially, from 320 Hz at b = 0 to 320 * 0.1875 = 60 Hz
    // at b = 1.
    const double highPassHz = 320.0 * std::pow (0.1875, b);
    const auto inputLowPass = cookbook::lowPass (rate, 4200.0 + 2500.0 * t, 0.6);
    const auto inputHighPass = cookbook::highPass (rate, highPassHz, 0.6);
    // This filter sits inside the loop, so its damping builds up with every pass. The cutoff runs
    // from 2200 Hz to 7040 Hz.
    const auto loopLowPass = cookbook::lowPass (rate, 2200.0 * std::pow (3.2, t), 0.6);
    for (auto& spring : springs)
    {
        spring.inputLowPass.setCoefficients (inputLowPass);
        spring.inputHighPass.setCoefficients (inputHighPass);
        spring.loopLowPass.setCoefficients (loopLowPass);
    }
    const auto outputHighPass = cookbook::highPass (rate, 0.7 * highPassHz, 0.6);
    // The shelf gain runs from -6 dB to +6 dB and is flat at tone 50.
    const auto outputShelf = cookbook::highShelf (rate, std::min (2500.0, 0.49 * rate), 0.7, 12.0 * t - 6.0);
    highPassL.setCoefficients (outputHighPass);
    highPassR.setCoefficients (outputHighPass);
    shelfL.setCoefficients (outputShelf);
    shelfR.setCoefficients (outputShelf);
}

void SpringReverb::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    updateTone (value (reverbParam::tone), value (reverbParam::lowEnd));

    const float springsValue = value (reverbParam::spring::springs);
    // The choice values 0, 1 and 2 mean one, two and three springs. Both ends are limited, so
    // numSprings can index the arrays; 2L matches the long that lround returns, as std::min needs
    // equal types.
    const int numSprings = springsValue < 0.0f ? 1 : (int) std::min (std::lround (springsValue), 2L) + 1;
    const float drive = dwellDrive[(size_t) std::clamp ((int) std::lround (value (reverbParam::spring::dwell)), 0, 3)];
    // Makes up for only part of the drive. At drive 6 quiet signals still gain 6 / 2.45 = 2.45
    // times, while the saturated peak falls to about 0.41.
    const float driveCompensation = 1.0f / std::sqrt (drive);
    const double decaySeconds = std::max (value (reverbParam::decay) * 1.25, 0.2);
    std::array<float, maxSprings> loopGain {};
    std::array<double, maxSprings> springSamples {};
    for (size_t k = 0; k < (size_t) maxSprings; ++k)
    {
        // The gain per pass that brings the loop down by 60 dB in decaySeconds, counting a pass as
        // the spring length plus 4 ms. For 41.3 ms and 2 s this is 10^(-3 * 45.3 / 2000), about
        // 0.855. The exponent is negative, so the gain stays below 1.
        loopGain[k] = (float) std::pow (10.0, -3.0 * (lengthsMs[k] + 4.0) / (1000.0 * decaySeconds));
        springSamples[k] = lengthsMs[k] * 0.001 * rate;
    }
    const double preDelaySamples = value (reverbParam::predelay) * 0.001 * rate;
    // A relative swing of the delay time; the constant part keeps the springs moving slightly even
    // with modulation at zero.
    const double modDepth = value (reverbParam::mod) / 100.0 * 0.004 + 0.0008;
    const float outputScale = numSprings == 3 ? 1.03f : 1.13f;
    const double phaseStep = juce::MathConstants<double>::twoPi * 0.9 / rate;
    mix.setTargetPercent (value (reverbParam::mix));

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    for (int n = 0; n < numSamples; ++n)
    {
        modulationPhase += phaseStep;
        if (modulationPhase > juce::MathConstants<double>::twoPi)
            modulationPhase -= juce::MathConstants<double>::twoPi;

        const float xL = left[n];
        const float xR = stereo ? right[n] : xL;
        float pL = xL, pR = xR;
        preDelay.process (pL, pR, preDelaySamples);

        const float u = std::tanh (0.5f * (pL + pR) * drive) * driveCompensation;

        std::array<float, maxSprings> out {};
        for (int k = 0; k < numSprings; ++k)
        {
            auto& spring = springs[(size_t) k];
            float v = spring.inputLowPass.process (spring.inputHighPass.process (u)) + loopGain[(size_t) k] * spring.loopFeedback;

            // (z^-2 - 0.62) / (1 - 0.62 z^-2), fourteen times: the dispersion that makes the chirp.
            for (auto& s : spring.dispersion)
            {
                // s[0] and s[1] hold the last two inputs, s[2] and s[3] the last two outputs,
                // newest first. The older entry of each pair must be moved before the newer one is
                // overwritten.
                const float y = -0.62f * v + s[1] + 0.62f * s[3];
                s[1] = s[0];
                s[0] = v;
                s[3] = s[2];
                s[2] = y;
                v = y;
            }

            // The offset of 2.1 radians per spring keeps their modulation apart, and the floor
            // keeps the read at least two samples back.
            const double delay = std::max (2.0, springSamples[(size_t) k] * (1.0 + modDepth * std::sin (modulationPhase + 2.1 * k)));
            const float tap = spring.ring.read (delay);
            // Storing the saturated value bounds the ring's contents to between -1 and 1, so the
            // loop cannot run away. The filtered tap kept below enters only at the next sample.
            spring.ring.write (std::tanh (v));
            spring.loopFeedback = spring.loopLowPass.process (tap);
            out[(size_t) k] = tap;
        }

        // One spring feeds both sides, two take a side each, and a third is added to both at half
        // level.
        float springL = out[0], springR = out[0];
        if (numSprings >= 2)
            springR = out[1];
        if (numSprings == 3)
        {
            springL += 0.5f * out[2];
            springR += 0.5f * out[2];
        }
        const float wL = shelfL.process (highPassL.process (springL));
        const float wR = shelfR.process (highPassR.process (springR));

        const auto gains = mix.next();
        const float wet = gains.wet * outputScale;
        const float dry = gains.dry;

        if (stereo)
        {
            left[n] = xL * dry + wL * wet;
            right[n] = xR * dry + wR * wet;
        }
        else
        {
            left[n] = xL * dry + (wL + wR) * 0.5f * wet;
        }
    }
}
} // namespace rig
