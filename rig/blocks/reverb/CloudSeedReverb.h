#pragma once

#include "rig/blocks/reverb/ReverbCore.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/** Which of the diffuse reverbs a `CloudSeedReverb` plays; it picks the voicing and how the controls map. */
enum class Cs : int
{
    ambient = 0,
    shimmer = 1,
    sparkle = 2
};

/** The shimmer intervals in semitones, in the order of the "shift1" choices. */
inline constexpr std::array<float, 9> shiftSemis { -12, -7, -5, 4, 5, 7, 12, 19, 24 };

/**
    The ambient ("rev_cloud"), shimmer ("rev_shimmer") and sparkle ("rev_glitz") reverbs: the controls, read
    once per buffer, become the `ReverbCore`'s settings, which it applies as they change.
*/
class CloudSeedReverb : public FxBlock
{
public:
    CloudSeedReverb (const BlockType& blockType, Cs variant);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    // The settings the controls give now.
    ReverbSettings settingsFromControls() const;

    // Where this variant finds each control in its list; -1 where it has none.
    struct Controls
    {
        int decay = -1, predelay = -1, mix = -1, tone = -1, mod = -1, lowEnd = -1, diffusion = -1, shift1 = -1,
            shift2 = -1, amount = -1, mode = -1, bloom = -1, feedback = -1, lowCut = -1, highCut = -1;
    };
    static Controls controlsOf (Cs variant);

    const Cs variant;
    const Controls at;
    ReverbCore reverb;
};

class CloudReverb : public CloudSeedReverb
{
public:
    explicit CloudReverb (const BlockType& blockType) : CloudSeedReverb (blockType, Cs::ambient) {}
};

class ShimmerReverb : public CloudSeedReverb
{
public:
    explicit ShimmerReverb (const BlockType& blockType) : CloudSeedReverb (blockType, Cs::shimmer) {}
};

class GlitzReverb : public CloudSeedReverb
{
public:
    explicit GlitzReverb (const BlockType& blockType) : CloudSeedReverb (blockType, Cs::sparkle) {}
};
} // namespace rig
