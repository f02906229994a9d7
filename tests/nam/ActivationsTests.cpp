/*
 * Checks the activation functions of nam::activations, from their JSON configuration down to the
 * values they write. A config goes through ActivationConfig::from_json, get_activation turns the
 * result into an object, and apply overwrites the samples in place. Single values are compared
 * with known results, and the vectorised forms with scalar functions over whole matrices and over
 * short unaligned runs. The remaining tests cover which configs share one object, which are
 * refused and at what stage, and how PReLU assigns its slopes to rows.
 */
#include "NamTestSupport.h"

#include "nam/activations.h"

#include <gtest/gtest.h>

#include <cmath>

using nam::activations::Activation;
using nam::activations::ActivationConfig;
using nlohmann::json;

namespace
{
// The parameter is taken by value, so apply rewrites this local copy and the caller's number stays
// as it was.
float applyOne (const json& config, float x)
{
    auto activation = Activation::get_activation (ActivationConfig::from_json (config));
    activation->apply (&x, 1);
    return x;
}

// Only the parsing step runs inside the lambda. An error raised later, by get_activation, does not
// show up here and has to be tested separately.
std::string errorOf (const json& config)
{
    return nam_test::error_of ([&] { ActivationConfig::from_json (config); });
}
} // namespace

TEST (Activations, ElementValues)
{
    struct Case
    {
        const char* name;
        // A bare string literal becomes a JSON string, while the object form can carry parameters
        // such as negative_slope.
        json config;
        float x;
        float expected;
        // Largest absolute difference allowed; 0 asks for exactly the expected value.
        float tolerance;
    };
    // Some of the expected values worked out: Hardswish at 1 is 1 * (1 + 3) / 6 = 0.6666667,
    // Softsign at -3 is -3 / (1 + 3) = -0.75, and LeakyHardtanh at -3 is -1 + 0.01 * (-3 + 1) =
    // -1.02. Fasttanh is not clamped, so at 20 it passes 1 slightly. The two LeakyHardtanh
    // spellings, with a small and a capital T, must both be accepted.
    const Case cases[] = {
        { "tanh", "Tanh", 0.5f, std::tanh (0.5f), 1e-6f },
        { "tanh saturates", "Tanh", 12.0f, 1.0f, 1e-6f },
        { "hardtanh", "Hardtanh", -3.0f, -1.0f, 0.0f },
        { "fasttanh 1", "Fasttanh", 1.0f, 0.7618435f, 1e-6f },
        { "fasttanh 0", "Fasttanh", 0.0f, 0.0f, 0.0f },
        { "fasttanh unbounded", "Fasttanh", 20.0f, 1.00275f, 1e-4f },
        { "relu negative zero", "ReLU", -0.0f, 0.0f, 0.0f },
        { "relu", "ReLU", -5.0f, 0.0f, 0.0f },
        { "leaky relu default", json { { "type", "LeakyReLU" } }, -1.0f, -0.01f, 1e-7f },
        { "leaky relu slope", json { { "type", "LeakyReLU" }, { "negative_slope", 0.2 } }, -1.0f, -0.2f, 1e-7f },
        { "leaky relu positive", json { { "type", "LeakyReLU" }, { "negative_slope", 0.2 } }, 3.0f, 3.0f, 0.0f },
        { "sigmoid", "Sigmoid", 0.0f, 0.5f, 1e-7f },
        { "silu", "SiLU", 1.0f, 0.7310586f, 1e-6f },
        { "hardswish 1", "Hardswish", 1.0f, 0.6666667f, 1e-7f },
        { "hardswish -3", "Hardswish", -3.0f, 0.0f, 0.0f },
        { "hardswish -5", "Hardswish", -5.0f, 0.0f, 0.0f },
        { "hardswish 3", "Hardswish", 3.0f, 3.0f, 1e-6f },
        { "leaky hardtanh low", "LeakyHardtanh", -3.0f, -1.02f, 1e-6f },
        { "leaky hardtanh high", "LeakyHardTanh", 3.0f, 1.02f, 1e-6f },
        { "leaky hardtanh inside", "LeakyHardtanh", 0.5f, 0.5f, 0.0f },
        { "softsign 1", "Softsign", 1.0f, 0.5f, 0.0f },
        { "softsign -3", "Softsign", -3.0f, -0.75f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (applyOne (c.config, c.x), c.expected, c.tolerance);
    }
}

TEST (Activations, FastTanhIsOddAndCloseToTanh)
{
    for (float x = -3.0f; x <= 3.0f; x += 0.01f)
    {
        // Exact equality on purpose: negating the input may change nothing but the sign of the
        // result, not even its last bit.
        EXPECT_EQ (applyOne ("Fasttanh", -x), -applyOne ("Fasttanh", x));
        // This tolerance belongs to the range up to 3. Further out the approximation drifts past
        // it: at 20 it gives 1.00275, which is 0.00275 away from tanh.
        EXPECT_NEAR (applyOne ("Fasttanh", x), std::tanh (x), 5e-4f);
    }
}

// The vectorised activations stay within 1e-6 of the scalar functions (relative to |x| for SiLU, which
// grows with it) over the range gates and layers meet, and beyond it where they saturate.
TEST (Activations, VectorisedFormsMatchTheScalarFunctions)
{
    struct Case
    {
        const char* name;
        float (*scalar) (float);
        // When true, the tolerance grows with |x|, but it never falls below 1e-6.
        bool relative;
    };
    const Case cases[] = {
        { "Tanh", [] (float x) { return std::tanh (x); }, false },
        { "Sigmoid", [] (float x) { return 1.0f / (1.0f + std::exp (-x)); }, false },
        { "SiLU", [] (float x) { return x / (1.0f + std::exp (-x)); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Seven rows are not a whole number of four- or eight-float vectors, so column starts fall
        // at changing positions within a vector.
        Eigen::MatrixXf values (7, 300);
        // Fills the storage with an even ramp from -30 to just below 30, in steps of 60 / 2100, or
        // about 0.029.
        for (Eigen::Index i = 0; i < values.size(); ++i)
            values.data()[i] = -30.0f + 60.0f * (float) i / (float) values.size();
        // A real copy, needed because apply overwrites values and the loop below still has to know
        // each input.
        const Eigen::MatrixXf inputs = values;
        Activation::get_activation (ActivationConfig::from_json (c.name))->apply (values);
        for (Eigen::Index i = 0; i < values.size(); ++i)
        {
            const float x = inputs.data()[i];
            // For SiLU at x = -30 this allows 3e-5; for |x| below 1, and for the other functions,
            // it stays at 1e-6.
            const float tolerance = 1e-6f * (c.relative ? std::max (1.0f, std::abs (x)) : 1.0f);
            ASSERT_NEAR (values.data()[i], c.scalar (x), tolerance) << "at " << x;
        }
    }
}

// Runs of every length around a few vectors, starting one float past an aligned address: each value is the
// function's, and the padded tail writes nothing past the run.
TEST (Activations, RunsOfAnyLengthAndOffsetStayInPlace)
{
    struct Case
    {
        const char* name;
        void (*apply) (float*, long);
        float (*scalar) (float);
    };
    const Case cases[] = {
        { "tanh", nam::activations::tanh_in_place, [] (float x) { return std::tanh (x); } },
        { "sigmoid", nam::activations::sigmoid_in_place, [] (float x) { return 1.0f / (1.0f + std::exp (-x)); } },
    };
    // Lies far outside the range of tanh and sigmoid and is exact in a float, so an overwritten
    // guard cannot pass the equality checks below.
    constexpr float guard = 1234.5f;
    // Lengths 0 to 37 cover the empty run, runs shorter than a vector, and every remainder after
    // whole vectors of 4, 8 or 16 floats.
    for (const auto& c : cases)
        for (long count = 0; count <= 37; ++count)
        {
            SCOPED_TRACE (::testing::Message() << c.name << " over " << count);
            // One guard element sits on each side of the run. With count 0 the two are neighbours
            // and both must survive the call.
            Eigen::VectorXf buffer = Eigen::VectorXf::Constant (count + 2, guard);
            for (long i = 0; i < count; ++i)
                buffer[i + 1] = -4.0f + 0.37f * (float) i;
            c.apply (buffer.data() + 1, count);
            EXPECT_EQ (buffer[0], guard);
            EXPECT_EQ (buffer[count + 1], guard);
            // The inputs were overwritten in place, so each one is computed again with the formula
            // that filled the buffer.
            for (long i = 0; i < count; ++i)
                ASSERT_NEAR (buffer[i + 1], c.scalar (-4.0f + 0.37f * (float) i), 1e-6f) << i;
        }
}

TEST (Activations, SharedAndOwnedObjects)
{
    // These comparisons are between the returned pointers, so equality means the very same object.
    // Tanh has no parameters, and its string and object forms lead to one shared instance.
    EXPECT_EQ (Activation::get_activation (ActivationConfig::from_json ("Tanh")),
               Activation::get_activation (ActivationConfig::from_json (json { { "type", "Tanh" } })));
    EXPECT_EQ (Activation::get_activation (ActivationConfig::simple (nam::activations::ActivationType::LeakyReLU)),
               Activation::_activations.at ("LeakyReLU"));
    // An object config for LeakyReLU gets an instance of its own even when it names no slope,
    // unlike the simple form above.
    EXPECT_NE (Activation::get_activation (ActivationConfig::from_json (json { { "type", "LeakyReLU" } })),
               Activation::_activations.at ("LeakyReLU"));
}

TEST (Activations, RefusedConfigurations)
{
    // Type names are case-sensitive: "Tanh" and "ReLU" are accepted elsewhere in these tests,
    // "tanh" and "Relu" are not.
    EXPECT_EQ (errorOf ("tanh"), "Unknown activation type: tanh");
    EXPECT_EQ (errorOf (json { { "type", "Relu" } }), "Unknown activation type: Relu");
    EXPECT_EQ (errorOf (42), "Invalid activation config: expected string or object");
    EXPECT_EQ (errorOf (nullptr), "Invalid activation config: expected string or object");
    // Only the presence of an error is required for a missing type; its wording is left open.
    EXPECT_FALSE (errorOf (json::object()).empty());
    EXPECT_THROW (ActivationConfig::from_json (json { { "type", "LeakyReLU" }, { "negative_slope", "x" } }),
                  json::type_error);
    // An empty slope list passes parsing and is refused only when the object is built, so
    // from_json stands outside the EXPECT_THROW.
    const auto empty = ActivationConfig::from_json (json { { "type", "PReLU" }, { "negative_slopes", json::array() } });
    EXPECT_THROW (Activation::get_activation (empty), std::runtime_error);
}

TEST (Activations, PReLUSlopesFollowTheChannel)
{
    auto slopes = Activation::get_activation (
        ActivationConfig::from_json (json { { "type", "PReLU" }, { "negative_slopes", { 0.1, 0.2 } } }));
    // Three channels, two slopes: channel 2 takes slope 0 again, whichever form is used and wherever a
    // block of columns begins.
    Eigen::MatrixXf m = Eigen::MatrixXf::Constant (3, 5, -1.0f);
    slopes->apply (m);
    for (Eigen::Index t = 0; t < m.cols(); ++t)
    {
        EXPECT_FLOAT_EQ (m (0, t), -0.1f);
        EXPECT_FLOAT_EQ (m (1, t), -0.2f);
        EXPECT_FLOAT_EQ (m (2, t), -0.1f);
    }
    // Column 0 is left out, and the rest is covered by two differently typed blocks. Slopes must
    // be counted by row within the block: counting floats from the start of the matrix would give
    // row 0 of column 1 index 3, hence slope 1 instead of 0.
    Eigen::MatrixXf columns = Eigen::MatrixXf::Constant (3, 5, -1.0f);
    slopes->apply (columns.middleCols (1, 3));
    slopes->apply (columns.block (0, 4, 3, 1));
    EXPECT_FLOAT_EQ (columns (0, 0), -1.0f);
    EXPECT_TRUE (columns.rightCols (4).isApprox (m.rightCols (4)));

    // With both keys present the single negative_slope wins, so both rows become -0.3 and the list
    // is ignored.
    auto both = Activation::get_activation (ActivationConfig::from_json (
        json { { "type", "PReLU" }, { "negative_slope", 0.3 }, { "negative_slopes", { 0.1, 0.2 } } }));
    Eigen::MatrixXf pair = Eigen::MatrixXf::Constant (2, 2, -1.0f);
    both->apply (pair);
    EXPECT_TRUE (pair.isApprox (Eigen::MatrixXf::Constant (2, 2, -0.3f)));
    // With neither key the slope is 0.01, and -2 becomes -0.02.
    EXPECT_FLOAT_EQ (applyOne (json { { "type", "PReLU" } }, -2.0f), -0.02f);
}
