/*
 * Runs stacked LSTM layers sample by sample and turns the last hidden state into outputs through a
 * linear head. The parsed config builds the model, whose constructor checks the layout first,
 * because the reads after it take weights through one moving iterator without a bounds check. That
 * iterator fixes the order of the weights: the layers from first to last, then the head's matrix,
 * then its biases. Layers keep their state between calls, so blocks must arrive in order.
 */
#include "nam/lstm.h"

#include "nam/activations.h"
#include "nam/limits.h"
#include "nam/stop_question.h"
#include "nam/validation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nam::lstm
{
namespace
{
// Everything the file says about the layout is checked before anything is sized or read, so a broken or hostile
// file fails with a message instead of reading past its weights or writing past the input vector.
void check_layout (int in_channels, int out_channels, int num_layers, int input_size, int hidden_size,
                   size_t weight_count)
{
    if (num_layers < 0 || input_size < 0 || hidden_size < 0)
        throw std::runtime_error ("LSTM: num_layers, input_size and hidden_size must not be negative");
    if (num_layers > 0 && hidden_size == 0)
        throw std::runtime_error ("LSTM: hidden_size must be positive when there are layers");
    limits::check_at_most (in_channels, limits::MAX_IO_CHANNELS, "LSTM: in_channels");
    limits::check_at_most (out_channels, limits::MAX_IO_CHANNELS, "LSTM: out_channels");
    limits::check_at_most (input_size, limits::MAX_WIDTH, "LSTM: input_size");
    limits::check_at_most (hidden_size, limits::MAX_WIDTH, "LSTM: hidden_size");
    // process writes one entry of the input vector per input channel, so more channels than
    // input_size would write past its end. With fewer, the entries left over stay zero.
    if (in_channels > input_size)
        throw std::runtime_error ("LSTM: in_channels (" + std::to_string (in_channels) + ") exceeds input_size ("
                                  + std::to_string (input_size) + ")");
    // Only a shortage is refused; weights beyond the needed count are left unread.
    const double needed = LSTM::weight_count (out_channels, num_layers, input_size, hidden_size);
    if (needed > static_cast<double> (weight_count))
        throw std::runtime_error ("LSTM: weight array too short (needs " + std::to_string (static_cast<long long> (needed))
                                  + ", has " + std::to_string (weight_count) + ")");
    // The weights it keeps, and per layer the input, gate and state vectors and the initial state.
    const double perLayer = 4.0 * input_size + 10.0 * hidden_size;
    limits::reserve_model_memory (limits::float_bytes (static_cast<std::int64_t> (needed + num_layers * perLayer)),
                                  "LSTM");
    limits::reserve_model_work (static_cast<std::int64_t> (needed), "LSTM");
}

Eigen::VectorXf read_vector (int size, std::vector<float>::const_iterator& weights)
{
    Eigen::VectorXf values (size);
    for (int i = 0; i < size; ++i)
        values (i) = *weights++;
    return values;
}
} // namespace

LSTMCell::LSTMCell (int inputSize, int hiddenSize, std::vector<float>::const_iterator& weights)
    : input_size (inputSize),
      hidden_size (hiddenSize),
      gate_weights (4 * hiddenSize, inputSize + hiddenSize),
      input_and_hidden (Eigen::VectorXf::Zero (inputSize + hiddenSize)),
      gate_values (Eigen::VectorXf::Zero (4 * hiddenSize))
{
    // Eigen stores a MatrixXf column by column, while the weights come row by row, so a plain
    // block copy would scramble them.
    for (int row = 0; row < gate_weights.rows(); ++row)
        for (int column = 0; column < gate_weights.cols(); ++column)
            gate_weights (row, column) = *weights++;
    gate_biases = read_vector (4 * hidden_size, weights);
    initial_hidden = read_vector (hidden_size, weights);
    initial_cell = read_vector (hidden_size, weights);
    restore_initial_state();
}

void LSTMCell::restore_initial_state()
{
    // The hidden state has no vector of its own: it is the tail of input_and_hidden. The head
    // needs no reset, since the next step overwrites it.
    input_and_hidden.tail (hidden_size) = initial_hidden;
    cell_state = initial_cell;
}

void LSTMCell::process_ (const Eigen::Ref<const Eigen::VectorXf>& x)
{
    const int h = hidden_size;
    input_and_hidden.head (input_size) = x;
    // Biases first, then the product on top. noalias lets Eigen write into gate_values without a
    // temporary, which is right only because gate_values does not appear in the product.
    gate_values = gate_biases;
    gate_values.noalias() += gate_weights * input_and_hidden;

    // The gates' activations over whole vectors (i and f are adjacent): scalar exp and tanh were most of
    // a small LSTM's cost.
    float* gates = gate_values.data();
    // With h = 3 the 12 values are 0-2 input gate, 3-5 forget gate, 6-8 candidate and 9-11 output
    // gate: the sigmoid takes 0-5 and 9-11, tanh takes 6-8.
    activations::sigmoid_in_place (gates, 2 * h);
    activations::tanh_in_place (gates + 2 * h, h);
    activations::sigmoid_in_place (gates + 3 * h, h);
    const auto inputGate = gate_values.segment (0, h).array();
    const auto forgetGate = gate_values.segment (h, h).array();
    const auto candidate = gate_values.segment (2 * h, h).array();
    const auto outputGate = gate_values.segment (3 * h, h).array();
    cell_state.array() = candidate * inputGate + forgetGate * cell_state.array();
    // The new hidden state only replaces the old one once every gate above has used the old one.
    // tanh in place over the whole vector: as part of the product's expression it ran element by element.
    auto hidden = input_and_hidden.segment (input_size, h).array();
    hidden = cell_state.array();
    activations::tanh_in_place (hidden.data(), h);
    hidden *= outputGate;
}

double LSTM::weight_count (int out_channels, int num_layers, int input_size, int hidden_size)
{
    const double h = hidden_size;
    const double head = static_cast<double> (out_channels) * (h + 1.0);
    if (num_layers <= 0)
        return head;
    // Beside its matrix a layer has 4h biases and 2h initial state values, hence 6h. One layer
    // with input_size 1, h = 3 and one output needs 12 * 4 + 18 = 66, plus 3 + 1 for the head, so
    // 70.
    const double firstLayer = 4.0 * h * (input_size + h) + 6.0 * h;
    const double laterLayer = 4.0 * h * (h + h) + 6.0 * h;
    return firstLayer + (num_layers - 1.0) * laterLayer + head;
}

LSTM::LSTM (int in_channels, int out_channels, int num_layers, int input_size, int hidden_size,
            std::vector<float>& weights, double expected_sample_rate)
    : DSP (in_channels, out_channels, expected_sample_rate)
{
    check_layout (in_channels, out_channels, num_layers, input_size, hidden_size, weights.size());

    input_vector = Eigen::VectorXf::Zero (input_size);
    output_vector = Eigen::VectorXf::Zero (out_channels);
    auto it = weights.cbegin();
    layers.reserve (static_cast<size_t> (num_layers));
    for (int layer = 0; layer < num_layers; ++layer)
    {
        StopQuestion::inForce().throwIfStopRequested();
        // Only the first layer sees the input; later ones take the hidden_size values of the layer
        // before. Each moves the iterator past its own weights, so they must be built in order.
        layers.emplace_back (layer == 0 ? input_size : hidden_size, hidden_size, it);
    }

    output_weight.resize (out_channels, hidden_size);
    for (int row = 0; row < out_channels; ++row)
        for (int column = 0; column < hidden_size; ++column)
            output_weight (row, column) = *it++;
    output_bias = read_vector (out_channels, it);
}

void LSTM::_process_sample()
{
    if (layers.empty())
    {
        // Without layers the input passes straight through and the head is not applied. With 1
        // input and 2 outputs, output 0 gets the sample and output 1 gets zero.
        const int copied = std::min (num_input_channels, num_output_channels);
        output_vector.setZero();
        output_vector.head (copied) = input_vector.head (copied);
        return;
    }

    layers.front().process_ (input_vector);
    // The layer before has already taken this frame's step, so a sample crosses the whole stack
    // within one frame.
    for (size_t layer = 1; layer < layers.size(); ++layer)
        layers[layer].process_ (layers[layer - 1].get_hidden_state());
    output_vector = output_bias;
    output_vector.noalias() += output_weight * layers.back().get_hidden_state();
}

void LSTM::process (float** input, float** output, int num_frames)
{
    for (int t = 0; t < num_frames; ++t)
    {
        // A sample of a deep, wide LSTM is milliseconds of work, and its warm-up thousands of samples: a load
        // that is left stops here. On the audio thread no question is in force, and this asks nothing.
        StopQuestion::inForce().throwIfStopRequested();
        for (int c = 0; c < num_input_channels; ++c)
            input_vector (c) = input[c][t];
        _process_sample();
        for (int k = 0; k < num_output_channels; ++k)
            output[k][t] = output_vector (k);
    }
}

void LSTM::RestoreInitialState()
{
    for (auto& layer : layers)
        layer.restore_initial_state();
}

int LSTM::GetPrewarmSamples()
{
    const double half = 0.5 * expected_sample_rate;
    // Written as a negation so that a NaN rate also lands here. A rate of 48000 gives 24000
    // frames; a rate of -1, for a file that names none, gives -0.5 and so 1 frame.
    if (! (half >= 2.0))
        return 1;
    // Converting a double beyond int's range is undefined, so the limit is tested before the cast.
    return half >= static_cast<double> (INT_MAX) ? INT_MAX : static_cast<int> (half);
}

std::unique_ptr<DSP> LSTMConfig::create (std::vector<float> weights, double expected_sample_rate)
{
    return std::make_unique<LSTM> (in_channels, out_channels, num_layers, input_size, hidden_size, weights,
                                   expected_sample_rate);
}

std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double)
{
    // classify_load_failure searches for this wording and takes the quoted name after it as the
    // subject, so the two must change together.
    for (const char* key : { "num_layers", "input_size", "hidden_size" })
        if (! config.is_object() || ! config.contains (key))
            throw std::runtime_error (std::string ("LSTM config is missing required key \"") + key + "\".");

    auto parsed = std::make_unique<LSTMConfig>();
    const auto integer = [&config] (const char* key, int fallback) {
        return config.contains (key) ? json_to_int (config.at (key), std::string ("LSTM \"") + key + "\"") : fallback;
    };
    // The fallback of 0 is not reached for the three keys checked above; only the channel counts
    // may be absent, and then mean 1. Ranges are left to check_layout, when the model is built.
    parsed->num_layers = integer ("num_layers", 0);
    parsed->input_size = integer ("input_size", 0);
    parsed->hidden_size = integer ("hidden_size", 0);
    parsed->in_channels = integer ("in_channels", 1);
    parsed->out_channels = integer ("out_channels", 1);
    return parsed;
}
} // namespace nam::lstm

namespace nam
{
static ConfigParserHelper _register_LSTM ("LSTM", lstm::create_config);
} // namespace nam
