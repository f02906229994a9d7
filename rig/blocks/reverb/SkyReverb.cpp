/*
 * Maps one set of reverb controls onto the settings of a shared reverb core, differently for each
 * of four spaces, and runs the audio through it. For each buffer, render takes a snapshot of the
 * controls and has configure derive new core settings if the snapshot differs from the last one.
 * Audio then goes in short stretches through high-pass, pre-delay and core, and is mixed with the
 * dry input. prepare must run before render, because the filters, the delays and the core settings
 * all depend on its sample rate.
 */
#include "rig/blocks/reverb/SkyReverb.h"

#include "rig/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    // Chamber colours: "Estudio A", "Estudio B", "Pedra", "Azulejo", "Eco".
    constexpr std::array<float, 5> colourEarlyLevel { 0.5f, 0.42f, 0.38f, 0.62f, 0.7f };
    constexpr std::array<float, 5> colourSpread { 0.55f, 0.65f, 0.9f, 0.45f, 0.8f };
    constexpr std::array<float, 5> colourHighDecay { 0.9f, 0.6f, 0.45f, 1.0f, 0.75f };
    constexpr std::array<float, 5> colourLowDecay { 1.0f, 1.15f, 1.3f, 0.9f, 1.0f };
    constexpr std::array<float, 5> colourDiffusion { 0.75f, 0.85f, 0.9f, 0.6f, 0.5f };

    // What the variant makes of the controls.
    struct CoreSettings
    {
        double scale, earlyLevel, earlySpread, diffusionInput, modAmount, modRateHz, midDecay, lowFactor,
            highFactor, crossoverInput, wetGain;
    };

    // Rounds rather than truncates, so a choice control holding 0.9999 still selects entry 1.
    int nearest (float x)
    {
        return (int) std::lround (x);
    }

    // D is the already scaled decay; T, M, L, F and H arrive as the control value divided by 100,
    // while S and K are raw control values. S acts as a small/large switch except in the chamber,
    // where it scales the size continuously.
    CoreSettings settingsFor (Sky variant, double D, double T, double M, double L, double S, double F, double H,
                              double K)
    {
        // The clamp keeps the index inside the five-entry colour tables. Variants without a colour
        // control arrive with K = 0, and only the chamber uses k.
        const auto k = (size_t) std::clamp (nearest ((float) K), 0, 4);
        const bool large = nearest ((float) S) != 0;
        // Multiplies D for the high band: 0.25 at T = 0, 1.0 at T = 1. The low band's factor below
        // is neutral at L = 0.5, where 0.55 + 0.45 = 1.0.
        const double toneDecay = 0.25 + 0.75 * T;
        const double lowDecay = 0.55 + 0.9 * L;

        switch (variant)
        {
            case Sky::Room:
            {
                const double scale = large ? 0.52 : 0.32;
                // Wet gains are written as powers of ten: -0.1 is -2 dB (0.79) for the large room
                // and -0.175 is -3.5 dB (0.67) for the small one.
                return { scale, 0.55, 1.1 * scale, F, 0.5 * M, 0.7, D, lowDecay, toneDecay, T,
                         std::pow (10.0, large ? -0.1 : -0.175) };
            }
            case Sky::Hall:
            {
                const double scale = large ? 2.2 : 1.35;
                // H stretches the mid decay alone, from 0.6 D at 0 through D at 0.5 to 1.4 D at 1.
                // configure scales the low and high decays from D itself, so H tilts the mids
                // against them.
                return { scale, 0.32, 0.9 * scale, 0.85, M, 0.45, D * (0.6 + 0.8 * H), lowDecay, toneDecay, T,
                         std::pow (10.0, large ? 0.04 : -0.035) };
            }
            case Sky::Plate:
                // The plate has no early level. Its high-decay factor reaches 1.1 at T = 1, so the
                // highs can outlast the mids.
                return { large ? 0.68 : 0.42, 0.0, 1.0, 1.0, M, 0.9, D, lowDecay, 0.35 + 0.75 * T, 0.25 + 0.75 * T,
                         std::pow (10.0, -0.14) };
            case Sky::Chamber:
            default:
            {
                const double scale = 0.35 + 0.006 * S;
                // A diffusion of F = 0.7 makes the bracket exactly 1, leaving the colour's own
                // factor. Larger values can pass 1, as F = 1 with factor 0.9 gives 1.09, which
                // configure clamps.
                return { scale,
                         colourEarlyLevel[k],
                         1.6 * scale * colourSpread[k],
                         (0.5 * F / 0.7 + 0.5) * colourDiffusion[k],
                         0.6 * M,
                         0.6,
                         D,
                         lowDecay * colourLowDecay[k],
                         toneDecay * colourHighDecay[k],
                         T,
                         std::pow (10.0, -0.11) };
            }
        }
    }
} // namespace

SkyReverb::SkyReverb (const BlockType& blockType, Sky skyVariant)
    : FxBlock (blockType),
      variant (skyVariant),
      own (ownControls (skyVariant))
{
}

// Controls not named for a variant keep the index -1, which makes valueOr use its fallback.
SkyReverb::OwnControls SkyReverb::ownControls (Sky variant)
{
    using namespace reverbParam;
    switch (variant)
    {
        case Sky::Room: return { .size = room::size, .diffusion = room::diffusion };
        case Sky::Hall: return { .size = hall::size, .mid = hall::mid };
        case Sky::Plate: return { .size = plate::size };
        case Sky::Chamber: return { .size = chamber::size, .diffusion = chamber::diffusion, .colour = chamber::colour };
    }
    return {};
}

void SkyReverb::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    fdn.prepare (sampleRate, 2.6);
    preDelay.prepare (sampleRate, 1.55);

    // The cutoff is capped just under half the sample rate, the upper limit of the filter design.
    const auto coefficients = cookbook::highPass (sampleRate, std::min (0.49 * sampleRate, 28.0), 0.6);
    for (auto& filter : highPass)
        filter.setCoefficients (coefficients);

    mix.prepare (sampleRate, 0.04);
    // Core settings depend on the sample rate as well, so unchanged controls are no reason to keep
    // them.
    configured = false;
    reset();
}

// Clears only the signal memories; the configuration stays valid, so no recalculation follows.
void SkyReverb::reset()
{
    fdn.reset();
    preDelay.reset();
    for (auto& filter : highPass)
        filter.reset();
}

SkyReverb::Settings SkyReverb::readSettings() const
{
    // The order must match the fields of Settings, since the values are assigned by position.
    return { 1.15f * value (reverbParam::decay),
             value (reverbParam::tone) / 100.0f,
             value (reverbParam::mod) / 100.0f,
             value (reverbParam::lowEnd) / 100.0f,
             valueOr (own.size, 0.0f),
             valueOr (own.diffusion, 70.0f) / 100.0f,
             valueOr (own.mid, 50.0f) / 100.0f,
             valueOr (own.colour, 0.0f) };
}

void SkyReverb::configure (const Settings& s)
{
    const double D = s.decay;
    const auto c = settingsFor (variant, D, s.tone, s.mod, s.lowEnd, s.size, s.diffusion, s.mid, s.colour);

    SkyFdnSettings core;
    core.size = c.scale;
    core.erLevel = (float) c.earlyLevel;
    core.erSize = c.earlySpread;
    core.diffusion = (float) (0.75 * std::clamp (c.diffusionInput, 0.0, 1.0));
    // Depth is a time turned into samples: full modulation at 48000 Hz gives 0.0012 * 48000 = 57.6
    // samples. The rate below becomes cycles per sample.
    core.modDepth = std::clamp (c.modAmount, 0.0, 1.0) * 0.0012 * sampleRate;
    core.modRate = c.modRateHz / sampleRate;
    // The floors keep the three decay times above zero whatever the factors yield.
    core.decayMid = (float) std::max (0.05, c.midDecay);
    core.decayLow = (float) std::max (0.05, c.lowFactor * D);
    core.decayHigh = (float) std::max (0.03, c.highFactor * D);
    core.coefLow = OnePole::coefficient (250.0, sampleRate);
    // The upper crossover moves exponentially from 1500 Hz at 0 to 9000 Hz at 1, passing about
    // 3674 Hz at 0.5.
    core.coefHigh = OnePole::coefficient (1500.0 * std::pow (6.0, std::clamp (c.crossoverInput, 0.0, 1.0)), sampleRate);
    fdn.configure (core);
    wetGain = (float) c.wetGain;
}

void SkyReverb::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto settings = readSettings();
    if (! configured || ! (settings == lastSettings))
    {
        configure (settings);
        lastSettings = settings;
        configured = true;
    }

    mix.setTargetPercent (value (reverbParam::mix));
    const double preDelaySamples = value (reverbParam::predelay) * 0.001 * sampleRate;

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    // The filters, the pre-delay and the core each take a stretch whole; the mix follows its ramp sample by sample.
    constexpr int stretch = 64;
    std::array<float, stretch> l, r, outL, outR;
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);
        // The dry signal is read straight from the buffer. This works because the mix loop reads
        // each input sample before overwriting that same position.
        const float* const x0 = left + start;
        const float* const x1 = stereo ? right + start : x0;
        std::copy (x0, x0 + n, l.begin());
        highPass[0].process (l.data(), n);
        // In mono the second filter is not run; the right side is a copy of the filtered left, so
        // the core still gets two inputs.
        if (stereo)
        {
            std::copy (x1, x1 + n, r.begin());
            highPass[1].process (r.data(), n);
        }
        else
            std::copy (l.begin(), l.begin() + n, r.begin());

        preDelay.process (l.data(), r.data(), n, preDelaySamples);
        fdn.process (l.data(), r.data(), outL.data(), outR.data(), n);

        for (int j = 0; j < n; ++j)
        {
            const auto [dry, wet] = mix.next();
            const float wL = outL[(size_t) j] * wetGain;
            const float wR = outR[(size_t) j] * wetGain;
            // Mono output takes the mean of the two wet sides, hence the factor 0.5.
            if (stereo)
            {
                left[start + j] = dry * x0[j] + wet * wL;
                right[start + j] = dry * x1[j] + wet * wR;
            }
            else
                left[start + j] = dry * x0[j] + (wL + wR) * (0.5f * wet);
        }
    }
}
} // namespace rig
