#pragma once

#include "rig/blocks/delay/DelayParams.h"
#include "rig/dsp/Biquad.h"
#include "rig/dsp/DryWetMix.h"
#include "rig/dsp/FracDelay.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/** Beats per "sync" choice: free time (unused), 1/4, dotted 1/8, 1/8, 1/8 triplet, 1/16. */
inline constexpr std::array<double, 6> syncBeats { 0.0, 1.0, 0.75, 0.5, 1.0 / 3.0, 0.25 };

/**
    The base of the six delays: two voices, the repeat filters, saturation and smear, the modulation
    phases, the smoothed mix and the delay time from "time", "sync" and the tempo. Parameters are read by
    their position in the type's list: 0 time, 1 sync, 2 repeats, 3 mix, 4 filter (tape: age),
    5 grit (tape: bias), 6 speed, 7 depth.
*/
class TlDelay : public FxBlock
{
public:
    explicit TlDelay (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;

protected:
    /** One channel's delay memory, read head and repeat-path state. */
    struct DelayVoice
    {
        FracDelay ring;
        Biquad toneLowPass, toneHighPass, lowCut, headBump, tapeShelf;
        float shaperState = 0.0f;
        std::array<FracDelay, 4> smear;
        double glideStep = 0.0;     // tape head's per-sample glide factor (0.22 s time constant)
        float crossfadeStep = 0.0f; // per-sample progress of a 45 ms crossfade
        double current = 24000.0, target = 24000.0, tapeDelay = 24000.0;
        float crossfade = 1.0f;
        bool tapeMode = false;
        float dynamicsEnvelope = 0.0f;

        /** Clears the signal memory; the read-head delays and filter coefficients stay. */
        void reset();
        /** Moves the read head towards `delay` samples: a glide in tape mode, else a 45 ms crossfade. */
        void retarget (double delay);
        /** Jumps the read head to `delay` samples. */
        void jumpTo (double delay);
        /** One sample from the read head, `modulation` samples further back. */
        float read (double modulation);
    };

    virtual bool isTape() const { return false; }
    virtual double maxSeconds() const { return 2.6; }
    virtual void machinePrepare() {}
    virtual void machineReset() {}
    virtual float highPassHz() const { return 20.0f; }
    virtual float smearAmount() const { return 0.0f; }

    /** The delay time in seconds from "time", or from "sync" and the tempo. */
    double syncedSeconds (const ProcessInfo& info) const;
    /** `seconds` held to 30 ms .. `maxSeconds()`, in samples. */
    double clampedDelaySamples (double seconds) const;
    /** Read-head update of both voices; the first block after prepare or reset jumps. */
    void updateHeads (double delay0, double delay1);

    /** Recomputes the repeat filters when their controls moved and takes this block's repeat settings. */
    void updateFilters();
    /** The repeat path of one sample: tone filters, low cut, tape colour, saturation and smear. */
    float processRepeat (DelayVoice& voice, float x);
    /** Whether silence through `voice` gives silence and moves nothing but its ring's write position: every sample
        it holds where this block's repeat path reads (ring, filters in use, shaper, smear, dynamics) is zero, and
        its read head stands still (never in tape mode, whose head glides). */
    bool holdsNothing (const DelayVoice& voice) const noexcept;

    /** Sets the mix target from "mix" (position 3). */
    void updateMixTarget();

    /** Takes this block's sine depth ("depth", position 7) and rate ("speed", position 6). */
    void updateSineModulation();
    /** The sine offset of `channel`'s oscillator in samples, then one step of its phase. */
    double sineOffset (int channel);
    /** Moves the channel's sine phase on by one sample, as each sample of the modulation does. */
    void advanceSinePhase (int channel) noexcept;

    /** Low-pass and high-pass corners of the repeat tone for "filter" f (0..1) outside tape mode. */
    struct ToneCorners
    {
        double lowPassHz, highPassHz;
    };
    static ToneCorners toneCorners (double f);

    double rate = 48000.0;
    std::array<DelayVoice, 2> voices;
    std::array<double, 2> oscillatorPhases { 0.0, 0.0 };
    DryWetMix mix;
    float lastFilterControl = -1.0f;
    float lastLowCut = -1.0f;
    float lastBias = -1.0f;
    bool firstBlock = true;
    bool filterUpdateForced = false;
    bool fastTape = false;
    double sineDepthSamples = 0.0;
    double sinePhaseStep = 0.0;

private:
    // The repeat path's settings, taken once per block by updateFilters.
    struct RepeatSettings
    {
        bool tape = false;
        bool lowCut = false;
        float smearGain = 0.0f;
        float grit = 0.0f;
        float bias = 0.25f;
    };
    RepeatSettings repeat;
    std::array<double, 4> smearDelays {};

    float saturate (DelayVoice& voice, float y) const;
    float diffuse (DelayVoice& voice, float y) const;
};

/**
    A `TlDelay` with the complete per-sample engine of the digital, tape and swell delays, which change
    its character only through the hooks below.
*/
class SimpleDelay : public TlDelay
{
public:
    using TlDelay::TlDelay;

    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

protected:
    virtual double timeScale() const { return 1.0; }
    virtual void prepareBlock (int /*numSamples*/) {}
    /** The read-head offset of `channel` in samples for this sample. */
    virtual double modulation (int channel);
    virtual float feedbackGain (DelayVoice& voice, float repeat, float feedback);
    virtual float shapeInput (int channel, float x);
    virtual float wetExtra (int channel, float shaped);
    /** Whether silence moves none of the hooks' own state, so that a silent buffer into voices that hold nothing
        only moves the write positions and the sine phases. */
    virtual bool hooksRestOnSilence() const { return true; }

private:
    /** Whether this buffer, `numSamples` of silence on `numChannels` channels, meets voices that hold nothing
        with the mix settled: it then plays the dry silence alone (`restBlock`). */
    bool restsThisBlock (const std::array<float*, 2>& channels, int numChannels, int numSamples) const noexcept;
    void restBlock (const std::array<float*, 2>& channels, int numChannels, int numSamples) noexcept;
};
} // namespace rig
