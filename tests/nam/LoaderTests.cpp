/*
 * Covers get_dsp in its several forms: from a path, from parsed JSON and from a dspData made out
 * of impulse response samples. The tests follow one load from its input through version checks,
 * metadata and the architecture's parser to the finished model. A probe architecture registered
 * here reports, through a global flag, which prewarm default was in force during the build. Error
 * cases compare the full message text.
 */
#include "NamTestSupport.h"

#include "nam/get_dsp.h"
#include "nam/linear.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using json = nlohmann::json;
using nam_test::TempFolder;

// An architecture of the tests' own that records the prewarm default in force while it is built.
bool gDefaultSeenByCreate = false;

// Ignores its weights and builds a bare one-in, one-out DSP. A new DSP takes its prewarm flag from
// the current default, so reading the flag inside create shows the default at that moment, before
// get_dsp can touch the finished model.
class ProbeConfig : public nam::ModelConfig
{
public:
    std::unique_ptr<nam::DSP> create (std::vector<float>, double sample_rate) override
    {
        auto model = std::make_unique<nam::DSP> (1, 1, sample_rate);
        gDefaultSeenByCreate = model->GetPrewarmOnReset();
        return model;
    }
};

// Being a namespace-scope object, this registers the architecture before the tests run, so get_dsp
// can find it by name as it does the others.
const nam::ConfigParserHelper registerProbe ("LoaderTestProbe", [] (const json&, double) {
    return std::make_unique<ProbeConfig>();
});

json probe_json() { return nam_test::model_json ("LoaderTestProbe", json::object(), {}); }

TEST (ModelLoading, EveryFileIsReadAsAModelFileWhateverItsName)
{
    // The engine reads no audio file: its host reads an impulse response and hands over its samples.
    TempFolder folder;
    const auto model = nam_test::linear_json ({ 1.0f }).dump();
    // The extensions mix case, audio, JSON and none at all, while the content stays the same valid
    // Linear model.
    for (const char* name : { "a.WAV", "c.wav", "d.nam", "e.json", "f.wav.nam", "noextension" })
    {
        SCOPED_TRACE (name);
        EXPECT_NE (nam::get_dsp (folder.write (name, model)), nullptr);
    }
}

TEST (ModelLoading, StereoImpulseResponseBecomesALinearModel)
{
    // The samples are planar: 1000 frames of the left channel and then 1000 of the right. That
    // matches the weight order of a Linear model with one input and two outputs, so they can serve
    // as weights unchanged. Opposite signs make a swapped channel visible.
    std::vector<float> samples;
    for (int ch = 0; ch < 2; ++ch)
        for (int frame = 0; frame < 1000; ++frame)
            samples.push_back ((float) (ch == 0 ? frame : -frame) / 32768.0f);

    auto data = nam::impulse_response_data (samples, 2, 44100.0);
    EXPECT_EQ (data.architecture, "Linear");
    EXPECT_EQ (data.version, "0.7.0");
    EXPECT_EQ (data.config, (json { { "receptive_field", 1000u }, { "bias", false }, { "in_channels", 1 }, { "out_channels", 2 } }));
    // JSON equality treats signed and unsigned numbers of equal value as the same, so the
    // comparison above cannot see the number type and it is checked on its own.
    EXPECT_TRUE (data.config.at ("receptive_field").is_number_unsigned());
    EXPECT_TRUE (data.metadata.is_null());
    EXPECT_EQ (data.expected_sample_rate, 44100.0);
    const auto model = nam::get_dsp (data);
    EXPECT_EQ (model->GetInputChannelCount(), 1);
    EXPECT_EQ (model->GetOutputChannelCount(), 2);
    EXPECT_TRUE (model->SupportsArbitrarySampleRate());

    // The left channel's samples lead: an impulse comes out as each channel's response.
    model->Reset (44100.0, 4);
    std::vector<float> in { 1.0f, 0.0f, 0.0f, 0.0f }, left (4), right (4);
    float* inputs[] = { in.data() };
    float* outputs[] = { left.data(), right.data() };
    model->process (inputs, outputs, 4);
    // Frame 3 of the output is tap 3, and dividing by 32768, a power of two, is exact in float.
    EXPECT_FLOAT_EQ (left[3], 3.0f / 32768.0f);
    EXPECT_FLOAT_EQ (right[3], -3.0f / 32768.0f);
}

// The option governs only the default during the build. The finished model gets the flag of the
// default outside the call: with the option false and no guard, create sees false and the returned
// model says true.
TEST (ModelLoading, PrewarmOptions)
{
    struct Case
    {
        const char* name;
        // No value means that no guard is set up, which leaves the default at true.
        std::optional<bool> outerGuard;
        std::optional<bool> option;
        // The first is what create read from the new DSP, the second what the model reports once
        // get_dsp has returned.
        bool seenWhileBuilding, finished;
    };
    const Case cases[] = {
        { "false without a guard", std::nullopt, false, false, true },
        { "empty options", std::nullopt, std::nullopt, true, true },
        { "true inside a guard of false", false, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Held in an optional outside the if so that the guard lasts until the end of the
        // iteration. It then puts the default back before the next case.
        std::optional<nam::ScopedPrewarmOnResetDefault> guard;
        if (c.outerGuard.has_value())
            guard.emplace (*c.outerGuard);
        const auto model = nam::get_dsp (probe_json(), nam::DspLoadOptions { .prewarm_on_reset = c.option });
        EXPECT_EQ (gDefaultSeenByCreate, c.seenWhileBuilding);
        EXPECT_EQ (model->GetPrewarmOnReset(), c.finished);
        EXPECT_EQ (nam::get_prewarm_on_reset_default(), c.outerGuard.value_or (true)) << "the default is restored";
    }

    // Restored also when the build fails.
    EXPECT_THROW (nam::get_dsp (nam_test::model_json ("NoSuchArchitecture", {}, {}), nam::DspLoadOptions { .prewarm_on_reset = false }),
                  std::runtime_error);
    // The exception leaves get_dsp while its option of false is in force, so the default has to be
    // restored during unwinding too.
    EXPECT_TRUE (nam::get_prewarm_on_reset_default());
}

// A null member counts as absent, and metadata that is not an object is ignored. A member of the
// wrong type is an error instead.
TEST (ModelLoading, Metadata)
{
    struct Case
    {
        const char* name;
        json metadata;
        std::optional<double> loudness, inputLevel;
    };
    // The input level passes through float on its way in, so the expected value is 12.3f widened
    // to double, which is not equal to 12.3. The loudness keeps full double precision and is
    // compared with -14.2 directly.
    const Case cases[] = {
        { "loudness only", { { "loudness", -14.2 } }, -14.2, std::nullopt },
        { "null loudness", { { "loudness", nullptr }, { "input_level_dbu", 12.3 } }, std::nullopt, static_cast<double> (12.3f) },
        { "array", json::array ({ 1, 2 }), std::nullopt, std::nullopt },
        { "other members", { { "gear_type", "amp" } }, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto j = nam_test::linear_json ({ 1.0f });
        j["metadata"] = c.metadata;
        const auto model = nam::get_dsp (j);
        EXPECT_EQ (model->HasLoudness(), c.loudness.has_value());
        // The value is read only where the model reports one.
        if (c.loudness)
        {
            EXPECT_EQ (model->GetLoudness(), *c.loudness);
        }
        EXPECT_EQ (model->HasInputLevel(), c.inputLevel.has_value());
        if (c.inputLevel)
        {
            EXPECT_EQ (model->GetInputLevel(), *c.inputLevel);
        }
        // No case supplies an output level, so none may appear as a side effect of the others.
        EXPECT_FALSE (model->HasOutputLevel());
    }

    auto j = nam_test::linear_json ({ 1.0f });
    j["metadata"] = { { "loudness", "loud" } };
    EXPECT_THROW (nam::get_dsp (j), json::type_error);
}

TEST (ModelLoading, FileRoute)
{
    TempFolder folder;
    auto j = nam_test::linear_json ({ 1.0f, 0.5f });
    const auto path = folder.write ("plain.nam", j.dump());
    nam::dspData data;
    // This overload also fills in data, so one call yields both the model and the weights it was
    // read from.
    const auto model = nam::get_dsp (path, data);
    // The file names no sample rate, which loads as -1 for unknown.
    EXPECT_EQ (model->GetExpectedSampleRate(), -1.0);
    EXPECT_EQ (data.weights, (std::vector<float> { 1.0f, 0.5f }));

    j["version"] = "0.7.2";
    // Standard error is captured before the load and collected straight after it, so the text
    // compared is from this one file.
    testing::internal::CaptureStderr();
    nam::get_dsp (folder.write ("newer.nam", j.dump()));
    const std::string warning = "Model config is a partially-supported version 0.7.2. Continuing with partial support.\n";
    // Loading by path prints the warning twice, and the exact comparison fixes that number along
    // with the wording.
    EXPECT_EQ (testing::internal::GetCapturedStderr(), warning + warning);

    j["version"] = "0.8.0";
    EXPECT_EQ (nam_test::message_of<std::runtime_error> ([&] { nam::get_dsp (folder.write ("future.nam", j.dump())); }),
               "Model config is an unsupported version 0.8.0.");
}

// Sizes in a config are claims that the weights have to back up. In the third case both sizes are
// within their limits, yet 16 outputs of 2000000 taps call for 32000000 weights and the file
// brings one, so the count check refuses it.
TEST (ModelLoading, HostileFilesFailWithATextAndNoHugeAllocation)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        std::string content;
        std::string message;
    };
    // Builds the text of a Linear file around the given parts; the weights are plain JSON so that
    // a case can pass a string in place of an array.
    const auto linear = [] (json config, json weights) {
        return json { { "version", "0.5.0" }, { "architecture", "Linear" }, { "config", config }, { "weights", weights } }.dump();
    };
    const Case cases[] = {
        { "huge receptive field, one weight", linear ({ { "receptive_field", 2000000000 }, { "bias", false } }, { 1.0 }),
          "Linear: receptive_field (2000000000) is above the limit of 2097152" },
        { "huge channel counts", linear ({ { "receptive_field", 1 }, { "bias", false }, { "in_channels", 100000000 }, { "out_channels", 100000000 } }, { 1.0 }),
          "Linear: in_channels (100000000) is above the limit of 16" },
        { "channel product overflows", linear ({ { "receptive_field", 2000000 }, { "bias", false }, { "in_channels", 1 }, { "out_channels", 16 } }, { 1.0 }),
          "Linear parameter count does not match impulse responses and output biases" },
        { "absurd sample rate",
          R"({"version": "0.5.0", "architecture": "Linear", "sample_rate": 1, "config": {"receptive_field": 1, "bias": false}, "weights": [1]})",
          "Model sample rate 1 Hz is outside the supported range (8000 to 768000 Hz)." },
        { "weights of the wrong type", linear ({ { "receptive_field", 1 }, { "bias", false } }, "many"), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one file name, so each write replaces the previous content.
        const auto path = folder.write ("hostile.nam", c.content);
        const auto message = nam_test::message_of<std::exception> ([&] { nam::get_dsp (path); });
        // Fails when nothing was thrown, or when a message is given and differs. An empty message
        // here means that any exception will do, which suits the JSON library's own wording.
        EXPECT_EQ (message == "no error" || (! c.message.empty() && message != c.message), false) << message;
    }
}
} // namespace
