/*
 * Runs a WaveNet at a reduced channel count by cutting the leading channels out of the full weight
 * list, and swaps networks while audio runs. SetSlimmableSize turns a size into channel counts,
 * then builds a network on the calling thread and publishes it through the atomic pointer pending.
 * A later process call swaps it in and parks the old one in a retired slot, which a later caller
 * empties. callerMutex orders the callers among themselves; process takes no lock, so whoever
 * exchanges a pointer out owns what it got.
 */
#include "nam/slimmable_wavenet.h"

#include "nam/get_dsp.h"
#include "nam/limits.h"
#include "nam/stop_question.h"
#include "nam/wavenet_config.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace nam::slimmable_wavenet
{
namespace
{
using nlohmann::json;
using wavenet::LayerArrayParams;

// Called while the base class is initialised, before the vectors are moved into members, so the
// size check comes ahead of the constructor body, which indexes the lists by array.
int outputCount (const std::vector<LayerArrayParams>& arrays, const std::vector<std::vector<int>>& lists)
{
    if (lists.size() != arrays.size())
        throw std::runtime_error ("SlimmableWavenet: per_array_allowed_channels size must match number of layer arrays");
    if (arrays.empty())
        throw std::runtime_error ("SlimmableWavenet: at least one layer array must have allowed_channels");
    return arrays.back().head_size;
}

/** Copies the leading rows and columns of each weight block of the full list into a smaller one. */
class WeightCutter
{
public:
    // Keeps a reference, so the full list must outlive the cutter.
    explicit WeightCutter (const std::vector<float>& full) : source (full) {}

    /** A rows x columns block stored row after row (each column holding `taps` values), then optional biases. */
    void block (long rows, long columns, long taps, bool bias, long keepRows, long keepColumns)
    {
        for (long r = 0; r < rows; ++r)
            for (long c = 0; c < columns; ++c)
                for (long k = 0; k < taps; ++k)
                {
                    // Each value is read even when it is dropped, since the next block starts
                    // where this one ends. A 2 x 3 block with one tap, kept at 1 x 2, reads six
                    // values and keeps the first two.
                    const float value = next();
                    if (r < keepRows && c < keepColumns)
                        cut.push_back (value);
                }
        if (bias)
            for (long r = 0; r < rows; ++r)
            {
                const float value = next();
                if (r < keepRows)
                    cut.push_back (value);
            }
    }

    void copyOne() { cut.push_back (next()); }
    std::vector<float> take() { return std::move (cut); }

private:
    float next()
    {
        if (position >= source.size())
            throw std::runtime_error ("SlimmableWavenet: weight list ends before the network does");
        return source[position++];
    }

    const std::vector<float>& source;
    size_t position = 0;
    std::vector<float> cut;
};
} // namespace

std::unique_ptr<ModelConfig> create_config (const json& config, double)
{
    return std::make_unique<SlimmableWavenetConfig> (config);
}

std::unique_ptr<DSP> SlimmableWavenetConfig::create (std::vector<float> weights, double sample_rate)
{
    const json network = config.is_object() && config.contains ("model") && config.at ("model").is_object()
                             ? config.at ("model")
                             : config;
    auto parsed = wavenet::parse_config_json (network, sample_rate);

    std::vector<std::vector<int>> lists;
    const json& layers = network.at ("layers");
    for (size_t i = 0; i < layers.size(); ++i)
    {
        const json& entry = layers[i];
        // Stays empty for an array without a slimmable object, which marks it as fixed at its full
        // width.
        std::vector<int> list;
        if (entry.is_object() && entry.contains ("slimmable") && entry.at ("slimmable").is_object())
        {
            const json& slimmable = entry.at ("slimmable");
            const std::string method = slimmable.contains ("method") ? slimmable.at ("method").get<std::string>()
                                                                     : std::string();
            if (method != wavenet::SLIMMABLE_METHOD)
                throw std::runtime_error ("SlimmableWavenet: unsupported slimmable method '" + method + "'");
            // Without an explicit list every width is allowed: 4 channels give 1, 2, 3, 4.
            if (slimmable.contains ("kwargs") && slimmable.at ("kwargs").is_object()
                && slimmable.at ("kwargs").contains ("allowed_channels"))
            {
                for (const auto& value : slimmable.at ("kwargs").at ("allowed_channels"))
                    list.push_back (json_to_int (value, "SlimmableWavenet: allowed_channels entry"));
            }
            else
            {
                // Every count up to the full one: bounded before the list is made.
                const int channels = parsed.layer_array_params[i].channels;
                limits::check_at_most (channels, limits::MAX_WIDTH, "Layer array " + std::to_string (i) + ": channels");
                for (int c = 1; c <= channels; ++c)
                    list.push_back (c);
            }
        }
        lists.push_back (std::move (list));
    }

    json conditionConfig = network.contains ("condition_dsp") && ! network.at ("condition_dsp").is_null()
                               ? network.at ("condition_dsp")
                               : json();
    return std::make_unique<SlimmableWavenet> (std::move (parsed.layer_array_params), std::move (lists),
                                               parsed.in_channels, parsed.head_scale, parsed.with_head,
                                               std::move (conditionConfig), std::move (weights), sample_rate);
}

SlimmableWavenet::SlimmableWavenet (std::vector<LayerArrayParams> layer_array_params_,
                                    std::vector<std::vector<int>> per_array_allowed_channels_, int in_channels_,
                                    float head_scale_, bool with_head_, json condition_dsp_config_,
                                    std::vector<float> weights_, double expected_sample_rate)
    : DSP (in_channels_, outputCount (layer_array_params_, per_array_allowed_channels_), expected_sample_rate),
      layer_array_params (std::move (layer_array_params_)),
      per_array_allowed_channels (std::move (per_array_allowed_channels_)),
      in_channels (in_channels_),
      head_scale (head_scale_),
      with_head (with_head_),
      condition_dsp_config (std::move (condition_dsp_config_)),
      weights (std::move (weights_))
{
    bool anyList = false;
    for (size_t a = 0; a < layer_array_params.size(); ++a)
    {
        const auto& list = per_array_allowed_channels[a];
        if (list.empty())
            continue;
        anyList = true;
        // Equal neighbours fail too. For 16 channels, {4, 8, 16} passes, while {4, 4, 16} fails
        // here and {4, 8} fails the check below, which guarantees that size 1 means the full
        // width.
        for (size_t i = 1; i < list.size(); ++i)
            if (list[i] <= list[i - 1])
                throw std::runtime_error ("SlimmableWavenet: allowed_channels must be sorted ascending");
        if (list.back() != layer_array_params[a].channels)
            throw std::runtime_error (
                "SlimmableWavenet: last allowed_channels entry must equal the full channel count for that array");
    }
    if (! anyList)
        throw std::runtime_error ("SlimmableWavenet: at least one layer array must have allowed_channels");
    if (with_head)
        throw std::runtime_error ("SlimmableWavenet: post-stack head is not supported");

    // The full network is built at once, so active_model is set before prewarm or Reset, which use
    // it without a test.
    std::vector<int> full;
    for (const auto& params : layer_array_params)
        full.push_back (params.channels);
    _rebuild_model (full);
}

SlimmableWavenet::~SlimmableWavenet()
{
    // No process call may still be running here. The exchange takes a network that was published
    // but not picked up; deleting null does nothing.
    delete pending.exchange (nullptr);
    collectRetired();
}

std::vector<int> SlimmableWavenet::_get_channels_for_slimmable_size (double size) const
{
    // Below 0 (or not a number) counts as the smallest size.
    if (! (size > 0.0))
        size = 0.0;
    std::vector<int> channels;
    for (size_t a = 0; a < layer_array_params.size(); ++a)
    {
        const auto& list = per_array_allowed_channels[a];
        if (list.empty())
        {
            channels.push_back (layer_array_params[a].channels);
            continue;
        }
        const double length = (double) list.size();
        // Splits 0 to 1 into equal steps, one per entry. With {4, 8, 16}, 0.5 gives floor(1.5) =
        // 1, so 8 channels; 1.0 gives 3, limited to 2, so 16. Limiting comes before the cast, so a
        // huge or infinite size also picks the last entry.
        const double index = std::min (length - 1.0, std::floor (length * size));
        channels.push_back (list[(size_t) index]);
    }
    return channels;
}

std::vector<double> SlimmableWavenet::GetSlimmableSizeBreakpoints() const
{
    std::vector<double> breakpoints;
    // The index in _get_channels_for_slimmable_size steps up where size reaches i / length: three
    // entries give 1/3 and 2/3, one entry gives none.
    for (const auto& list : per_array_allowed_channels)
        for (size_t i = 1; i < list.size(); ++i)
            breakpoints.push_back ((double) i / (double) list.size());
    // Sorting comes first because unique drops only neighbouring duplicates: lists of two and four
    // entries both yield 0.5.
    std::sort (breakpoints.begin(), breakpoints.end());
    breakpoints.erase (std::unique (breakpoints.begin(), breakpoints.end()), breakpoints.end());
    return breakpoints;
}

// Walks the full list once, passing full dimensions for reading and reduced ones for keeping. The
// calls must follow the order in which the network stores its weights, and the widths must agree
// with those set in _create_wavenet_for_channels, or values land in the wrong place.
std::vector<float> SlimmableWavenet::cutWeights (const std::vector<int>& channels) const
{
    WeightCutter cutter (weights);
    const size_t arrays = layer_array_params.size();
    for (size_t a = 0; a < arrays; ++a)
    {
        const auto& p = layer_array_params[a];
        // The blocks below are counted as ungrouped, and the head as having one tap, so other
        // layouts are refused instead of misread. A full-size network is not cut and does not meet
        // these limits.
        if (p.head_kernel_size != 1)
            throw std::runtime_error ("SlimmableWavenet: head rechannel kernel_size must be 1 (slimming with head "
                                      "kernel_size > 1 is not implemented)");
        if (p.groups_input != 1)
            throw std::runtime_error ("SlimmableWavenet: groups_input > 1 not supported");
        if (p.groups_input_mixin != 1)
            throw std::runtime_error ("SlimmableWavenet: groups_input_mixin > 1 not supported");
        if (p.layer1x1.active && p.layer1x1.groups != 1)
            throw std::runtime_error ("SlimmableWavenet: layer1x1 groups > 1 not supported");
        if (p.head1x1.active && p.head1x1.groups != 1)
            throw std::runtime_error ("SlimmableWavenet: head1x1 groups > 1 not supported");

        const long C = p.channels, B = p.bottleneck, N = p.condition_size, I = p.input_size, S = p.head_size;
        const long H = p.head1x1.out_channels;
        const long c = channels[a];
        // The bottleneck shrinks in proportion, rounded down but at least 1: with C = 16, B = 8
        // and c = 4 it is 32 / 16 = 2; with B = 2 it would be 0 and becomes 1. Without the layer
        // 1x1 it equals the channel count.
        const long b = p.layer1x1.active ? std::max (1L, (c * B) / C) : c;
        // Arrays are chained: the previous array's channels are this one's input, and this one's
        // head output has the next array's width. The first input and the last head output keep
        // their full size.
        const long i = a > 0 ? channels[a - 1] : I;
        const long o = a + 1 < arrays ? channels[a + 1] : S;
        const long fullHead = p.head1x1.active ? H : B;
        const long cutHead = p.head1x1.active ? H : b;
        auto film = [&] (const wavenet::_FiLMParams& f, long fullRows, long cutRows) {
            // An inactive block has no weights in the list, so reading for it would shift
            // everything after it.
            if (! f.active)
                return;
            const long s = f.shift ? 2 : 1;
            cutter.block (s * fullRows, N, 1, true, s * cutRows, N);
        };

        cutter.block (C, I, 1, false, c, i);
        for (size_t l = 0; l < p.dilations.size(); ++l)
        {
            const long g = p.gating_modes[l] == wavenet::NONE ? 1 : 2;
            const long K = p.kernel_sizes[l];
            cutter.block (g * B, C, K, true, g * b, c);
            cutter.block (g * B, N, 1, false, g * b, N);
            if (p.layer1x1.active)
                cutter.block (C, B, 1, true, c, b);
            if (p.head1x1.active)
                cutter.block (H, B, 1, true, H, b);
            film (p.conv_pre_film, C, c);
            film (p.conv_post_film, g * B, g * b);
            film (p.input_mixin_pre_film, N, N);
            film (p.input_mixin_post_film, g * B, g * b);
            film (p.activation_pre_film, g * B, g * b);
            film (p.activation_post_film, B, b);
            if (p.layer1x1.active)
                film (p.layer1x1_post_film, C, c);
            if (p.head1x1.active)
                film (p.head1x1_post_film, H, H);
        }
        cutter.block (S, fullHead, 1, p.head_bias, o, cutHead);
    }
    cutter.copyOne(); // the head scale
    return cutter.take();
}

std::unique_ptr<DSP> SlimmableWavenet::_create_wavenet_for_channels (const std::vector<int>& channels)
{
    bool fullSize = true;
    for (size_t a = 0; a < layer_array_params.size(); ++a)
        fullSize = fullSize && channels[a] == layer_array_params[a].channels;

    std::vector<LayerArrayParams> arrays = layer_array_params;
    std::vector<float> networkWeights;
    if (fullSize)
        networkWeights = weights;
    else
    {
        networkWeights = cutWeights (channels);
        for (size_t a = 0; a < arrays.size(); ++a)
        {
            auto& p = arrays[a];
            const int c = channels[a];
            // Same rule as b in cutWeights. p.channels must still be the full count here, so it is
            // overwritten last; neighbouring widths come from channels, not from entries already
            // changed.
            p.bottleneck = p.layer1x1.active ? std::max (1, (c * p.bottleneck) / p.channels) : c;
            p.input_size = a > 0 ? channels[a - 1] : p.input_size;
            p.head_size = a + 1 < arrays.size() ? channels[a + 1] : p.head_size;
            p.channels = c;
        }
    }

    std::unique_ptr<DSP> condition;
    if (! condition_dsp_config.is_null())
        condition = get_dsp (condition_dsp_config, DspLoadOptions {});
    // Until a Reset has supplied a positive rate, the expected one is used.
    const double rate = reset_sample_rate > 0.0 ? reset_sample_rate : expected_sample_rate;
    auto network = std::make_unique<wavenet::WaveNet> (in_channels, arrays, head_scale, with_head, std::nullopt,
                                                        std::move (networkWeights), std::move (condition), rate);
    network->SetPrewarmOnReset (prewarm_on_reset);
    return network;
}

// Replaces active_model directly, so it must not run while process does. The pending network is
// dropped first, or a later process call would put it over the new one. If building throws, the
// assignment is not reached and the old network stays.
void SlimmableWavenet::_rebuild_model (const std::vector<int>& channels)
{
    if (channels == current_channels && active_model)
        return;
    _pending_clear_release();
    active_model = _create_wavenet_for_channels (channels);
    current_channels = channels;
    callerActiveChannels = channels;
    if (reset_max_buffer_size > 0)
        active_model->Reset (reset_sample_rate, reset_max_buffer_size);
}

void SlimmableWavenet::collectRetired()
{
    // Acquire pairs with the release store in process, so the audio thread's last changes to a
    // parked network are visible before it is deleted.
    for (auto& slot : retired)
        delete slot.exchange (nullptr, std::memory_order_acquire);
}

void SlimmableWavenet::_pending_store_release (std::unique_ptr<StagedSlimModel> staged)
{
    // The exchange hands ownership to pending and returns what was there, now this caller's to
    // delete. Its release half makes the finished network visible to process.
    delete pending.exchange (staged.release(), std::memory_order_acq_rel);
}

void SlimmableWavenet::_pending_clear_release()
{
    delete pending.exchange (nullptr, std::memory_order_acq_rel);
}

void SlimmableWavenet::_stage_rebuild_model (const std::vector<int>& channels)
{
    std::lock_guard<std::mutex> lock (callerMutex);
    // Emptying the slots first gives process somewhere to park the network it replaces.
    collectRetired();
    // A load given up stops before it withdraws or builds anything. The audio thread may take the published
    // network from here to the withdrawal below, filling a slot this call has just emptied.
    StopQuestion::inForce().throwIfStopRequested();

    // Withdraw whatever is published; if nothing is, the audio thread took the last network staged here.
    std::unique_ptr<StagedSlimModel> withdrawn (pending.exchange (nullptr, std::memory_order_acq_rel));
    // The audio thread writes current_channels, so the running size is deduced instead. Suppose 16
    // channels run and 8 are staged: an empty pending means process took that network, so 8 now
    // runs; otherwise 16 still does. callerHasStaged rules out the case where nothing had been
    // published.
    if (! withdrawn && callerHasStaged)
        callerActiveChannels = callerStagedChannels;
    callerHasStaged = false;
    // The channel counts are noted before publishing, because afterwards process may swap that
    // field at any moment.
    auto republish = [this] (std::unique_ptr<StagedSlimModel> staged) {
        callerStagedChannels = staged->channels;
        callerHasStaged = true;
        _pending_store_release (std::move (staged));
    };

    if (channels == callerActiveChannels)
        return; // a request for the running size cancels the network not yet taken (freed here)
    if (withdrawn && withdrawn->channels == channels)
    {
        republish (std::move (withdrawn)); // that size is already on its way
        return;
    }

    auto staged = std::make_unique<StagedSlimModel>();
    try
    {
        staged->model = _create_wavenet_for_channels (channels);
        staged->channels = channels;
        // Reset comes before publishing, so the audio thread receives a network already prepared
        // for its block size. With no earlier Reset there is no size to give it.
        if (reset_max_buffer_size > 0)
            staged->model->Reset (reset_sample_rate, reset_max_buffer_size);
    }
    catch (...)
    {
        if (withdrawn)
            republish (std::move (withdrawn)); // a failed build leaves the published network in place
        throw;
    }
    // The exchange above put this network out of reach of process, so it can be freed before its
    // successor is published.
    withdrawn.reset();
    republish (std::move (staged));
}

void SlimmableWavenet::SetSlimmableSize (double size)
{
    _stage_rebuild_model (_get_channels_for_slimmable_size (size));
}

void SlimmableWavenet::process (float** input, float** output, int num_frames)
{
    // Take a published network only into a free parking slot, so the replaced one never has to be freed here.
    // Two slots suffice: between a caller's emptying them and its publishing, the audio thread can take at most
    // the network that caller published before, and the one it publishes then still finds a slot.
    for (auto& slot : retired)
    {
        // With no slot free, the pending network waits and the old one keeps playing until a
        // caller empties them.
        if (slot.load (std::memory_order_acquire) != nullptr)
            continue;
        if (StagedSlimModel* staged = pending.exchange (nullptr, std::memory_order_acq_rel))
        {
            // After the swaps, staged holds the replaced network and its channel counts, and that
            // object is what gets parked.
            std::swap (active_model, staged->model);
            std::swap (current_channels, staged->channels);
            slot.store (staged, std::memory_order_release);
        }
        break;
    }
    if (active_model)
        active_model->process (input, output, num_frames);
}

// The three below reach the pending network, which SetSlimmableSize on another thread may replace and free at
// any time; its lock keeps that network alive. They never run on the audio thread.

void SlimmableWavenet::prewarm()
{
    const std::lock_guard<std::mutex> lock (callerMutex);
    active_model->prewarm();
    if (StagedSlimModel* staged = pending.load (std::memory_order_acquire))
        staged->model->prewarm();
}

void SlimmableWavenet::Reset (double sample_rate, int max_buffer_size_)
{
    const std::lock_guard<std::mutex> lock (callerMutex);
    // Kept for networks built later: _create_wavenet_for_channels reads the rate, and
    // _stage_rebuild_model repeats this Reset with both values.
    reset_sample_rate = sample_rate;
    reset_max_buffer_size = max_buffer_size_;
    active_model->Reset (sample_rate, max_buffer_size_);
    if (StagedSlimModel* staged = pending.load (std::memory_order_acquire))
        staged->model->Reset (sample_rate, max_buffer_size_);
}

void SlimmableWavenet::SetPrewarmOnReset (bool prewarm)
{
    const std::lock_guard<std::mutex> lock (callerMutex);
    // Later builds copy the setting from prewarm_on_reset, hence the base class call; networks
    // that already exist must be told one by one.
    DSP::SetPrewarmOnReset (prewarm);
    active_model->SetPrewarmOnReset (prewarm);
    if (StagedSlimModel* staged = pending.load (std::memory_order_acquire))
        staged->model->SetPrewarmOnReset (prewarm);
}
} // namespace nam::slimmable_wavenet
