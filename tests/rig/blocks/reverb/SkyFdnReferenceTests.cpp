/*
 * Plays the same two bursts through `SkyFdn`, in buffers of changing length, and through a
 * per-sample model of it, then compares both sides sample by sample. The model fixes its lengths,
 * delays and gains at construction and afterwards changes only its rings, phases and filter
 * states. Each `step` therefore has to be called once per sample, in order, on a fresh model for
 * each voicing. Both sides receive the same settings, while the model takes its line lengths,
 * early taps and input signs from `skyfdn_figures`.
 */
#include "rig/blocks/reverb/SkyFdn.h"
#include "tests/rig/blocks/reverb/SkyFdnFigures.h"

#include "rig/dsp/CycleSine.h"
#include "rig/dsp/OnePole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

// The network as it was first written, one sample at a time through each ring in turn: a reworked network that
// runs whole buffers must play the same reverb.
namespace
{
using rig::FracDelay;
using rig::SkyFdn;
constexpr int lineCount = SkyFdn::numLines;
constexpr int stageCount = SkyFdn::numDiffuserStages;

class PlainNetwork
{
public:
    // Rings and starting phases as `prepare` makes them for `rate` and `maxSize`, lengths and band gains as
    // `configure` works them out from `takenSettings`, the sizes held to `maxSize`.
    PlainNetwork (double rate, double maxSize, const rig::SkyFdnSettings& takenSettings) : settings (takenSettings)
    {
        // Clamped before anything is derived, because the rings below are sized from `maxSize` and
        // a larger size would ask for delays they cannot hold.
        settings.size = std::min (maxSize, settings.size);
        settings.erSize = std::min (maxSize, settings.erSize);
        for (int i = 0; i < lineCount; ++i)
        {
            // The extra 20 ms leaves room for the modulation, which lengthens a line by up to
            // twice its depth: 2.4 ms at the deepest voicing here, 1.2 ms.
            lines[(size_t) i].setSize (rig::ringLength (skyfdn_figures::lineMs[i] * 0.001 * maxSize + 0.02, rate));
            phases[(size_t) i] = i * 0.618034;
            lengths[(size_t) i] = skyfdn_figures::lineMs[i] * 0.001 * settings.size * rate;
            const double seconds = lengths[(size_t) i] / rate;
            // A gain of 10^(-3t/T) per pass of t seconds adds up to -60 dB after T seconds. The
            // 29.7 ms line at size 1 with a 2 s decay gets 10^-0.04455, about 0.90.
            gainLow[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / settings.decayLow);
            gainMid[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / settings.decayMid);
            gainHigh[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / settings.decayHigh);
        }
        const double stageMs[stageCount] = { 4.7, 3.6, 12.7, 9.3 };
        for (int channel = 0; channel < 2; ++channel)
            for (int stage = 0; stage < stageCount; ++stage)
            {
                diffusers[(size_t) channel][(size_t) stage].setSize (rig::ringLength (0.05, rate));
                // The right side's stages are 7 % longer, so the two sides smear differently: 4.7
                // ms is 225.6 samples on the left at 48 kHz and about 241.4 on the right. These
                // delays do not follow the size.
                stageDelays[(size_t) channel][(size_t) stage] = std::max (2.0, stageMs[stage] * (channel == 1 ? 1.07 : 1.0) * 0.001 * rate);
            }
        early.setSize (rig::ringLength (0.25 * maxSize + 0.01, rate));
        for (int k = 0; k < SkyFdn::numEarlyTaps; ++k)
            earlyDelays[(size_t) k] = std::max (2.0, skyfdn_figures::earlyMs[k] * 0.001 * settings.erSize * rate + 2.0);
    }

    void step (float inL, float inR, float& outL, float& outR)
    {
        const auto& s = settings;
        float erL = 0.0f, erR = 0.0f;
        if (s.erLevel > 0.0f)
        {
            early.write ((inL + inR) * 0.5f);
            for (int k = 0; k < SkyFdn::numEarlyTaps; ++k)
                (k % 2 == 0 ? erL : erR) += early.readAt (early.getWriteIndex() - earlyDelays[(size_t) k]) * skyfdn_figures::earlyGain[k];
            erL *= s.erLevel;
            erR *= s.erLevel;
        }
        // The early reflections are heard directly in the output and also feed the tail, at 0.3.
        float u[2] = { inL + 0.3f * erL, inR + 0.3f * erR };
        // Zero diffusion skips the stages altogether, since an all-pass with zero gain would still
        // delay the signal.
        if (s.diffusion > 0.0f)
            for (int channel = 0; channel < 2; ++channel)
                for (int stage = 0; stage < stageCount; ++stage)
                    u[channel] = diffusers[(size_t) channel][(size_t) stage].allPass (u[channel], stageDelays[(size_t) channel][(size_t) stage], s.diffusion);

        std::array<float, lineCount> o;
        for (int i = 0; i < lineCount; ++i)
        {
            auto& phase = phases[(size_t) i];
            phase += (0.6 + 0.08 * i) * s.modRate;
            if (phase >= 1.0)
                phase -= 1.0;
            // Adding 1 to the sine keeps the swing between 0 and twice the depth, so modulation
            // only ever lengthens a line.
            const double delay = std::max (2.0, lengths[(size_t) i] + s.modDepth * (1.0 + (double) rig::cycleSine ((float) phase)) + 2.0);
            const float y = lines[(size_t) i].read (delay);
            auto& low = lowState[(size_t) i];
            auto& high = highState[(size_t) i];
            low = (low - y) * s.coefLow + y;
            high = (high - y) * s.coefHigh + y;
            // The three bands add up to `y` again when their gains are equal, as in the bare
            // voicing, so the filters then colour nothing beyond rounding.
            o[(size_t) i] = low * gainLow[(size_t) i] + (high - low) * gainMid[(size_t) i] + (y - high) * gainHigh[(size_t) i];
        }
        // The two rows agree on eight lines and differ on eight, which makes them orthogonal.
        const float signL[lineCount] = { -1, -1, 1, -1, 1, -1, -1, 1, 1, -1, 1, 1, 1, 1, 1, 1 };
        const float signR[lineCount] = { 1, -1, 1, -1, -1, -1, 1, -1, 1, -1, 1, 1, -1, -1, -1, -1 };
        float sumL = 0.0f, sumR = 0.0f;
        for (int i = 0; i < lineCount; ++i)
        {
            sumL += signL[i] * o[(size_t) i];
            sumR += signR[i] * o[(size_t) i];
        }
        outL = 0.35f * sumL + erL;
        outR = 0.35f * sumR + erR;

        // The 16-point Walsh-Hadamard transform by its definition: the sign of entry (i, j) is the parity of i & j.
        std::array<float, lineCount> mixed {};
        // The factor 0.25 is 1/sqrt(16), so the mixing keeps the energy and the decay comes from
        // the band gains alone. For i = 3, j = 1 has one common bit and a minus sign, j = 3 has
        // two and a plus.
        for (int i = 0; i < lineCount; ++i)
            for (int j = 0; j < lineCount; ++j)
                mixed[(size_t) i] += (__builtin_popcount (i & j) % 2 == 0 ? 0.25f : -0.25f) * o[(size_t) j];
        const float mid = u[0] + u[1], side = u[0] - u[1];
        // Written only after all sixteen lines have been read, as every line's input mixes all the
        // outputs.
        for (int i = 0; i < lineCount; ++i)
            lines[(size_t) i].write (mixed[(size_t) i] + 0.35f * (skyfdn_figures::midSign[i] * mid + skyfdn_figures::sideSign[i] * side));
    }

private:
    rig::SkyFdnSettings settings;
    std::array<double, lineCount> lengths {};
    std::array<float, lineCount> gainLow {}, gainMid {}, gainHigh {};
    std::array<FracDelay, lineCount> lines;
    std::array<std::array<FracDelay, stageCount>, 2> diffusers;
    std::array<std::array<double, stageCount>, 2> stageDelays {};
    FracDelay early;
    std::array<double, SkyFdn::numEarlyTaps> earlyDelays {};
    std::array<double, lineCount> phases {};
    std::array<float, lineCount> lowState {}, highState {};
};

struct Voicing
{
    const char* name;
    // Decays are in seconds and sizes are factors; the test converts depth to samples and `modHz`
    // to cycles per sample. `crossoverHz` is the upper band split, the lower being fixed at 250
    // Hz.
    double rate, size, erLevel, erSize, diffusion, modDepthMs, modHz, decayLow, decayMid, decayHigh, crossoverHz;
};

// The hall and the room as the reverb blocks set them up, a bare network, and the smallest network at 96 kHz
// with every part at its extreme.
const Voicing voicings[] = {
    { "hall", 48000.0, 1.35, 0.32, 1.215, 0.6375, 0.36, 0.45, 3.6, 3.45, 2.9, 3674.2 },
    { "room, large", 48000.0, 0.52, 0.55, 0.572, 0.525, 0.15, 0.7, 1.1, 1.0, 0.9, 2100.0 },
    { "bare", 44100.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0, 3674.2 },
    { "plate, at 96 kHz", 96000.0, 0.32, 1.0, 0.0005, 0.75, 1.2, 5.0, 12.0, 8.0, 0.03, 9000.0 },
};

// A pluck-like burst on the left, a different one on the right, then silence for the tail.
float burst (int i, int side)
{
    if (i >= 2400)
        return 0.0f;
    // Time is counted at 48 kHz whatever the voicing's rate, so every network gets identical
    // samples; at 96 kHz the burst sounds an octave higher and lasts 25 ms.
    const double t = i / 48000.0;
    return (float) (0.5 * std::sin (2.0 * M_PI * (side == 0 ? 196.0 : 293.7) * t) * std::exp (-t * 30.0));
}
} // namespace

// Within float rounding: every sample of a second, both sides, within 2e-6 of the plain network.
TEST (SkyFdnReference, BuffersOfAnyLengthPlayWhatThePlainNetworkPlays)
{
    const int bufferLengths[] = { 64, 1, 37, 128, 13, 256, 3 };
    for (const auto& v : voicings)
    {
        SCOPED_TRACE (v.name);
        SkyFdn fdn;
        constexpr double maxSize = 2.6;
        fdn.prepare (v.rate, maxSize);
        rig::SkyFdnSettings settings;
        settings.size = v.size;
        settings.erLevel = (float) v.erLevel;
        settings.erSize = v.erSize;
        settings.diffusion = (float) v.diffusion;
        settings.modDepth = v.modDepthMs * 0.001 * v.rate;
        settings.modRate = v.modHz / v.rate;
        settings.decayLow = (float) v.decayLow;
        settings.decayMid = (float) v.decayMid;
        settings.decayHigh = (float) v.decayHigh;
        settings.coefLow = rig::OnePole::coefficient (250.0, v.rate);
        settings.coefHigh = rig::OnePole::coefficient (v.crossoverHz, v.rate);
        fdn.configure (settings);
        PlainNetwork plain (v.rate, maxSize, settings);

        const int length = (int) v.rate;
        std::vector<float> left ((size_t) length), right ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            left[(size_t) i] = burst (i, 0);
            right[(size_t) i] = burst (i, 1);
        }
        std::vector<float> outL ((size_t) length), outR ((size_t) length);
        for (int start = 0, turn = 0; start < length; ++turn)
        {
            // The lengths repeat every 502 samples and the last buffer is cut to what remains: at
            // 48000 samples, a turn of 256 ends as 67.
            const int n = std::min (bufferLengths[turn % (int) std::size (bufferLengths)], length - start);
            fdn.process (left.data() + start, right.data() + start, outL.data() + start, outR.data() + start, n);
            start += n;
        }

        float worst = 0.0f, loudest = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            float l, r;
            plain.step (left[(size_t) i], right[(size_t) i], l, r);
            worst = std::max ({ worst, std::abs (l - outL[(size_t) i]), std::abs (r - outR[(size_t) i]) });
            loudest = std::max ({ loudest, std::abs (l), std::abs (r) });
        }
        EXPECT_LT (worst, 2e-6f);
        // A silent network would pass anything.
        EXPECT_GT (loudest, 0.05f);
    }
}
