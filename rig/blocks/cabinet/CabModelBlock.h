#pragma once

#include "rig/dsp/Biquad.h"
#include "rig/dsp/SmoothedGain.h"
#include "rig/model/Block.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace rig
{
/**
    A miked 2x12 cabinet without an impulse response: per channel a fixed voicing of nine filters
    (a high-pass, six resonances of the speakers and the box, two low-passes for the cone's roll-off), then
    the microphone's position as a treble shelf and its distance as a bass shelf (proximity effect), a low
    cut, a high cut and the level.
*/
class CabModelBlock : public Block
{
public:
    /** Frequency, Q of the high-pass; frequency, gain, Q of six peaks; frequency, Q of two low-passes; trim dB. */
    using Voicing = std::array<float, 25>;
    static constexpr int numStages = 13;

    CabModelBlock (const BlockType& blockType, const Voicing& voicing);
    ~CabModelBlock() override;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) override;

private:
    struct Controls
    {
        float mic, distance, lowCut, highCut;

        bool operator== (const Controls& other) const noexcept
        {
            return mic == other.mic && distance == other.distance && lowCut == other.lowCut && highCut == other.highCut;
        }
    };

    void design (const Controls& controls) noexcept;

    const Voicing& voicing;
    double rate = 48000.0;
    std::array<std::array<Biquad, numStages>, 2> chains;
    // While the sides have been the same since the last reset, only the left chain runs: the right one would
    // compute the same samples. It takes the left one's state where the sides first part.
    bool sidesAlike = true;
    LinearSmoothedGain level;
    bool designed = false;
    Controls designedFor {};
};

extern const CabModelBlock::Voicing kBritCab;
extern const CabModelBlock::Voicing kTwinCab;

/** "cab_brit": the British amplifier's closed-back 2x12, a forward upper middle. */
class BritCabBlock final : public CabModelBlock
{
public:
    explicit BritCabBlock (const BlockType& blockType);
    ~BritCabBlock() override;
};

/** "cab_twin": the American combo's open-back 2x12, a rounder low end and a smoother top. */
class TwinCabBlock final : public CabModelBlock
{
public:
    explicit TwinCabBlock (const BlockType& blockType);
    ~TwinCabBlock() override;
};
} // namespace rig
