#pragma once

#include "rig/blocks/drive/DriveBlock.h"
#include "rig/blocks/drive/DriveShaping.h"
#include "rig/blocks/drive/MoonVoice.h"
#include "rig/dsp/Biquad.h"

namespace rig
{
/**
    "od_protein": two overdrives in series. The green one trims the lows and clips with the soft power
    curve (optionally harder, optionally asymmetric), then a tilt tone; the blue one is the mid-forward
    voice. A shared fourth-order high cut follows them, and the green channel can take a low cut first.
*/
class Protein : public DriveBlock
{
public:
    explicit Protein (const BlockType& blockType);

private:
    void setup() override;
    void clear() override;
    void update() override;
    void pre (int channel, float* samples, int numSamples) override;
    void shape (int channel, float* samples, int numSamples) override;
    void post (int channel, float* samples, int numSamples) override;

    struct Channel
    {
        OnePole bassSplit, clipSmoothing, toneSplit;
        Biquad lowCut, highCut1, highCut2;
    };

    MoonVoice blueVoice;
    std::array<Channel, 2> channels;
    float greenDriveGain = 10.0f;
    TiltTone greenTilt;
    float greenOutputLevel = 1.0f;
    bool blueActive = true, greenActive = false, heavyOn = false, asymOn = false, lowCutOn = false;
    int designedHighCut = -1;
};
} // namespace rig
