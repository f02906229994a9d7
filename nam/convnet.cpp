/*
 * Runs blocks of audio through a stack of dilated two-tap convolutions, each optionally normalised
 * and then activated, and a linear head. A JSON config becomes a ConvNetConfig, whose create
 * builds the network; the constructor checks the whole layout, then lets the blocks and the head
 * read the flat weight list in turn through one shared iterator. SetMaxBufferSize must run before
 * process, because it sizes the working matrices and the piece length. Each piece is gathered into
 * a matrix with one row per channel, passes the blocks in order and leaves through the head.
 */
#include "nam/convnet.h"

#include "nam/conv_kernels.h"
#include "nam/limits.h"
#include "nam/stop_question.h"
#include "nam/validation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nam::convnet
{
namespace
{
constexpr int kKernelSize = 2;

// Answers 0 for an empty list instead of dereferencing end(): the constructor passes this as a
// base argument beside check_layout, and C++ does not fix which argument is evaluated first.
int largest_dilation (const std::vector<int>& dilations)
{
    return dilations.empty() ? 0 : *std::max_element (dilations.begin(), dilations.end());
}

// The whole layout is checked before anything is sized or read: a broken or hostile file fails here with a
// message instead of reading past its weights or asking for gigabytes of history.
void check_layout (int in_channels, int out_channels, int channels, const std::vector<int>& dilations,
                   bool batchnorm, int groups, size_t weightCount)
{
    if (in_channels <= 0 || out_channels <= 0)
        throw std::runtime_error ("Channel counts must be positive");
    limits::check_at_most (in_channels, limits::MAX_IO_CHANNELS, "ConvNet: in_channels");
    limits::check_at_most (out_channels, limits::MAX_IO_CHANNELS, "ConvNet: out_channels");
    limits::check_at_most (channels, limits::MAX_WIDTH, "ConvNet: channels");
    if (dilations.empty())
        throw std::runtime_error ("ConvNet: 'dilations' must be a non-empty array");
    // The reach is the current frame plus every block's dilation. Checking inside the loop refuses
    // an overlong list as soon as it passes the limit, before the sum can overflow.
    std::int64_t reach = 1;
    for (int dilation : dilations)
    {
        limits::check_at_least (dilation, 1, "ConvNet: dilation");
        reach += dilation;
        limits::check_at_most (reach, limits::MAX_RECEPTIVE_FIELD, "ConvNet: receptive field");
    }
    // The first block maps in_channels to channels and the later ones channels to channels, so
    // groups must divide both counts. This also rejects channels or groups below 1, before
    // weight_count divides by groups.
    check_channels_and_groups (in_channels, channels, groups);
    check_channels_and_groups (channels, channels, groups);

    const double needed = ConvNet::weight_count (in_channels, out_channels, channels, dilations, batchnorm, groups);
    // The readers advance through the weights without a bounds check of their own. Demanding an
    // exact count, neither short nor long, is what makes the last head bias the last element of
    // the list.
    if (needed > static_cast<double> (weightCount))
        throw std::runtime_error ("ConvNet: weight array too short (needs "
                                  + std::to_string (static_cast<long long> (needed)) + ", has "
                                  + std::to_string (weightCount) + ")");
    if (needed < static_cast<double> (weightCount))
        throw std::runtime_error ("Didn't touch all the weights when initializing ConvNet");

    // The input history (as made at construction, or as sized for the largest block), then per block its
    // convolution, batch norm and output; the head and its output.
    const int frames = limits::MAX_BLOCK_FRAMES;
    const std::int64_t history = largest_dilation (dilations);
    std::int64_t bytes = limits::float_bytes (in_channels, std::max (32 * history, history + 33 * std::int64_t { frames }));
    // The two columns beyond the frames stand for the batch norm's scale and offset; they are
    // counted even when batchnorm is off.
    for (size_t i = 0; i < dilations.size(); ++i)
        bytes += Conv1D::footprint (i == 0 ? in_channels : channels, channels, kKernelSize, ! batchnorm, dilations[i],
                                    groups, frames)
                     .bytes
                 + limits::float_bytes (channels, frames + 2);
    bytes += limits::float_bytes (out_channels, channels + 1 + 2 * std::int64_t { frames });
    limits::reserve_model_memory (bytes, "ConvNet");
    limits::reserve_model_work (static_cast<std::int64_t> (needed), "ConvNet");
}

int prewarm_length (const std::vector<int>& dilations)
{
    // Each two-tap block looks its dilation further back, so dilations 1, 2, 4 and 8 give 1 + 15 =
    // 16 frames. The wide sum and the clamp keep the result within int.
    long long total = 1;
    for (int dilation : dilations)
        total += dilation;
    return static_cast<int> (std::min<long long> (total, INT_MAX));
}
} // namespace

BatchNorm::BatchNorm (int dim, weights_it& weights) : scale (dim), offset (dim)
{
    Eigen::VectorXf mean (dim), variance (dim), weight (dim), bias (dim);
    for (auto* values : { &mean, &variance, &weight, &bias })
        for (int c = 0; c < dim; ++c)
            (*values) (c) = *weights++;
    const float eps = *weights++;
    for (int c = 0; c < dim; ++c)
    {
        // Folds weight * (x - mean) / sqrt (variance + eps) + bias into x * scale + offset. With
        // weight 2, variance 4, eps 0, mean 3 and bias 1, scale is 1 and offset is -2, so x = 5
        // gives 3 either way.
        scale (c) = weight (c) / std::sqrt (variance (c) + eps);
        offset (c) = bias (c) - scale (c) * mean (c);
    }
}

void BatchNorm::process_ (Eigen::MatrixXf& x, long i_start, long i_end) const
{
    for (long column = i_start; column < i_end; ++column)
        for (long c = 0; c < x.rows(); ++c)
            x (c, column) = x (c, column) * scale (c) + offset (c);
}

void ConvNetBlock::set_weights_ (int in_channels, int out_channels, int dilation, bool batchnorm,
                                 const activations::ActivationConfig& activation, int groups, weights_it& weights)
{
    use_norm = batchnorm;
    // The convolution has a bias only without batch norm, whose offset takes that role. Its
    // weights come before the norm's in the list, so these two reads must keep their order.
    convolution.set_size_and_weights_ (in_channels, out_channels, kKernelSize, dilation, ! batchnorm, groups, weights);
    if (batchnorm)
        norm = BatchNorm (out_channels, weights);
    block_activation = activations::Activation::get_activation (activation);
}

void ConvNetBlock::SetMaxBufferSize (int max_buffer_size)
{
    convolution.SetMaxBufferSize (max_buffer_size);
    output.setZero (convolution.get_out_channels(), max_buffer_size);
}

void ConvNetBlock::Process (const ConstMatrixRef& input, int num_frames)
{
    convolution.Process (input, num_frames);
    // The norm and the activation work in place on this copy, which the next block or the head
    // then reads.
    output.leftCols (num_frames) = convolution.GetOutput().leftCols (num_frames);
    if (use_norm)
        norm.process_ (output, 0, num_frames);
    block_activation->apply (output.leftCols (num_frames));
}

_Head::_Head (int in_channels, int out_channels, weights_it& weights) : weight (out_channels, in_channels), bias (out_channels)
{
    // The list holds the weights one output row at a time while the Eigen matrix is column-major,
    // so they are placed by index; a flat copy would scramble them.
    for (int o = 0; o < out_channels; ++o)
        for (int c = 0; c < in_channels; ++c)
            weight (o, c) = *weights++;
    for (int o = 0; o < out_channels; ++o)
        bias (o) = *weights++;
}

void _Head::process_ (const ConstMatrixRef& input, Eigen::MatrixXf& output, long i_start, long i_end) const
{
    kernels::Start start;
    start.bias = bias.data();
    // With neither accumulate nor addend set, each result starts from the bias and overwrites
    // output. Results begin at column 0 of output even when i_start is not 0.
    kernels::multiply (output.data(), output.rows(), weight.data(), weight.rows(), weight.cols(),
                       input.data() + i_start * input.outerStride(), input.outerStride(), i_end - i_start, start);
}

double ConvNet::weight_count (int in_channels, int out_channels, int channels, const std::vector<int>& dilations,
                              bool batchnorm, int groups)
{
    // For 1 input, 1 output, 2 channels, dilations 1 and 2, one group and no batch norm: the
    // blocks need 4 + 2 and 8 + 2, the head 2 + 1, in total 19. Batch norm replaces each block's 2
    // biases with 4 * 2 + 1 = 9 values, giving 33. This must match what the set_weights_ methods
    // and _Head read.
    double total = 0.0;
    for (size_t i = 0; i < dilations.size(); ++i)
    {
        const double inputs = i == 0 ? in_channels : channels;
        total += static_cast<double> (channels) * (inputs / groups) * kKernelSize;
        total += batchnorm ? 4.0 * channels + 1.0 : static_cast<double> (channels);
    }
    return total + static_cast<double> (out_channels) * channels + out_channels;
}

// The comma expression runs check_layout before the Buffer base is constructed, so a refused
// layout throws before the base sizes anything from it.
ConvNet::ConvNet (int in_channels, int out_channels, int channels, const std::vector<int>& dilations, bool batchnorm,
                  const activations::ActivationConfig& activation, std::vector<float>& weights,
                  double expected_sample_rate, int groups)
    : Buffer ((check_layout (in_channels, out_channels, channels, dilations, batchnorm, groups, weights.size()),
               in_channels),
              out_channels, largest_dilation (dilations), expected_sample_rate),
      prewarm_samples (prewarm_length (dilations))
{
    // Every reader takes this iterator by reference and leaves it at the next one's first value,
    // so blocks must be filled from first to last and the head after them.
    auto it = weights.cbegin();
    blocks.resize (dilations.size());
    for (size_t i = 0; i < dilations.size(); ++i)
        blocks[i].set_weights_ (i == 0 ? in_channels : channels, channels, dilations[i], batchnorm, activation, groups,
                                it);
    head = _Head (channels, out_channels, it);
}

ConvNet::~ConvNet() = default;

void ConvNet::SetMaxBufferSize (int requested)
{
    if (requested < 0)
        throw std::invalid_argument ("ConvNet maximum buffer size must be non-negative");
    DSP::SetMaxBufferSize (requested);
    // The base class gets the requested size, but the matrices here hold at most MAX_BLOCK_FRAMES
    // columns. The process method splits by piece_frames, so that value must not exceed what is
    // sized below.
    piece_frames = std::min (requested, limits::MAX_BLOCK_FRAMES);
    const int maxBufferSize = piece_frames;
    // Room for 32 blocks past the receptive field, so the history never grows inside process.
    _set_receptive_field (receptive_field, receptive_field + 32 * static_cast<std::int64_t> (maxBufferSize));
    for (auto& buffer : output_buffers)
        buffer.reserve (static_cast<size_t> (maxBufferSize));
    block_input.setZero (num_input_channels, maxBufferSize);
    for (auto& block : blocks)
        block.SetMaxBufferSize (maxBufferSize);
    head_output.setZero (num_output_channels, maxBufferSize);
}

void ConvNet::process (float** input, float** output, int num_frames)
{
    process_in_pieces (input, output, num_frames, piece_frames,
                       [this] (float** in, float** out, int n) { process_piece (in, out, n); });
}

void ConvNet::process_piece (float** input, float** output, int num_frames)
{
    _update_buffers_ (input, num_frames);
    // Turns the separate channel runs into rows of one matrix, so that each column is one frame,
    // as the convolutions expect.
    for (int c = 0; c < num_input_channels; ++c)
        block_input.row (c).head (num_frames) =
            Eigen::Map<const Eigen::RowVectorXf> (input_buffers[(size_t) c].data() + input_buffer_offset, num_frames);

    blocks.front().Process (block_input, num_frames);
    for (size_t i = 1; i < blocks.size(); ++i)
    {
        // As in the other networks: a load that is left stops between blocks; the audio thread is asked nothing.
        StopQuestion::inForce().throwIfStopRequested();
        blocks[i].Process (blocks[i - 1].output, num_frames);
    }

    // There is always a last block, because check_layout refuses an empty dilation list.
    head.process_ (blocks.back().output, head_output, 0, num_frames);
    for (int k = 0; k < num_output_channels; ++k)
        for (int t = 0; t < num_frames; ++t)
            output[k][t] = head_output (k, t);
    // Comes after the copy into block_input, which reads at the current offset.
    _advance_input_buffer_ (num_frames);
}

// Parsing does not check ranges or the weight count, so a layout that breaks those rules throws
// from here, out of the constructor.
std::unique_ptr<DSP> ConvNetConfig::create (std::vector<float> weights, double expected_sample_rate)
{
    return std::make_unique<ConvNet> (in_channels, out_channels, channels, dilations, batchnorm, activation, weights,
                                      expected_sample_rate, groups);
}

ConvNetConfig parse_config_json (const nlohmann::json& config)
{
    for (const char* key : { "channels", "dilations", "batchnorm", "activation" })
        if (! config.is_object() || ! config.contains (key))
            throw std::runtime_error (std::string ("ConvNet config is missing required key \"") + key + "\".");

    ConvNetConfig parsed;
    // Only optional keys can reach the fallback: a missing "channels" has already thrown above.
    const auto integer = [&config] (const char* key, int fallback) {
        return config.contains (key) ? json_to_int (config.at (key), std::string ("ConvNet \"") + key + "\"")
                                     : fallback;
    };
    parsed.channels = integer ("channels", 0);
    const auto& dilations = config.at ("dilations");
    // An empty array passes here and is refused later by check_layout.
    if (! dilations.is_array())
        throw std::runtime_error ("ConvNet: 'dilations' must be a non-empty array");
    for (const auto& dilation : dilations)
        parsed.dilations.push_back (json_to_int (dilation, "ConvNet dilation"));
    // The JSON library throws a type error when the value is not a boolean; 0 or 1 is not
    // accepted.
    parsed.batchnorm = config.at ("batchnorm").get<bool>();
    parsed.activation = activations::ActivationConfig::from_json (config.at ("activation"));
    parsed.groups = integer ("groups", 1);
    parsed.in_channels = integer ("in_channels", 1);
    parsed.out_channels = integer ("out_channels", 1);
    return parsed;
}

// The sample rate is ignored here; the network gets its rate through ConvNetConfig::create.
std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double)
{
    return std::make_unique<ConvNetConfig> (parse_config_json (config));
}
} // namespace nam::convnet

namespace nam
{
static ConfigParserHelper _register_ConvNet ("ConvNet", convnet::create_config);
} // namespace nam
