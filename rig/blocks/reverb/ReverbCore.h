#pragma once

#include "rig/blocks/reverb/diffuse/ReverbChannel.h"
#include "rig/blocks/reverb/PitchVoice.h"
#include "rig/dsp/Biquad.h"
#include "rig/dsp/FracDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace rig
{
/** What a block asks of the `ReverbCore`, rewritten before every call. */
struct ReverbSettings
{
    /** Voicing row: 3 ambient, 4 shimmer, 6 sparkle (others play the ambient row). */
    int voicing = 3;
    float decay = 2.0f;      // seconds
    float size = 0.5f;       // 0..1
    float preDelay = 0.0f;   // ms
    float mix = 0.5f;        // 0..1; 0.5 gives dry and wet both at full
    float highCut = 20000.0f; // Hz; 19500 and above switches the high cut off
    float lowCut = 20.0f;    // Hz
    float mod = 0.0f;        // 0..1
    float amount = 0.0f;     // shimmer, 0..1
    float shift1 = 12.0f;    // semitones
    float shift2 = 0.0f;     // semitones
    bool shift2On = false;
    bool shimmerOn = false;
    int mode = 0;            // shimmer: 0 input, 1 regeneration, 2 both
    float diffusion = -1.0f; // 0..1, or below 0 for the voicing's own
    float lowEnd = 0.0f;     // dB added to the voicing's low shelf
    float bloom = 0.0f;      // 0..1
    float feedback = 0.0f;   // bloom feedback, 0..1
};

/**
    The stereo engine of the ambient, shimmer and sparkle reverbs: a pair of diffuse `Cloudseed::ReverbChannel`s
    voiced by a fixed row of design values and by the block's `settings`, with a stereo pre-delay, the
    shimmer's pitched input and pitched regeneration, the sparkle's blooming all-pass chain and a 50 ms
    smoothed dry/wet mix around them.

    `prepare` and `reset` run while the block is not processed; `process` runs on the audio thread,
    applies what changed in `settings` and allocates nothing.
*/
class ReverbCore
{
public:
    /** Builds the channel pair and every ring for this rate and buffers of up to `maxBlock`, then `reset`. */
    void prepare (double sampleRate, int maxBlock);
    /** Silences all audio state; settings and pitch ratios stay. */
    void reset();
    /** Takes what the block asks for now; the next `process` applies what changed. Called before every `process`. */
    void setSettings (const ReverbSettings& newSettings) noexcept { settings = newSettings; }
    /** Applies the settings, then processes both arrays in place. Unprepared, the audio passes unchanged. */
    void process (float* left, float* right, int count) noexcept;

private:
    struct ChannelPair
    {
        ChannelPair (int sampleRate, int longestCall, const Cloudseed::RingSizes& rings);
        Cloudseed::ReverbChannel left, right;
    };

    // The sparkle's four all-passes in series with their filtered feedback, one side's worth.
    struct Bloom
    {
        std::array<FracDelay, 4> rings;
        std::array<int, 4> delays {};
        Biquad highPass, lowPass;
        float feedbackSample = 0.0f;

        float process (float x, float allpassGain, float feedbackGain) noexcept;
        void reset() noexcept;
    };

    // One voicing's fixed design values.
    struct Voicing;
    static const Voicing& voicingRow (int voicing) noexcept;
    double lineLengthMs (double size, const Voicing& row) const noexcept;
    Cloudseed::RingSizes ringSizes() const noexcept;
    void applySettings() noexcept;
    void applyVoicing (const Voicing& row) noexcept;
    void setBoth (int index, double value) noexcept;
    void processChunk (float* left, float* right, int count, int voicing) noexcept;

    ReverbSettings settings;
    std::unique_ptr<ChannelPair> pair;
    double rate = 48000.0;
    int blockSize = 512;

    ReverbSettings applied;
    // The voicing last applied; -1 before the first `process` after `prepare`.
    int appliedVoicing = -1;
    // How much of each side's input the other channel takes, from the voicing.
    float crossFeed = 0.25f;
    // The last values sent for the settings with a tolerance: a slow drift still arrives once it adds up.
    float sentSize = 0.0f, sentMod = 0.0f, sentDecay = 0.0f;

    FracDelay preDelayLeft, preDelayRight;
    int preDelay = 0;
    std::vector<float> preDelayedLeft, preDelayedRight, wetLeft, wetRight;
    std::vector<float> regenerationLeft, regenerationRight;

    ShimmerPair inputVoicesLeft, inputVoicesRight, regenerationVoicesLeft, regenerationVoicesRight;
    float lastShift1 = 1000.0f, lastShift2 = 1000.0f;
    float inputShimmerGain = 0.0f;
    Biquad regenerationHighPassLeft, regenerationHighPassRight, regenerationLowPassLeft, regenerationLowPassRight;

    Bloom bloomLeft, bloomRight;
    float bloomAllpassGain = 0.55f, bloomFeedbackGain = 0.0f;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryGain { 1.0f }, wetGain { 0.0f },
        regenerationGain { 0.0f };
};
} // namespace rig
