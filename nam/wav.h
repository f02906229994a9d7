#pragma once

#include <filesystem>
#include <vector>

namespace nam::detail
{
/**
    Reads a mono or stereo RIFF/WAVE impulse response (PCM 16/24/32-bit or IEEE float 32-bit, plain or
    extensible). Returns the samples channel after channel; writes the rate and channel count only on success.
*/
std::vector<float> load_wav_ir (const std::filesystem::path& path, double& sample_rate, int& channels);
} // namespace nam::detail
