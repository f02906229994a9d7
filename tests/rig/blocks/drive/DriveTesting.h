#pragma once

#include "rig/blocks/drive/DriveBlock.h"
#include "rig/dsp/Biquad.h"
#include "tests/rig/blocks/Setting.h"
#include "tests/rig/blocks/TailTypes.h"

#include <cmath>
#include <vector>

namespace drivetest
{
/** The eleven drive and boost types. */
inline const char* const driveTypes[] = { "od_wanderer", "od_kilt10",   "od_kiltv2",  "od_benson",
                                          "od_glory",    "od_moonshine", "od_protein", "boost_spark",
                                          "boost_ep",    "boost_germanium", "boost_katana" };

/** A catalogue-free type for test drives: only "canais", defaulting to mono. */
const rig::BlockType& probeType();

/**
    A drive whose hooks do nothing but scale by `gain` in `shape`: what remains of its output is the
    framework's own work (oversampler and DC blocker), the reference a drive with its stages off must match.
*/
class ProbeDrive : public rig::DriveBlock
{
public:
    explicit ProbeDrive (float shapeGain = 1.0f);

    float gain;

private:
    void shape (int channel, float* samples, int numSamples) override;
};

using blocktest::Setting;

/** A prepared block of a catalogue type with `settings` applied by parameter id. */
std::unique_ptr<rig::FxBlock> makeDrive (const char* typeId, const std::vector<Setting>& settings = {},
                                         double sampleRate = 48000.0, int maxBlock = 256);

/** Runs `input` through the block on both channels, in buffers of `blockSize`; the left output. */
std::vector<float> run (rig::Block& block, const std::vector<float>& input, int blockSize = 256);

std::vector<float> sine (double hz, float amplitude, int numSamples, double sampleRate = 48000.0);

/** The amplitude of the component at `hz` over the last `length` samples of `x`. */
double amplitudeAt (const std::vector<float>& x, double hz, int length, double sampleRate = 48000.0);

float peak (const std::vector<float>& x, int from);

/** The level in dB of a note of `hz` through a fresh block of `typeId`, quiet enough to stay far below every
    clipper: what the block's filters and gains make of it. */
double quietDb (const char* typeId, const std::vector<Setting>& settings, double hz, double sampleRate = 48000.0);

/** The gain in dB of a biquad design at `hz`. */
double designDb (const rig::BiquadCoefficients& design, double hz, double sampleRate);
} // namespace drivetest
