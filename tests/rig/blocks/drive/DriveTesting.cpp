/*
 * Shared helpers for the drive tests: they build a block, run a signal through it and measure the
 * result. The usual path is makeDrive, then run on a sine, then amplitudeAt on the settled end of
 * the output; quietDb does all of it in one call. designDb computes the matching figure directly
 * from filter coefficients, so tests can set measurement against theory.
 */
#include "tests/rig/blocks/drive/DriveTesting.h"

#include "rig/model/ParamBuilders.h"
#include "tests/support/TonePhasor.h"

#include <algorithm>
#include <complex>

namespace drivetest
{
const rig::BlockType& probeType()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid for each block made from it.
    static const rig::BlockType type = [] {
        rig::BlockType t;
        t.id = "test_drive";
        t.category = rig::Category::overdrive;
        t.params = { rig::channelsParam (false) };
        return t;
    }();
    return type;
}

ProbeDrive::ProbeDrive (float shapeGain) : DriveBlock (probeType()), gain (shapeGain)
{
}

void ProbeDrive::shape (int, float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] *= gain;
}

std::unique_ptr<rig::FxBlock> makeDrive (const char* typeId, const std::vector<Setting>& settings, double sampleRate,
                                         int maxBlock)
{
    auto block = tailtest::makeBlock (typeId, sampleRate, maxBlock);
    for (const auto& s : settings)
        tailtest::set (*block, s.id, s.value);
    return block;
}

std::vector<float> run (rig::Block& block, const std::vector<float>& input, int blockSize)
{
    const auto out = tailtest::run (
        block, (int) input.size(), [&] (int i) { return std::pair<float, float> { input[(size_t) i], input[(size_t) i] }; },
        blockSize);
    return { out.getReadPointer (0), out.getReadPointer (0) + out.getNumSamples() };
}

std::vector<float> sine (double hz, float amplitude, int numSamples, double sampleRate)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * i / sampleRate);
    return x;
}

double amplitudeAt (const std::vector<float>& x, double hz, int length, double sampleRate)
{
    // Needs length to be no more than x.size(), since the unsigned subtraction would wrap.
    return std::abs (capture_test::phasorAt (x, x.size() - (size_t) length, (size_t) length, hz, sampleRate));
}

float peak (const std::vector<float>& x, int from)
{
    float p = 0.0f;
    for (size_t i = (size_t) from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

double quietDb (const char* typeId, const std::vector<Setting>& settings, double hz, double sampleRate)
{
    constexpr float amplitude = 1.0e-5f;
    // A whole number of periods in about 0.2 s, so the note fits the window: 1000 Hz at 48 kHz
    // gives 200 periods, or 9600 samples. Below 2.5 Hz this rounds to no periods at all.
    const int length = (int) std::lround (std::round (hz * 0.2) * sampleRate / hz);
    // The extra half second comes before the measured window and lets the filters settle.
    const auto out = run (*makeDrive (typeId, settings, sampleRate), sine (hz, amplitude, (int) sampleRate / 2 + length, sampleRate));
    return juce::Decibels::gainToDecibels (amplitudeAt (out, hz, length, sampleRate) / amplitude);
}

double designDb (const rig::BiquadCoefficients& design, double hz, double sampleRate)
{
    // This is z to the power -1 on the unit circle, so the powers below are delays. At 0 Hz it
    // equals 1 and the gain is (b0 + b1 + b2) / (1 + a1 + a2).
    const auto z = std::polar (1.0, -2.0 * M_PI * hz / sampleRate);
    const auto numerator = (double) design.b0 + (double) design.b1 * z + (double) design.b2 * z * z;
    const auto denominator = 1.0 + (double) design.a1 * z + (double) design.a2 * z * z;
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}
} // namespace drivetest
