#pragma once

#include <cstdint>
#include <string>

/**
    The sizes a model file may ask for, for every architecture. A file decides how big its network is, so without
    them a few hundred bytes of JSON could ask for gigabytes. Each architecture checks its configuration against
    them before it builds anything, and each limit is far above what trainers make (the widest capture known has
    24 channels, the longest reach a few thousand frames).
*/
namespace nam::limits
{
/** Deepest JSON nesting a model file may have; real files, nested models included, stay far below it. */
constexpr int MAX_JSON_DEPTH = 256;

/** Largest model file read at all, in bytes. Real captures are well under 2 MB and a large LSTM a few MB; a file
    far past that is no capture, and reading it would cost time and memory in proportion. */
constexpr std::int64_t MAX_MODEL_FILE_BYTES = std::int64_t { 64 } << 20;

/** Most JSON values a model file's settings ("config", nested models' weights apart) may hold: real ones hold
    under a hundred, and each value read into memory costs tens of bytes. */
constexpr std::int64_t MAX_CONFIG_VALUES = std::int64_t { 1 } << 16;

/** Sample rates a model file or an impulse response may declare, in Hz. */
constexpr double MIN_SAMPLE_RATE = 8000.0;
constexpr double MAX_SAMPLE_RATE = 768000.0;

/** Most input or output channels of a model. */
constexpr int MAX_IO_CHANNELS = 16;

/** Widest layer of a network: channels, bottleneck, head and condition sizes, LSTM input and hidden sizes. */
constexpr int MAX_WIDTH = 256;

/** Furthest a model reaches into its past, in frames (about 44 s at 48 kHz): the taps of an impulse response
    (also after resampling), or the spans of a network's dilated kernels added up. */
constexpr int MAX_RECEPTIVE_FIELD = 1 << 21;

/** Largest block a model sizes its buffers for; a model given longer blocks runs them in pieces of this size. */
constexpr int MAX_BLOCK_FRAMES = 4096;

/** Memory one loaded model may need, the models inside it included, at blocks of MAX_BLOCK_FRAMES. */
constexpr std::int64_t MAX_MODEL_BYTES = std::int64_t { 512 } << 20;

/**
    Most multiply-adds one loaded model may do per frame, the models inside it included. An LSTM, a WaveNet or a
    ConvNet uses each of its weights about once a frame, so for them this is their weight count. Captures in use
    need tens of thousands (a standard WaveNet 13,802, a wide one 26,978). The limit bounds what a file can make
    the program do before it plays: a model past it would spend many seconds warming up, on the load thread and
    again on the message thread at every change of rate. At 2^20 a warm-up stays within a few seconds, and the
    widest layer the size limits allow still loads. It is no promise of real time: an LSTM of 2 layers of 256
    (790,785) loads, and where the weights stream from memory rather than the cache it costs more than a core, so
    the player sees the CPU meter past 100% as with any rig too heavy for the machine. An impulse response is not
    counted: its taps run by FFT convolution at a cost that grows with the logarithm of its length, and
    MAX_RECEPTIVE_FIELD and MAX_MODEL_BYTES bound it.
*/
constexpr std::int64_t MAX_WORK_PER_FRAME = std::int64_t { 1 } << 20;

/** Throws std::runtime_error "<what> (<value>) is above the limit of <limit>" when value exceeds limit. */
void check_at_most (std::int64_t value, std::int64_t limit, const std::string& what);

/** Throws std::runtime_error "<what> (<value>) must be at least <minimum>" when value is below minimum. */
void check_at_least (std::int64_t value, std::int64_t minimum, const std::string& what);

/**
    Counts `bytes` (a model's memory at MAX_BLOCK_FRAMES) towards the model being loaded on this thread and throws
    std::runtime_error naming `model` and the limit when the total passes MAX_MODEL_BYTES. Outside a
    ScopedModelBudget the model is counted alone.
*/
void reserve_model_memory (std::int64_t bytes, const std::string& model);

/**
    Counts `multiply_adds` (a model's work per frame) towards the model being loaded on this thread and throws
    std::runtime_error "<model>: multiply-adds per frame (<total>) is above the limit of <limit>" when the total
    passes MAX_WORK_PER_FRAME. Outside a ScopedModelBudget the model is counted alone.
*/
void reserve_model_work (std::int64_t multiply_adds, const std::string& model);

/**
    While one is alive on a thread, every model constructed there counts towards one total of memory and one of
    work: the models nested inside a file (condition models, chained and contained models) share the budget of
    the file. Scopes nest; the outermost one owns the totals.
*/
class ScopedModelBudget
{
public:
    ScopedModelBudget();
    ~ScopedModelBudget();

    ScopedModelBudget (const ScopedModelBudget&) = delete;
    ScopedModelBudget& operator= (const ScopedModelBudget&) = delete;

private:
    bool outermost;
};

/** What a part of a model takes: the weights it reads from the file and the bytes it holds. */
struct Footprint
{
    std::int64_t weights = 0;
    std::int64_t bytes = 0;

    Footprint& operator+= (const Footprint& other)
    {
        weights += other.weights;
        bytes += other.bytes;
        return *this;
    }
};

/** The bytes of a float buffer of rows x columns. */
constexpr std::int64_t float_bytes (std::int64_t rows, std::int64_t columns = 1)
{
    return rows * columns * static_cast<std::int64_t> (sizeof (float));
}
} // namespace nam::limits
