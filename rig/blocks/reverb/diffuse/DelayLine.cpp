/*
 * Carries blocks of samples round a feedback loop built from a delay, an optional diffuser, two
 * optional shelves and an optional low-pass. A block passes through three calls in turn: `Feed`
 * mixes ring and input into `work` and delays it, `RunShelves` filters the `work` of many lines
 * together, and `Return` finishes it and stores it in the ring. The three share `work`, so they
 * need that order and the same `count`.
 */
#include "rig/blocks/reverb/diffuse/DelayLine.h"

#include "rig/dsp/FloatLanes.h"

#include <algorithm>
#include <array>

namespace Cloudseed
{
DelayLine::DelayLine (int rate, int delayRingSize, int allpassBufferSize, int heldSamples, int swingRoom)
    : sampleRate (rate),
      delay (delayRingSize, swingRoom),
      diffuser (rate, allpassBufferSize, swingRoom),
      lowPass ((float) rate)
{
    feedbackHeld = std::clamp (heldSamples, 0, feedbackSize);
    // The write starts `feedbackHeld` samples ahead of the read at 0. A full ring of 2048 wraps to
    // 0 as well, so only `feedbackHeld` tells full from empty.
    feedbackWrite = feedbackHeld & (feedbackSize - 1);
    Design (Shelf::Low);
    Design (Shelf::High);
    SetDiffuserSeed (1, 0.0f);
}

void DelayLine::SetDelay (int samples, float swing, float cyclesPerSample) noexcept
{
    delay.SetDelay (samples);
    delay.SetAmount (swing);
    delay.SetRate (cyclesPerSample);
}

void DelayLine::EnableDiffuser (bool on) noexcept
{
    // Only a real change clears, so repeating the current setting leaves the diffuser's tail
    // ringing.
    if (on != diffuserOn)
        diffuser.ClearBuffers();
    diffuserOn = on;
}

void DelayLine::SetDiffuserModulation (float depthSamples, float hz) noexcept
{
    diffuser.SetModAmount (depthSamples, depthSamples > 0.0f);
    diffuser.SetModRate (hz);
}

void DelayLine::SetShelfFrequency (Shelf shelf, float hz) noexcept
{
    shelfOf (shelf).hz = hz;
    Design (shelf);
}

void DelayLine::SetShelfGain (Shelf shelf, float db) noexcept
{
    shelfOf (shelf).db = db;
    Design (shelf);
}

// Runs for a switched-off shelf too, so enabling it later needs no new design.
void DelayLine::Design (Shelf shelf) noexcept
{
    auto& s = shelfOf (shelf);
    const auto rate = (double) (float) sampleRate;
    s.filter.setCoefficients (shelf == Shelf::Low ? rig::bilinear::lowShelf (rate, s.hz, s.db)
                                                  : rig::bilinear::highShelf (rate, s.hz, s.db));
}

void DelayLine::RunShelves (DelayLine* lines, int lineCount, int count) noexcept
{
    constexpr int group = rig::dsp::lanes;
    for (int first = 0; first < lineCount; first += group)
    {
        // With eight lanes, 12 lines run as a group of 8 and then one of 4.
        const int used = std::min (group, lineCount - first);
        std::array<rig::DirectFormBiquad*, group> lows {}, highs {};
        std::array<float*, group> signals {};
        for (int k = 0; k < used; ++k)
        {
            auto& line = lines[first + k];
            lows[(size_t) k] = line.lowShelf.on ? &line.lowShelf.filter : nullptr;
            highs[(size_t) k] = line.highShelf.on ? &line.highShelf.filter : nullptr;
            signals[(size_t) k] = line.work.data();
        }
        rig::DirectFormBiquad::processPairs (lows.data(), highs.data(), signals.data(), used, count);
    }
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
        // Reading 512 samples from position 1800 takes a run of 248 to the ring's end, then 264
        // from its start.
        const int run = std::min (fed - i, feedbackSize - feedbackRead);
        const float* const held = feedbackRing.data() + feedbackRead;
        for (int j = 0; j < run; ++j)
            line[i + j] = held[j] * feedback + input[i + j];
        feedbackRead = (feedbackRead + run) & mask;
        i += run;
    }
    for (int i = fed; i < count; ++i)
        line[i] = input[i];
    // `Return` adds the block back, so the loop's length holds while calls fit in what is held.
    // With 256 held, a call of 512 takes 256, and `Return` then leaves 512 held: the loop has
    // grown.
    feedbackHeld -= fed;

    delay.Process (line, count);

    if (! postOutput)
        for (int i = 0; i < count; ++i)
            late[i] += line[i];

    if (diffuserOn)
        diffuser.Process (line, line, count);
}

void DelayLine::Return (float* late, int count) noexcept
{
    constexpr int mask = feedbackSize - 1;
    float* const line = work.data();
    if (lowPassOn)
        lowPass.lowPass (line, count);

    // After a `Feed` of the same `count` there is room for the whole block, as the samples just
    // read freed their places.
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
    // A diffuser switched off stands still here, just as `Feed` leaves it out.
    if (diffuserOn)
        diffuser.Skip (count);
}

int DelayLine::Reach() const noexcept
{
    return delay.Reach() + (diffuserOn ? diffuser.Reach() : 0);
}

void DelayLine::ClearBuffers (int heldSamples) noexcept
{
    delay.ClearBuffers();
    diffuser.ClearBuffers();
    lowShelf.filter.reset();
    highShelf.filter.reset();
    lowPass.reset();
    // `work` needs no clearing, because `Feed` overwrites the stretch it uses before reading it.
    feedbackRing.fill (0.0f);
    feedbackRead = 0;
    feedbackHeld = std::clamp (heldSamples, 0, feedbackSize);
    feedbackWrite = feedbackHeld & (feedbackSize - 1);
}
} // namespace Cloudseed
