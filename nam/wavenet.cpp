/*
 * Builds and runs a chain of dilated convolution layer arrays, with an optional head after them
 * and an optional second model that computes the condition from the input. Construction first
 * checks that the shapes fit together, then bounds memory, work and weight count, and only then
 * creates the layers and hands out one flat weight vector through a single advancing iterator.
 * SetMaxBufferSize gives the matrices their width and must run before process. Each piece of a
 * block goes from input to condition, then through the arrays in turn, each passing on both its
 * layer output and its head output; the last head output, scaled, becomes the model's output.
 */
#include "nam/wavenet.h"

#include "nam/stop_question.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace nam::wavenet
{
namespace
{
std::string sizeMismatch (const char* what, size_t expected, size_t actual)
{
    return "LayerArrayParams: dilations size (" + std::to_string (expected) + ") must match " + what + " size ("
           + std::to_string (actual) + ")";
}

// Runs while the base class is being initialised, before the constructor's body. Refusing an empty
// list here is what lets later code call back() freely. A head flag that disagrees with the head
// parameters gets an answer here and is refused in the body.
int outputChannels (const std::vector<LayerArrayParams>& arrays, bool with_head,
                    const std::optional<HeadParams>& head_params)
{
    if (arrays.empty())
        throw std::runtime_error ("WaveNet requires at least one layer array");
    if (with_head && head_params)
        return head_params->out_channels;
    return arrays.back().head_size;
}

// Called twice for a model: by checkSize with the count computed from the configuration, and by
// set_weights_ with the count of the layers actually built. Only an exact match passes, so the
// iterator ends precisely at the end of the vector.
void checkWeightCount (std::int64_t expected, size_t provided)
{
    // Counting first means no primitive ever reads past the end of the vector.
    if ((std::int64_t) provided < expected)
        throw std::runtime_error ("Weight mismatch: provided " + std::to_string (provided)
                                  + " weights, but the model expects more.");
    if ((std::int64_t) provided > expected)
        throw std::runtime_error ("Weight mismatch: assigned " + std::to_string (expected) + " weights, but "
                                  + std::to_string (provided) + " were provided.");
}

/** Adds a convolution's span to the model's reach into the past, refusing what no history should hold. */
class Reach
{
public:
    void add (int kernelSize, int dilation, const std::string& where)
    {
        // Both factors are bounded before they are multiplied, and the running sum is checked
        // after each addition, so the 64-bit total stays far from overflow.
        limits::check_at_least (kernelSize, 1, where + "kernel_size");
        limits::check_at_most (kernelSize, limits::MAX_RECEPTIVE_FIELD, where + "kernel_size");
        limits::check_at_least (dilation, 1, where + "dilation");
        limits::check_at_most (dilation, limits::MAX_RECEPTIVE_FIELD, where + "dilation");
        // A kernel of K taps spaced D frames apart looks (K - 1) * D frames back: 3 taps at
        // dilation 512 add 1024. Convolutions in series add up their reach.
        frames += (std::int64_t) (kernelSize - 1) * dilation;
        limits::check_at_most (frames, limits::MAX_RECEPTIVE_FIELD, "WaveNet: receptive field");
    }

private:
    // Starts at 1 for the current frame itself.
    std::int64_t frames = 1;
};

// Everything the configuration decides about the model's size, checked before any layer is built: the widths,
// the reach into the past, the weight count and the memory at the largest block. Sizes are bounded first, so
// the counts below cannot overflow.
void checkSize (int inputs, int outputs, int conditionRows, const std::vector<LayerArrayParams>& arrays,
                const std::optional<HeadParams>& head, size_t providedWeights)
{
    limits::check_at_most (inputs, limits::MAX_IO_CHANNELS, "WaveNet: in_channels");
    limits::check_at_most (outputs, limits::MAX_IO_CHANNELS, "WaveNet: output channels");
    Reach reach;
    for (size_t i = 0; i < arrays.size(); ++i)
    {
        const auto& p = arrays[i];
        const std::string where = "Layer array " + std::to_string (i) + ": ";
        for (const auto& [value, key] : { std::pair { p.input_size, "input_size" },
                                          std::pair { p.condition_size, "condition_size" },
                                          std::pair { p.channels, "channels" },
                                          std::pair { p.bottleneck, "bottleneck" },
                                          std::pair { p.head_size, "head_size" },
                                          std::pair { p.head_width(), "head1x1.out_channels" } })
            limits::check_at_most (value, limits::MAX_WIDTH, where + key);
        // Indexing kernel_sizes by the number of dilations relies on the equal lengths that the
        // LayerArrayParams constructor enforces.
        for (size_t l = 0; l < p.dilations.size(); ++l)
            reach.add (p.kernel_sizes[l], p.dilations[l], where);
        // The convolution that maps the head sum to head_size has its own kernel and dilation, and
        // counts once for each array.
        reach.add (p.head_kernel_size, p.head_dilation, where + "head ");
    }
    if (head)
    {
        limits::check_at_most (head->channels, limits::MAX_WIDTH, "WaveNet head: channels");
        // An entry below 1 is left to the head's own check and message, below.
        for (int kernelSize : head->kernel_sizes)
            if (kernelSize >= 1)
                reach.add (kernelSize, 1, "WaveNet head: ");
    }

    // Layers never get wider buffers than this, because SetMaxBufferSize cuts its request to the
    // same limit. The cost measured here is therefore the largest the model can reach.
    const int frames = limits::MAX_BLOCK_FRAMES;
    limits::Footprint total;
    total.weights = 1; // the head scale
    for (const auto& p : arrays)
        total += detail::LayerArray::footprint (p, frames);
    if (head)
    {
        total += detail::Head::footprint (*head, frames);
        // Room for the scaled copy of the last head output, which the head then overwrites.
        total.bytes += limits::float_bytes (head->in_channels, frames);
    }
    // The condition's input and output, as matrices and as the condition model's channel buffers.
    total.bytes += limits::float_bytes (2 * (inputs + conditionRows), frames);
    limits::reserve_model_memory (total.bytes, "WaveNet");
    limits::reserve_model_work (total.weights, "WaveNet");
    checkWeightCount (total.weights, providedWeights);
}
} // namespace

// The number of dilations decides the number of layers, and each list with one entry per layer
// must have that length. layer_params can then use one index for all of them. The checks read the
// members, since the vector arguments have been moved from by then.
LayerArrayParams::LayerArrayParams (int input_size_, int condition_size_, int head_size_, int head_dilation_,
                                    int head_kernel_size_, int channels_, int bottleneck_,
                                    std::vector<int> kernel_sizes_, std::vector<int> dilations_,
                                    std::vector<activations::ActivationConfig> activation_configs_,
                                    std::vector<GatingMode> gating_modes_, bool head_bias_, int groups_input_,
                                    int groups_input_mixin_, Layer1x1Params layer1x1_, Head1x1Params head1x1_,
                                    std::vector<activations::ActivationConfig> secondary_activation_configs_,
                                    _FiLMParams conv_pre_film_, _FiLMParams conv_post_film_,
                                    _FiLMParams input_mixin_pre_film_, _FiLMParams input_mixin_post_film_,
                                    _FiLMParams activation_pre_film_, _FiLMParams activation_post_film_,
                                    _FiLMParams layer1x1_post_film_, _FiLMParams head1x1_post_film_)
    : input_size (input_size_),
      condition_size (condition_size_),
      head_size (head_size_),
      head_dilation (head_dilation_),
      head_kernel_size (head_kernel_size_),
      channels (channels_),
      bottleneck (bottleneck_),
      kernel_sizes (std::move (kernel_sizes_)),
      dilations (std::move (dilations_)),
      activation_configs (std::move (activation_configs_)),
      gating_modes (std::move (gating_modes_)),
      head_bias (head_bias_),
      groups_input (groups_input_),
      groups_input_mixin (groups_input_mixin_),
      layer1x1 (layer1x1_),
      head1x1 (head1x1_),
      secondary_activation_configs (std::move (secondary_activation_configs_)),
      conv_pre_film (conv_pre_film_),
      conv_post_film (conv_post_film_),
      input_mixin_pre_film (input_mixin_pre_film_),
      input_mixin_post_film (input_mixin_post_film_),
      activation_pre_film (activation_pre_film_),
      activation_post_film (activation_post_film_),
      layer1x1_post_film (layer1x1_post_film_),
      head1x1_post_film (head1x1_post_film_)
{
    if (head_kernel_size < 1)
        throw std::invalid_argument ("LayerArrayParams: head_kernel_size must be >= 1");
    // Together with the equal lengths checked below, this guarantees at least one layer, which
    // LayerArray::SetMaxBufferSize needs when it asks the first layer for its channel count.
    if (kernel_sizes.empty())
        throw std::invalid_argument ("LayerArrayParams: kernel_sizes must not be empty");
    const size_t layers = dilations.size();
    if (kernel_sizes.size() != layers)
        throw std::invalid_argument (sizeMismatch ("kernel_sizes", layers, kernel_sizes.size()));
    if (activation_configs.size() != layers)
        throw std::invalid_argument (sizeMismatch ("activation_configs", layers, activation_configs.size()));
    if (gating_modes.size() != layers)
        throw std::invalid_argument (sizeMismatch ("gating_modes", layers, gating_modes.size()));
    if (secondary_activation_configs.size() != layers)
        throw std::invalid_argument (
            sizeMismatch ("secondary_activation_configs", layers, secondary_activation_configs.size()));
}

// Picks entry i of the kernel sizes, dilations, activations, gating modes and secondary
// activations; the remaining settings are shared by the whole array. The LayerArray constructor
// and its footprint both go through here, so the layers that are counted are the layers that get
// built. The index is not checked and must be below the number of dilations.
LayerParams LayerArrayParams::layer_params (size_t i) const
{
    LayerParams p;
    p.condition_size = condition_size;
    p.channels = channels;
    p.bottleneck = bottleneck;
    p.kernel_size = kernel_sizes[i];
    p.dilation = dilations[i];
    p.activation = activation_configs[i];
    p.gating_mode = gating_modes[i];
    p.groups_input = groups_input;
    p.groups_input_mixin = groups_input_mixin;
    p.layer1x1 = layer1x1;
    p.head1x1 = head1x1;
    p.secondary_activation = secondary_activation_configs[i];
    p.conv_pre_film = conv_pre_film;
    p.conv_post_film = conv_post_film;
    p.input_mixin_pre_film = input_mixin_pre_film;
    p.input_mixin_post_film = input_mixin_post_film;
    p.activation_pre_film = activation_pre_film;
    p.activation_post_film = activation_post_film;
    p.layer1x1_post_film = layer1x1_post_film;
    p.head1x1_post_film = head1x1_post_film;
    return p;
}

namespace detail
{
// The first convolution brings the input to the layers' channel count without a bias. The head
// convolution reads the sum of the layers' head contributions, so its input is as wide as
// head_width().
LayerArray::LayerArray (const LayerArrayParams& params)
    : _rechannel (params.input_size, params.channels, false, 1),
      _head_rechannel (params.head_width(), params.head_size, params.head_kernel_size, params.head_bias,
                       params.head_dilation, 1),
      _head_input_size (params.head_width())
{
    _layers.reserve (params.dilations.size());
    for (size_t i = 0; i < params.dilations.size(); ++i)
        _layers.emplace_back (params.layer_params (i));
}

// Must list the same parts with the same arguments as the constructor. Its weight count is
// compared with the vector before building and the real layers' count is compared afterwards, so
// if the two differed, no vector could pass both checks.
limits::Footprint LayerArray::footprint (const LayerArrayParams& params, int frames)
{
    auto result = Conv1x1::footprint (params.input_size, params.channels, false, 1, frames);
    for (size_t i = 0; i < params.dilations.size(); ++i)
        result += Layer::footprint (params.layer_params (i), frames);
    result += Conv1D::footprint (params.head_width(), params.head_size, params.head_kernel_size, params.head_bias,
                                 params.head_dilation, 1, frames);
    result.bytes += limits::float_bytes (params.channels + params.head_width(), frames); // layer outputs, head sum
    return result;
}

void LayerArray::SetMaxBufferSize (int max_buffer_size)
{
    _rechannel.SetMaxBufferSize (max_buffer_size);
    _head_rechannel.SetMaxBufferSize (max_buffer_size);
    for (auto& layer : _layers)
        layer.SetMaxBufferSize (max_buffer_size);
    // The layers of an array share one channel count, so the first one speaks for them all.
    _layer_outputs.resize (_layers.front().get_channels(), max_buffer_size);
    _head_inputs.resize (_head_input_size, max_buffer_size);
}

long LayerArray::get_weight_count() const
{
    long count = _rechannel.get_weight_count() + _head_rechannel.get_weight_count();
    for (const auto& layer : _layers)
        count += layer.get_weight_count();
    return count;
}

// The order is the layout of the weight vector: input convolution, layers from first to last, then
// the head convolution. Each part advances the shared iterator by what it takes, so swapping two
// calls would load wrong values without an error. Nothing here checks the end;
// WaveNet::set_weights_ has compared the counts before.
void LayerArray::set_weights_ (weights_it& weights)
{
    _rechannel.set_weights_ (weights);
    for (auto& layer : _layers)
        layer.set_weights_ (weights);
    _head_rechannel.set_weights_ (weights);
}

// Counts past frames only, leaving the current one to the caller. Three layers with kernel 3 and
// dilations 1, 2 and 4, with a head kernel of 1, give 2 + 4 + 8 + 0 = 14.
long LayerArray::GetReceptiveField() const
{
    long frames = (_head_rechannel.get_kernel_size() - 1) * _head_rechannel.get_dilation();
    for (const auto& layer : _layers)
        frames += (layer.get_kernel_size() - 1) * layer.get_dilation();
    return frames;
}

// Runs the layers in order, each reading the output of the one before and adding its share to the
// head sum. The caller must have filled the first num_frames columns of the head inputs
// beforehand, since the layers build on what is there. num_frames may not exceed the size given to
// SetMaxBufferSize.
void LayerArray::ProcessInner (const ConstMatrixRef& layer_inputs, const ConstMatrixRef& condition, int num_frames,
                               bool layer_outputs_wanted)
{
    const int n = num_frames;
    _rechannel.process_ (layer_inputs, n);
    // Points into a buffer owned by the convolution or, later, by a layer, so nothing is copied
    // between layers.
    const Eigen::MatrixXf* input = &_rechannel.GetOutput();
    bool inSlot = false; // the layer's input already lies in its history, written there by the layer before
    // The head sum holds exactly the head width of rows, so its first n columns are one contiguous run.
    for (size_t i = 0; i < _layers.size(); ++i)
    {
        // A wide layer over a long block is many milliseconds of work: a load that is left stops between layers.
        // On the audio thread no question is in force, and this asks nothing.
        StopQuestion::inForce().throwIfStopRequested();
        auto& layer = _layers[i];
        // The general path leaves its result in the layer's own output, so the next layer must be
        // told that its history does not hold the input yet.
        if (! layer.IsPlain())
        {
            layer.Process (*input, condition, n, _head_inputs.data());
            inSlot = false;
        }
        else
        {
            const bool last = i + 1 == _layers.size();
            // A plain layer can write its output straight into the history of the layer after it,
            // which spares a copy. The last layer has no successor, so next is null and inSlot
            // becomes false.
            float* next = last ? nullptr : _layers[i + 1].InputSlot (n);
            // The last array's last layer feeds only the head: its layer 1x1 and residual sum would be
            // computed for nobody.
            layer.ProcessPlain (*input, inSlot, condition, n, _head_inputs.data(), next, ! last || layer_outputs_wanted);
            inSlot = next != nullptr;
        }
        input = &layer.GetOutputNextLayer();
    }
    // Without this copy the layer outputs keep older contents, so GetLayerOutputs is meaningful
    // only after a call that wanted them.
    if (layer_outputs_wanted)
        _layer_outputs.leftCols (n) = input->leftCols (n);
    // Has to come after the loop, when the head sum holds the contribution of the last layer too.
    _head_rechannel.Process (_head_inputs, n);
}

namespace
{
// Both footprint and the constructor call this. During a model's construction footprint comes
// first, and there it catches the entries below 1 that checkSize left out of the reach.
void checkHeadKernelSizes (const HeadParams& params)
{
    if (params.kernel_sizes.empty())
        throw std::runtime_error ("WaveNet Head: kernel_sizes must be non-empty");
    for (int kernelSize : params.kernel_sizes)
        if (kernelSize < 1)
            throw std::runtime_error ("WaveNet Head: kernel_sizes entries must be >= 1");
}

// Convolution i of the head reads the head's input or the previous convolution, and writes the head's output
// or the next one's input.
int headConvInputs (const HeadParams& params, size_t i) { return i == 0 ? params.in_channels : params.channels; }
// With in_channels 8, channels 16, out_channels 1 and three kernels, the convolutions map 8 to 16,
// 16 to 16 and 16 to 1. A single kernel maps 8 straight to 1.
int headConvOutputs (const HeadParams& params, size_t i)
{
    return i + 1 == params.kernel_sizes.size() ? params.out_channels : params.channels;
}
} // namespace

// Counts each convolution with a bias, dilation 1 and one group, which must stay equal to what the
// constructor builds.
limits::Footprint Head::footprint (const HeadParams& params, int frames)
{
    checkHeadKernelSizes (params);
    limits::Footprint result;
    for (size_t i = 0; i < params.kernel_sizes.size(); ++i)
        result += Conv1D::footprint (headConvInputs (params, i), headConvOutputs (params, i), params.kernel_sizes[i],
                                     true, 1, 1, frames);
    return result;
}

Head::Head (const HeadParams& params) : _in_channels (params.in_channels)
{
    checkHeadKernelSizes (params);
    const size_t count = params.kernel_sizes.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Each convolution gets an activation object of its own, and entry i of both lists belongs
        // together in process.
        auto activation = activations::Activation::get_activation (params.activation);
        if (! activation)
            throw std::runtime_error ("WaveNet Head: unsupported activation for post-stack head");
        _activations.push_back (std::move (activation));
        // The three ones are the bias flag, the dilation and the group count.
        _convs.emplace_back (headConvInputs (params, i), headConvOutputs (params, i), params.kernel_sizes[i], 1, 1, 1);
    }
}

void Head::SetMaxBufferSize (int max_buffer_size)
{
    for (auto& conv : _convs)
        conv.SetMaxBufferSize (max_buffer_size);
}

long Head::get_weight_count() const
{
    long count = 0;
    for (const auto& conv : _convs)
        count += conv.get_weight_count();
    return count;
}

void Head::set_weights_ (weights_it& weights)
{
    for (auto& conv : _convs)
        conv.set_weights_ (weights);
}

// Each stage applies its activation first and its convolution second. The activation works in
// place, so x is overwritten, as is the output of each convolution except the last. Callers must
// pass a matrix they can spare; the result is read through GetOutput.
void Head::process (Eigen::MatrixXf& x, int num_frames)
{
    Eigen::MatrixXf* input = &x;
    for (size_t i = 0; i < _convs.size(); ++i)
    {
        _activations[i]->apply (input->leftCols (num_frames));
        _convs[i].Process (*input, num_frames);
        input = &_convs[i].GetOutput();
    }
}
} // namespace detail

// The order of the steps matters: shapes are checked first, then the total size, and only then are
// layers built and weights assigned. The reach into the past comes last because it is read from
// the finished layers. The model takes ownership of the condition model, which may be null.
WaveNet::WaveNet (int in_channels, const std::vector<LayerArrayParams>& layer_array_params, float head_scale,
                  bool with_head, std::optional<HeadParams> head_params, std::vector<float> weights,
                  std::unique_ptr<DSP> condition_dsp, double expected_sample_rate)
    : DSP (in_channels, outputChannels (layer_array_params, with_head, head_params), expected_sample_rate),
      _condition_dsp (std::move (condition_dsp)),
      _head_scale (head_scale)
{
    if (_condition_dsp && _condition_dsp->GetInputChannelCount() != in_channels)
        throw std::runtime_error ("input channels of WaveNet (" + std::to_string (in_channels)
                                  + ") don't match input channels of condition DSP ("
                                  + std::to_string (_condition_dsp->GetInputChannelCount()) + "!\n");
    if (! with_head && head_params)
        throw std::runtime_error ("WaveNet: head configuration provided but with_head is false");
    // Past this check the head parameters are present exactly when with_head is true, so they can
    // be dereferenced below.
    if (with_head && ! head_params)
        throw std::runtime_error ("WaveNet: with_head is true but head configuration is missing");
    if (with_head && head_params->in_channels != layer_array_params.back().head_size)
        throw std::runtime_error ("WaveNet head in_channels (" + std::to_string (head_params->in_channels)
                                  + ") must match last layer array head_size ("
                                  + std::to_string (layer_array_params.back().head_size) + ")");

    // Without a condition model the input itself serves as the condition, so its row count is the
    // number of input channels.
    const int conditionRows = _condition_dsp ? _condition_dsp->GetOutputChannelCount() : in_channels;
    for (size_t i = 0; i < layer_array_params.size(); ++i)
    {
        const auto& params = layer_array_params[i];
        if (_condition_dsp && params.condition_size != conditionRows)
            throw std::runtime_error ("condition_size of layer " + std::to_string (i) + " ("
                                      + std::to_string (params.condition_size)
                                      + ") doesn't match output channels of condition DSP ("
                                      + std::to_string (conditionRows) + "!\n");
        // The shapes below chain the arrays together; a file that breaks them would read or write past
        // a matrix, so they are refused here with the array's index.
        if (! _condition_dsp && params.condition_size != in_channels)
            throw std::runtime_error ("condition_size of layer " + std::to_string (i) + " ("
                                      + std::to_string (params.condition_size)
                                      + ") doesn't match the input channels (" + std::to_string (in_channels) + ")");
        // The first array reads the model's input and each later one the layer output of its
        // predecessor. If array 0 has 16 channels and a head_size of 8, array 1 needs an
        // input_size of 16, 8 channels and a head width of 8.
        const int expectedInput = i == 0 ? in_channels : layer_array_params[i - 1].channels;
        if (params.input_size != expectedInput)
            throw std::runtime_error ("input_size of layer " + std::to_string (i) + " ("
                                      + std::to_string (params.input_size) + ") must be "
                                      + std::to_string (expectedInput));
        if (i > 0)
        {
            const int previousHead = layer_array_params[i - 1].head_size;
            if (params.channels != previousHead)
                throw std::runtime_error ("channels of layer " + std::to_string (i) + " ("
                                          + std::to_string (params.channels)
                                          + ") doesn't match head_size of preceding layer ("
                                          + std::to_string (previousHead) + "!\n");
            // process_piece copies the previous head output into this array's head sum, which
            // works only if both have the same number of rows.
            if (params.head_width() != previousHead)
                throw std::runtime_error ("head width of layer " + std::to_string (i) + " ("
                                          + std::to_string (params.head_width())
                                          + ") doesn't match head_size of preceding layer ("
                                          + std::to_string (previousHead) + ")");
        }
    }

    // Has to stand before the head and the arrays are created, so that an oversized configuration
    // is refused before it allocates their memory.
    checkSize (in_channels, num_output_channels, conditionRows, layer_array_params,
               with_head ? head_params : std::nullopt, weights.size());
    if (with_head)
        _head = std::make_unique<detail::Head> (*head_params);
    _layer_arrays.reserve (layer_array_params.size());
    for (const auto& params : layer_array_params)
        _layer_arrays.emplace_back (params);

    set_weights_ (weights);

    // Without a condition model the count starts at 1 for the current frame. With one, it starts
    // at that model's own prewarm length, because the condition must settle before the arrays that
    // read it can.
    long receptiveField = _condition_dsp ? _condition_dsp->GetPrewarmSamples() : 1;
    for (const auto& array : _layer_arrays)
        receptiveField += array.GetReceptiveField();
    // The head's convolutions have dilation 1, so each adds just its kernel size less one.
    if (_head)
        for (auto& conv : _head->GetConvs())
            receptiveField += conv.get_kernel_size() - 1;
    // The sum is kept as a long and capped, so the conversion to int cannot overflow.
    _prewarm_samples = (int) std::min<long> (receptiveField, std::numeric_limits<int>::max());
}

WaveNet::~WaveNet() = default;

// Hands out the flat vector in its fixed layout: the arrays in order, then the head if there is
// one, then a single value for the head scale. The count is taken from the built layers and
// checked before the first value is read.
void WaveNet::set_weights_ (std::vector<float>& weights)
{
    long expected = 1; // the head scale
    for (const auto& array : _layer_arrays)
        expected += array.get_weight_count();
    if (_head)
        expected += _head->get_weight_count();
    checkWeightCount (expected, weights.size());
    weights_it it = weights.cbegin();
    for (auto& array : _layer_arrays)
        array.set_weights_ (it);
    if (_head)
        _head->set_weights_ (it);
    // The last weight replaces the head_scale given to the constructor. The 1 in the expected
    // count stands for this value, so the read stays inside the vector.
    _head_scale = *it++;
}

// Visits the convolutions that look into the past: those of the layers, the head convolution of
// each array and those of the head. The 1x1 input convolutions are left out because they keep no
// history, and the condition model is not reached from here.
template <typename Visitor>
void WaveNet::forEachConvolution (Visitor&& visit)
{
    for (auto& array : _layer_arrays)
    {
        for (auto& layer : array.GetLayers())
            visit (layer.GetConv());
        visit (array.GetHeadRechannel());
    }
    if (_head)
        for (auto& conv : _head->GetConvs())
            visit (conv);
}

// Brings the histories to their settled state, either by restoring a cached copy or by running the
// base class's prewarm and then caching the result. With a condition model the cache is not used
// at all, since the state of that model is not part of it.
void WaveNet::prewarm()
{
    if (! _condition_dsp)
    {
        bool cached = max_buffer_size > 0;
        // One convolution without a cache is enough to require the full run; restoring only some
        // of them would mix histories from different moments.
        forEachConvolution ([&cached] (Conv1D& conv) { cached = cached && conv.HasPrewarmCache(); });
        if (cached)
        {
            forEachConvolution ([] (Conv1D& conv) { conv.PrewarmFromCache(); });
            return;
        }
    }
    DSP::prewarm();
    // Must follow the full run directly, while the histories hold nothing but the settled state.
    if (! _condition_dsp)
        forEachConvolution ([] (Conv1D& conv) { conv.CacheStateAsPrewarmed(); });
}

// Passed on so that the condition model follows the same choice when it is reset.
void WaveNet::SetPrewarmOnReset (bool prewarm_on_reset)
{
    DSP::SetPrewarmOnReset (prewarm_on_reset);
    if (_condition_dsp)
        _condition_dsp->SetPrewarmOnReset (prewarm_on_reset);
}

// The base class keeps the size asked for, while the network's own buffers are capped at
// MAX_BLOCK_FRAMES. process bridges the two by cutting longer blocks into pieces. A negative
// request is refused before anything changes.
void WaveNet::SetMaxBufferSize (int requested)
{
    if (requested < 0)
        throw std::invalid_argument ("WaveNet maximum buffer size must be non-negative");
    DSP::SetMaxBufferSize (requested);
    _piece_frames = std::min (requested, limits::MAX_BLOCK_FRAMES);
    const int frames = _piece_frames;
    _condition_input.resize (_get_condition_dim(), frames);
    if (_condition_dsp)
    {
        _condition_dsp->SetMaxBufferSize (frames);
        const int outputs = _condition_dsp->GetOutputChannelCount();
        _condition_output.resize (outputs, frames);
        // The condition model works on one plain buffer for each channel, so the matrices are
        // mirrored in vectors of the same length.
        _condition_input_buffers.assign ((size_t) _condition_input.rows(), std::vector<float> ((size_t) frames));
        _condition_output_buffers.assign ((size_t) outputs, std::vector<float> ((size_t) frames));
        // The pointers are collected again on each call, because assigning the buffers may have
        // moved their storage. Without the clear, a second call would append to the stale ones.
        _condition_input_ptrs.clear();
        for (auto& buffer : _condition_input_buffers)
            _condition_input_ptrs.push_back (buffer.data());
        _condition_output_ptrs.clear();
        for (auto& buffer : _condition_output_buffers)
            _condition_output_ptrs.push_back (buffer.data());
    }
    else
        _condition_output.resize (_get_condition_dim(), frames);
    for (auto& array : _layer_arrays)
        array.SetMaxBufferSize (frames);
    if (_head)
    {
        _head->SetMaxBufferSize (frames);
        // Sized by the head's input channels, which the constructor has matched to the last
        // array's head_size.
        _head_input.resize (_head->get_in_channels(), frames);
    }
}

// Gathers the separate channel buffers into one matrix with a row for each channel and a column
// for each frame. Columns past num_frames keep older values, so later steps must read only the
// first num_frames.
void WaveNet::_set_condition_array (float** input, int num_frames)
{
    for (Eigen::Index c = 0; c < _condition_input.rows(); ++c)
        _condition_input.row (c).head (num_frames) = Eigen::Map<const Eigen::RowVectorXf> (input[c], num_frames);
}

// Fills the condition that all arrays share for this piece. A condition model gets its input
// through the channel buffers and its result is copied back into the matrix; without one the
// condition is a copy of the input.
void WaveNet::_process_condition (int num_frames)
{
    if (_condition_dsp)
    {
        // Eigen stores a matrix by columns unless told otherwise, so a row is not one contiguous
        // run and cannot be passed as a channel pointer; hence the copy.
        for (Eigen::Index c = 0; c < _condition_input.rows(); ++c)
            Eigen::Map<Eigen::RowVectorXf> (_condition_input_ptrs[(size_t) c], num_frames) =
                _condition_input.row (c).head (num_frames);
        _condition_dsp->process (_condition_input_ptrs.data(), _condition_output_ptrs.data(), num_frames);
        for (Eigen::Index c = 0; c < _condition_output.rows(); ++c)
            _condition_output.row (c).head (num_frames) =
                Eigen::Map<const Eigen::RowVectorXf> (_condition_output_ptrs[(size_t) c], num_frames);
    }
    else
        _condition_output.leftCols (num_frames) = _condition_input.leftCols (num_frames);
}

// process_piece can handle no more frames than its matrices have columns, so the block is split
// with _piece_frames as the bound.
void WaveNet::process (float** input, float** output, int num_frames)
{
    process_in_pieces (input, output, num_frames, _piece_frames,
                       [this] (float** in, float** out, int n) { process_piece (in, out, n); });
}

// Runs one piece through the whole network. The condition is computed once, before the arrays, and
// num_frames must not exceed _piece_frames.
void WaveNet::process_piece (float** input, float** output, int num_frames)
{
    const int n = num_frames;
    _set_condition_array (input, n);
    _process_condition (n);
    for (size_t i = 0; i < _layer_arrays.size(); ++i)
    {
        auto& array = _layer_arrays[i];
        // Only the next array reads an array's residual output; the model's output is the heads'.
        const bool outputsWanted = i + 1 < _layer_arrays.size();
        if (i == 0)
        {
            // The first array has no predecessor to start its head sum from. Without the reset,
            // the sum of the piece before would leak into this one.
            array.GetHeadInputs().leftCols (n).setZero();
            array.ProcessInner (_condition_input, _condition_output, n, outputsWanted);
        }
        else
        {
            const auto& previous = _layer_arrays[i - 1];
            // The head path runs along the chain: each later array adds its layers' contributions
            // on top of the previous head output.
            array.GetHeadInputs().leftCols (n) = previous.GetHeadOutputs().leftCols (n);
            array.ProcessInner (previous.GetLayerOutputs(), _condition_output, n, outputsWanted);
        }
    }
    const auto& last = _layer_arrays.back().GetHeadOutputs();
    if (_head)
    {
        // With a head, the scale is applied to its input and not to its output. The activations
        // come in between, so moving the scale would in general change the sound. The copy also
        // gives the head a matrix it may overwrite.
        _head_input.leftCols (n) = _head_scale * last.leftCols (n);
        _head->process (_head_input, n);
        const auto& result = _head->GetOutput();
        // The base class was given the head's out_channels as its output count, so each row read
        // here exists in the result.
        for (int c = 0; c < num_output_channels; ++c)
            Eigen::Map<Eigen::RowVectorXf> (output[c], n) = result.row (c).head (n);
    }
    else
        for (int c = 0; c < num_output_channels; ++c)
            Eigen::Map<Eigen::RowVectorXf> (output[c], n) = _head_scale * last.row (c).head (n);
}
} // namespace nam::wavenet
