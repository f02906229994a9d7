#pragma once

#include "rig/dsp/FracDelay.h"

#include <array>

namespace rig
{
/** How a `SkyFdn` plays; its owner hands a whole set to `configure`. */
struct SkyFdnSettings
{
    double size = 1.0;       // scale of the line lengths, held to the prepared largest
    double erSize = 1.0;     // scale of the early-reflection taps, held to the prepared largest
    float erLevel = 0.0f;    // early reflections' level; 0 switches them off
    float diffusion = 0.5f;  // all-pass gain of the diffusers; 0 switches them off
    double modDepth = 0.0;   // line modulation, samples
    double modRate = 0.0;    // line modulation, cycles per sample
    float decayLow = 2.0f, decayMid = 2.0f, decayHigh = 2.0f; // seconds to fall 60 dB, per band
    float coefLow = 0.0f, coefHigh = 0.0f;                    // one-pole coefficients of the two crossovers
};

/**
    Stereo feedback-delay-network reverberation: twelve early reflections from the mono sum, four
    all-pass diffusers per channel, and sixteen modulated lines mixed through a 16 x 16 Hadamard matrix
    with separate decay times below, between and above two crossovers.

    The owner hands over its settings with `configure` and calls `process` once per buffer. Only `prepare`
    allocates.
*/
class SkyFdn
{
public:
    static constexpr int numLines = 16;
    static constexpr int numEarlyTaps = 12;
    static constexpr int numDiffuserStages = 4;

    static constexpr std::array<double, numLines> kBaseMs { 29.7, 33.1, 37.9, 41.3, 43.7, 47.9, 53.3, 59.1,
                                                            61.7, 67.3, 71.9, 73.1, 79.7, 83.9, 89.3, 97.1 };
    static constexpr std::array<double, numEarlyTaps> kErMs { 7.1, 9.8, 13.3, 17.9, 21.4, 26.6,
                                                              31.0, 37.5, 43.9, 52.2, 61.7, 73.3 };
    static constexpr std::array<float, numEarlyTaps> kErGain { 0.85f, 0.8f, 0.7f, 0.66f, 0.58f, 0.5f,
                                                               0.45f, 0.38f, 0.33f, 0.27f, 0.22f, 0.17f };
    static constexpr std::array<float, numLines> kInM { 1, -1, -1, 1, 1, -1, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1 };
    static constexpr std::array<float, numLines> kInS { 1, 1, -1, -1, -1, -1, 1, 1, 1, -1, 1, 1, -1, 1, 1, 1 };

    /** Sizes every ring for this rate and the largest size factor, restores the default decay and crossovers. */
    void prepare (double newSampleRate, double newMaxSize);

    /** Silences every ring and filter; keeps sizes, settings and the modulation phases. */
    void reset();

    /** `count` stereo samples in, as many out; an output may be its input. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int count) noexcept;

    /** One stereo sample in, one out. */
    void process (float inL, float inR, float& outL, float& outR) noexcept { process (&inL, &inR, &outL, &outR, 1); }

    /** Takes `newSettings`, the sizes held to the prepared largest, and works out the line lengths and gains. */
    void configure (const SkyFdnSettings& newSettings);

private:
    // The most samples taken through the network at once.
    static constexpr int maxStretch = 64;

    // A stretch short enough that no ring is read where the stretch writes it: each part runs over the whole
    // stretch before the next.
    void processStretch (const float* inL, const float* inR, float* outL, float* outR, int count) noexcept;
    // The early reflections of a stretch into `earlyLeft` and `earlyRight`.
    void reflect (const float* inL, const float* inR, int count) noexcept;
    // The sixteen lines over a stretch, fed from `fedLeft` and `fedRight`; their mix into `outL` and `outR`.
    void runLines (float* outL, float* outR, int count) noexcept;
    // The longest stretch the current delays allow.
    int longestStretch() const noexcept;
    // Whether everything the network holds (every ring it writes, every filter) is zero: silence in then gives
    // silence out, and only its time (the write indices, the modulation) moves.
    bool holdsNothing() const noexcept;
    // `count` samples of silence through a network that holds nothing: its time moves on as in `processStretch`.
    void restFor (int count) noexcept;
    // How far each line's modulation phase moves a sample.
    std::array<double, numLines> lineSteps() const noexcept;
    // The line lengths for the settings' size, then the gains.
    void resizeLines();
    // Per-pass gains of each line in the three bands, from the line lengths and the three decay times.
    void updateGains();

    double sampleRate = 48000.0;
    double maxSize = 3.0;
    SkyFdnSettings settings;

    std::array<FracDelay, numLines> lines;
    std::array<std::array<FracDelay, numDiffuserStages>, 2> diffusers;
    FracDelay early;

    std::array<double, numLines> lengths {};
    std::array<double, numLines> phases {};
    std::array<float, numLines> lowState {};
    std::array<float, numLines> highState {};
    std::array<float, numLines> gainLow {};
    std::array<float, numLines> gainMid {};
    std::array<float, numLines> gainHigh {};

    // Diffuser delays in samples, fixed by the rate.
    std::array<std::array<double, numDiffuserStages>, 2> diffuserDelays {};
    // Early-reflection tap delays in samples, for the erSize they were computed at.
    std::array<double, numEarlyTaps> earlyDelays {};
    double earlyDelaysSize = -1.0;

    std::array<float, maxStretch> earlyLeft {}, earlyRight {}, fedLeft {}, fedRight {};
    // What each line takes in over a stretch, a row of all sixteen per sample.
    std::array<std::array<float, numLines>, maxStretch> lineFeed {};
};
} // namespace rig
