#pragma once

#include "rig/blocks/capture/engine/LoudnessWatch.h"
#include "rig/dsp/HandoverGain.h"
#include "rig/dsp/resampler/ResamplingContainer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nam
{
class DSP;
}

namespace rig
{
/**
    The capture block's engine holder: holds the capture's running engine (its model, built for the host
    rate, resampled when the model was made at another rate) with the block's settings, runs it on a mono buffer
    with the capture's gain staging, and hands engines over between the loading threads and the audio thread.

    An engine reaches the audio thread through a hand-over that the audio thread only tries to lock at the start
    of a buffer; the engine it plays is its own, so a busy lock never costs it a buffer of dry sound.
    A new engine (or none, for the dry input) takes over with a handover fade (HandoverGain.h): the sound that
    plays fades out, the new one takes its place at the silent sample and fades in. One engine runs at a time, so a
    capture at the limit of the machine never runs twice over; the new engine's history fills while it fades in.
    An engine arriving before any audio since preparing has nothing to fade from and starts at once. The audio
    thread frees nothing: the engine it replaced waits in the hand-over until the next hand-over or preparation
    frees it.

    Preparing never builds: an engine made for another rate or block size is kept aside, silent, until
    `Loading::rebuildStale` builds it again on a loading thread, as a loading capture arrives; it is never played at
    a rate it was not made for. Loads, preparations, rebuilds and clears change the holder only through a
    `Loading`, which holds the loader lock while it lives, so they never overlap.
*/
class CaptureEngineHolder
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
        /** Its gain at a guitar's level is beyond any real capture's (`captureGain`): it stays silent. */
        bool tooLoud = false;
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

    /** The most calibration and normalisation together may move a capture's output, either way, in dB: what real
        captures need at the default interface level (inputs made at 0 to +20 dBu against +12 dBu, -8 to +12 dB;
        loudness -25 to -10 dB brought to -18 dB, -8 to +7 dB; together -16 to +19 dB), with room for an interface
        set away from +12 dBu, and no more than the largest move one accepted value makes alone (a loudness of
        +6 dB normalises by -24 dB). A capture that would need more plays uncalibrated. */
    static constexpr double calibrationBoundDb = 24.0;
    /** The loudest sample a capture may send before it counts as broken and is silenced: +120 dBFS, past what every
        gain and calibration together give a real capture (+72 dB), and so far below float's largest number that
        no block after it overflows on it (weights at float's edge send finite values near it on a soft note). */
    static constexpr float loudestSample = 1.0e6f;
    /** The loudest sample the block sends, +24 dBFS: a real capture at any level a player sets within reason stays
        far below it, and whatever a file holds never reaches the blocks after it louder. */
    static constexpr float loudestOutput = 16.0f;

    /** What calibration and normalisation add to the capture's output under `settings`, in dB. */
    static double calibrationDb (const Settings& settings, const ModelInfo& info);
    /** The part of it that calibration adds before the model, and the part normalisation adds after it. */
    static double inputCalibrationDb (const Settings& settings, const ModelInfo& info);
    static double outputCalibrationDb (const Settings& settings, const ModelInfo& info);
    /** Whether that sum stays within `calibrationBoundDb`, so the capture plays calibrated. */
    static bool calibrationWithinBound (const Settings& settings, const ModelInfo& info);

    /** One model prepared for one host rate and largest block. */
    class Engine
    {
    public:
        /** Holds `model`, built for no format yet: `rebuildFor` builds it. */
        Engine (std::unique_ptr<nam::DSP> model, const ModelInfo& info);
        ~Engine();

        /** Builds the engine again around its own model for this rate and block size. Throws std::exception when
            the resampler cannot be set up, and then holds its model, built for no format, to be built again later. */
        void rebuildFor (double hostRate, int maxBlock);
        /** Runs `count` samples (at most the largest block) through the model in place. */
        void run (float* samples, int count);
        /** Adds the resampler's warnings since the last call to `log`; nothing for a model run at the host rate. */
        void takeShortfalls (::dsp::ShortfallLog& log);

        bool isMadeFor (double rate, int block) const noexcept { return rate == hostRate && block == maxBlock; }
        const ModelInfo& modelInfo() const noexcept { return info; }
        /** The samples the resampler delays the capture by, its design's figure to the nearest sample: 0 for a model
            run at the host rate. */
        int latency() const noexcept { return latencySamples; }
        bool isResampled() const noexcept { return resampler != nullptr; }
        /** The most samples one call of `run` takes. */
        int largestBlock() const noexcept { return (int) output.size(); }

    private:
        // Destroyed in reverse order: the buffers first, then the resampler, then the model it calls.
        std::unique_ptr<nam::DSP> model;
        std::unique_ptr<Resampler> resampler;
        ModelInfo info;
        std::vector<float> output;
        int latencySamples = 0;
        Resampler::InnerProcess innerProcess;
        /** The host format the engine was built for. */
        double hostRate = 0.0;
        int maxBlock = 0;
    };

    /**
        A turn at changing what the holder plays: while it lives it holds the loader lock, so the loads,
        preparations, rebuilds and clears of the owning block run one at a time, and what the block keeps beside
        its capture (its file, why the capture stopped) changes together with it. Never on the audio thread.
    */
    class Loading
    {
    public:
        /** Stores the host format and sets 30 ms gain ramps; nothing plays meanwhile. An engine handed over and
            not yet taken plays from the next call without a fade. An engine made for another format is set aside
            for `rebuildStale`, and the block is silent until it is handed over again. Builds nothing. */
        void prepare (double hostRate, int maxBlock) { holder.prepareFor (hostRate, maxBlock); }
        /** Hands `engine` (null for none: the input passes) to the audio thread, which takes it over with the
            handover fade; an engine handed over earlier and not yet taken, and one the audio thread has finished
            with, are freed here. */
        void exchangeEngine (std::unique_ptr<Engine> engine) { holder.handOver (std::move (engine)); }
        /** Whether an engine set aside by `prepare` waits for `rebuildStale`. */
        bool hasStaleEngine() const noexcept { return holder.stale != nullptr; }
        /** Drops the engine set aside by `prepare`, whose capture another replaces or a clear removes. */
        void dropStaleEngine() { holder.stale.reset(); }
        /** Builds the engine set aside by `prepare` for the host format and hands it over; nothing without one. When
            the format changes again meanwhile, or the stop question in force on this thread says so, it stops and
            keeps the engine aside. The engine's message when building failed: the capture is then dropped and the
            input passes. */
        std::optional<juce::String> rebuildStale() { return holder.rebuildStaleEngine(); }
        /** `CaptureEngineHolder::buildEngine` for the host format the holder was last prepared for. */
        std::unique_ptr<Engine> buildEngine (std::unique_ptr<nam::DSP> model, const ModelInfo& info) const;
        /** Lets a new model be heard; called once it is handed over. */
        void unsilence() { holder.silenced.store (false, std::memory_order_relaxed); }

    private:
        friend class CaptureEngineHolder; // a turn is taken only through `loading()`, which waits for the other threads' turns
        explicit Loading (CaptureEngineHolder& owner) : holder (owner), turn (owner.loaderLock) {}

        CaptureEngineHolder& holder;
        std::unique_lock<std::mutex> turn;
    };

    CaptureEngineHolder();
    ~CaptureEngineHolder();

    /** Waits for the turn of another thread's load, preparation or clear, then takes its own. Never on the audio
        thread. */
    Loading loading() { return Loading (*this); }

    /** A ready engine for this rate and block size. Throws std::exception when the resampler cannot be set up. */
    static std::unique_ptr<Engine> buildEngine (std::unique_ptr<nam::DSP> model, const ModelInfo& info, double hostRate,
                                                int maxBlock);

    /** The block's controls for the calls that follow. Audio thread. */
    void setSettings (const Settings& newSettings) noexcept { settings = newSettings; }
    /** Audio thread: the active engine with gains applied, in place; unchanged without an engine, silent while the
        engine waits for its rebuild or when its capture was judged too loud. Takes over an engine handed over since the last call, with the handover fade.
        Once the model has sent a sample that is not a finite number, or louder than `loudestSample`, silence until
        another engine takes over or a load unsilences it; once its output has stood over its input by more than a
        real capture's for a moment (`LoudnessWatch`), silence until another engine takes over. Allocates and frees
        nothing. */
    void process (float* samples, int count);

    /** Whether the active model sent a sample that is not a finite number or louder than `loudestSample`, so the
        block has been silent since.
        Any thread. */
    bool isSilenced() const { return silenced.load (std::memory_order_relaxed); }
    /** Whether the capture handed over last was judged too loud when it loaded, or the one that plays was heard too
        loud as it played, so the block is silent. Any thread. */
    bool isTooLoud() const
    {
        return tooLoud.load (std::memory_order_relaxed) || playedTooLoud.load (std::memory_order_relaxed);
    }
    /** Whether the capture that plays would need more calibration than `calibrationBoundDb` under the settings
        last given, so it plays uncalibrated. Any thread. */
    bool isUncalibrated() const { return uncalibrated.load (std::memory_order_relaxed); }
    /** Whether an engine handed over waits to be taken, or the handover fade to it is under way. Audio thread. */
    bool soundChanging() const noexcept
    {
        return switching || handover.value() < 1.0f || hasWaiting.load (std::memory_order_acquire);
    }

    /** Tells a rebuild under way that the host format is about to change, so that it stops at its next stage and
        ends its turn. Any thread, outside a turn. */
    void announceFormatChange() noexcept { formatChanges.fetch_add (1); }

    /** Both gain ramps jump to their targets. Not while processing. */
    void snapGains();

    /** Writes pending resampler warnings to standard error, at most once a second. Message thread. */
    void reportWarnings();

    double hostRate() const { return hostSampleRate; }
    int maxBlock() const { return maxBlockSize; }
    int latency() const { return latencySamples.load (std::memory_order_acquire); }

private:
    // The tests hold the hand-over's lock as a loading thread would, to see the audio thread go on without it.
    friend struct CaptureEngineHolderProbe;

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

    // Within a turn: what `Loading`'s operations of the same meaning do.
    void prepareFor (double hostRate, int maxBlock);
    void handOver (std::unique_ptr<Engine> engine);
    std::optional<juce::String> rebuildStaleEngine();

    /** Runs the engine that plays (or leaves the input, or silence) over `count` samples with its gains. */
    void render (float* samples, int count);
    /** Sets both gain ramps' targets for the engine that plays; `snap`: at once. */
    void aimGains (bool snap);
    /** Takes an engine from the hand-over, if one waits and a slot for finished engines is free. */
    void takeHandOver() noexcept;
    /** The silent sample of a handover: the incoming engine plays from here. */
    void switchEngines() noexcept;
    /** Puts the engine the audio thread finished with into the hand-over, for a loading thread to free. */
    void returnPlayedOut() noexcept;
    /** A slot for finished engines that holds none; null when both do. Under `engineLock`. */
    std::unique_ptr<Engine>* freeRetiredSlot() noexcept;

    // The audio thread's own while audio runs; `prepare` sets them while nothing plays. `incoming` was taken from
    // the hand-over and plays from the silent sample of the fade under way.
    std::unique_ptr<Engine> active, incoming, playedOut;
    bool switching = false;
    bool heardSincePrepare = false;
    bool silentUntilHandOver = false;
    HandoverGain handover;
    float handoverStep = HandoverGain::stepAt (48000.0);

    // The hand-over, under `engineLock`: an engine waiting to play (`hasWaiting`, as null asks for the dry input) and
    // those the audio thread has finished with. Every hand-over frees the finished ones, and between two hand-overs
    // the audio thread finishes with at most two: the one fading out when the second came, and the one it replaces.
    // `hasWaiting` is written under the lock only; the audio thread may also read it without (`soundChanging`).
    std::unique_ptr<Engine> waiting;
    std::array<std::unique_ptr<Engine>, 2> retired;
    std::atomic<bool> hasWaiting { false };

    // Within a turn (`loaderLock`): an engine made for another format, waiting for its rebuild.
    std::unique_ptr<Engine> stale;
    std::atomic<int> formatChanges { 0 };

    double hostSampleRate = 48000.0;
    int maxBlockSize = 512;
    std::atomic<int> latencySamples { 0 };
    // A model whose output overflowed holds infinities in its state: it stays silent, whatever it sends next.
    std::atomic<bool> silenced { false };
    // The engine handed over last carries a capture judged too loud at its load.
    std::atomic<bool> tooLoud { false };
    // The load's check hears a capture for a second or two at three levels; what the capture does later, at another
    // level or in another band, the audio thread hears as it plays. Its verdict holds until another engine plays.
    LoudnessWatch watch;
    std::atomic<bool> playedTooLoud { false };
    GainRamp inputGain, outputGain;
    ::dsp::ShortfallLog shortfallLog;
    // The settings last given would take the playing capture's calibration past its bound.
    std::atomic<bool> uncalibrated { false };
    // The audio thread's own: written by the block before every process call.
    Settings settings;
    /** Held by a `Loading` while it lives; never by the audio thread. */
    std::mutex loaderLock;
    /** Guards the hand-over; the audio thread only tries it. */
    juce::SpinLock engineLock;
};
} // namespace rig
