#pragma once

#include "rig/blocks/reverb/ReverbParams.h"
#include "rig/blocks/reverb/SkyFdn.h"
#include "rig/dsp/Biquad.h"
#include "rig/dsp/DryWetMix.h"
#include "rig/dsp/PreDelay.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/** Which space a `SkyReverb` models; the variant alone decides how the shared controls drive the core. */
enum class Sky : int
{
    Room = 0,
    Hall = 1,
    Plate = 2,
    Chamber = 3
};

/**
    The room, hall, plate and chamber reverbs: a 28 Hz high-pass, a pre-delay, the `SkyFdn` core and a
    smoothed dry/wet mix. Controls are read once per buffer; the core is reconfigured only when one of
    them moved.
*/
class SkyReverb : public FxBlock
{
public:
    SkyReverb (const BlockType& blockType, Sky variant);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    // The control values the core was last configured from; compared as a whole so that no two
    // settings can be mistaken for each other.
    struct Settings
    {
        float decay, tone, mod, lowEnd, size, diffusion, mid, colour;
        bool operator== (const Settings&) const = default;
    };

    Settings readSettings() const;
    void configure (const Settings& settings);

    const Sky variant;
    double sampleRate = 48000.0;
    bool configured = false;
    Settings lastSettings {};

    // Where this variant's own controls sit in its list; -1 where it has none.
    struct OwnControls
    {
        int size = -1, diffusion = -1, mid = -1, colour = -1;
    };
    static OwnControls ownControls (Sky variant);

    /** The value at `index`, or `fallback` where the variant has no such control. */
    float valueOr (int index, float fallback) const { return index >= 0 ? value (index) : fallback; }

    const OwnControls own;

    SkyFdn fdn;
    PreDelay preDelay;
    std::array<Biquad, 2> highPass;
    DryWetMix mix;
    float wetGain = 1.0f;
};

/** A `SkyReverb` fixed to one variant, built from its catalogue entry alone. */
template <Sky fixedVariant>
class SkyReverbOf : public SkyReverb
{
public:
    explicit SkyReverbOf (const BlockType& blockType) : SkyReverb (blockType, fixedVariant) {}
};

using RoomReverb = SkyReverbOf<Sky::Room>;
using HallReverb = SkyReverbOf<Sky::Hall>;
using PlateReverb = SkyReverbOf<Sky::Plate>;
using ChamberReverb = SkyReverbOf<Sky::Chamber>;
} // namespace rig
