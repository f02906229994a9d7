#pragma once

#include "nam/model.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nam_test
{
/** A folder of its own under the system's temporary folder, removed with everything in it. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    std::filesystem::path file (const std::string& name) const { return root / name; }
    std::filesystem::path write (const std::string& name, const std::string& bytes) const;
    std::filesystem::path write (const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path root;
};

/** Little-endian byte assembly for hand-made RIFF files. */
struct Bytes
{
    std::vector<std::uint8_t> data;
    Bytes& text (const char* fourChars);
    Bytes& u16 (std::uint32_t value);
    Bytes& u32 (std::uint32_t value);
    Bytes& raw (const std::vector<std::uint8_t>& bytes);
};

/** A plain "fmt " chunk body (16 bytes) with a consistent byte rate and block alignment. */
Bytes plain_format (int formatTag, int channels, std::uint32_t sampleRate, int bitsPerSample);

/** RIFF/WAVE around the given chunk bytes, with the RIFF size taken from them. */
std::vector<std::uint8_t> riff (const Bytes& chunks);

/** A chunk with its header and, for an odd size, its pad byte. */
Bytes chunk (const char* id, const std::vector<std::uint8_t>& body);

/** A 16-bit PCM WAV file of the given interleaved samples. */
std::vector<std::uint8_t> pcm16_wav (int channels, std::uint32_t sampleRate, const std::vector<std::int16_t>& samples);

/** One layer array of a small WaveNet: one channel in, two inside, kernel 2, dilations 1 and 2 (24 weights). */
nlohmann::json small_wavenet_layer();

/** Small well-formed models: linear (one stereo and calibrated), WaveNet, and a container of a ConvNet and a chain
    of an LSTM and a linear model. Seeds for the fuzzers. */
std::vector<nlohmann::json> small_models();

/** A complete model object of the given architecture, config and weights (version 0.5.0). */
nlohmann::json model_json (const std::string& architecture, nlohmann::json config, const std::vector<float>& weights);

/** A one-input one-output Linear model object with the given taps and no bias. */
nlohmann::json linear_json (const std::vector<float>& taps);

/** The message of the exception of type E that `action` throws; "no error" when it throws none. */
template <typename E, typename Action>
std::string message_of (Action&& action)
{
    try
    {
        action();
    }
    catch (const E& e)
    {
        return e.what();
    }
    return "no error";
}

/** The message of the std::exception that `action` throws; empty when it throws none. */
std::string error_of (const std::function<void()>& action);

/** `count` weights drawn evenly from (-limit, limit) by a generator seeded with `seed`: the same on every run. */
std::vector<float> random_weights (size_t count, unsigned seed, float limit);

/** Runs a one-in one-out model over the input in calls of the given sizes, cycled; returns its output. */
std::vector<float> run (nam::DSP& model, const std::vector<float>& input, const std::vector<int>& callSizes);
} // namespace nam_test
