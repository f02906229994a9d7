/*
 * Builds one layer from its parameters and runs blocks of frames through it. The constructor
 * checks the shape, creates the optional 1x1s and FiLMs or leaves them null, and picks a fused
 * kernel where the shape allows one. Process then takes either the fused pass or the general one,
 * and both add the head share to the caller's sum and leave the next layer's input in
 * _output_next_layer. The working buffers get their columns in SetMaxBufferSize, which has to run
 * before the first block and with at least as many frames as a block will hold.
 */
#include "nam/wavenet_layer.h"

#include <array>
#include <stdexcept>
#include <string>

namespace nam::wavenet::detail
{
namespace
{
// The activation's input needs a second set of rows when a secondary activation takes part: a
// bottleneck of 8 gives 8 rows for NONE and 16 for GATED or BLENDED.
int gatingFactor (GatingMode mode)
{
    return mode == NONE ? 1 : 2;
}

// Without a head 1x1 the activated rows themselves go to the head, so its width is then the
// bottleneck.
int headWidthOf (const LayerParams& params)
{
    return params.head1x1.active ? params.head1x1.out_channels : params.bottleneck;
}

struct FilmSlot
{
    const _FiLMParams* params; // null: the FiLM has nothing to modulate
    int channels;
};

// The layer's FiLMs in weight order with the rows each modulates; the two after the 1x1s exist only with them.
std::array<FilmSlot, 8> filmSlots (const LayerParams& p)
{
    const int zRows = gatingFactor (p.gating_mode) * p.bottleneck;
    const int cond = p.condition_size;
    return { { { &p.conv_pre_film, p.channels },
               { &p.conv_post_film, zRows },
               { &p.input_mixin_pre_film, cond },
               { &p.input_mixin_post_film, zRows },
               { &p.activation_pre_film, zRows },
               { &p.activation_post_film, p.bottleneck },
               { p.layer1x1.active ? &p.layer1x1_post_film : nullptr, p.channels },
               { p.head1x1.active ? &p.head1x1_post_film : nullptr, headWidthOf (p) } } };
}

// The null test comes first because the slots of the two 1x1 FiLMs carry no parameters when their
// 1x1 is absent.
bool hasFilm (const FilmSlot& slot)
{
    return slot.params != nullptr && slot.params->active;
}

// The most taps a plain layer's fused pass takes.
constexpr int kMaxPlainTaps = 8;

// The shape of nearly every capture's layers, which has a fused pass.
bool isPlain (const LayerParams& p)
{
    // A single active FiLM rules out the fused pass, which has no step at which to apply one.
    for (const auto& slot : filmSlots (p))
        if (hasFilm (slot))
            return false;
    // The kernels treat every weight matrix of the convolution and the layer 1x1 as dense C x C,
    // hence the ungrouped parts and a bottleneck equal to the channels. The tap limit matches the
    // fixed arrays in ProcessPlain. Dilation is left free, since it only changes where each tap
    // reads.
    return p.gating_mode == NONE && p.activation.type == activations::ActivationType::Tanh && p.layer1x1.active
           && p.layer1x1.groups == 1 && ! p.head1x1.active && p.bottleneck == p.channels && p.groups_input == 1
           && p.groups_input_mixin == 1 && p.kernel_size <= kMaxPlainTaps;
}

// A null result is how the rest of the layer knows that a FiLM is absent, so an inactive slot must
// not yield an object.
std::unique_ptr<FiLM> makeFilm (const FilmSlot& slot, int conditionSize)
{
    if (! hasFilm (slot))
        return nullptr;
    return std::make_unique<FiLM> (conditionSize, slot.channels, slot.params->shift, slot.params->groups);
}

void sizeFilm (const std::unique_ptr<FiLM>& film, int maxBufferSize)
{
    if (film)
        film->SetMaxBufferSize (maxBufferSize);
}

long filmWeights (const std::unique_ptr<FiLM>& film)
{
    return film ? film->get_weight_count() : 0;
}
} // namespace

// The convolution and the mixin are given the same output row count, doubled for gating, because
// their outputs are summed element by element into _z.
Layer::Layer (const LayerParams& params)
    : _conv (params.channels,
             gatingFactor (params.gating_mode) * params.bottleneck,
             params.kernel_size,
             1,
             params.dilation,
             params.groups_input),
      _input_mixin (params.condition_size,
                    gatingFactor (params.gating_mode) * params.bottleneck,
                    false,
                    params.groups_input_mixin),
      _activation (activations::Activation::get_activation (params.activation)),
      _gating_mode (params.gating_mode),
      _bottleneck (params.bottleneck)
{
    if (! _activation)
        throw std::runtime_error ("WaveNet layer: unsupported activation");
    const int bottleneck = params.bottleneck;
    const int headWidth = headWidthOf (params);

    if (! params.layer1x1.active)
    {
        // Checked before anything is built on it: with no layer 1x1 there is nothing to map the
        // bottleneck back to the residual width.
        if (bottleneck != params.channels)
            throw std::invalid_argument ("When layer1x1.active is false, bottleneck (" + std::to_string (bottleneck)
                                         + ") must equal channels (" + std::to_string (params.channels) + ")");
        if (params.layer1x1_post_film.active)
            throw std::invalid_argument ("layer1x1_post_film cannot be active when layer1x1 is not active");
    }
    else
        _layer1x1 = std::make_unique<Conv1x1> (bottleneck, params.channels, true, params.layer1x1.groups);

    if (! params.head1x1.active && params.head1x1_post_film.active)
        throw std::invalid_argument ("Do not use post-head 1x1 FiLM if there is no head 1x1");
    if (params.head1x1.active)
        _head1x1 = std::make_unique<Conv1x1> (bottleneck, headWidth, true, params.head1x1.groups);

    // With neither gating nor a head 1x1, _z holds exactly the head's rows after activation, so
    // outputHead() hands out _z itself and processGeneral makes no copy.
    _head_from_z = params.gating_mode == NONE && ! _head1x1;

    if (params.gating_mode == BLENDED || params.gating_mode == GATED)
    {
        auto secondary = activations::Activation::get_activation (params.secondary_activation);
        if (! secondary)
            throw std::runtime_error ("WaveNet layer: unsupported secondary activation");
        if (params.gating_mode == BLENDED)
            _blending_activation =
                std::make_unique<gating_activations::BlendingActivation> (_activation, secondary, bottleneck);
        else
            _gating_activation =
                std::make_unique<gating_activations::GatingActivation> (_activation, secondary, bottleneck);
    }

    const auto slots = filmSlots (params);
    // Paired with filmSlots by index, so both lists must keep the same order; swapping two entries
    // here would give a FiLM the channel count and parameters of another.
    std::unique_ptr<FiLM>* films[] = { &_conv_pre_film,     &_conv_post_film,       &_input_mixin_pre_film,
                                       &_input_mixin_post_film, &_activation_pre_film, &_activation_post_film,
                                       &_layer1x1_post_film, &_head1x1_post_film };
    for (size_t i = 0; i < slots.size(); ++i)
        *films[i] = makeFilm (slots[i], params.condition_size);
    // This can still leave _plain null, as not every channel count has a kernel; such a layer runs
    // through processGeneral.
    if (isPlain (params))
        _plain = plainLayerKernel (params.channels);
}

// Works from the parameters alone, so a shape can be costed without building the layer. It has to
// follow the constructor and SetMaxBufferSize: a part added there needs its share here. For the
// layer's own buffers, 16 channels with a gated bottleneck of 8 and no head 1x1 come to 16 + 16 +
// 8 = 40 floats per frame.
limits::Footprint Layer::footprint (const LayerParams& params, int frames)
{
    const int zRows = gatingFactor (params.gating_mode) * params.bottleneck;
    const int headWidth = headWidthOf (params);
    auto result = Conv1D::footprint (params.channels, zRows, params.kernel_size, true, params.dilation,
                                     params.groups_input, frames);
    result += Conv1x1::footprint (params.condition_size, zRows, false, params.groups_input_mixin, frames);
    if (params.layer1x1.active)
        result += Conv1x1::footprint (params.bottleneck, params.channels, true, params.layer1x1.groups, frames);
    if (params.head1x1.active)
        result += Conv1x1::footprint (params.bottleneck, headWidth, true, params.head1x1.groups, frames);
    for (const auto& slot : filmSlots (params))
        if (hasFilm (slot))
            result += FiLM::footprint (params.condition_size, slot.channels, slot.params->shift,
                                       slot.params->groups, frames);
    // z, the residual output and the head output
    result.bytes += limits::float_bytes (zRows + params.channels + headWidth, frames);
    return result;
}

void Layer::SetMaxBufferSize (int max_buffer_size)
{
    _conv.SetMaxBufferSize (max_buffer_size);
    _input_mixin.SetMaxBufferSize (max_buffer_size);
    // Takes its rows from the convolution's output, so it has room for both halves of a gated
    // input, not just the bottleneck.
    _z.resize (_conv.get_out_channels(), max_buffer_size);
    if (_layer1x1)
        _layer1x1->SetMaxBufferSize (max_buffer_size);
    _output_next_layer.resize (_conv.get_in_channels(), max_buffer_size);
    _output_head.setZero (_head1x1 ? _head1x1->get_out_channels() : _bottleneck, max_buffer_size);
    if (_head1x1)
        _head1x1->SetMaxBufferSize (max_buffer_size);
    for (auto* film : { &_conv_pre_film, &_conv_post_film, &_input_mixin_pre_film, &_input_mixin_post_film,
                        &_activation_pre_film, &_activation_post_film, &_layer1x1_post_film, &_head1x1_post_film })
        sizeFilm (*film, max_buffer_size);
}

// Has to count the same parts that set_weights_ fills; absent 1x1s and FiLMs add nothing.
long Layer::get_weight_count() const
{
    long count = _conv.get_weight_count() + _input_mixin.get_weight_count();
    if (_layer1x1)
        count += _layer1x1->get_weight_count();
    if (_head1x1)
        count += _head1x1->get_weight_count();
    for (auto* film : { &_conv_pre_film, &_conv_post_film, &_input_mixin_pre_film, &_input_mixin_post_film,
                        &_activation_pre_film, &_activation_post_film, &_layer1x1_post_film, &_head1x1_post_film })
        count += filmWeights (*film);
    return count;
}

// One iterator is handed by reference from part to part, so the order of the calls decides which
// weights each part receives: convolution, mixin, layer 1x1, head 1x1, then the FiLMs. Changing it
// would load a model's values into the wrong places without an error here.
void Layer::set_weights_ (weights_it& weights)
{
    _conv.set_weights_ (weights);
    _input_mixin.set_weights_ (weights);
    if (_layer1x1)
        _layer1x1->set_weights_ (weights);
    if (_head1x1)
        _head1x1->set_weights_ (weights);
    for (auto* film : { &_conv_pre_film, &_conv_post_film, &_input_mixin_pre_film, &_input_mixin_post_film,
                        &_activation_pre_film, &_activation_post_film, &_layer1x1_post_film, &_head1x1_post_film })
        if (*film)
            (*film)->set_weights_ (weights);
}

// Valid only when IsPlain() holds, since it calls _plain and dereferences _layer1x1 without
// testing either.
void Layer::ProcessPlain (const ConstMatrixRef& input, bool in_slot, const ConstMatrixRef& condition, int num_frames,
                          float* head_sum, float* next, bool residual_wanted)
{
    // The block has to be in the convolution's history before the tap pointers below are taken,
    // because the kernel reads its input through them.
    if (! in_slot)
        _conv.PushInput (input, num_frames);
    const int taps = (int) _conv.get_kernel_size();
    std::array<const float*, kMaxPlainTaps> tapWeights {}, tapInputs {};
    // The kernel size cannot exceed the arrays here, as isPlain turned larger ones away.
    for (int k = 0; k < taps; ++k)
    {
        tapWeights[(size_t) k] = _conv.TapWeights (k);
        tapInputs[(size_t) k] = _conv.TapInput (k, num_frames);
    }
    PlainLayerPass pass;
    pass.frames = num_frames;
    pass.taps = taps;
    pass.tapWeights = tapWeights.data();
    pass.tapInputs = tapInputs.data();
    pass.convBias = _conv.BiasData();
    pass.mixinWeights = _input_mixin.WeightData();
    pass.condition = condition.data();
    pass.conditionStride = condition.outerStride();
    pass.conditionSize = _input_mixin.get_in_channels();
    // The newest tap reads the block itself.
    pass.residual = in_slot ? tapInputs[(size_t) taps - 1] : input.data();
    // In the history the columns lie one channel count apart, whereas a caller's matrix may be a
    // view with a wider stride.
    pass.residualStride = in_slot ? _conv.get_in_channels() : input.outerStride();
    pass.layer1x1Weights = _layer1x1->WeightData();
    pass.layer1x1Bias = _layer1x1->BiasData();
    pass.activated = _z.data();
    pass.headSum = head_sum;
    // A null pointer makes the kernel stop after the head sum; otherwise the result goes to the
    // caller's slot, or to this layer's own buffer if none was given.
    pass.next = ! residual_wanted ? nullptr : next != nullptr ? next : _output_next_layer.data();
    _plain (pass);
    // The history moves on only after the kernel has read the block through the tap pointers.
    _conv.AdvanceInput (num_frames);
}

void Layer::Process (const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames, float* head_sum)
{
    if (_plain)
    {
        ProcessPlain (input, false, condition, num_frames, head_sum, nullptr, true);
        return;
    }
    processGeneral (input, condition, num_frames);
    const auto& head = outputHead();
    // The head matrix has exactly the head's rows and is stored by column, so its first frames
    // form one run: 8 rows and 64 frames are 512 floats. The values are added, so the caller must
    // set head_sum to its starting value before the first layer.
    Eigen::Map<Eigen::ArrayXf> (head_sum, head.rows() * num_frames) +=
        Eigen::Map<const Eigen::ArrayXf> (head.data(), head.rows() * num_frames);
}

// Handles any shape by running each part in turn over the whole block. The residual input must
// stay intact to the end, because it is added after the activation and the 1x1s have been worked
// out.
void Layer::processGeneral (const ConstMatrixRef& input, const ConstMatrixRef& condition, int num_frames)
{
    const int n = num_frames;
    if (_conv_pre_film)
    {
        _conv_pre_film->Process (input, condition, n);
        _conv.Process (_conv_pre_film->GetOutput(), n);
    }
    else
        _conv.Process (input, n);
    // Modulates the convolution's own output buffer, so convOutput below already sees the result.
    if (_conv_post_film)
        _conv_post_film->Process_ (_conv.GetOutput().leftCols (n), condition, n);

    const Eigen::MatrixXf& convOutput = _conv.GetOutput();
    const ConstMatrixRef mixinInput = _input_mixin_pre_film ? ConstMatrixRef (_input_mixin_pre_film->GetOutput())
                                                            : condition;
    if (_input_mixin_pre_film)
        _input_mixin_pre_film->Process (condition, condition, n);
    auto z = _z.leftCols (n);
    // This FiLM may touch only the condition's share, so the mixin's output is made and modulated
    // apart before the convolution is added.
    if (_input_mixin_post_film)
    {
        _input_mixin.process_ (mixinInput, n);
        _input_mixin_post_film->Process_ (_input_mixin.GetOutput().leftCols (n), condition, n);
        z.noalias() = convOutput.leftCols (n) + _input_mixin.GetOutput().leftCols (n);
    }
    else // the mixin's product lands on the convolution's output in the same pass
        _input_mixin.process_add_ (mixinInput, convOutput.data(), convOutput.rows(), _z.data(), _z.rows(), n);
    if (_activation_pre_film)
        _activation_pre_film->Process_ (z, condition, n);

    // The top rows of _z, where the activated result ends up in every mode. Without gating that is
    // all of z; with it, the bottom rows hold the secondary activation's input.
    auto activated = _z.topLeftCorner (_bottleneck, n);
    if (_gating_mode == NONE)
    {
        _activation->apply (z);
        if (_activation_post_film)
            _activation_post_film->Process_ (z, condition, n);
    }
    else
    {
        // Output and input overlap here, which the gating classes allow for by copying each
        // column's parts to scratch before they write.
        if (_gating_mode == GATED)
            _gating_activation->apply (z, activated);
        else
            _blending_activation->apply (z, activated);
        // Covers only the activated rows, matching the bottleneck width this FiLM was built with.
        if (_activation_post_film)
            _activation_post_film->Process_ (activated, condition, n);
    }

    if (_layer1x1)
    {
        // The FiLM must scale the 1x1's output before the residual joins it, so the sum is put off
        // to the end of the method.
        if (_layer1x1_post_film)
        {
            _layer1x1->process_ (activated, n);
            _layer1x1_post_film->Process_ (_layer1x1->GetOutput().leftCols (n), condition, n);
        }
        else // the residual sum X + 1x1(A) comes out of the product directly
            _layer1x1->process_add_ (activated, input.data(), input.outerStride(), _output_next_layer.data(),
                                     _output_next_layer.rows(), n);
    }

    // A gated result with no head 1x1 is copied out of _z, because its columns there are two
    // bottlenecks apart and Process needs them side by side. With a bottleneck of 4, frame 1
    // starts at float 8 in _z but at float 4 in _output_head.
    if (_head1x1)
    {
        _head1x1->process_ (activated, n);
        if (_head1x1_post_film)
            _head1x1_post_film->Process_ (_head1x1->GetOutput().leftCols (n), condition, n);
        _output_head.leftCols (n) = _head1x1->GetOutput().leftCols (n);
    }
    else if (_gating_mode != NONE)
        _output_head.leftCols (n) = activated;

    if (_layer1x1 && ! _layer1x1_post_film)
        return; // the residual sum was made by the layer 1x1 itself, above
    // Two cases are left: a modulated 1x1 output that still lacks the residual, and a layer
    // without a 1x1, which passes its input on unchanged and contributes only to the head.
    if (_layer1x1)
        _output_next_layer.leftCols (n).noalias() = input.leftCols (n) + _layer1x1->GetOutput().leftCols (n);
    else
        _output_next_layer.leftCols (n) = input.leftCols (n);
}
} // namespace nam::wavenet::detail
