#pragma once

#include "nam/limits.h"
#include "nam/stop_question.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace nam
{
/** How `get_dsp` builds a model with respect to warming up on `Reset`. */
struct DspLoadOptions
{
    /** Empty: models take the calling thread's prewarm-on-reset default. Engaged: models are constructed
        under this value and the finished model then gets the default that was in force before. */
    std::optional<bool> prewarm_on_reset;
    /** Asked while the file is read and between the stages of the load, as is the question in force on the
        calling thread; stop makes the load throw `LoadStopped` at once, letting go of what it read. */
    StopQuestion stop;
};

/**
    Sets the calling thread's prewarm-on-reset default for its lifetime and restores the previous one when it
    ends. Every model constructed on this thread meanwhile takes the guard's value.
*/
class ScopedPrewarmOnResetDefault
{
public:
    explicit ScopedPrewarmOnResetDefault (bool value);
    ~ScopedPrewarmOnResetDefault();

    ScopedPrewarmOnResetDefault (const ScopedPrewarmOnResetDefault&) = delete;
    ScopedPrewarmOnResetDefault& operator= (const ScopedPrewarmOnResetDefault&) = delete;

    /** The value that was in force when the guard was made; it comes back when the guard ends. */
    bool previous() const { return saved; }

private:
    bool saved;
};

/** The calling thread's current prewarm-on-reset default (true unless a guard says otherwise). */
bool get_prewarm_on_reset_default();

/**
    Base of every loaded model: fixed channel counts, the rate it was made for, optional level calibration,
    and the protocol reset -> (prewarm) -> process of planar float blocks.
*/
class DSP
{
public:
    DSP (int num_input_channels, int num_output_channels, double expected_sample_rate);
    virtual ~DSP() = default;

    DSP (const DSP&) = delete;
    DSP& operator= (const DSP&) = delete;

    /** Runs GetPrewarmSamples() frames of silence through the model so its state settles. */
    virtual void prewarm();
    /** Processes one block: one pointer per channel, num_frames samples each, at most max_buffer_size. */
    virtual void process (float** input, float** output, int num_frames);
    virtual bool SupportsArbitrarySampleRate() { return false; }
    virtual int GetPrewarmSamples() { return 0; }
    /** Prepares the model for a processing rate and a largest block; prewarms when prewarm_on_reset is set. */
    virtual void Reset (double sample_rate, int max_buffer_size);
    virtual void SetPrewarmOnReset (bool prewarm) { prewarm_on_reset = prewarm; }
    virtual void SetMaxBufferSize (int max_buffer_size);

    bool GetPrewarmOnReset() const { return prewarm_on_reset; }

    void SetLoudness (double value);
    bool HasLoudness() const { return has_loudness; }
    double GetLoudness() const;

    void SetInputLevel (double value);
    bool HasInputLevel() const { return has_input_level; }
    /** Input level in dBu; 0 when it was never set (test HasInputLevel first). */
    double GetInputLevel() const { return input_level; }

    void SetOutputLevel (double value);
    bool HasOutputLevel() const { return has_output_level; }
    double GetOutputLevel() const { return output_level; }

    /** The rate the model was made for; -1 when the file gives none. */
    double GetExpectedSampleRate() const { return expected_sample_rate; }
    int GetInputChannelCount() const { return num_input_channels; }
    int GetOutputChannelCount() const { return num_output_channels; }
    int GetMaxBufferSize() const { return max_buffer_size; }
    bool HasExternalSampleRate() const { return has_external_sample_rate; }
    double GetExternalSampleRate() const { return external_sample_rate; }

protected:
    /**
        Runs block (input, output, frames) over num_frames in consecutive pieces of at most piece_frames, moving
        every channel pointer along, so a model sized for pieces can take any block. Runs nothing while
        piece_frames is below 1 (never sized). Allocates nothing; the model has at most MAX_IO_CHANNELS channels
        each way.
    */
    template <typename Block>
    void process_in_pieces (float** input, float** output, int num_frames, int piece_frames, Block&& block)
    {
        if (num_frames <= piece_frames)
        {
            block (input, output, num_frames);
            return;
        }
        if (piece_frames < 1)
            return;
        std::array<float*, limits::MAX_IO_CHANNELS> inputs {}, outputs {};
        for (int start = 0; start < num_frames; start += piece_frames)
        {
            for (int c = 0; c < num_input_channels; ++c)
                inputs[(size_t) c] = input[c] + start;
            for (int c = 0; c < num_output_channels; ++c)
                outputs[(size_t) c] = output[c] + start;
            block (inputs.data(), outputs.data(), std::min (piece_frames, num_frames - start));
        }
    }

    bool has_loudness = false;
    double loudness = 0.0;
    double expected_sample_rate;
    bool has_external_sample_rate = false;
    double external_sample_rate = -1.0;
    int max_buffer_size = 0;
    bool prewarm_on_reset;
    int num_input_channels;
    int num_output_channels;
    bool has_input_level = false;
    float input_level = 0.0f;
    bool has_output_level = false;
    float output_level = 0.0f;
};
} // namespace nam
