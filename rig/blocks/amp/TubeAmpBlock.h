#pragma once

#include "rig/blocks/amp/engine/TubeAmp.h"
#include "rig/model/Block.h"

namespace rig
{
/**
    A modelled tube amplifier in a cell: the stereo input folded to mono, run through one `TubeAmp`, and
    written to both channels. The models differ in their voicing and in which knobs they have.
*/
class TubeAmpBlock : public Block
{
public:
    /** Which knobs the model has: the British one has a cut control, the American one middle and bright. */
    enum class Controls
    {
        british,
        american
    };

    TubeAmpBlock (const BlockType& blockType, const TubeAmp::Voicing& voicing, Controls controls);
    ~TubeAmpBlock() override;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) override;
    int latencySamples() const override { return amp.latencySamples(); }

private:
    TubeAmp::Settings readSettings() const noexcept;

    TubeAmp amp;
    const Controls controls;
};

/** "amp_brit": a British plexi-style head, bright and open in the middle, with a cut control after the preamp. */
class BritAmpBlock final : public TubeAmpBlock
{
public:
    static const TubeAmp::Voicing voicing;

    explicit BritAmpBlock (const BlockType& blockType);
    ~BritAmpBlock() override;
};

/** "amp_twin": an American clean combo with lots of headroom, a middle knob and a bright switch. */
class TwinAmpBlock final : public TubeAmpBlock
{
public:
    static const TubeAmp::Voicing voicing;

    explicit TwinAmpBlock (const BlockType& blockType);
    ~TwinAmpBlock() override;
};
} // namespace rig
