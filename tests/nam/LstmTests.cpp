/*
 * Checks the LSTM model against arithmetic that can be followed by hand and against a plain
 * double-precision version of the same recurrence. Weights are one flat array, so several tests
 * depend on its order: per layer the gate weights, gate biases and initial hidden and cell state,
 * then the head. Reset may prewarm the model, which advances the recurrent state; tests that
 * compare exact state switch that off with a guard or do not call Reset. The rest covers size
 * limits, prewarm length, state kept across calls and processing without allocation.
 */
#include "NamTestSupport.h"

#include "nam/get_dsp.h"
#include "nam/lstm.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using json = nlohmann::json;

// Takes the config and constructor steps directly, so errors of both reach the test without a
// model file around them.
std::unique_ptr<nam::DSP> lstm_from (const json& config, std::vector<float> weights, double rate = 48000.0)
{
    return nam::lstm::create_config (config, rate)->create (std::move (weights), rate);
}

json lstm_config (int layers, int inputSize, int hiddenSize)
{
    return { { "num_layers", layers }, { "input_size", inputSize }, { "hidden_size", hiddenSize } };
}

// One layer, one unit, every gate weight and bias 0: each gate is 0.5 and the candidate 0, so every step halves
// the cell state. The head maps the hidden state h to 2 h + 0.25.
std::vector<float> halving_cell_weights (float initialCell)
{
    // With one input and one unit each of the four gates has two weights, one for the input and
    // one for the hidden state. That gives 8 weights, 4 biases, 2 state values and 2 head values,
    // 16 in all.
    return { 0, 0, 0, 0, 0, 0, 0, 0, /* biases */ 0, 0, 0, 0, /* h0 */ 0, /* c0 */ initialCell, /* head */ 2.0f, 0.25f };
}

TEST (LstmModel, ZeroGatesHalveTheCellStateEveryStep)
{
    // The input of 0.7 is multiplied by zero weights and the cell starts at 0, so the hidden state
    // stays 0 and only the head's bias of 0.25 comes out.
    auto still = lstm_from (lstm_config (1, 1, 1), halving_cell_weights (0.0f));
    still->Reset (48000.0, 8); // prewarm changes nothing when the cell starts at 0
    for (float y : nam_test::run (*still, std::vector<float> (5, 0.7f), { 5 }))
        EXPECT_FLOAT_EQ (y, 0.25f);

    // Prewarming would halve the cell thousands of times before the first frame and leave nothing
    // to measure, so the guard has to stand before the model is created and Reset.
    nam::ScopedPrewarmOnResetDefault noPrewarm (false);
    auto decaying = lstm_from (lstm_config (1, 1, 1), halving_cell_weights (1.0f));
    decaying->Reset (48000.0, 8);
    const auto out = nam_test::run (*decaying, std::vector<float> (3, 0.0f), { 3 });
    float cell = 1.0f;
    for (float y : out)
    {
        // Halving comes first because the output uses the updated cell. The first frame has cell
        // 0.5, so y = 2 * 0.5 * tanh(0.5) + 0.25, about 0.712; the next has cell 0.25 and gives
        // about 0.495.
        cell *= 0.5f;
        EXPECT_FLOAT_EQ (y, 2.0f * 0.5f * std::tanh (cell) + 0.25f);
    }
}

// A layer with i inputs and h units takes 4h(i + h) weights, 4h biases and 2h state values, and
// the head takes h + 1 per output. For two layers of 8 that is 336 + 560 + 9 = 905, the second
// layer having 8 inputs. One weight less is an error, while extra ones are ignored, unlike in the
// Linear model.
TEST (LstmModel, WeightLayoutAndShapeChecks)
{
    struct Case
    {
        const char* name;
        json config;
        size_t weights;
        std::string message; // empty: accepted
    };
    // The case of 100000 layers needs a count beyond 32 bits, and the message must show it in
    // full. The case of width 257 supplies a million weights, more than its layout needs, so the
    // refusal comes from the limit and not from a shortage.
    const Case cases[] = {
        { "two layers of 8 read 905 weights", lstm_config (2, 1, 8), 905, "" },
        { "weights beyond the layout are ignored", lstm_config (2, 1, 8), 906, "" },
        { "one weight short", lstm_config (2, 1, 8), 904, "LSTM: weight array too short (needs 905, has 904)" },
        { "no weights at all", lstm_config (1, 1, 16), 0, "LSTM: weight array too short (needs 1201, has 0)" },
        { "sizes no file could hold", lstm_config (100000, 1, 256), 16,
          "LSTM: weight array too short (needs 52582139137, has 16)" },
        { "wider than any capture", lstm_config (1, 1, 257), 1000000, "LSTM: hidden_size (257) is above the limit of 256" },
        { "more input channels than inputs", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 2 }, { "in_channels", 2 } }, 100,
          "LSTM: in_channels (2) exceeds input_size (1)" },
        { "fewer input channels than inputs", { { "num_layers", 1 }, { "input_size", 2 }, { "hidden_size", 1 } }, 20, "" },
        { "negative hidden size", lstm_config (1, 1, -3), 100, "LSTM: num_layers, input_size and hidden_size must not be negative" },
        { "layers without units", lstm_config (2, 1, 0), 100, "LSTM: hidden_size must be positive when there are layers" },
        { "huge input vector from a tiny file", { { "num_layers", 0 }, { "input_size", 2000000000 }, { "hidden_size", 0 } }, 1,
          "LSTM: input_size (2000000000) is above the limit of 256" },
        { "no output channels", { { "num_layers", 1 }, { "input_size", 1 }, { "hidden_size", 1 }, { "out_channels", 0 } }, 100,
          "Channel counts must be positive" },
        { "missing hidden size", { { "num_layers", 1 }, { "input_size", 1 } }, 0, "LSTM config is missing required key \"hidden_size\"." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto message = nam_test::message_of<std::runtime_error> (
            [&] { lstm_from (c.config, std::vector<float> (c.weights, 0.1f)); });
        EXPECT_EQ (message, c.message.empty() ? "no error" : c.message);
    }
}

TEST (LstmModel, PrewarmIsHalfASecondOfTheExpectedRate)
{
    struct Case
    {
        double rate;
        int expected;
    };
    // Half the rate is cut to a whole number and is at least 1: 3 Hz gives 1.5 and then 1, and the
    // unknown rate of -1 also gives 1.
    for (const Case c : { Case { 48000.0, 24000 }, Case { 44100.0, 22050 }, Case { 3.0, 1 }, Case { -1.0, 1 } })
    {
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (lstm_from (lstm_config (1, 1, 1), halving_cell_weights (0.0f), c.rate)->GetPrewarmSamples(),
                   c.expected);
    }
}

// The comparison is exact, so splitting the input may not change even the rounding of a sample.
TEST (LstmModel, StateRunsOnAcrossBlocksAndResets)
{
    // With prewarming on, each Reset would feed the recurrence extra samples and the split runs
    // would drift from the whole one.
    nam::ScopedPrewarmOnResetDefault noPrewarm (false);
    const json config = { { "num_layers", 2 }, { "input_size", 1 }, { "hidden_size", 8 }, { "out_channels", 2 } };
    // Two layers and two outputs make the state pass from layer to layer and give each output its
    // own head weights.
    const auto weights = nam_test::random_weights (static_cast<size_t> (nam::lstm::LSTM::weight_count (2, 2, 1, 8)), 7, 0.5f);
    std::vector<float> input (10);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.7f * static_cast<float> (i));

    // Ten frames in one call, in calls of 1 and 3, and across two Resets at the same rate all give one output.
    auto whole = lstm_from (config, weights);
    whole->Reset (48000.0, 10);
    std::vector<float> first (10), second (10);
    float* in[] = { input.data() };
    float* out[] = { first.data(), second.data() };
    whole->process (in, out, 10);

    for (const std::vector<int>& calls : { std::vector<int> { 1 }, std::vector<int> { 3 } })
    {
        auto split = lstm_from (config, weights);
        split->Reset (48000.0, 10);
        std::vector<float> a (10), b (10);
        for (int done = 0; done < 10;)
        {
            // The last call is cut to the frames that remain: calls of 3 run as 3, 3, 3 and 1.
            const int n = std::min (calls[0], 10 - done);
            float* i[] = { input.data() + done };
            float* o[] = { a.data() + done, b.data() + done };
            split->process (i, o, n);
            // Reset follows every call, so the equality below also requires that it keep the
            // hidden and cell state when rate and size are unchanged.
            split->Reset (48000.0, 10);
            done += n;
        }
        EXPECT_EQ (a, first);
        EXPECT_EQ (b, second);
    }
    // Different outputs show that each has its own head; were they the same, the checks above
    // could not notice swapped channels.
    EXPECT_NE (first, second);
}

TEST (LstmModel, LoadsThroughTheRegistryAndProcessesWithoutAllocating)
{
    const auto weights = nam_test::random_weights (static_cast<size_t> (nam::lstm::LSTM::weight_count (1, 1, 1, 16)), 3, 0.5f);
    auto model = nam::get_dsp (nam_test::model_json ("LSTM", lstm_config (1, 1, 16), weights));
    // The pointer form of the cast gives null for another class, so this confirms that the name
    // "LSTM" led to the LSTM implementation.
    ASSERT_NE (dynamic_cast<nam::lstm::LSTM*> (model.get()), nullptr);
    // Sizing and prewarming happen here, before the counter exists.
    model->Reset (48000.0, 64);

    std::vector<float> input (64, 0.3f), output (64, 0.0f);
    float* in[] = { input.data() };
    float* out[] = { output.data() };
    // Starts after the vectors are allocated, so it covers just the one call to process.
    testing_support::ScopedAllocationCounter counter;
    model->process (in, out, 64);
    EXPECT_EQ (counter.count(), 0u);
}
// The layer's arithmetic in double with the textbook gates, for one layer read from the same weight layout.
std::vector<double> reference_lstm (int hidden, const std::vector<float>& weights, const std::vector<float>& input)
{
    // Each gate row has one weight for the input followed by one for each hidden unit.
    const int columns = 1 + hidden;
    // One iterator walks the array in the model's order, so every block must be taken in full
    // before the next. With 2 units the columns number 3 and the blocks are 24 gate weights, 8
    // biases, 2 hidden values, 2 cell values and 3 head values.
    auto at = weights.begin();
    std::vector<double> gateWeights (at, at + 4 * hidden * columns);
    at += 4 * hidden * columns;
    std::vector<double> biases (at, at + 4 * hidden);
    at += 4 * hidden;
    std::vector<double> h (at, at + hidden);
    at += hidden;
    std::vector<double> c (at, at + hidden);
    at += hidden;
    std::vector<double> head (at, at + hidden + 1);

    const auto sigmoid = [] (double v) { return 1.0 / (1.0 + std::exp (-v)); };
    std::vector<double> out, gates (static_cast<size_t> (4 * hidden));
    for (float x : input)
    {
        // All rows are summed before any state changes, because each row reads the whole hidden
        // vector of the previous step. Updating h in this loop would mix two time steps.
        for (int row = 0; row < 4 * hidden; ++row)
        {
            double sum = biases[static_cast<size_t> (row)] + gateWeights[static_cast<size_t> (row * columns)] * x;
            for (int k = 0; k < hidden; ++k)
                sum += gateWeights[static_cast<size_t> (row * columns + 1 + k)] * h[static_cast<size_t> (k)];
            gates[static_cast<size_t> (row)] = sum;
        }
        // The head's last value is its bias; the ones before it weight the hidden units.
        double y = head.back();
        for (int k = 0; k < hidden; ++k)
        {
            const auto i = static_cast<size_t> (k), n = static_cast<size_t> (hidden);
            // The rows come in four groups of n: input gate, forget gate, candidate and output
            // gate. The c[i] on the right is still the previous step's value, and the hidden state
            // on the next line needs the new one.
            c[i] = std::tanh (gates[2 * n + i]) * sigmoid (gates[i]) + sigmoid (gates[n + i]) * c[i];
            h[i] = std::tanh (c[i]) * sigmoid (gates[3 * n + i]);
            y += head[i] * h[i];
        }
        out.push_back (y);
    }
    return out;
}

// The gates run vectorised (tanh and a tanh-based logistic, each within 1e-6 of the scalar function); over
// two thousand recurrent steps the output stays within 1e-5 of the exact arithmetic.
TEST (LstmModel, VectorisedGatesFollowTheExactArithmetic)
{
    // Two widths run through the vectorised code, and the width also serves as the seed, so each
    // has its own repeatable weights.
    for (int hidden : { 16, 24 })
    {
        SCOPED_TRACE (hidden);
        const auto weights = nam_test::random_weights (static_cast<size_t> (nam::lstm::LSTM::weight_count (1, 1, 1, hidden)),
                                                       static_cast<unsigned> (hidden), 0.5f);
        auto model = lstm_from (lstm_config (1, 1, hidden), weights);
        std::vector<float> input (2000), output (2000);
        for (size_t t = 0; t < input.size(); ++t)
            input[t] = 0.8f * static_cast<float> (std::sin (0.013 * static_cast<double> (t)));
        float* in[] = { input.data() };
        float* out[] = { output.data() };
        // The model is not Reset, so no prewarm has moved its state and it starts from the hidden
        // and cell values in the weights, just as the reference does.
        model->process (in, out, static_cast<int> (input.size()));

        const auto expected = reference_lstm (hidden, weights, input);
        double worst = 0.0;
        for (size_t t = 0; t < input.size(); ++t)
            worst = std::max (worst, std::abs (expected[t] - output[t]));
        // The largest error over all frames is bounded, not the average, so a brief departure at a
        // single step fails as well.
        EXPECT_LT (worst, 1e-5);
    }
}
} // namespace
