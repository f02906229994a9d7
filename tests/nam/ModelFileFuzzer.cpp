// Feeds arbitrary bytes to the model loader as a file with the extension given at compile time (.nam; the
// engine reads no audio file, the capture block's WAV path has a fuzzer of its own): any input must end in a model or an exception, never in a crash, a hang or a huge allocation.
// A model that loads is also prepared and run, since a file decides the sizes its model works with.
#include "NamTestSupport.h"

#include "nam/get_dsp.h"
#include "tests/support/FuzzCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::vector<std::string> nam_seeds()
{
    const auto layer = nam_test::small_wavenet_layer();
    std::vector<std::string> seeds;
    for (const auto& model : nam_test::small_models())
        seeds.push_back (model.dump());

    // WaveNet shapes that ask for far more than their few weights could fill: every size the file decides.
    const auto hugeLayer = [&layer] (const char* key, const nlohmann::json& value) {
        auto changed = layer;
        changed[key] = value;
        return nam_test::model_json ("WaveNet", { { "layers", { changed } }, { "head_scale", 0.5 } },
                                     std::vector<float> (24, 0.1f))
            .dump();
    };
    for (const auto& [key, value] : { std::pair<const char*, nlohmann::json> { "channels", 1000000 },
                                      { "channels", 2147483647 },
                                      { "bottleneck", 1000000 },
                                      { "head_size", 1000000 },
                                      { "kernel_size", 1000000000 },
                                      { "dilations", { 1, 1000000000 } },
                                      { "dilations", { 1 << 20, 1 << 20 } },
                                      { "gated", true },
                                      { "head1x1", { { "active", true }, { "out_channels", 1000000 }, { "groups", 1 } } },
                                      { "slimmable", { { "method", "slice_channels_uniform" } } } })
        seeds.push_back (hugeLayer (key, value));
    seeds.push_back (nam_test::model_json ("WaveNet",
                                           { { "layers", { layer } },
                                             { "head_scale", 0.5 },
                                             { "head", { { "channels", 1000000 }, { "out_channels", 1 }, { "kernel_sizes", { 1000000 } }, { "activation", "Tanh" } } } },
                                           std::vector<float> (24, 0.1f))
                         .dump());
    // The reader keeps the last of a key given twice.
    seeds.push_back (R"({"version": "0.5.0", "architecture": "WaveNet", "config": {"layers": [{"input_size": 1,
        "condition_size": 1, "head_size": 1, "channels": 2, "kernel_size": 2, "dilations": [1, 2], "activation": "Tanh",
        "gated": false, "head_bias": false, "channels": 1000000000}], "head_scale": 0.5}, "weights": [0.1, 0.2]})");
    seeds.push_back (nam_test::model_json ("LSTM", { { "num_layers", 1 }, { "input_size", 1000000 }, { "hidden_size", 1000000 } }, { 0.1f }).dump());
    seeds.push_back (nam_test::model_json ("ConvNet", { { "channels", 1000000 }, { "dilations", { 1, 1000000000 } }, { "batchnorm", false }, { "activation", "Tanh" } }, { 0.1f }).dump());
    // A version of tens of thousands of digits, and weights at and beyond the edge of float's range.
    auto longVersion = nam_test::linear_json ({ 1.0f, 0.5f });
    longVersion["version"] = std::string (60000, '1') + ".0.0";
    seeds.push_back (longVersion.dump());
    seeds.push_back (R"({"version": "0.5.0", "architecture": "Linear", "config": {"receptive_field": 3, "bias": false},
        "weights": [3e38, -3e38, 1e308]})");
    return seeds;
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    // An empty corpus starts from a few well-formed files, so the run reaches past the headers in its short time.
    for (int i = 1; i < *argc; ++i)
        if ((*argv)[i][0] != '-')
            testing_support::seedEmptyCorpus ((*argv)[i], nam_seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/tarvolen-fuzz-" + std::to_string (getpid()) + TARVOLEN_FUZZ_EXTENSION;
    {
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
    }
    try
    {
        auto model = nam::get_dsp (std::filesystem::path (path), nam::DspLoadOptions { .prewarm_on_reset = false });
        model->Reset (48000.0, 64);
        std::vector<std::vector<float>> inputs (static_cast<size_t> (model->GetInputChannelCount()),
                                                std::vector<float> (64, 0.25f));
        std::vector<std::vector<float>> outputs (static_cast<size_t> (model->GetOutputChannelCount()),
                                                 std::vector<float> (64));
        std::vector<float*> in, out;
        for (auto& c : inputs)
            in.push_back (c.data());
        for (auto& c : outputs)
            out.push_back (c.data());
        model->process (in.data(), out.data(), 64);
        model->process (in.data(), out.data(), 17);
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
