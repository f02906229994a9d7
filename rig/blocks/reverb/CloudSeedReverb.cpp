/*
 * Turns block controls into settings for a ReverbCore and lets the core do all the audio work. The
 * constructor fixes, for its variant, the index at which each control is found. On every render
 * the control values are read through those indices, scaled into a fresh ReverbSettings and handed
 * to the core before its process call, which applies them. Mono input goes through the same stereo
 * path and is folded back into the left channel.
 */
#include "rig/blocks/reverb/CloudSeedReverb.h"

#include "rig/blocks/reverb/ReverbParams.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // The "mix" knob: wet from 0 to full over its first three quarters with the dry at full, then the dry
    // down to silence with the wet at full, through the core's law (dry = min(2(1 - m), 1), wet = min(2m, 1)).
    float coreMix (float percent)
    {
        // At 50 percent this gives 0.333, so the core plays dry 1 and wet 0.667. At 90 percent it
        // gives 0.8, so dry is 0.4 and wet 1. Both branches give 0.5 at 75 percent.
        const float m = percent * 0.01f;
        return m <= 0.75f ? m / 1.5f : ((m - 0.75f) * -4.0f + 1.0f) * -0.5f + 1.0f;
    }

    int choiceOf (float value, int last)
    {
        // Rounds to the nearest choice, then clamps, so the result can index a table whose last
        // entry is `last`.
        return std::clamp ((int) std::lround (value), 0, last);
    }
} // namespace

CloudSeedReverb::CloudSeedReverb (const BlockType& blockType, Cs reverbVariant)
    : FxBlock (blockType),
      variant (reverbVariant),
      at (controlsOf (reverbVariant))
{
}

CloudSeedReverb::Controls CloudSeedReverb::controlsOf (Cs variant)
{
    using namespace reverbParam;
    // The sparkle list has no tone control, so `tone` stays -1 here and must not be read for this
    // variant.
    if (variant == Cs::sparkle)
        return { .decay = glitz::decay, .predelay = glitz::predelay, .mix = glitz::mix, .mod = glitz::mod,
                 .lowEnd = glitz::lowEnd, .bloom = glitz::bloom, .feedback = glitz::feedback,
                 .lowCut = glitz::lowCut, .highCut = glitz::highCut };

    Controls controls { .decay = decay, .predelay = predelay, .mix = mix, .tone = tone, .mod = mod, .lowEnd = lowEnd };
    if (variant == Cs::ambient)
        controls.diffusion = cloud::diffusion;
    else
    {
        controls.shift1 = shimmer::shift1;
        controls.shift2 = shimmer::shift2;
        controls.amount = shimmer::amount;
        controls.mode = shimmer::mode;
    }
    return controls;
}

void CloudSeedReverb::prepare (double sampleRate, int maxBlockSize)
{
    reverb.prepare (sampleRate, maxBlockSize);
}

void CloudSeedReverb::reset()
{
    reverb.reset();
}

ReverbSettings CloudSeedReverb::settingsFromControls() const
{
    ReverbSettings s;
    s.preDelay = value (at.predelay);
    s.mix = coreMix (value (at.mix));
    s.mod = value (at.mod) * 0.01f;
    // 0 gives -10 dB, 50 gives 0 and 100 gives +10 dB, added to the voicing's own low shelf.
    s.lowEnd = (value (at.lowEnd) - 50.0f) * 0.2f;
    // Settings a variant does not use keep fixed values; they have no effect on it.
    s.diffusion = -1.0f;
    s.shift1 = 12.0f;
    s.shift2 = 0.0f;
    s.shift2On = false;
    s.shimmerOn = false;
    s.amount = 0.4f;
    s.mode = 1;
    s.bloom = 0.0f;
    s.feedback = 0.0f;
    s.lowCut = 40.0f;

    // Runs from 1500 Hz at 0 to 19500 Hz at 100, where the core switches its high cut off. It is a
    // lambda so that only variants with a tone control read it.
    const auto toneCut = [this] { return std::pow (13.0f, value (at.tone) * 0.01f) * 1500.0f; };
    switch (variant)
    {
        case Cs::ambient:
            s.voicing = 3;
            s.decay = value (at.decay) * 0.69f;
            s.size = 0.75f;
            s.highCut = toneCut();
            s.diffusion = value (at.diffusion) * 0.01f;
            break;
        case Cs::shimmer:
        {
            s.voicing = 4;
            s.decay = value (at.decay) * 0.6f;
            s.size = 0.6f;
            s.highCut = toneCut();
            s.shimmerOn = true;
            s.shift1 = shiftSemis[(size_t) choiceOf (value (at.shift1), 8)];
            // Choice 0 means no second interval, so the table is shifted by one: choice 3 reads
            // entry 2, -5 semitones.
            const int second = choiceOf (value (at.shift2), 9);
            s.shift2On = second > 0;
            s.shift2 = s.shift2On ? shiftSemis[(size_t) second - 1] : 0.0f;
            s.amount = value (at.amount) * 0.01f;
            s.mode = choiceOf (value (at.mode), 2);
            break;
        }
        case Cs::sparkle:
            s.voicing = 6;
            s.decay = value (at.decay) * 0.33f;
            s.size = 0.7f;
            s.highCut = value (at.highCut);
            s.lowCut = value (at.lowCut);
            s.bloom = value (at.bloom) * 0.01f;
            s.feedback = value (at.feedback) * 0.01f;
            break;
    }
    return s;
}

void CloudSeedReverb::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    reverb.setSettings (settingsFromControls());
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // An empty buffer takes this path too: the settings are still applied, and the mono copy below
    // never sees a negative count.
    if (stereo || numSamples <= 0)
    {
        reverb.process (left, right, numSamples);
        return;
    }

    // Mono: both channels hear the mono input, and their wet sides are averaged.
    std::copy (left, left + numSamples, right);
    reverb.process (left, right, numSamples);
    for (int i = 0; i < numSamples; ++i)
        left[i] = (left[i] + right[i]) * 0.5f;
}
} // namespace rig
