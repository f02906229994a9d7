#pragma once

// Renderings of the diffuse reverbs kept as probes and window energies (DiffuseReverbReference.cpp), made once
// from their first implementation at 48 kHz in buffers of `blockSize`.
namespace diffuse_reference
{
constexpr int blockSize = 64;
constexpr int length = 24576;
constexpr int settingCount = 6;
constexpr int inputCount = 2;
constexpr int probeCount = 192;
constexpr int windowLength = 2048;
constexpr int windowCount = length / windowLength;

/** Where probe `p` samples the output: every 128 samples, off the buffer edges. */
constexpr int probeIndex (int p)
{
    return p * 128 + 37;
}

struct Reference
{
    float probes[2][probeCount];
    double energies[2][windowCount];
};

/** One per setting and input, the inputs of a setting side by side. */
extern const Reference references[settingCount * inputCount];
} // namespace diffuse_reference
