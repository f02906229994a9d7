// Built into an executable of its own that names no architecture: the parsers must be there through their
// static registration alone.
#include "NamTestSupport.h"

#include "nam/get_dsp.h"

#include <gtest/gtest.h>

namespace
{
using json = nlohmann::json;

TEST (ArchitectureRegistry, FilesReachTheirRegisteredParsers)
{
    nam_test::TempFolder folder;
    auto j = nam_test::linear_json ({ 0.5f, 0.25f });
    // 44100 differs from the 48000 used elsewhere in this test, so the value checked below can
    // only have come from the file.
    j["sample_rate"] = 44100;
    const auto model = nam::get_dsp (folder.write ("linear.nam", j.dump()));
    EXPECT_EQ (model->GetExpectedSampleRate(), 44100.0);
    EXPECT_TRUE (model->SupportsArbitrarySampleRate()) << "only Linear answers true";

    auto response = nam::impulse_response_data ({ 0.5f, 0.25f }, 1, 48000.0);
    EXPECT_NE (nam::get_dsp (response), nullptr);

    const auto capture = nam::get_dsp (std::filesystem::path (TARVOLEN_TESTDATA) / "nam" / "feather.nam");
    EXPECT_EQ (capture->GetInputChannelCount(), 1);
    EXPECT_EQ (capture->GetOutputChannelCount(), 1);
    // A rate of -1.0 means that the model does not know its rate.
    EXPECT_EQ (capture->GetExpectedSampleRate(), -1.0);
}

TEST (ArchitectureRegistry, NamesAreExact)
{
    // The lookup neither folds case nor accepts near matches, and the message repeats the name
    // exactly as it was given.
    for (const char* name : { "linear", "LINEAR", "Container", "wavenet", "" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (nam_test::message_of<std::runtime_error> (
                       [&] { nam::get_dsp (nam_test::model_json (name, { { "receptive_field", 1 }, { "bias", false } }, { 1.0f })); }),
                   std::string ("No config parser registered for architecture: ") + name);
    }
}

TEST (ArchitectureRegistry, SecondRegistrationIsRefusedAndTheFirstStays)
{
    auto& registry = nam::ConfigParserRegistry::instance();
    // The refused parser would return a null config. The non-null result of parse() below
    // therefore shows that the first registration is still the one in force.
    EXPECT_EQ (nam_test::message_of<std::runtime_error> (
                   [&] { registry.registerParser ("Linear", [] (const json&, double) { return std::unique_ptr<nam::ModelConfig>(); }); }),
               "Config parser already registered for: Linear");
    // The registry is shared by the whole process, so the refused attempt must leave it usable for
    // other tests in this executable.
    const auto config = registry.parse ("Linear", { { "receptive_field", 1 }, { "bias", false } }, 48000.0);
    // This has to stop the test on failure, since the next check dereferences `config`.
    ASSERT_NE (config, nullptr);
    EXPECT_NE (config->create ({ 1.0f }, 48000.0), nullptr);
}
} // namespace
