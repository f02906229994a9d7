#pragma once

#include "nam/model.h"
#include "nam/registry.h"

#include <Eigen/Core>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace nam::lstm
{
/** One LSTM layer: gates i, f, g, o stacked in that order over the input and the previous hidden state. */
class LSTMCell
{
public:
    /** Reads the gate weights row by row, the gate biases, the initial hidden and the initial cell state. */
    LSTMCell (int input_size, int hidden_size, std::vector<float>::const_iterator& weights);

    /** One time step with the input x (input_size values). */
    void process_ (const Eigen::Ref<const Eigen::VectorXf>& x);

    /** The hidden state after the last step. */
    Eigen::VectorXf::ConstSegmentReturnType get_hidden_state() const
    {
        return input_and_hidden.segment (input_size, hidden_size);
    }
    Eigen::VectorXf::ConstSegmentReturnType get_cell_state() const { return cell_state.head (hidden_size); }
    /** Back to the hidden and cell state the file gave. */
    void restore_initial_state();

private:
    int input_size;
    int hidden_size;
    Eigen::MatrixXf gate_weights;
    Eigen::VectorXf gate_biases;
    Eigen::VectorXf input_and_hidden;
    Eigen::VectorXf gate_values;
    Eigen::VectorXf cell_state;
    Eigen::VectorXf initial_hidden, initial_cell;
};

/**
    The "LSTM" architecture: stacked LSTM layers run one frame at a time, then a linear head from the last
    hidden state to the outputs. The state runs on across blocks; only a new model starts from the initial one.
*/
class LSTM : public DSP
{
public:
    LSTM (int in_channels, int out_channels, int num_layers, int input_size, int hidden_size,
          std::vector<float>& weights, double expected_sample_rate);

    void process (float** input, float** output, int num_frames) override;
    /** Half a second of silence at the expected rate (at least 1 frame). */
    int GetPrewarmSamples() override;
    /** Every layer back to the state the file gave, as a new model starts; for an owner that played the model
        before it is heard. */
    void RestoreInitialState();

    /** Number of weights the layout needs; computed in double so absurd sizes cannot overflow. */
    static double weight_count (int out_channels, int num_layers, int input_size, int hidden_size);

protected:
    void _process_sample();

    Eigen::MatrixXf output_weight;
    Eigen::VectorXf output_bias;
    std::vector<LSTMCell> layers;
    Eigen::VectorXf input_vector;
    Eigen::VectorXf output_vector;
};

class LSTMConfig : public ModelConfig
{
public:
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override;

    int num_layers = 0;
    int input_size = 0;
    int hidden_size = 0;
    int in_channels = 1;
    int out_channels = 1;
};

std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double sample_rate);
} // namespace nam::lstm
