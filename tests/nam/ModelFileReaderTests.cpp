// A model file is read without a document tree of all of it: what the engine never reads costs next to nothing,
// a file far larger than any capture is refused unread, and every model, nested ones included, loads from its
// file exactly as from its JSON.
#include "NamTestSupport.h"

#include "nam/get_dsp.h"
#include "nam/limits.h"
#include "nam/load_failure.h"
#include "nam/validation.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
using json = nlohmann::json;
using nam_test::TempFolder;

std::string repeated (const std::string& piece, size_t times)
{
    std::string text;
    text.reserve ((piece.size() + 2) * times);
    for (size_t i = 0; i < times; ++i)
        text += (i > 0 ? ", " : "") + piece;
    return text;
}

/** A linear capture of a thousand weights with `member` (JSON text of "key": value) ahead of its other members. */
std::string capture_with (const std::string& member)
{
    const auto model = nam_test::linear_json (std::vector<float> (1000, 0.001f)).dump();
    return "{" + member + ", " + model.substr (1);
}

nam::DspLoadOptions without_prewarm()
{
    nam::DspLoadOptions options;
    options.prewarm_on_reset = false;
    return options;
}

/** The bytes a load of the file asks for, freed or not, and the model it made. */
std::pair<size_t, std::unique_ptr<nam::DSP>> load_counting (const std::filesystem::path& path)
{
    const testing_support::ScopedAllocationCounter counter;
    auto model = nam::get_dsp (path, without_prewarm());
    return { counter.bytesAskedFor(), std::move (model) };
}

// A capture padded with metadata once cost 25 times the padding (every empty object a tree node of its own: 5 GB
// for 105 MB) and a long string seven times its length. Now what the engine never reads is checked as JSON and
// dropped, and the calibration numbers among the padding still count. What is left is the JSON library's reader:
// it keeps the text of a run of brackets, and a string twice while it is read, each in a buffer grown by
// doubling; it frees them as it goes on. (Bytes asked for, freed or not: a bound on the peak.)
TEST (ModelFileReading, PaddingTheEngineNeverReadsCostsAboutItsSizeAtMost)
{
    const std::string loudness = "\"loudness\": -20.5";
    struct Case
    {
        const char* name;
        std::string member;
        double bytesAskedPerByte;
    };
    const Case cases[] = {
        { "metadata of 400,000 empty objects", "\"metadata\": {" + loudness + ", \"junk\": [" + repeated ("{}", 400000) + "]}", 3.0 },
        { "metadata of 100,000 keys", "\"metadata\": {" + repeated ("\"key\": [[]]", 100000) + ", " + loudness + "}", 3.0 },
        { "an unknown member of 400,000 empty arrays", "\"training\": [" + repeated ("[]", 400000) + "], \"metadata\": {" + loudness + "}", 3.0 },
        { "metadata of a 3 MB string", "\"metadata\": {\"notes\": \"" + std::string (3 << 20, 'a') + "\", " + loudness + "}", 6.0 },
    };
    TempFolder folder;
    const auto plain = folder.write ("plain.nam", capture_with ("\"metadata\": {" + loudness + "}"));
    const auto plainBytes = std::filesystem::file_size (plain);
    const auto plainAsked = load_counting (plain).first;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder.write ("padded.nam", capture_with (c.member));
        const auto padding = static_cast<double> (std::filesystem::file_size (path) - plainBytes);
        const auto [asked, model] = load_counting (path);
        ASSERT_NE (model, nullptr);
        EXPECT_LT (static_cast<double> (asked) - static_cast<double> (plainAsked), c.bytesAskedPerByte * padding)
            << "bytes asked for beyond the same capture unpadded, for " << padding << " bytes of padding";
        ASSERT_TRUE (model->HasLoudness());
        EXPECT_EQ (model->GetLoudness(), -20.5);
    }
}

// No capture comes near 64 MB: a larger file is refused by its size before a byte of it is read, and the message
// names it. (Sparse files: the size is what counts, and they cost no disk.)
TEST (ModelFileReading, AFileLargerThanAnyCaptureIsRefusedUnread)
{
    TempFolder folder;
    const auto limit = static_cast<std::uintmax_t> (nam::limits::MAX_MODEL_FILE_BYTES);
    const auto huge = folder.write ("huge.nam", "{\"metadata\": \"");
    std::filesystem::resize_file (huge, limit + 1);

    size_t asked = 0;
    std::string message;
    {
        const testing_support::ScopedAllocationCounter counter;
        message = nam_test::error_of ([&] { nam::get_dsp (huge); });
        asked = counter.bytesAskedFor();
    }
    EXPECT_EQ (message, "Could not validate .nam file [" + huge.string() + "]: the file (67108865 bytes) is above the size limit of 67108864 bytes.");
    EXPECT_LT (asked, size_t { 64 } << 10);
    EXPECT_EQ (nam::classify_load_failure (std::runtime_error (message)).kind, nam::LoadFailureKind::tooLarge);

    // At the limit the file is read, and fails for what it holds.
    std::filesystem::resize_file (huge, limit);
    const auto atTheLimit = nam_test::error_of ([&] { nam::get_dsp (huge); });
    EXPECT_NE (atTheLimit.find ("not JSON"), std::string::npos) << atTheLimit;
}

// The reader keeps weights as floats and settings as JSON; every model, and every fault in one, reads from its
// file as it does from its JSON: the same output, or the same message.
TEST (ModelFileReading, AFileLoadsAsItsJsonDoes)
{
    const auto lstm = nam_test::model_json ("LSTM", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 2 } },
                                            nam_test::random_weights (39, 7, 0.5f));
    auto calibratedLinear = nam_test::linear_json ({ 0.5f, -0.25f, 0.125f });
    calibratedLinear["metadata"] = { { "loudness", -7.0 }, { "input_level_dbu", 9.5 }, { "gear_type", "amp" } };
    const auto chain = nam_test::model_json ("Sequential", { { "models", { lstm, calibratedLinear } } }, {});
    const auto container = nam_test::model_json (
        "SlimmableContainer", { { "submodels", { { { "max_value", 0.5 }, { "model", lstm } }, { { "max_value", 1.0 }, { "model", chain } } } } }, {});
    const auto with = [] (json model, const json::json_pointer& at, json value) {
        model[at] = std::move (value);
        return model;
    };
    const json::json_pointer nestedWeights ("/config/models/0/weights");
    struct Case
    {
        const char* name;
        json model;
    };
    const Case cases[] = {
        { "calibrated linear", calibratedLinear },
        { "chain", chain },
        { "container", container },
        { "top-level weights holding a string", with (calibratedLinear, json::json_pointer ("/weights/1"), "x") },
        { "top-level weights an object", with (calibratedLinear, json::json_pointer ("/weights"), json { { "a", 1 } }) },
        { "top-level weights a number", with (calibratedLinear, json::json_pointer ("/weights"), 3) },
        { "top-level weights beyond float", with (calibratedLinear, json::json_pointer ("/weights/0"), 1e308) },
        { "nested weights holding an array", with (chain, json::json_pointer ("/config/models/0/weights/3"), json::array ({ 1 })) },
        { "nested weights beyond float", with (chain, json::json_pointer ("/config/models/0/weights/0"), -1e300) },
        { "nested weights null", with (chain, nestedWeights, nullptr) },
        { "nested loudness a string", with (chain, json::json_pointer ("/config/models/1/metadata/loudness"), "loud") },
        { "loudness an object", with (calibratedLinear, json::json_pointer ("/metadata/loudness"), json::object()) },
        { "metadata not an object", with (calibratedLinear, json::json_pointer ("/metadata"), json::array ({ 1, 2 })) },
        { "integer weights", with (calibratedLinear, json::json_pointer ("/weights"), json::array ({ 1, -2, 3 })) },
    };
    TempFolder folder;
    const auto outcome = [] (const std::function<std::unique_ptr<nam::DSP>()>& load) {
        std::string result;
        const auto error = nam_test::error_of ([&] {
            auto model = load();
            model->Reset (48000.0, 64);
            for (const float sample : nam_test::run (*model, { 1.0f, 0.0f, 0.5f, -0.25f, 0.0f, 0.0f }, { 6 }))
                result += std::to_string (sample) + " ";
            if (model->HasLoudness())
                result += "loudness " + std::to_string (model->GetLoudness());
            if (model->HasInputLevel())
                result += " input " + std::to_string (model->GetInputLevel());
        });
        return error.empty() ? result : "error: " + error;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder.write ("model.nam", c.model.dump());
        const auto fromJson = outcome ([&] { return nam::get_dsp (c.model, without_prewarm()); });
        EXPECT_EQ (outcome ([&] { return nam::get_dsp (path, without_prewarm()); }), fromJson);
        nam::dspData data;
        EXPECT_EQ (outcome ([&] { return nam::get_dsp (path, data, without_prewarm()); }), fromJson);
    }
}

// The settings are read as JSON values, tens of bytes each: a file may not make them millions.
// A network uses each weight once a frame: one whose weights pass the work limit is refused at the first weight
// past it, not after the rest of a file of up to 64 MB. An impulse response's taps are no such work, and a file
// that names its architecture only after its weights is left to the model's own check.
TEST (ModelFileReading, WeightsPastTheWorkLimitAreNotReadForANetwork)
{
    TempFolder folder;
    const auto weights = repeated ("0", static_cast<size_t> (nam::limits::MAX_WORK_PER_FRAME) + 1);
    const std::string lstm = "\"config\": {\"num_layers\": 3, \"input_size\": 1, \"hidden_size\": 256}";
    const std::string twoResponses = "\"config\": {\"receptive_field\": 524288, \"bias\": true, \"in_channels\": 1, \"out_channels\": 2}";
    struct Case
    {
        const char* name;
        std::string file;
        std::string message; // after the file's path; empty: loads
    };
    const Case cases[] = {
        { "an LSTM", "{\"version\": \"0.5.0\", \"architecture\": \"LSTM\", " + lstm + ", \"weights\": [" + weights + "]}",
          "]: LSTM: weights used every frame (1048577) is above the limit of 1048576" },
        { "an LSTM naming its architecture after its weights",
          "{\"version\": \"0.5.0\", " + lstm + ", \"weights\": [" + weights + "], \"architecture\": \"LSTM\"}",
          "LSTM: weight array too short (needs 1316609, has 1048577)" },
        { "two responses of half a million taps",
          "{\"version\": \"0.5.0\", \"architecture\": \"Linear\", " + twoResponses + ", \"weights\": [" + weights + ", 0]}", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder.write ("model.nam", c.file);
        const auto message = nam_test::error_of ([&] { nam::get_dsp (path, without_prewarm()); });
        if (c.message.empty())
            EXPECT_EQ (message, "");
        else
            EXPECT_TRUE (message.size() >= c.message.size() && message.compare (message.size() - c.message.size(), c.message.size(), c.message) == 0)
                << message;
    }
}

TEST (ModelFileReading, SettingsOfMoreValuesThanAnyModelHasAreRefused)
{
    TempFolder folder;
    const auto model = [] (size_t values) {
        return "{\"version\": \"0.5.0\", \"architecture\": \"Linear\", \"weights\": [1], \"config\": {\"receptive_field\": 1, "
               "\"bias\": false, \"padding\": [" + repeated ("0", values) + "]}}";
    };
    const auto limit = static_cast<size_t> (nam::limits::MAX_CONFIG_VALUES);
    EXPECT_NE (nam::get_dsp (folder.write ("full.nam", model (limit - 100)), without_prewarm()), nullptr);
    const auto over = folder.write ("over.nam", model (limit));
    EXPECT_EQ (nam_test::error_of ([&] { nam::get_dsp (over); }),
               "Invalid .nam file [" + over.string() + "]: the model's settings hold more than 65536 values.");
}
} // namespace
