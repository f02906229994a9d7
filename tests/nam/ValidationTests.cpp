#include "NamTestSupport.h"

#include "nam/get_dsp.h"
#include "nam/linear.h"
#include "nam/lstm.h"
#include "nam/partitioned_convolution.h"
#include "nam/validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using nam_test::TempFolder;
using json = nlohmann::json;

/** The model file read as a load reads it, before its model is built. */
nam::dspData read_file (const std::filesystem::path& path, const std::function<bool()>& stopWhen = {})
{
    nam::dspData data;
    nam::read_nam_file (path, data, nam::StopQuestion (stopWhen));
    return data;
}

std::string validation_error (const std::filesystem::path& path)
{
    return nam_test::message_of<nam::NamFileValidationError> ([&] { read_file (path); });
}

TEST (NamFileValidation, TopLevelErrors)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        const char* content; // null: the file is not written
        std::string expectedTail;
    };
    const Case cases[] = {
        { "missing file", nullptr, "]: file does not exist." },
        { "array root", "[1, 2]", "]: root JSON value must be an object." },
        { "empty object", "{}", "]: missing required key \"version\"." },
        { "first missing key wins", R"({"version": "0.5.0", "config": {}})", "]: missing required key \"architecture\"." },
        { "no weights", R"({"version": "0.5.0", "architecture": "Linear", "config": {}})",
          "]: missing required key \"weights\"." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = c.content != nullptr ? folder.write (std::string (c.name) + ".nam", c.content)
                                               : folder.file ("absent.nam");
        const auto message = validation_error (path);
        const auto prefix = (c.content != nullptr ? "Invalid .nam file [" : "Could not validate .nam file [")
                            + path.string();
        EXPECT_EQ (message, prefix + c.expectedTail);
    }
}

TEST (NamFileValidation, UnreadableAndMalformedFiles)
{
    TempFolder folder;
    const auto broken = folder.write ("broken.nam", "{\"version\": ");
    EXPECT_EQ (validation_error (broken), "Could not parse .nam file [" + broken.string() + "]: not JSON (stopped at byte 13).");
    // What the file holds never reaches the message (a preset can name any file, /proc/self/mem among them).
    const auto secret = folder.write ("secret.nam", "{\"version\": Zsecret");
    EXPECT_EQ (validation_error (secret).find ("Zsecret"), std::string::npos) << validation_error (secret);

    const auto fifo = folder.file ("fifo.nam");
    ASSERT_EQ (mkfifo (fifo.c_str(), 0600), 0);
    EXPECT_EQ (validation_error (fifo), "Could not validate .nam file [" + fifo.string() + "]: file could not be read.");

    const auto folderPath = folder.file ("folder.nam");
    std::filesystem::create_directory (folderPath);
    EXPECT_EQ (validation_error (folderPath), "Could not validate .nam file [" + folderPath.string() + "]: file could not be read.");

    if (geteuid() != 0) // root reads everything
    {
        const auto locked = folder.write ("locked.nam", "{}");
        chmod (locked.c_str(), 0);
        EXPECT_EQ (validation_error (locked), "Could not validate .nam file [" + locked.string() + "]: file could not be read.");
    }
}

TEST (NamFileValidation, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    TempFolder folder;
    const std::string deep = "{\"version\": \"0.5.0\", \"architecture\": \"Linear\", \"weights\": [], \"config\": "
                             + std::string (100000, '[') + std::string (100000, ']') + "}";
    const auto path = folder.write ("deep.nam", deep);
    EXPECT_EQ (validation_error (path),
               "Could not parse .nam file [" + path.string() + "]: JSON nested deeper than 256 levels.");

    const auto fine = folder.write ("fine.nam", "{\"version\": \"0.5.0\", \"architecture\": \"Linear\", \"weights\": [], "
                                                "\"config\": " + std::string (200, '[') + std::string (200, ']') + "}");
    EXPECT_NO_THROW (read_file (fine));
}

TEST (NamFileValidation, TrailingContentAfterTheObjectIsIgnored)
{
    TempFolder folder;
    const auto path = folder.write ("trailing.nam", nam_test::linear_json ({ 1.0f }).dump() + "\n%%garbage");
    EXPECT_EQ (read_file (path).version, "0.5.0");
}

// A load asked to stop gives up within a few thousand values of the file, at the first yes, and between its
// stages after the file is read; never asked, it reads and builds the whole model.
TEST (NamFileValidation, ALoadAskedToStopGivesUpAtTheFirstYes)
{
    TempFolder folder;
    const auto path = folder.write ("long.nam", nam_test::linear_json (std::vector<float> (100000, 0.25f)).dump());
    int questions = 0;
    EXPECT_THROW (read_file (path, [&] { return ++questions > 2; }), nam::LoadStopped);
    EXPECT_EQ (questions, 3) << "the parse went on after it was told to stop";

    int asked = 0;
    nam::DspLoadOptions options;
    options.stop = nam::StopQuestion ([&] { return ++asked < 0; });
    EXPECT_NE (nam::get_dsp (path, options), nullptr);
    const int questionsInAWholeLoad = asked;
    EXPECT_GE (questionsInAWholeLoad, 100000 / 4096) << "asked too seldom while the weights were read";

    // A yes to the last question before the model is built: the stages after reading ask too.
    for (int yesAt : { questionsInAWholeLoad, questionsInAWholeLoad - 1 })
    {
        SCOPED_TRACE (yesAt);
        asked = 0;
        options.stop = nam::StopQuestion ([&] { return ++asked == yesAt; });
        EXPECT_THROW (nam::get_dsp (path, options), nam::LoadStopped);
    }
}

// Building a long capture once ran for seconds after its file was read without asking once: its history, its
// partition spectra, and the same again when it is sized for the host. A load asks between the pieces of that work,
// at least once for every partition of the response, and a yes to any of those questions stops it at once.
TEST (NamFileValidation, BuildingALongModelAsksBetweenItsPieces)
{
    TempFolder folder;
    const auto path = folder.write ("long.nam", nam_test::linear_json (std::vector<float> (300000, 0.25f)).dump());
    int asked = 0;
    nam::DspLoadOptions options;
    options.stop = nam::StopQuestion ([&] { return ++asked < 0; });

    read_file (path, [&options] { return options.stop.stopRequested(); });
    const int questionsWhileReading = asked;
    asked = 0;
    const auto model = nam::get_dsp (path, options);
    const int questionsInAWholeLoad = asked;
    const auto* linear = dynamic_cast<const nam::Linear*> (model.get());
    ASSERT_NE (linear, nullptr);
    ASSERT_NE (linear->GetFFTState(), nullptr) << "a response this long is convolved by partitions";
    int partitions = 0;
    for (const auto& tier : linear->GetFFTState()->tierPlans())
        partitions += tier.num_partitions;
    ASSERT_GT (partitions, 30);
    EXPECT_GE (questionsInAWholeLoad - questionsWhileReading, partitions) << "building the model asked too seldom";

    for (int yesAt = questionsWhileReading + 1; yesAt <= questionsInAWholeLoad; yesAt += 7)
    {
        SCOPED_TRACE (yesAt);
        asked = 0;
        options.stop = nam::StopQuestion ([&] { return ++asked == yesAt; });
        EXPECT_THROW (nam::get_dsp (path, options), nam::LoadStopped);
        EXPECT_EQ (asked, yesAt) << "the load went on after it was told to stop";
    }

    // Sizing the finished model for the host builds its partitions again, and asks the question in force.
    asked = 0;
    {
        const nam::StopQuestion::InForce counting ([&] { return ++asked < 0; });
        model->Reset (44100.0, 256);
    }
    EXPECT_GE (asked, partitions);
    const int questionsInAReset = asked;
    asked = 0;
    const nam::StopQuestion::InForce stopping ([&] { return ++asked == questionsInAReset / 2; });
    EXPECT_THROW (model->Reset (48000.0, 128), nam::LoadStopped);
    EXPECT_EQ (asked, questionsInAReset / 2);
}

// A deep, wide LSTM's warm-up inside its Reset was minutes of work that nothing could stop: a sample of 57 layers
// of 256 is tens of millions of products, and the warm-up is half a second of samples. Now it asks before every
// sample, so a load left or a quit stops within one sample's work, whatever the model's size.
TEST (NamFileValidation, WarmingUpAnLstmAsksBeforeEverySample)
{
    const auto lstm = [] (int layers, int hidden) {
        const json config { { "num_layers", layers }, { "input_size", 1 }, { "hidden_size", hidden } };
        const auto weights = static_cast<size_t> (nam::lstm::LSTM::weight_count (1, layers, 1, hidden));
        return nam::lstm::create_config (config, 48000.0)->create (std::vector<float> (weights, 0.01f), 48000.0);
    };
    const auto small = lstm (1, 4);
    int asked = 0;
    {
        const nam::StopQuestion::InForce counting ([&] { return ++asked < 0; });
        small->Reset (48000.0, 512);
    }
    EXPECT_GE (asked, small->GetPrewarmSamples());

    // Two layers of 256, the largest the work limit lets through: 0.8 million products a sample, seconds of
    // warm-up unstopped under the sanitizers.
    const auto large = lstm (2, 256);
    const int stopAt = 40;
    asked = 0;
    const nam::StopQuestion::InForce stopping ([&] { return ++asked == stopAt; });
    EXPECT_THROW (large->Reset (48000.0, 512), nam::LoadStopped);
    EXPECT_EQ (asked, stopAt);
}

TEST (VersionSupport, Table)
{
    struct Case
    {
        std::string version;
        int level;
    };
    const Case cases[] = {
        { "0.5.0", 2 }, { "0.6.3", 2 }, { "0.7.0", 2 }, { "0.7.2", 1 }, { "0.4.9", 0 },  { "0.8.0", 0 },
        { "1.0.0", 0 }, { "0.7", 0 },   { "0.7.0.1", 0 }, { "0.7.0-beta", 0 }, { " 0.7.0", 0 }, { "v0.7.0", 0 },
        // Once a stack overflow in the shape check, at every start that restored such a capture.
        { std::string (60000, '1') + ".0.0", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version.substr (0, 20));
        EXPECT_EQ (nam::is_version_supported (c.version), c.level);
        if (c.level == 0)
        {
            EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { nam::verify_config_version (c.version); }),
                       std::string ("Model config is an unsupported version ") + c.version + ".");
        }
    }

    testing::internal::CaptureStderr();
    nam::verify_config_version ("0.7.2");
    EXPECT_EQ (testing::internal::GetCapturedStderr(),
               "Model config is a partially-supported version 0.7.2. Continuing with partial support.\n");

    EXPECT_EQ (nam_test::message_of<std::out_of_range> ([] { nam::verify_config_version ("0.7.99999999999"); }),
               "Version string out of range: 0.7.99999999999");
}

TEST (VersionSupport, ParseVersion)
{
    const auto parsed = nam::ParseVersion ("1.2.3x");
    EXPECT_EQ (parsed.major, 1);
    EXPECT_EQ (parsed.minor, 2);
    EXPECT_EQ (parsed.patch, 3);

    struct Case
    {
        const char* text;
        const char* message;
    };
    for (const Case c : { Case { "1..3", "Invalid version string: 1..3" },
                          Case { "1.-2.3", "Negative version component: 1.-2.3" } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (nam_test::message_of<std::invalid_argument> ([&] { nam::ParseVersion (c.text); }), c.message);
    }
}

TEST (ModelObject, PopulateReadsTheTopLevel)
{
    auto j = nam_test::linear_json ({ 1.0f, 2.0f });
    j["sample_rate"] = 44100;
    j["metadata"] = { { "loudness", -3.0 } };
    j["extra"] = "ignored";
    nam::dspData data;
    nam::populate_dsp_data (j, data);
    EXPECT_EQ (data.version, "0.5.0");
    EXPECT_EQ (data.architecture, "Linear");
    EXPECT_EQ (data.config.at ("receptive_field"), 2);
    EXPECT_EQ (data.weights, (std::vector<float> { 1.0f, 2.0f }));
    EXPECT_EQ (data.expected_sample_rate, 44100.0);
    EXPECT_EQ (data.metadata.at ("loudness"), -3.0);

    j.erase ("sample_rate");
    EXPECT_EQ (nam::get_sample_rate_from_nam_file (j), -1.0);
    j["sample_rate"] = nullptr;
    EXPECT_THROW (nam::get_sample_rate_from_nam_file (j), json::type_error);
}

TEST (ModelObject, MissingAndHostileMembers)
{
    struct Case
    {
        const char* name;
        json model;
        std::string message;
    };
    auto without = [] (const char* key) {
        auto j = nam_test::linear_json ({ 1.0f });
        j.erase (key);
        return j;
    };
    auto withRate = [] (json rate) {
        auto j = nam_test::linear_json ({ 1.0f });
        j["sample_rate"] = rate;
        return j;
    };
    auto withWeights = [] (json weights) {
        auto j = nam_test::linear_json ({ 1.0f, 1.0f });
        j["weights"] = weights;
        return j;
    };
    const Case cases[] = {
        { "not an object", json::array(), "Model JSON value must be an object." },
        { "no version", without ("version"), "Model object is missing required key \"version\"." },
        { "no architecture", without ("architecture"), "Model object is missing required key \"architecture\"." },
        { "no config", without ("config"), "Model object is missing required key \"config\"." },
        { "no weights", without ("weights"), "Corrupted model file is missing weights." },
        { "absurd rate", withRate (1e12), "Model sample rate 1e+12 Hz is outside the supported range (8000 to 768000 Hz)." },
        { "a weight beyond float", withWeights ({ 0.5, 1e308 }), "Model weights hold a value that is not a finite number." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        nam::dspData data;
        EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { nam::populate_dsp_data (c.model, data); }), c.message);
    }
}

TEST (ModelObject, SampleRatesNotGivenOrRefused)
{
    // 0, negative and non-finite rates are what trainers write when they did not record one: the model
    // then plays at the host's rate. A rate that is given must be one audio can run at.
    struct Case
    {
        const char* name;
        double rate;
        double expected;
        std::string message; // empty: loads
    };
    const auto refused = [] (const char* rate) {
        return std::string ("Model sample rate ") + rate + " Hz is outside the supported range (8000 to 768000 Hz).";
    };
    const Case cases[] = {
        { "zero", 0.0, -1.0, "" },
        { "minus one", -1.0, -1.0, "" },
        { "negative", -48000.0, -1.0, "" },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), -1.0, "" },
        { "infinite", std::numeric_limits<double>::infinity(), -1.0, "" },
        { "lowest", 8000.0, 8000.0, "" },
        { "highest", 768000.0, 768000.0, "" },
        { "below the lowest", 7999.0, 0.0, refused ("7999") },
        { "above the highest", 768001.0, 0.0, refused ("768001") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto j = nam_test::linear_json ({ 1.0f });
        j["sample_rate"] = c.rate;
        if (! c.message.empty())
        {
            EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { nam::get_dsp (j); }), c.message);
            continue;
        }
        const auto model = nam::get_dsp (j);
        EXPECT_EQ (model->GetExpectedSampleRate(), c.expected);
    }
}
} // namespace
