/*
 * Runs impulse responses over the input, either as a dot product per frame or through the
 * partitioned FFT state, and adds a constant bias per output. The constructor checks the sizes,
 * splits the flat weights into responses and biases and picks the path. Reset derives the
 * responses in use from the trained ones at the new rate, and SetMaxBufferSize resizes the history
 * and picks the path again. Both paths walk the same lanes, which pair an input, a response and an
 * output. The end of the file registers the configuration parser under the architecture's name.
 */
#include "nam/linear.h"

#include "nam/limits.h"
#include "nam/partitioned_convolution.h"
#include "nam/validation.h"

#include <Eigen/Core>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace nam
{
// Rows must stay in ascending order of their first column, because the lookup takes the first that
// fits: 1024 taps run direct, 1025 take the second row and run by FFT. The second column is cast
// to LinearImplementation, so its numbers must match that enum. The last row holds the largest int
// and catches whatever is left.
const int _LINEAR_FFT_DISPATCH[7][4] = {
    { 1024, 1, 128, 256 },   { 2048, 2, 128, 512 },  { 4096, 2, 128, 1024 },
    { 8192, 2, 128, 2048 },  { 48000, 2, 64, 4096 }, { 240000, 2, 64, 8192 },
    { 2147483647, 2, 64, 8192 },
};

namespace
{
// Lengths must stay strictly below this, so that they still fit a 32-bit int.
constexpr std::int64_t kMaxHistoryLength = std::int64_t { 1 } << 31;

// Equal channel counts share one response; otherwise there is one per channel of the wider side,
// so 1 input and 3 outputs need 3.
std::int64_t response_count (int inputs, int outputs) { return inputs == outputs ? 1 : std::max (inputs, outputs); }
// Follows the outputs, not the lanes: 3 inputs into 1 output have 3 responses but a single bias.
std::int64_t bias_count (int inputs, int outputs) { return inputs == outputs ? 1 : outputs; }

// Everything the file decides about the model's size is checked here, before the history is allocated:
// a few bytes of hostile JSON must not be able to ask for gigabytes.
int checked_receptive_field (int inputs, int outputs, int receptiveField, bool hasBias, size_t weightCount)
{
    if (inputs <= 0 || outputs <= 0)
        throw std::runtime_error ("Channel counts must be positive");
    limits::check_at_most (inputs, limits::MAX_IO_CHANNELS, "Linear: in_channels");
    limits::check_at_most (outputs, limits::MAX_IO_CHANNELS, "Linear: out_channels");
    if (outputs != 1 && inputs != 1 && inputs != outputs)
        throw std::runtime_error ("Linear requires equal channel counts or one input/output channel");
    if (receptiveField < 1)
        throw std::runtime_error ("Linear receptive field must be at least 1");
    limits::check_at_most (receptiveField, limits::MAX_RECEPTIVE_FIELD, "Linear: receptive_field");
    const std::int64_t responses = response_count (inputs, outputs);
    // The product is taken in 64 bits. For 1 input, 2 outputs, 1000 taps and biases it is 1000 * 2
    // + 2 = 2002 weights, and the file must hold exactly that many.
    const std::int64_t expected = receptiveField * responses + (hasBias ? bias_count (inputs, outputs) : 0);
    if (static_cast<std::int64_t> (weightCount) != expected)
        throw std::runtime_error ("Linear parameter count does not match impulse responses and output biases");

    // The trained, the resampled and the reversed taps, the partition spectra of the FFT path (for every response
    // and every lane), and the history of every input as made at construction or as sized for the largest block;
    // all at the response's own rate.
    const std::int64_t lanes = std::max (inputs, outputs);
    const std::int64_t taps = receptiveField;
    const std::int64_t history = std::max (32 * taps, taps + 32 * std::int64_t { limits::MAX_BLOCK_FRAMES });
    // With 1 input, 1 output and 2^21 taps this is 7 * 8 MB for taps and spectra plus 32 * 8 MB of
    // history, 312 MB. With 2 inputs and 2 outputs it comes to 72 + 512 MB, which is refused.
    limits::reserve_model_memory (limits::float_bytes (3 * responses + 2 * (responses + lanes), taps)
                                      + limits::float_bytes (inputs, history),
                                  "Linear");
    return receptiveField;
}

bool is_usable_rate (double rate) { return std::isfinite (rate) && rate > 0.0; }

// Four-point Catmull-Rom interpolation of the taps, scaled so the response keeps about its level.
std::vector<float> resample_response (const std::vector<float>& taps, double fromRate, double toRate)
{
    const double ratio = toRate / fromRate;
    // Keeps the sum of the taps about equal: going from 44100 to 88200 Hz doubles their number, so
    // each is halved.
    const double gain = fromRate / toRate;
    const double length = std::ceil (static_cast<double> (taps.size()) * ratio);
    // Has to precede the allocation and the cast to size_t below, which is undefined for a value
    // out of range.
    if (! std::isfinite (length) || length > limits::MAX_RECEPTIVE_FIELD)
        throw std::length_error ("Resampled Linear impulse response is too large");

    const auto size = static_cast<std::int64_t> (taps.size());
    const auto tap = [&] (std::int64_t index) {
        // Taps beyond either end count as silence, so the interpolation needs no special case at
        // the borders.
        return index < 0 || index >= size ? 0.0 : static_cast<double> (taps[static_cast<size_t> (index)]);
    };
    std::vector<float> result (static_cast<size_t> (std::max (length, 1.0)));
    for (size_t i = 0; i < result.size(); ++i)
    {
        // Output index mapped back to the old taps: at ratio 2, index 3 lies at 1.5, so k = 1 and
        // t = 0.5, where the curve gives (9b + 9c - a - d) / 16. Index 0 skips the division, which
        // would be 0/0 if the ratio had rounded to zero.
        const double position = i == 0 ? 0.0 : static_cast<double> (i) / ratio;
        const auto k = static_cast<std::int64_t> (std::floor (position));
        const double t = position - static_cast<double> (k);
        const double a = tap (k - 1), b = tap (k), c = tap (k + 1), d = tap (k + 2);
        const double y =
            b + 0.5 * t * ((c - a) + t * ((2.0 * a - 5.0 * b + 4.0 * c - d) + t * (3.0 * (b - c) + d - a)));
        result[i] = static_cast<float> (y * gain);
    }
    return result;
}

} // namespace

const int* linear_dispatch_row (int receptiveField)
{
    for (const auto& row : _LINEAR_FFT_DISPATCH)
        if (row[0] >= receptiveField)
            return row;
    return _LINEAR_FFT_DISPATCH[6];
}

Linear::Linear (int in_channels, int out_channels, int receptiveField, bool hasBias, const std::vector<float>& weights,
                double expectedSampleRate, LinearImplementation requested)
    : Buffer (in_channels, out_channels,
              checked_receptive_field (in_channels, out_channels, receptiveField, hasBias, weights.size()),
              expectedSampleRate),
      implementation (requested)
{
    const auto responses = static_cast<size_t> (response_count (in_channels, out_channels));
    const auto length = static_cast<size_t> (receptiveField);
    // The weights hold the responses one after another and then the biases. With 2 responses of
    // 1000 taps they start at 0 and 1000, and the biases at 2000.
    for (size_t k = 0; k < responses; ++k)
        impulse_responses.emplace_back (weights.begin() + static_cast<std::ptrdiff_t> (k * length),
                                        weights.begin() + static_cast<std::ptrdiff_t> ((k + 1) * length));
    // Kept unchanged so that every Reset resamples from the originals and repeated rate changes do
    // not add up their errors.
    trained_impulse_responses = impulse_responses;
    _configure_weights();

    bias.assign (static_cast<size_t> (out_channels), 0.0f);
    if (hasBias)
    {
        const bool shared = bias_count (in_channels, out_channels) == 1;
        for (size_t o = 0; o < bias.size(); ++o)
            bias[o] = weights[responses * length + (shared ? 0 : o)];
    }
    choose_implementation();
}

Linear::~Linear() = default;

void Linear::_configure_weights()
{
    // Stores the taps last to first, since the history runs from oldest to newest: h0 h1 h2
    // becomes h2 h1 h0, and h0 meets the current frame. It must run again whenever
    // impulse_responses or receptive_field changes.
    direct_weights.resize (impulse_responses.size());
    for (size_t k = 0; k < impulse_responses.size(); ++k)
    {
        const auto& response = impulse_responses[k];
        auto& reversed = direct_weights[k];
        reversed.assign (static_cast<size_t> (receptive_field), 0.0f);
        for (size_t m = 0; m < reversed.size() && m < response.size(); ++m)
            reversed[m] = response[response.size() - 1 - m];
    }
}

void Linear::choose_implementation()
{
    auto chosen = implementation;
    // Auto follows the current receptive field, so resampling can switch the path. An explicit
    // request overrides the table's choice, though the FFT setup still takes its head and
    // partition sizes from the table.
    if (chosen == LinearImplementation::Auto)
        chosen = static_cast<LinearImplementation> (linear_dispatch_row (receptive_field)[1]);
    active_implementation = chosen;
    if (chosen == LinearImplementation::PartitionedFFT)
        _configure_fft_state();
    else
        fft_state.reset();
}

bool Linear::SupportsArbitrarySampleRate() { return is_usable_rate (expected_sample_rate); }

void Linear::SetMaxBufferSize (int maxBufferSize)
{
    // Computed in 64 bits and checked before anything is resized. For 2048 taps and blocks of 4096
    // it is 2048 + 131072 = 133120 frames.
    const std::int64_t historyLength = receptive_field + 32 * static_cast<std::int64_t> (maxBufferSize);
    if (maxBufferSize < 0 || historyLength >= kMaxHistoryLength)
        throw std::length_error ("Linear input buffer is too large");
    DSP::SetMaxBufferSize (maxBufferSize);
    _set_receptive_field (receptive_field, historyLength);
    for (auto& buffer : output_buffers)
        buffer.resize (static_cast<size_t> (maxBufferSize));
    choose_implementation();
}

void Linear::Reset (double sample_rate, int maxBufferSize)
{
    if (! is_usable_rate (sample_rate))
        throw std::invalid_argument ("Linear processing sample rate must be finite and positive");
    const double trainedRate = expected_sample_rate;
    // A rate of -1 means unknown: the responses are then used as they are at whatever rate is
    // asked for.
    if (trainedRate != -1.0 && ! is_usable_rate (trainedRate))
        throw std::invalid_argument ("Linear training sample rate must be finite and positive, or unknown (-1)");
    if (maxBufferSize < 0)
        throw std::invalid_argument ("Linear maximum buffer size must be non-negative");

    // Work goes on in a local copy, so a resampling that throws leaves the responses in use
    // untouched.
    auto responses = trained_impulse_responses;
    if (trainedRate != -1.0 && trainedRate != sample_rate)
        for (auto& response : responses)
            response = resample_response (response, trainedRate, sample_rate);

    // The same bound as in SetMaxBufferSize, tested here already so that it fails before the new
    // responses replace the old.
    if (static_cast<std::int64_t> (responses[0].size()) + 32 * static_cast<std::int64_t> (maxBufferSize)
        >= kMaxHistoryLength)
        throw std::length_error ("Linear input buffer is too large");

    impulse_responses = std::move (responses);
    // The length and the reversed taps must match the new responses before buffers are sized,
    // because SetMaxBufferSize works from receptive_field.
    receptive_field = static_cast<int> (impulse_responses[0].size());
    _configure_weights();
    DSP::Reset (sample_rate, maxBufferSize);
}

void Linear::process (float** input, float** output, int num_frames)
{
    if (active_implementation == LinearImplementation::PartitionedFFT)
        _process_fft (input, output, num_frames);
    else
        _process_direct (input, output, num_frames);
}

void Linear::_process_direct (float** input, float** output, int num_frames)
{
    _update_buffers_ (input, num_frames);
    // The outputs start at their bias because the lanes below add to them; with one output,
    // several lanes sum into it.
    for (int o = 0; o < num_output_channels; ++o)
        std::fill (output[o], output[o] + num_frames, bias[static_cast<size_t> (o)]);

    using ConstVector = Eigen::Map<const Eigen::VectorXf>;
    for (int lane = 0; lane < lane_count(); ++lane)
    {
        const ConstVector weights (direct_weights[static_cast<size_t> (lane_response (lane))].data(), receptive_field);
        // Start of the window whose last sample is the current frame. With 3 taps and an offset of
        // 96, frame 0 reads samples 94 to 96 and frame 1 reads 95 to 97. The offset must therefore
        // be at least receptive_field - 1.
        const float* history = input_buffers[static_cast<size_t> (lane_input (lane))].data() + input_buffer_offset
                               - receptive_field + 1;
        float* destination = output[lane_output (lane)];
        for (int t = 0; t < num_frames; ++t)
            destination[t] += weights.dot (ConstVector (history + t, receptive_field));
    }
    // Comes after the last lane, as they all read the block from the same offset.
    _advance_input_buffer_ (num_frames);
}

namespace linear
{
LinearImplementation parse_implementation (const std::string& text)
{
    std::string lower = text;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (auto& c : lower)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    if (lower == "auto")
        return LinearImplementation::Auto;
    if (lower == "direct" || lower == "old" || lower == "legacy")
        return LinearImplementation::Direct;
    if (lower == "fft" || lower == "partitioned_fft" || lower == "partitioned-fft")
        return LinearImplementation::PartitionedFFT;
    throw std::runtime_error ("Unsupported Linear implementation: " + text);
}

LinearConfig parse_config_json (const nlohmann::json& config)
{
    for (const char* key : { "receptive_field", "bias" })
        if (! config.is_object() || ! config.contains (key))
            throw std::runtime_error (std::string ("Linear config is missing required key \"") + key + "\".");

    // Ranges are not checked here; Linear's constructor does that before its history is allocated.
    // Missing channel counts mean one input and one output, and a missing implementation means
    // auto.
    LinearConfig parsed;
    const auto integer = [&config] (const char* key, int fallback) {
        return config.contains (key) ? json_to_int (config.at (key), std::string ("Linear \"") + key + "\"")
                                     : fallback;
    };
    parsed.receptive_field = integer ("receptive_field", 0);
    parsed.bias = config.at ("bias").get<bool>();
    parsed.in_channels = integer ("in_channels", 1);
    parsed.out_channels = integer ("out_channels", 1);
    parsed.implementation = parse_implementation (config.value ("implementation", std::string ("auto")));
    return parsed;
}

std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double)
{
    return std::make_unique<LinearConfig> (parse_config_json (config));
}

std::unique_ptr<DSP> LinearConfig::create (std::vector<float> weights, double expected_sample_rate)
{
    // The constructor copies what it needs out of weights, which end with this call.
    return std::make_unique<Linear> (in_channels, out_channels, receptive_field, bias, weights, expected_sample_rate,
                                     implementation);
}
} // namespace linear

// Registers during static initialisation, under the same name that impulse_response_data writes as
// its architecture.
static ConfigParserHelper _register_Linear ("Linear", linear::create_config);
} // namespace nam
