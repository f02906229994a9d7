#pragma once

#include "rig/blocks/amp/engine/ToneStack.h"
#include "rig/dsp/Biquad.h"
#include "rig/dsp/OnePole.h"
#include "rig/dsp/Oversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace rig
{
/**
    A modelled tube amplifier, mono: an input high-pass and bright shelf at the host rate, then at four
    times the rate two inverting triode stages with the passive tone stack between them, a cut filter, the
    master and a push-pull power stage whose ceiling sags with its output and which feeds back part of its
    output; then output filters and level back at the host rate. The voicing fixes the model; the block
    writes the knob settings before every call.
*/
class TubeAmp
{
public:
    /** What makes one amplifier model sound like itself. Gains in dB, frequencies in Hz. */
    struct Voicing
    {
        ToneStack::Components toneStack;
        bool hasMiddle;
        /** Where the middle pot sits, 0..1, on a model without a middle knob. */
        float fixedMiddle;
        float driveAtZeroDb, driveAtTenDb;
        float secondStageDb;
        float masterAtTenDb;
        /** Weight of the power stage's even-order term. */
        float asymmetry;
        /** Share of the previous output subtracted before the power stage. */
        float negativeFeedback;
        /** How far the power stage's ceiling drops at full envelope. */
        float sagDepth;
        /** Bright shelf boost at volume 0; it shrinks as the volume rises. */
        float brightBoostDb;
        float brightHz;
        float inputHighPassHz, outputHighPassHz, outputLowPassHz;
        float outputTrimDb;
    };

    /** The knobs: 0..10 except `levelDb`. */
    struct Settings
    {
        float volume = 5.0f, treble = 5.0f, middle = 5.0f, bass = 5.0f, master = 7.0f, cut = 0.0f;
        bool bright = false;
        float levelDb = 0.0f;
    };

    explicit TubeAmp (const Voicing& voicing);

    /** Builds the oversampler and every rate-dependent coefficient; never while processing. */
    void prepare (double hostRate, int maxBlockSize);
    /** Silences every filter, envelope and feedback state; coefficients, gains and settings stay. */
    void reset() noexcept;
    /** Processes in place on the audio thread without allocating. Before `prepare`, or for more
        samples than prepared, the samples pass untouched. */
    void process (float* samples, int numSamples) noexcept;

    /** The knob settings the next `process` applies. */
    void setSettings (const Settings& newSettings) noexcept { settings = newSettings; }
    /** Host-rate samples of delay the oversampler adds; known after `prepare`. */
    int latencySamples() const noexcept { return oversampler.latencySamples(); }

private:
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void applySettings() noexcept;
    void runOversampled (float* samples, int numSamples) noexcept;

    const Voicing voicing;
    Settings settings;
    Settings applied;
    bool appliedValid = false;

    double hostRate = 48000.0, overRate = 192000.0;
    Oversampler oversampler;
    ToneStack stack;

    OnePole inputHighPass;
    Biquad bright;
    OnePole stage1Coupling, stage2Coupling, dcBlocker, stage1Smoothing, stage2Smoothing, cut;
    Biquad outputHighPass, outputLowPass;

    float envelope = 0.0f, attack = 0.0f, release = 0.0f, previousOutput = 0.0f;
    Smoothed drive, secondStage, master, output;
};
} // namespace rig
