#pragma once

#include "rig/blocks/drive/DriveBlock.h"
#include "rig/blocks/drive/DriveShaping.h"
#include "rig/dsp/Biquad.h"

namespace rig
{
/**
    The multi drives "od_kilt10" and "od_kiltv2": a biased tanh overdrive (the bias gives the even
    harmonics of a single transistor stage), a second gain stage into a soft clip, and a crossover fuzz
    whose dead band around zero sputters on decaying notes. A low cut before the drive tightens the lows.
    The two types differ only in their gain law.
*/
class KiltBase : public DriveBlock
{
public:
    /** `plusVariant` selects the wider gain law of the "plus" pedal. */
    KiltBase (const BlockType& blockType, bool plusVariant);

private:
    void setup() override;
    void clear() override;
    void update() override;
    void pre (int channel, float* samples, int numSamples) override;
    void shape (int channel, float* samples, int numSamples) override;

    struct Channel
    {
        OnePole inputHighPass, smoothing, fuzzSmoothing, toneSplit;
        Biquad lowCut, flat;
    };

    std::array<Channel, 2> channels;
    float driveGain = 2.0f;
    TiltTone tilt;
    float outputLevel = 1.0f;
    bool secondStage = false, fuzz = false, lowCutOn = false;
    const bool plusVariant;
};

class Kilt10 : public KiltBase
{
public:
    explicit Kilt10 (const BlockType& blockType) : KiltBase (blockType, true) {}
};

class KiltV2 : public KiltBase
{
public:
    explicit KiltV2 (const BlockType& blockType) : KiltBase (blockType, false) {}
};
} // namespace rig
