#pragma once

#include "rig/blocks/drive/DriveBlock.h"
#include "rig/dsp/Biquad.h"
#include "rig/dsp/FastMath.h"

#include <cmath>

// The four boosts: a gain in dB into a tanh-family limiter at the oversampled rate, so even at 0 dB the
// loudest peaks round off as a pedal's rails would round them.
namespace rig
{
/** "boost_spark": up to +20 dB into a symmetric soft limiter. */
class SparkMini : public DriveBlock
{
public:
    explicit SparkMini (const BlockType& blockType);

    static float limit (float v) noexcept { return 2.2f * fastmath::tanh (v / 2.2f); }

private:
    void update() override;
    void shape (int channel, float* samples, int numSamples) override;

    float boostGain = 1.0f;
};

/**
    "boost_ep": up to +17 dB (+20 dB with "+3 dB") through a low cut and a treble shelf, into a limiter whose
    square term clips the positive half first, for the even harmonics of a single-ended preamp. "Bright"
    raises both the cut and the shelf.
*/
class EpBooster : public DriveBlock
{
public:
    explicit EpBooster (const BlockType& blockType);

    static float limit (float v) noexcept { return 1.8f * fastmath::tanh ((v + 0.07f * v * v) / 1.8f); }

private:
    void setup() override;
    void clear() override;
    void update() override;
    void pre (int channel, float* samples, int numSamples) override;
    void shape (int channel, float* samples, int numSamples) override;

    struct Channel
    {
        Biquad lowCut, trebleShelf;
    };

    std::array<Channel, 2> channels;
    float boostGain = 1.0f;
    int designedBright = -1;
};

/** "boost_germanium": up to +22 dB through a low cut and a mid bump into an asymmetric, warmly sagging limiter. */
class GermaniumBoost : public DriveBlock
{
public:
    explicit GermaniumBoost (const BlockType& blockType);

    /** The positive half limits at 0.9 x 1.25; the negative half earlier and softer, near -0.77. */
    static float limit (float v) noexcept
    {
        const float y = v >= 0.0f ? 0.9f * fastmath::tanh (v / 0.9f) : 0.55f * fastmath::tanh (v / 0.55f) * (1.0f + 0.12f * fastmath::tanh (-v));
        return 1.25f * y;
    }

private:
    void setup() override;
    void clear() override;
    void update() override;
    void pre (int channel, float* samples, int numSamples) override;
    void shape (int channel, float* samples, int numSamples) override;

    struct Channel
    {
        Biquad lowCut, midBump;
    };

    std::array<Channel, 2> channels;
    float boostGain = 1.0f;
};

/**
    "boost_katana": a clean mode (up to +20 dB into a soft limiter) and a high-gain mode (up to +30 dB into
    a biased double tanh, smoothed above 12 kHz).
*/
class Katana : public DriveBlock
{
public:
    explicit Katana (const BlockType& blockType);

    static float cleanLimit (float v) noexcept { return 2.5f * fastmath::tanh (v / 2.5f); }
    /**
        The high-gain stage before its smoothing: 1.3 tanh (2.2 (tanh (0.9 v + 0.05) - tanh 0.05)), the bias
        taken out again so silence stays silent. The difference is written as the addition theorem gives it,
        tanh a (1 - tanh^2 b) / (1 + tanh a tanh b), which is exactly zero at zero with any tanh.
    */
    static float highGainLimit (float v) noexcept
    {
        constexpr float restingTanh = 0.049958374f; // tanh (0.05)
        const float t = fastmath::tanh (0.9f * v);
        return 1.3f * fastmath::tanh (2.2f * (t * (1.0f - restingTanh * restingTanh) / (1.0f + t * restingTanh)));
    }

private:
    void setup() override;
    void clear() override;
    void update() override;
    void shape (int channel, float* samples, int numSamples) override;

    std::array<OnePole, 2> smoothing;
    float boostGain = 1.0f;
    bool highGainMode = false;
};
} // namespace rig
