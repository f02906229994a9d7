/*
 * Recognises WaveNet configs of one fixed 23-layer shape and runs them through a network
 * specialised at compile time for 3 or 8 channels. is_a2_shape compares the JSON with the shape,
 * A2FastConfig picks the template instance, and load fills the weights in stream order.
 * SetMaxBufferSize must size the buffers before process gives anything but silence. For each block
 * the input is spread over the channels, the layers in turn update a shared residual and add to a
 * shared head sum, and a 16-tap filter over that sum gives the output. Each layer and the head
 * keep past frames in their own ring.
 */
#include "nam/a2_fast.h"

#include "nam/limits.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace nam::wavenet::a2_fast
{
namespace
{
using nlohmann::json;

constexpr int kLayers = 23;
// The head's ring needs 15 frames of lookback, one less than the taps, because the newest tap
// reads the current frame.
constexpr int kHeadTaps = 16;

// An empty array passes, since no element contradicts the test, so is_a2_shape checks separately
// that there are 23 entries.
bool all_none_strings (const json& value)
{
    if (! value.is_array())
        return false;
    for (const auto& element : value)
        if (! element.is_string() || element.get<std::string>() != "none")
            return false;
    return true;
}

bool all_null (const json& value)
{
    if (! value.is_array())
        return false;
    for (const auto& element : value)
        if (! element.is_null())
            return false;
    return true;
}

// The entry is inactive when it is missing, null, false, or an object whose "active" is false or
// absent. Any other type, such as a number or a string, counts as active and makes is_a2_shape
// refuse the config.
bool film_inactive (const json& layer, const char* key)
{
    if (! layer.contains (key) || layer.at (key).is_null())
        return true;
    const json& value = layer.at (key);
    if (value.is_boolean())
        return ! value.get<bool>();
    if (value.is_object())
        return ! value.value ("active", false);
    return false;
}

// The whole number a member holds, to compare with the shape's sizes: `absent` when it is missing, -1 (no size
// of the shape) when it holds anything else, so an odd value only means the config is not this shape.
long long sizeOr (const json& object, const char* key, long long absent)
{
    const auto found = object.find (key);
    if (found == object.end())
        return absent;
    return found->is_number_integer() ? found->get<long long>() : -1;
}

bool absentOrNull (const json& object, const char* key)
{
    return ! object.contains (key) || object.at (key).is_null();
}

// The length is tested before the elements, so the indexing stays inside the list. Elements must
// be JSON integers: 6 matches a table entry of 6, while 6.0 is a float and fails.
bool matchesTable (const json& layer, const char* key, const std::array<int, 23>& table)
{
    if (! layer.contains (key) || ! layer.at (key).is_array() || layer.at (key).size() != table.size())
        return false;
    const json& list = layer.at (key);
    for (size_t i = 0; i < table.size(); ++i)
        if (! list[i].is_number_integer() || list[i].get<long long>() != table[i])
            return false;
    return true;
}

// Doubles from 1 until value fits, so a power of two comes back unchanged. The longest layer
// lookback, 5 * 239 = 1195, plus a 64-frame block is 1259 and gives 2048.
int nextPowerOfTwo (int value)
{
    int size = 1;
    while (size < value)
        size <<= 1;
    return size;
}

/**
    A circular history of frames of C floats with a power-of-two size, followed by a mirrored copy of its first
    block-size frames, so any run of up to a block of frames reads contiguously without wrap tests.
*/
template <int C>
struct HistoryRing
{
    std::vector<float> data;
    // The newest frame after the first prewarm, kept outside data so that prepare can resize and
    // clear the ring without losing it.
    float prewarm_frame[C] {};
    int size = 0;
    int mask = 0;
    int write_pos = 0;
    int start = 0; // write_pos after a reset: the frames a tap may reach back

    /** The bytes prepare (lookback, maxBufferSize) holds. */
    static std::int64_t bytes (int lookback, int maxBufferSize)
    {
        return limits::float_bytes (C, nextPowerOfTwo (std::max (1, lookback + maxBufferSize)) + maxBufferSize);
    }

    void prepare (int lookback, int maxBufferSize)
    {
        // The ring covers the lookback plus a whole block, so writing a block never overwrites
        // older frames that its own taps still read. A lookback of 5 with 64-frame blocks needs 69
        // frames, rounded up to 128; the mirror brings the storage to 192.
        size = nextPowerOfTwo (std::max (1, lookback + maxBufferSize));
        mask = size - 1;
        data.assign ((size_t) (size + maxBufferSize) * C, 0.0f);
        start = lookback;
        write_pos = lookback;
    }

    /** Writes n frames and refreshes the mirrored tail; returns the position the block starts at. */
    int write (const float* frames, int n, int maxBufferSize)
    {
        const int p0 = write_pos;
        // A block that reaches the end is split. With size 128, p0 at 100 and n = 64, 28 frames go
        // to 100..127 and 36 to 0..35; the second mirror call copies those 36 to 128..163, and
        // write_pos becomes 164 & 127 = 36.
        const int first = std::min (size - p0, n);
        std::memcpy (data.data() + (size_t) p0 * C, frames, sizeof (float) * (size_t) first * C);
        if (n > first)
            std::memcpy (data.data(), frames + (size_t) first * C, sizeof (float) * (size_t) (n - first) * C);
        // Only frames just written inside the mirrored range need their copy in the tail refreshed.
        mirror (p0, std::min (p0 + first, maxBufferSize));
        mirror (0, std::min (n - first, maxBufferSize));
        write_pos = (p0 + n) & mask;
        return p0;
    }

    void mirror (int from, int to)
    {
        if (to > from)
            std::memcpy (data.data() + (size_t) (size + from) * C, data.data() + (size_t) from * C,
                         sizeof (float) * (size_t) (to - from) * C);
    }

    // The mask wraps negative positions too, so callers can subtract a lookback without a test:
    // with size 128, position -3 becomes 125.
    const float* frame (int position) const { return data.data() + (size_t) (position & mask) * C; }

    void capture() { std::memcpy (prewarm_frame, frame (write_pos - 1), sizeof (prewarm_frame)); }

    // Fills the whole storage, mirror included, with the captured frame, so a tap reads the same
    // value wherever it lands. This stands in for a settled history without running the network
    // again.
    void restore()
    {
        for (size_t f = 0; f + C <= data.size(); f += C)
            std::memcpy (data.data() + f, prewarm_frame, sizeof (prewarm_frame));
        write_pos = start;
    }
};

// One layer's weights and its past input. The matrices are stored column by column, so
// processLayer can scale C adjacent weights by one input channel.
template <int C>
struct A2FastLayer
{
    int kernel_size = 0;
    int dilation = 0;
    int extent = 0;
    std::vector<float> conv_weights; // tap k, element (o, j) at k C^2 + j C + o
    float conv_bias[C] {};
    float mixin_weights[C] {};
    float layer1x1_weights[C * C] {}; // element (o, j) at j C + o
    float layer1x1_bias[C] {};
    HistoryRing<C> history;
};

/** Reads the weight stream front to back, refusing to read past its end. */
class WeightReader
{
public:
    explicit WeightReader (const std::vector<float>& weights) : values (weights) {}

    float next()
    {
        if (position >= values.size())
            throw std::runtime_error ("A2FastModel: weight stream exhausted");
        return values[position++];
    }

    // Together with next, this makes load accept exactly one stream length per channel count: 1871
    // values for C = 3 and 12146 for C = 8.
    void expectEnd() const
    {
        if (position != values.size())
            throw std::runtime_error ("A2FastModel: weight stream has " + std::to_string (values.size() - position)
                                      + " trailing bytes");
    }

private:
    const std::vector<float>& values;
    size_t position = 0;
};

/** The fixed 23-layer A2 network for C residual channels, every layer fused into one pass per block. */
template <int C>
class A2FastModel : public DSP
{
public:
    using Column = Eigen::Matrix<float, C, 1>;
    using ColumnMap = Eigen::Map<Column>;
    using ConstColumnMap = Eigen::Map<const Column>;
    using Square = Eigen::Matrix<float, C, C>;

    explicit A2FastModel (double expected_sample_rate) : DSP (1, 1, expected_sample_rate)
    {
        for (int i = 0; i < kLayers; ++i)
        {
            auto& layer = layers[(size_t) i];
            layer.kernel_size = kKernelSizes[(size_t) i];
            layer.dilation = kDilations[(size_t) i];
            layer.extent = (layer.kernel_size - 1) * layer.dilation;
            layer.conv_weights.assign ((size_t) (layer.kernel_size * C * C), 0.0f);
            prewarm_samples += layer.extent;
        }
        // The total covers the full reach of the network: 3 * 2045 for the kernel-6 stacks, 14 +
        // 182 for the two kernel-15 layers and 16 for the head make 6347 samples.
        prewarm_samples += kHeadTaps;

        // Fixed by the shape, but counted so that a file holding several of these stays within one budget.
        const int frames = limits::MAX_BLOCK_FRAMES;
        // The 2 * C + 1 floats a frame are residual, head_sum and condition. Counting the largest
        // piece SetMaxBufferSize can choose means later resizes stay within this figure.
        std::int64_t bytes = limits::float_bytes (2 * C + 1, frames) + HistoryRing<C>::bytes (kHeadTaps - 1, frames);
        for (const auto& layer : layers)
            bytes += limits::float_bytes (layer.kernel_size * C, C) + HistoryRing<C>::bytes (layer.extent, frames);
        limits::reserve_model_memory (bytes, "A2FastModel");
    }

    // The read order is the format. Nothing in the stream marks what a value is for, so swapping
    // two of these loops would load wrong weights without an error.
    void load (const std::vector<float>& weights)
    {
        WeightReader reader (weights);
        for (int o = 0; o < C; ++o)
            rechannel_weights[o] = reader.next();
        for (auto& layer : layers)
        {
            // The stream runs through taps fastest, then inputs, then outputs, while storage has
            // outputs fastest. With C = 3 and kernel 6, the second value read (o 0, j 0, k 1)
            // lands at index 9 and the nineteenth (o 1, j 0, k 0) at index 1.
            for (int o = 0; o < C; ++o)
                for (int j = 0; j < C; ++j)
                    for (int k = 0; k < layer.kernel_size; ++k)
                        layer.conv_weights[(size_t) (k * C * C + j * C + o)] = reader.next();
            for (int o = 0; o < C; ++o)
                layer.conv_bias[o] = reader.next();
            for (int o = 0; o < C; ++o)
                layer.mixin_weights[o] = reader.next();
            for (int o = 0; o < C; ++o)
                for (int j = 0; j < C; ++j)
                    layer.layer1x1_weights[j * C + o] = reader.next();
            for (int o = 0; o < C; ++o)
                layer.layer1x1_bias[o] = reader.next();
        }
        // Each channel's 16 taps arrive together but are stored by tap, which gives processBlock C
        // adjacent weights for each dot product.
        for (int j = 0; j < C; ++j)
            for (int k = 0; k < kHeadTaps; ++k)
                head_weights[k * C + j] = reader.next();
        head_bias = reader.next();
        head_scale = reader.next();
        reader.expectEnd();
    }

    int GetPrewarmSamples() override { return prewarm_samples; }

    // Reallocates and clears the working buffers and histories, so it must not run alongside
    // process. The captured frames and prewarm_cached survive, which lets the next prewarm restore
    // the rings at the new size.
    void SetMaxBufferSize (int requested) override
    {
        if (requested < 0)
            throw std::invalid_argument ("A2FastModel maximum buffer size must be non-negative");
        DSP::SetMaxBufferSize (requested);
        piece_frames = std::min (requested, limits::MAX_BLOCK_FRAMES);
        const int n = piece_frames;
        residual.assign ((size_t) (C * n), 0.0f);
        head_sum.assign ((size_t) (C * n), 0.0f);
        condition.assign ((size_t) n, 0.0f);
        for (auto& layer : layers)
            layer.history.prepare (layer.extent, n);
        head_history.prepare (kHeadTaps - 1, n);
    }

    // The first call runs the base class's prewarm and keeps the newest frame of each ring; later
    // calls refill the rings from those frames once buffers are sized. The shortcut holds only
    // while the weights stay as they were at the first call.
    void prewarm() override
    {
        if (prewarm_cached && max_buffer_size > 0)
        {
            for (auto& layer : layers)
                layer.history.restore();
            head_history.restore();
            return;
        }
        DSP::prewarm();
        for (auto& layer : layers)
            layer.history.capture();
        head_history.capture();
        prewarm_cached = true;
    }

    void process (float** input, float** output, int num_frames) override
    {
        if (piece_frames <= 0)
        {
            // Never prepared: nothing is sized, and sizing here would allocate on the audio thread.
            std::fill (output[0], output[0] + std::max (0, num_frames), 0.0f);
            return;
        }
        // A longer call than the buffers hold runs in pieces: no allocation, and the history stays.
        for (int done = 0; done < num_frames; done += piece_frames)
        {
            // With 64-frame pieces, a call of 150 frames runs as 64, 64 and 22.
            const int n = std::min (piece_frames, num_frames - done);
            processBlock (input[0] + done, output[0] + done, n);
        }
    }

private:
    void processBlock (const float* in, float* out, int n)
    {
        // The input is copied before any output is written, so both may be the same buffer. The
        // layers read this copy through their mixin weights.
        std::memcpy (condition.data(), in, sizeof (float) * (size_t) n);
        const ConstColumnMap rechannel (rechannel_weights);
        for (int t = 0; t < n; ++t)
            ColumnMap (residual.data() + t * C) = rechannel * condition[(size_t) t];
        std::fill (head_sum.begin(), head_sum.begin() + (ptrdiff_t) n * C, 0.0f);

        // Order matters: a layer takes the residual left by the one before it, and the head sum is
        // complete only after the last.
        for (auto& layer : layers)
            processLayer (layer, n);

        const int p0 = head_history.write (head_sum.data(), n, piece_frames);
        const float* base = head_history.frame (p0 - (kHeadTaps - 1));
        for (int t = 0; t < n; ++t)
        {
            float sum = head_bias;
            const float* h = base + (size_t) t * C;
            for (int k = 0; k < kHeadTaps; ++k)
                sum += ConstColumnMap (head_weights + k * C).dot (ConstColumnMap (h + k * C));
            out[t] = head_scale * sum;
        }
    }

    void processLayer (A2FastLayer<C>& layer, int n)
    {
        // The layer's input has to be saved first: finishFrame overwrites residual in place, while
        // all taps, the newest included, read from the ring.
        const int p0 = layer.history.write (residual.data(), n, piece_frames);
        const int taps = layer.kernel_size;
        // 15 is the longest kernel in kKernelSizes; a longer one would need more room here.
        const float* tapStart[15];
        // Tap 0 is the oldest and the last tap starts at the block itself. With kernel 6 and
        // dilation 3 the taps start 15, 12, 9, 6, 3 and 0 frames before p0. Each start is wrapped
        // once, and the mirror lets n frames be read on from there.
        for (int k = 0; k < taps; ++k)
            tapStart[k] = layer.history.frame (p0 - (taps - 1 - k) * layer.dilation);

        const ConstColumnMap bias (layer.conv_bias), mixin (layer.mixin_weights), outBias (layer.layer1x1_bias);
        const Eigen::Map<const Square> mix (layer.layer1x1_weights);
        const float* weights = layer.conv_weights.data();

        int t = 0;
        // Several frames at a time keep that many accumulators in flight and load each weight column once for
        // all of them; each frame runs convolution, mixin, activation, head sum and the 1x1 in registers.
        constexpr int F = C >= 8 ? 8 : 4;
        // Takes whole groups only: with C = 8 and 70 frames, eight groups cover 64 and the loop
        // below does the last 6. Both loops must do the same arithmetic, or the result would
        // depend on block length.
        for (; t + F <= n; t += F)
        {
            Column a[F];
            for (int q = 0; q < F; ++q)
                a[q] = bias + mixin * condition[(size_t) (t + q)];
            for (int k = 0; k < taps; ++k)
            {
                const float* x = tapStart[k] + (size_t) t * C;
                const float* w = weights + k * C * C;
                for (int j = 0; j < C; ++j)
                {
                    const ConstColumnMap column (w + j * C);
                    for (int q = 0; q < F; ++q)
                        a[q].noalias() += column * x[q * C + j];
                }
            }
            for (int q = 0; q < F; ++q)
                finishFrame (leaky (a[q]), t + q, mix, outBias);
        }
        for (; t < n; ++t)
        {
            Column a = bias + mixin * condition[(size_t) t];
            for (int k = 0; k < taps; ++k)
            {
                const float* x = tapStart[k] + (size_t) t * C;
                const float* w = weights + k * C * C;
                for (int j = 0; j < C; ++j)
                    a.noalias() += ConstColumnMap (w + j * C) * x[j];
            }
            finishFrame (leaky (a), t, mix, outBias);
        }
    }

    static Column leaky (const Column& z)
    {
        // LeakyReLU 0.01 without a branch: negative values lose 99 % of themselves; a NaN stays a NaN.
        return z - 0.99f * z.cwiseMin (0.0f);
    }

    /** Adds the activated frame to the head sum and its 1x1 projection to the residual. */
    inline __attribute__ ((always_inline)) void finishFrame (const Column& a, int t,
                                                             const Eigen::Map<const Square>& mix,
                                                             const ConstColumnMap& outBias)
    {
        ColumnMap (head_sum.data() + (size_t) t * C) += a;
        // The residual still holds this layer's input here; adding the bias and the projection
        // turns it into the next layer's input.
        Column r = ColumnMap (residual.data() + (size_t) t * C) + outBias;
        for (int j = 0; j < C; ++j)
            r.noalias() += mix.col (j) * a (j);
        ColumnMap (residual.data() + (size_t) t * C) = r;
    }

    std::array<A2FastLayer<C>, kLayers> layers;
    float rechannel_weights[C] {};
    float head_weights[kHeadTaps * C] {};
    float head_bias = 0.0f;
    float head_scale = 1.0f;
    HistoryRing<C> head_history;
    std::vector<float> residual;
    std::vector<float> head_sum;
    std::vector<float> condition;
    int prewarm_samples = 0;
    // Stays 0 until SetMaxBufferSize gets a positive size; process answers with silence until
    // then.
    int piece_frames = 0;
    bool prewarm_cached = false;
};

class A2FastConfig : public ModelConfig
{
public:
    explicit A2FastConfig (int channelCount) : channels (channelCount) {}

    // Turns the run-time channel count into a template argument. Supporting another count needs a
    // branch here and a matching change in is_a2_shape.
    std::unique_ptr<DSP> create (std::vector<float> weights, double expected_sample_rate) override
    {
        if (channels == 8)
            return build<8> (std::move (weights), expected_sample_rate);
        if (channels == 3)
            return build<3> (std::move (weights), expected_sample_rate);
        throw std::runtime_error ("A2FastConfig: unsupported channel count " + std::to_string (channels));
    }

private:
    template <int C>
    static std::unique_ptr<DSP> build (std::vector<float> weights, double expected_sample_rate)
    {
        // Every weight is used once a frame; counted so that a file holding several of these stays within one budget.
        limits::reserve_model_work (static_cast<std::int64_t> (weights.size()), "A2FastModel");
        auto model = std::make_unique<A2FastModel<C>> (expected_sample_rate);
        model->load (weights);
        return model;
    }

    int channels;
};
} // namespace

// Returns false at the first mismatch, because the fast model has these settings built in and
// cannot honour others. channels_out may be null and is written only on a full match.
bool is_a2_shape (const json& config, int* channels_out)
{
    if (! config.contains ("layers") || ! config.at ("layers").is_array() || config.at ("layers").size() != 1)
        return false;
    const json& layer = config.at ("layers")[0];
    if (! absentOrNull (config, "head") || ! absentOrNull (config, "condition_dsp"))
        return false;
    // Only presence and type are tested; the scale the model applies is the last value of the
    // weight stream.
    if (! config.contains ("head_scale") || ! config.at ("head_scale").is_number())
        return false;
    if (sizeOr (config, "in_channels", 1) != 1)
        return false;
    if (sizeOr (layer, "input_size", 0) != 1 || sizeOr (layer, "condition_size", 0) != 1)
        return false;
    // Two missing members give 0 and two malformed ones -1, which are equal, so the test for 8 or
    // 3 is what rejects them.
    const long long channels = sizeOr (layer, "channels", 0);
    if (channels != sizeOr (layer, "bottleneck", 0) || (channels != 8 && channels != 3))
        return false;
    if (! matchesTable (layer, "kernel_sizes", kKernelSizes) || ! matchesTable (layer, "dilations", kDilations))
        return false;

    if (! layer.contains ("activation") || ! layer.at ("activation").is_array()
        || layer.at ("activation").size() != (size_t) kLayers)
        return false;
    for (const auto& activation : layer.at ("activation"))
    {
        if (! activation.is_object() || activation.value ("type", std::string()) != "LeakyReLU")
            return false;
        // The negated comparison also rejects a NaN slope. A missing slope reads as 0 and fails,
        // as the model's slope is fixed at 0.01.
        if (! (std::fabs (activation.value ("negative_slope", 0.0f) - 0.01f) <= 1e-7f))
            return false;
    }

    if (! absentOrNull (layer, "gating_mode")
        && ! (all_none_strings (layer.at ("gating_mode")) && layer.at ("gating_mode").size() == (size_t) kLayers))
        return false;
    if (layer.contains ("gated") && layer.at ("gated").is_boolean() && layer.at ("gated").get<bool>())
        return false;
    if (! absentOrNull (layer, "secondary_activation")
        && ! (all_null (layer.at ("secondary_activation"))
              && layer.at ("secondary_activation").size() == (size_t) kLayers))
        return false;
    if (layer.contains ("head1x1") && layer.at ("head1x1").is_object()
        && layer.at ("head1x1").value ("active", false))
        return false;
    if (! layer.contains ("layer1x1") || ! layer.at ("layer1x1").is_object())
        return false;
    const json& layer1x1 = layer.at ("layer1x1");
    // load reads 1x1 weights for each layer, so a config without an active 1x1 would have a stream
    // of another length. The same goes for the head bias below.
    if (! layer1x1.value ("active", false) || sizeOr (layer1x1, "groups", 1) != 1)
        return false;
    if (! layer.contains ("head") || ! layer.at ("head").is_object())
        return false;
    const json& head = layer.at ("head");
    if (sizeOr (head, "out_channels", 0) != 1 || sizeOr (head, "kernel_size", 0) != kHeadTaps
        || sizeOr (head, "head_dilation", 1) != 1 || ! head.value ("bias", false))
        return false;
    for (const char* key : { "conv_pre_film", "conv_post_film", "input_mixin_pre_film", "input_mixin_post_film",
                             "activation_pre_film", "activation_post_film", "layer1x1_post_film", "head1x1_post_film" })
        if (! film_inactive (layer, key))
            return false;
    if (sizeOr (layer, "groups_input", 1) != 1 || sizeOr (layer, "groups_input_mixin", 1) != 1)
        return false;
    if (! absentOrNull (layer, "slimmable"))
        return false;

    if (channels_out)
        *channels_out = (int) channels;
    return true;
}

// The sample rate is ignored here; A2FastConfig::create receives its own when the model is built.
std::unique_ptr<ModelConfig> create_a2_fast_config (const json& config, double)
{
    int channels = 0;
    if (! is_a2_shape (config, &channels))
        throw std::runtime_error ("create_a2_fast_config: config does not match A2 shape");
    return std::make_unique<A2FastConfig> (channels);
}
} // namespace nam::wavenet::a2_fast
