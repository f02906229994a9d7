#pragma once

#include "rig/dsp/resampler/ResamplingContainer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace nam
{
class DSP;
}

namespace rig
{
/**
    Holds the capture block's running model: builds an engine for the host rate (resampling when the model
    was made at another rate), runs it on a mono buffer with the capture's gain staging, and hands engines
    over between the loading threads and the audio thread.

    The audio thread only ever tries the engine lock once and passes audio through when it is busy; loads,
    prepares and clears are serialised by `loaderLock` and take the engine lock only to swap the pointer.
*/
class NamBlock
{
public:
    using Resampler = ::dsp::ResamplingContainer<float, 1, 12>;

    /** What the loaded file says about the capture. */
    struct ModelInfo
    {
        juce::String name;
        /** 0 or less: the model does not know its rate. */
        double expectedSampleRate = -1.0;
        bool hasInputLevel = false;
        /** dBu of the interface the capture was made with. */
        double inputLevel = 0.0;
        bool hasLoudness = false;
        double loudness = 0.0;
    };

    /** The block's controls, written whole before every process call. */
    struct Settings
    {
        float inputDb = 0.0f;
        float outputDb = 0.0f;
        bool calibrate = true;
        float interfaceDbu = 12.0f;
        bool normalise = true;
    };

    /** One model prepared for one host rate and largest block. Members go in reverse order: the
        buffers first, then the resampler, then the model it calls. */
    struct Engine
    {
        ~Engine();
        /** Runs `count` samples (at most the largest block) through the model in place. */
        void run (float* samples, int count);

        std::unique_ptr<nam::DSP> model;
        std::unique_ptr<Resampler> resampler;
        ModelInfo info;
        std::vector<float> output;
        int latency = 0;
        Resampler::InnerProcess innerProcess;
    };

    NamBlock();
    ~NamBlock();

    /** A ready engine for this rate and block size. Throws std::exception when the resampler cannot be set up. */
    std::unique_ptr<Engine> buildEngine (std::unique_ptr<nam::DSP> model, const ModelInfo& info, double hostRate, int maxBlock) const;
    /** The resampler's delay in host samples: where an impulse comes out of a pass-through container. */
    static int measureResamplerLatency (double innerRate, double hostRate, int maxBlock);

    /** Audio thread: the active engine with gains applied, in place; unchanged without an engine or while the lock is busy.
        Once the model has sent a sample that is not a finite number, silence until `unsilence`. */
    void process (float* samples, int count);

    /** Whether the active model sent a sample that is not a finite number, so the block has been silent since.
        Any thread. */
    bool isSilenced() const { return silenced.load (std::memory_order_relaxed); }
    /** Lets a new model be heard; called once it is the active one. */
    void unsilence() { silenced.store (false, std::memory_order_relaxed); }

    // Everything below runs with `loaderLock` held, never on the audio thread.

    /** Stores the host format, sets 30 ms gain ramps and rebuilds the active engine for it.
        Throws what buildEngine throws; the capture is then dropped and audio passes through. */
    void prepare (double hostRate, int maxBlock);
    /** Makes `engine` the active one; returns the one it replaced, to be deleted by the caller. */
    std::unique_ptr<Engine> exchangeEngine (std::unique_ptr<Engine> engine);

    /** Both gain ramps jump to their targets. Not while processing. */
    void snapGains();

    /** Writes pending resampler warnings to standard error, at most once a second; not on the audio thread. */
    void reportWarnings() const;

    double hostRate() const { return hostSampleRate; }
    int maxBlock() const { return maxBlockSize; }
    int latency() const { return latencySamples.load (std::memory_order_acquire); }

    Settings settings;
    /** Held by every load, prepare and clear of the owning block; never by the audio thread. */
    std::mutex loaderLock;
    /** Guards the active engine pointer; the audio thread only tries it. */
    juce::SpinLock engineLock;

private:
    /** A multiplicative gain ramp that can also fade to and from silence, which a pure factor cannot reach. */
    class GainRamp
    {
    public:
        void setLength (int samples);
        void setTarget (float gain);
        void snap();
        void apply (float* samples, int count);

    private:
        // -120 dB: quieter than any level the block can ask for without asking for silence outright.
        static constexpr float floorGain = 1.0e-6f;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> smoother { 1.0f };
        bool silent = false;
    };

    std::unique_ptr<Engine> active;
    double hostSampleRate = 48000.0;
    int maxBlockSize = 512;
    std::atomic<int> latencySamples { 0 };
    // A model whose output overflowed holds infinities in its state: it stays silent, whatever it sends next.
    std::atomic<bool> silenced { false };
    GainRamp inputGain, outputGain;
    mutable ::dsp::ShortfallLog shortfallLog;
};
} // namespace rig
