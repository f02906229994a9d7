/*
 * Runs a mono signal through an input filter and bright shelf, then through the clipping stages at
 * the oversampled rate, then through closing filters and the level. `prepare` sets the fixed
 * cutoffs and ramp lengths. `process` first has `applySettings` turn the stored knobs into filter
 * designs and gain targets, then gives the upsampled block to `runOversampled`. Filter states, the
 * sag envelope and the last output carry over between blocks until `reset` clears them.
 */
#include "rig/blocks/amp/engine/TubeAmp.h"

#include "rig/dsp/FastMath.h"
#include "rig/dsp/Gain.h"
#include "rig/dsp/TriodeCurve.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    constexpr int oversamplingLog2 = 2;
    constexpr double outputFilterQ = 0.6;
    constexpr double brightShelfSlope = 0.7;

    // Each triode stage idles at its bias point; what it outputs there is subtracted so that silence stays
    // silence, and the subtraction also turns the stage's polarity round, as a real common-cathode stage does.
    constexpr float stage1Bias = 0.08f, stage2Bias = 0.05f;
    // Taken from `fastmath::tanh`, while the stages run `triodeCurve`: silence gives exactly zero
    // only where the two agree at the bias, so change them together.
    const float stage1Rest = fastmath::tanh (stage1Bias);
    const float stage2Rest = fastmath::tanh (stage2Bias);

    float knob (float value) noexcept { return std::clamp (value / 10.0f, 0.0f, 1.0f); }
} // namespace

TubeAmp::TubeAmp (const Voicing& v) : voicing (v), stack (v.toneStack)
{
}

void TubeAmp::prepare (double newHostRate, int maxBlockSize)
{
    hostRate = newHostRate;
    oversampler.prepare (1, oversamplingLog2, true, std::max (maxBlockSize, 1));
    // Read after the oversampler is prepared, since the filters and ramps below are built on this
    // rate.
    overRate = hostRate * oversampler.factor();

    stack.prepare (overRate);
    inputHighPass.setCutoff (voicing.inputHighPassHz, hostRate);
    stage1Coupling.setCutoff (20.0, overRate);
    stage2Coupling.setCutoff (20.0, overRate);
    dcBlocker.setCutoff (15.0, overRate);
    stage1Smoothing.setCutoff (14000.0, overRate);
    stage2Smoothing.setCutoff (12000.0, overRate);
    outputHighPass.setCoefficients (cookbook::highPass (hostRate, voicing.outputHighPassHz, outputFilterQ));
    outputLowPass.setCoefficients (cookbook::lowPass (hostRate, voicing.outputLowPassHz, outputFilterQ));

    // The power supply's sag follows the playing in a few milliseconds and recovers over a breath.
    attack = (float) std::exp (-1.0 / (overRate * 0.004));
    // Both constants count oversampled samples: at 192 kHz the attack's 4 ms are 768 of them and
    // the release's 150 ms are 28800.
    release = (float) std::exp (-1.0 / (overRate * 0.15));

    // The three gains inside the oversampled loop step once per oversampled sample and the output
    // gain once per host sample, so each ramp counts its own rate to last equally long.
    const int overRamp = (int) std::floor (overRate * levelRampSeconds);
    drive.reset (overRamp);
    secondStage.reset (overRamp);
    master.reset (overRamp);
    output.reset ((int) std::floor (hostRate * levelRampSeconds));

    // Makes the next `applySettings` design the cut and bright filters even with unmoved knobs,
    // since their coefficients depend on the rate.
    appliedValid = false;
    reset();
}

void TubeAmp::reset() noexcept
{
    oversampler.reset();
    stack.reset();
    for (auto* onePole : { &inputHighPass, &stage1Coupling, &stage2Coupling, &dcBlocker, &stage1Smoothing,
                           &stage2Smoothing, &cut })
        onePole->reset();
    for (auto* biquad : { &bright, &outputHighPass, &outputLowPass })
        biquad->reset();
    envelope = 0.0f;
    previousOutput = 0.0f;
}

void TubeAmp::applySettings() noexcept
{
    // The corner falls by equal ratios as the knob turns: 18 kHz at 0, about 5.2 kHz at 5 and 1.5
    // kHz at 10.
    if (! appliedValid || settings.cut != applied.cut)
    {
        const float x = std::clamp (settings.cut / 10.0f, 0.0f, 1.0f);
        cut.setCutoff (18000.0 * std::pow (1.0 / 12.0, (double) x), overRate);
    }

    // With a 10 dB `brightBoostDb`, the boost is 10 dB at volume 0, 5.75 at 5 and 1.5 at 10.
    if (! appliedValid || settings.volume != applied.volume || settings.bright != applied.bright)
    {
        // The bright capacitor bypasses the volume pot, so it lifts the treble most with the volume low.
        const double boostDb =
            settings.bright ? ((double) settings.volume * -0.85 / 10.0 + 1.0) * voicing.brightBoostDb : 0.0;
        // Without boost the cookbook's shelf is the identity, so the signal passes bit for bit.
        bright.setCoefficients (cookbook::highShelf (hostRate, voicing.brightHz, brightShelfSlope, boostDb));
    }

    // The taper below takes 0 to 0, a half turn to 9 / 99, about 0.09, and a full turn to 1.
    const float bassTurn = knob (settings.bass);
    stack.setPots ({ knob (settings.treble),
                     voicing.hasMiddle ? knob (settings.middle) : std::clamp (voicing.fixedMiddle, 0.0f, 1.0f),
                     // An audio-taper pot: a tenth of its travel at mid-turn.
                     (std::pow (10.0, 2.0 * bassTurn) - 1.0) / 99.0 });

    applied = settings;
    appliedValid = true;

    // Squaring this distance from full makes the master fall slowly near the top: 7.5 dB down at 5
    // and 30 dB down at 0, so the lowest setting is quiet but not mute.
    const float masterDown = settings.master < 0.0f ? 1.0f : 1.0f - std::min (settings.master, 10.0f) / 10.0f;
    // Interpolated in decibels, so equal turns of the volume multiply the gain by equal factors.
    drive.setTargetValue (juce::Decibels::decibelsToGain (voicing.driveAtZeroDb + (voicing.driveAtTenDb - voicing.driveAtZeroDb) * knob (settings.volume)));
    secondStage.setTargetValue (juce::Decibels::decibelsToGain (voicing.secondStageDb));
    master.setTargetValue (juce::Decibels::decibelsToGain (voicing.masterAtTenDb - 30.0f * masterDown * masterDown));
    output.setTargetValue (juce::Decibels::decibelsToGain (settings.levelDb + voicing.outputTrimDb));
}

void TubeAmp::process (float* samples, int numSamples) noexcept
{
    if (numSamples <= 0 || numSamples > oversampler.maxBlock())
        return;
    const juce::ScopedNoDenormals noDenormals;

    applySettings();

    for (int i = 0; i < numSamples; ++i)
        samples[i] = bright.process (inputHighPass.highPass (samples[i]));

    float* channels[] = { samples };
    const auto up = oversampler.upsample (channels, 1, numSamples);
    // Works in place on the oversampled block, from which `downsample` then makes the host-rate
    // samples.
    runOversampled (up.getChannelPointer (0), (int) up.getNumSamples());
    oversampler.downsample (channels, 1, numSamples);

    outputHighPass.process (samples, numSamples);
    outputLowPass.process (samples, numSamples);
    if (output.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= output.getNextValue();
    else
        juce::FloatVectorOperations::multiply (samples, output.getTargetValue(), numSamples);
}

void TubeAmp::runOversampled (float* x, int count) noexcept
{
    // The loop multiplies this by a squared tanh, which lies between 0 and 1, so the even term
    // adds at most half the voicing's weight.
    const float asymmetry = 0.5f * voicing.asymmetry;
    const float feedback = voicing.negativeFeedback;
    const float sag = voicing.sagDepth;

    // Copies keep the states in registers through the loop, where the samples could otherwise alias them;
    // written back after it.
    auto coupling1 = stage1Coupling, smoothing1 = stage1Smoothing, coupling2 = stage2Coupling,
         smoothing2 = stage2Smoothing, cutFilter = cut, blocker = dcBlocker;
    auto network = stack;
    auto driveGain = drive, secondGain = secondStage, masterGain = master;
    float env = envelope, previous = previousOutput;

    for (int i = 0; i < count; ++i)
    {
        float u = stage1Rest - triodeCurve (x[i] * driveGain.getNextValue() + stage1Bias);
        // The high-pass takes off the offset that uneven clipping leaves, before it can shift the
        // next stage's working point.
        const float y1 = smoothing1.lowPass (coupling1.highPass (u));

        const auto toned = (float) network.process (y1);

        u = stage2Rest - triodeCurve (toned * secondGain.getNextValue() + stage2Bias);
        const float y3 = cutFilter.lowPass (smoothing2.lowPass (coupling2.highPass (u)));

        // With a sag depth of 0.32, an envelope of 0.5 gives a ceiling of 0.84 and a full one
        // 0.68. The cap at 1 keeps it above zero for depths below 1, which the division below
        // needs.
        const float ceiling = 1.0f - sag * std::min (env, 1.0f);
        // The feedback is the output of one oversampled sample earlier, so the loop needs no
        // equation solved within a sample.
        const float p = y3 * masterGain.getNextValue() - feedback * previous;
        const float even = fastmath::tanh (p);
        // Dividing by the ceiling inside and multiplying outside keeps the gain for small signals
        // the same at any sag; only the limit drops. The squared term pushes both half-waves the
        // same way, which makes the clipping uneven.
        const float powered = ceiling * fastmath::tanh ((p + asymmetry * even * even) / ceiling);

        // Removes the offset the even term adds, before the sample reaches the feedback and the
        // envelope.
        const float o = blocker.highPass (powered);
        previous = o;
        const float level = std::abs (o);
        // A rising level uses the faster constant and a falling one the slower. The new envelope
        // sets the ceiling from the next sample on.
        const float g = level > env ? attack : release;
        env = g * env + (1.0f - g) * level;
        x[i] = o;
    }

    // Every copy the loop advances needs its line here, or the next block would start from stale
    // states and jump at the border.
    stage1Coupling = coupling1;
    stage1Smoothing = smoothing1;
    stage2Coupling = coupling2;
    stage2Smoothing = smoothing2;
    cut = cutFilter;
    dcBlocker = blocker;
    stack = network;
    drive = driveGain;
    secondStage = secondGain;
    master = masterGain;
    envelope = env;
    previousOutput = previous;
}
} // namespace rig
