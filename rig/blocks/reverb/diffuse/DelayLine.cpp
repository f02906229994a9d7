#include "rig/blocks/reverb/diffuse/DelayLine.h"

#include <algorithm>

namespace Cloudseed
{
DelayLine::DelayLine (int sampleRate, int delayRingSize, int allpassBufferSize, int heldSamples, int swingRoom)
    : delay (delayRingSize, swingRoom),
      diffuser (sampleRate, allpassBufferSize, swingRoom),
      lowPass ((float) sampleRate)
{
    feedbackHeld = std::clamp (heldSamples, 0, feedbackSize);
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

    // What the ring holds comes back in at most two straight runs; past them the line is fed silence.
    const int fed = std::min (count, feedbackHeld);
    for (int i = 0; i < fed;)
    {
        const int run = std::min (fed - i, feedbackSize - feedbackRead);
        const float* const held = feedbackRing.data() + feedbackRead;
        for (int j = 0; j < run; ++j)
            line[i + j] = held[j] * feedback + input[i + j];
        feedbackRead = (feedbackRead + run) & mask;
        i += run;
    }
    for (int i = fed; i < count; ++i)
        line[i] = input[i];
    feedbackHeld -= fed;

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

    const int kept = std::min (count, feedbackSize - feedbackHeld);
    for (int i = 0; i < kept;)
    {
        const int run = std::min (kept - i, feedbackSize - feedbackWrite);
        std::copy (line + i, line + i + run, feedbackRing.data() + feedbackWrite);
        feedbackWrite = (feedbackWrite + run) & mask;
        i += run;
    }
    feedbackHeld += kept;

    if (postOutput)
        for (int i = 0; i < count; ++i)
            late[i] += line[i];
}

void DelayLine::Skip (int count) noexcept
{
    delay.Skip (count);
    if (diffuserEnabled)
        diffuser.Skip (count);
}

int DelayLine::Reach() const noexcept
{
    return delay.Reach() + (diffuserEnabled ? diffuser.Reach() : 0);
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
    feedbackHeld = std::clamp (heldSamples, 0, feedbackSize);
    feedbackWrite = feedbackHeld & (feedbackSize - 1);
}
} // namespace Cloudseed
