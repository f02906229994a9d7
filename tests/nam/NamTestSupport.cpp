/*
 * Builds the inputs the model tests share and runs models over them. Bytes appends little-endian
 * fields, chunk and riff wrap them with their sizes, and pcm16_wav chains these into a whole WAV
 * file. The JSON helpers all end in model_json, and small_models combines their results into
 * nested models. TempFolder puts such data on disk for loaders that take a path, while error_of
 * and run turn a call's outcome into a value a test can compare.
 */
#include "NamTestSupport.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace nam_test
{
TempFolder::TempFolder()
{
    std::random_device seed;
    // Two random draws go into the name so that test programs running at once get folders of their
    // own.
    root = std::filesystem::temp_directory_path() / ("tarvolen-nam-" + std::to_string (seed()) + std::to_string (seed()));
    std::filesystem::create_directories (root);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing it, since an exception
    // leaving a destructor would end the program.
    std::filesystem::remove_all (root, ignored);
}

std::filesystem::path TempFolder::write (const std::string& name, const std::string& bytes) const
{
    return write (name, std::vector<std::uint8_t> (bytes.begin(), bytes.end()));
}

// An existing file of the same name is replaced, so a test can reuse one name for case after case.
// The stream is closed on return, before the caller can open the path.
std::filesystem::path TempFolder::write (const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    const auto path = file (name);
    std::ofstream stream (path, std::ios::binary);
    stream.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers both the
    // open and the write.
    if (! stream)
        throw std::runtime_error ("could not write " + path.string());
    return path;
}

// An empty result stands for success, so an exception with an empty message would look like none.
// Anything not derived from std::exception passes through to the caller.
std::string error_of (const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return {};
}

// Reads exactly four characters and appends no terminator, so a shorter id has to be padded with
// spaces, as in "fmt ".
Bytes& Bytes::text (const char* fourChars)
{
    for (int i = 0; i < 4; ++i)
        data.push_back (static_cast<std::uint8_t> (fourChars[i]));
    return *this;
}

// Low byte first, and bits above the sixteenth are dropped: 48000 (0xBB80) becomes 80 BB.
Bytes& Bytes::u16 (std::uint32_t value)
{
    data.push_back (static_cast<std::uint8_t> (value & 0xFF));
    data.push_back (static_cast<std::uint8_t> ((value >> 8) & 0xFF));
    return *this;
}

// The low half goes first, which keeps the whole value little-endian: 48000 becomes 80 BB 00 00.
Bytes& Bytes::u32 (std::uint32_t value)
{
    u16 (value & 0xFFFF);
    return u16 (value >> 16);
}

// The argument must not be this object's own data, because appending can move the buffer while it
// is being read.
Bytes& Bytes::raw (const std::vector<std::uint8_t>& bytes)
{
    for (auto byte : bytes)
        data.push_back (byte);
    return *this;
}

Bytes plain_format (int formatTag, int channels, std::uint32_t sampleRate, int bitsPerSample)
{
    // Bytes per frame over all channels: 16 bits in stereo give 2 * 2 = 4, and at 48000 Hz a byte
    // rate of 192,000. The division comes first, so bits beyond whole bytes are dropped.
    const auto blockAlign = static_cast<std::uint32_t> (bitsPerSample / 8 * channels);
    Bytes b;
    b.u16 (static_cast<std::uint32_t> (formatTag)).u16 (static_cast<std::uint32_t> (channels)).u32 (sampleRate);
    b.u32 (blockAlign * sampleRate).u16 (blockAlign).u16 (static_cast<std::uint32_t> (bitsPerSample));
    return b;
}

std::vector<std::uint8_t> riff (const Bytes& chunks)
{
    Bytes file;
    // The RIFF size leaves out its own 8 header bytes but counts the 4 of "WAVE", hence the + 4.
    file.text ("RIFF").u32 (static_cast<std::uint32_t> (chunks.data.size() + 4)).text ("WAVE").raw (chunks.data);
    return file.data;
}

Bytes chunk (const char* id, const std::vector<std::uint8_t>& body)
{
    Bytes b;
    b.text (id).u32 (static_cast<std::uint32_t> (body.size())).raw (body);
    // RIFF chunks start at even offsets. The pad byte is not counted in the size field: a 3-byte
    // body states 3 and takes 12 bytes with its header.
    if (body.size() % 2 == 1)
        b.data.push_back (0);
    return b;
}

std::vector<std::uint8_t> pcm16_wav (int channels, std::uint32_t sampleRate, const std::vector<std::int16_t>& samples)
{
    Bytes data;
    // The cast keeps the two's complement bits, so -1 is stored as FF FF. Samples are written in
    // the order given, and their number is not checked against the channel count.
    for (auto s : samples)
        data.u16 (static_cast<std::uint16_t> (s));
    Bytes chunks = chunk ("fmt ", plain_format (1, channels, sampleRate, 16).data);
    chunks.raw (chunk ("data", data.data).data);
    return riff (chunks);
}

nlohmann::json model_json (const std::string& architecture, nlohmann::json config, const std::vector<float>& weights)
{
    return { { "version", "0.5.0" }, { "architecture", architecture }, { "config", std::move (config) },
             { "weights", weights } };
}

nlohmann::json linear_json (const std::vector<float>& taps)
{
    // The receptive field is taken from the taps, so config and weights cannot disagree in length.
    return model_json ("Linear", { { "receptive_field", taps.size() }, { "bias", false } }, taps);
}

nlohmann::json small_wavenet_layer()
{
    return { { "input_size", 1 }, { "condition_size", 1 }, { "head_size", 1 }, { "channels", 2 },
             { "kernel_size", 2 }, { "dilations", { 1, 2 } }, { "activation", "Tanh" },
             { "gated", false }, { "head_bias", false } };
}

std::vector<nlohmann::json> small_models()
{
    // Two outputs of 3 taps each and a bias for each output make the 8 weights.
    nlohmann::json stereo = model_json (
        "Linear", { { "receptive_field", 3 }, { "bias", true }, { "in_channels", 1 }, { "out_channels", 2 }, { "implementation", "fft" } },
        { 0.5f, 0.25f, 0.1f, -0.5f, 0.2f, 0.0f, 0.1f, 0.2f });
    stereo["sample_rate"] = 44100;
    stereo["metadata"] = { { "loudness", -12.5 }, { "input_level_dbu", 12.0 }, { "output_level_dbu", nullptr } };
    const auto wavenet = model_json ("WaveNet", { { "layers", { small_wavenet_layer() } }, { "head_scale", 0.5 } },
                                     std::vector<float> (24, 0.1f));
    const auto lstm = model_json ("LSTM", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 2 } },
                                  std::vector<float> (39, 0.1f));
    const auto convnet = model_json (
        "ConvNet", { { "channels", 2 }, { "dilations", { 1, 2 } }, { "batchnorm", true }, { "activation", "ReLU" } },
        std::vector<float> (33, 0.1f));
    const auto chain = model_json ("Sequential", { { "models", { lstm, linear_json ({ 0.5f }) } } }, {});
    const auto container = model_json (
        "SlimmableContainer",
        { { "submodels", { { { "max_value", 0.5 }, { "model", convnet } }, { { "max_value", 1.0 }, { "model", chain } } } } }, {});
    // The LSTM and the ConvNet are not returned on their own; they are reached only through the
    // container, which makes a reader of these models go through nested ones.
    return { linear_json ({ 1.0f, 0.5f }), stereo, wavenet, container };
}
std::vector<float> random_weights (size_t count, unsigned seed, float limit)
{
    // The standard fixes the generator's sequence but not how the distribution maps it to floats,
    // so another standard library may give other weights for the same seed.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> value (-limit, limit);
    std::vector<float> weights (count);
    for (auto& w : weights)
        w = value (generator);
    return weights;
}

// The model is not reset here, so the caller prepares it first, and its state carries over from
// call to call. callSizes needs at least one positive entry, or the loop could not advance.
std::vector<float> run (nam::DSP& model, const std::vector<float>& input, const std::vector<int>& callSizes)
{
    // process takes pointers to non-const samples, so it works on a copy and the caller's input
    // stays as it was.
    std::vector<float> in = input;
    std::vector<float> out (input.size(), 0.0f);
    size_t done = 0;
    for (size_t call = 0; done < in.size(); ++call)
    {
        // The last call is cut to what is left: 7 samples with sizes { 3, 2 } run as 3, 2 and 2.
        const auto n = std::min<size_t> (static_cast<size_t> (callSizes[call % callSizes.size()]), in.size() - done);
        float* inputPointer = in.data() + done;
        float* outputPointer = out.data() + done;
        model.process (&inputPointer, &outputPointer, static_cast<int> (n));
        done += n;
    }
    return out;
}
} // namespace nam_test
