/*
 * Runs a feedback delay a block at a time, in two halves that share `work`. `Feed` mixes the input
 * with fed-back samples, then delays and diffuses them; `Return` filters what stands in `work` and
 * stores it in the feedback ring for later blocks. Each `Feed` therefore needs a `Return` of the
 * same count after it, within the size of `work`.
 */
#include "rig/blocks/Cloudseed/DelayLine.h"

#include <algorithm>

namespace Cloudseed
{
DelayLine::DelayLine (int sampleRate, int delayRingSize, int allpassBufferSize, int heldSamples)
    : delay (delayRingSize),
      diffuser (sampleRate, allpassBufferSize),
      lowPass ((float) sampleRate)
{
    feedbackHeld = std::clamp (heldSamples, 0, feedbackSize);
    // A full ring wraps this to 0, where reading starts too: only `feedbackHeld` tells full from
    // empty.
    feedbackWrite = feedbackHeld & (feedbackSize - 1);
    for (auto* shelf : { &lowShelf, &highShelf })
    {
        shelf->sampleRate = (float) sampleRate;
        shelf->q = 0.5f;
    }
    lowShelf.kind = BiquadKind::LowShelf;
    highShelf.kind = BiquadKind::HighShelf;
    lowShelf.Update();
    highShelf.Update();
    SetDiffuserSeed (1, 0.0f);
}

void DelayLine::SetDiffuserSeed (std::int64_t seed, float crossSeed) noexcept
{
    diffuser.SetSeed (seed, crossSeed);
}

void DelayLine::Feed (const float* input, float* late, int count) noexcept
{
    constexpr int mask = feedbackSize - 1;
    float* const line = work.data();

    for (int i = 0; i < count; ++i)
    {
        float fed = 0.0f;
        // With 10 samples held and a count of 16, the last 6 get input alone; `Return` then stores
        // 16, and the loop is 16 long from there on.
        if (feedbackHeld > 0)
        {
            fed = feedbackRing[(size_t) feedbackRead];
            feedbackRead = (feedbackRead + 1) & mask;
            --feedbackHeld;
        }
        line[i] = fed * feedback + input[i];
    }

    delay.Process (line, count);

    if (! postOutput)
        for (int i = 0; i < count; ++i)
            late[i] += line[i];

    if (diffuserEnabled)
        diffuser.Process (line, line, count);
}

void DelayLine::Return (float* late, int count) noexcept
{
    constexpr int mask = feedbackSize - 1;
    float* const line = work.data();
    if (lowPassEnabled)
        lowPass.Process (line, count);

    // Samples that find the ring full are dropped, so none still unread is overwritten.
    for (int i = 0; i < count && feedbackHeld < feedbackSize; ++i)
    {
        feedbackRing[(size_t) feedbackWrite] = line[i];
        feedbackWrite = (feedbackWrite + 1) & mask;
        ++feedbackHeld;
    }

    if (postOutput)
        for (int i = 0; i < count; ++i)
            late[i] += line[i];
}

void DelayLine::ClearBuffers (int heldSamples) noexcept
{
    delay.ClearBuffers();
    diffuser.ClearBuffers();
    lowShelf.ClearBuffers();
    highShelf.ClearBuffers();
    lowPass.ClearBuffers();
    feedbackRing.fill (0.0f);
    feedbackRead = 0;
    // The held samples are zeros now: that many silent ones are fed back before any new sound.
    feedbackHeld = std::clamp (heldSamples, 0, feedbackSize);
    feedbackWrite = feedbackHeld & (feedbackSize - 1);
}
} // namespace Cloudseed
