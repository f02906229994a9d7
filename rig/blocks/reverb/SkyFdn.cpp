#include "rig/blocks/reverb/SkyFdn.h"

#include "rig/dsp/CycleSine.h"
#include "rig/dsp/FloatLanes.h"
#include "rig/dsp/OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rig
{
namespace
{
    // Line output signs; the two patterns differ so that left and right come out decorrelated.
    constexpr std::array<float, SkyFdn::numLines> outSignL { -1, -1, 1, -1, 1, -1, -1, 1, 1, -1, 1, 1, 1, 1, 1, 1 };
    constexpr std::array<float, SkyFdn::numLines> outSignR { 1, -1, 1, -1, -1, -1, 1, -1, 1, -1, 1, 1, -1, -1, -1, -1 };

    constexpr std::array<double, SkyFdn::numDiffuserStages> diffuserMs { 4.7, 3.6, 12.7, 9.3 };

    // The sixteen lines side by side: two halves of eight lanes, each half one vector register.
    using rig::dsp::Floats;
    struct Lines
    {
        Floats lower, upper;
    };
    // Four lines side by side: the positions are worked out in doubles, four to a vector register.
    using Quad = FracDelay::Quad;
    using QuadDoubles = double __attribute__ ((vector_size (4 * sizeof (double))));
    using QuadInts = int __attribute__ ((vector_size (4 * sizeof (int))));
    constexpr int quads = SkyFdn::numLines / 4;

    Lines loadLines (const std::array<float, SkyFdn::numLines>& values) noexcept
    {
        return { rig::dsp::load (values.data()), rig::dsp::load (values.data() + rig::dsp::lanes) };
    }

    void storeLines (std::array<float, SkyFdn::numLines>& values, Lines v) noexcept
    {
        rig::dsp::store (values.data(), v.lower);
        rig::dsp::store (values.data() + rig::dsp::lanes, v.upper);
    }

    // The lines' values of one kind, four lines to a vector.
    template <typename Quads, typename Values>
    Quads loadQuads (const Values& values) noexcept
    {
        Quads v;
        static_assert (sizeof (v) == sizeof (values));
        std::memcpy (v.data(), values.data(), sizeof v);
        return v;
    }

    template <typename Values, typename Quads>
    void storeQuads (Values& values, const Quads& v) noexcept
    {
        static_assert (sizeof (v) == sizeof (values));
        std::memcpy (values.data(), v.data(), sizeof v);
    }

    // One butterfly stage inside eight lanes: lane i pairs with lane i ^ half, the lower of the two taking the
    // sum and the upper the difference.
    template <int half>
    Floats butterfly (Floats v) noexcept
    {
        constexpr rig::dsp::Ints upper { 0 & half ? -1 : 0, 1 & half ? -1 : 0, 2 & half ? -1 : 0, 3 & half ? -1 : 0,
                                         4 & half ? -1 : 0, 5 & half ? -1 : 0, 6 & half ? -1 : 0, 7 & half ? -1 : 0 };
        const Floats p = __builtin_shufflevector (v, v, 0 ^ half, 1 ^ half, 2 ^ half, 3 ^ half, 4 ^ half, 5 ^ half, 6 ^ half, 7 ^ half);
        return upper ? p - v : v + p;
    }

    // The orthonormal 16-point Walsh-Hadamard transform (natural order), scaled by 1/4: three stages inside each
    // half, then the halves' sum and difference.
    Lines hadamard16 (Lines v) noexcept
    {
        const Floats lower = butterfly<4> (butterfly<2> (butterfly<1> (v.lower)));
        const Floats upper = butterfly<4> (butterfly<2> (butterfly<1> (v.upper)));
        return { (lower + upper) * 0.25f, (lower - upper) * 0.25f };
    }

    // Four lines' neighbours turned: in, the quads of lines 0 to 3; out, their a, b, c and d side by side.
    void turn (const Quad* q, Quad& a, Quad& b, Quad& c, Quad& d) noexcept
    {
        const Quad ab01 = __builtin_shufflevector (q[0], q[1], 0, 4, 1, 5);
        const Quad ab23 = __builtin_shufflevector (q[2], q[3], 0, 4, 1, 5);
        const Quad cd01 = __builtin_shufflevector (q[0], q[1], 2, 6, 3, 7);
        const Quad cd23 = __builtin_shufflevector (q[2], q[3], 2, 6, 3, 7);
        a = __builtin_shufflevector (ab01, ab23, 0, 1, 4, 5);
        b = __builtin_shufflevector (ab01, ab23, 2, 3, 6, 7);
        c = __builtin_shufflevector (cd01, cd23, 0, 1, 4, 5);
        d = __builtin_shufflevector (cd01, cd23, 2, 3, 6, 7);
    }

    Floats joined (Quad lower, Quad upper) noexcept
    {
        return __builtin_shufflevector (lower, upper, 0, 1, 2, 3, 4, 5, 6, 7);
    }
} // namespace

void SkyFdn::prepare (double newSampleRate, double newMaxSize)
{
    sampleRate = newSampleRate;
    maxSize = newMaxSize;

    for (int i = 0; i < numLines; ++i)
        lines[(size_t) i].setSize (ringLength (kBaseMs[(size_t) i] * 0.001 * maxSize + 0.02, sampleRate));
    for (int channel = 0; channel < 2; ++channel)
        for (int stage = 0; stage < numDiffuserStages; ++stage)
        {
            diffusers[(size_t) channel][(size_t) stage].setSize (ringLength (0.05, sampleRate));
            const double ms = diffuserMs[(size_t) stage] * (channel == 1 ? 1.07 : 1.0);
            diffuserDelays[(size_t) channel][(size_t) stage] = std::max (2.0, ms * 0.001 * sampleRate);
        }
    early.setSize (ringLength (0.25 * maxSize + 0.01, sampleRate));

    for (int i = 0; i < numLines; ++i)
        phases[(size_t) i] = i * 0.618034;
    earlyDelaysSize = -1.0; // the rate may have changed

    settings.size = 1.0;
    settings.decayMid = settings.decayLow = settings.decayHigh = 2.0f;
    settings.coefLow = OnePole::coefficient (250.0, sampleRate);
    settings.coefHigh = OnePole::coefficient (1500.0 * std::sqrt (6.0), sampleRate);
    resizeLines();
    reset();
}

void SkyFdn::reset()
{
    for (auto& line : lines)
        line.clear();
    for (auto& channel : diffusers)
        for (auto& stage : channel)
            stage.clear();
    early.clear();
    lowState.fill (0.0f);
    highState.fill (0.0f);
}

void SkyFdn::configure (const SkyFdnSettings& newSettings)
{
    settings = newSettings;
    settings.size = std::min (maxSize, settings.size);
    settings.erSize = std::min (maxSize, settings.erSize);
    resizeLines();
}

void SkyFdn::resizeLines()
{
    for (int i = 0; i < numLines; ++i)
        lengths[(size_t) i] = kBaseMs[(size_t) i] * 0.001 * settings.size * sampleRate;
    updateGains();
}

void SkyFdn::updateGains()
{
    for (int i = 0; i < numLines; ++i)
    {
        const double seconds = lengths[(size_t) i] / sampleRate;
        gainMid[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / settings.decayMid);
        gainLow[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / settings.decayLow);
        gainHigh[(size_t) i] = (float) std::pow (10.0, -3.0 * seconds / settings.decayHigh);
    }
}

int SkyFdn::longestStretch() const noexcept
{
    // A line is read at its length and two samples more, swinging above that by up to twice the depth (below
    // it, were the depth negative); a hair's margin covers the sine's rounding below -1.
    const double shortestLine = *std::min_element (lengths.begin(), lengths.end()) + 2.0 - 2.0 * std::max (0.0, -settings.modDepth) - 1e-3;
    int most = std::min (maxStretch, FracDelay::runBefore (std::max (2.0, shortestLine)));
    if (settings.diffusion > 0.0f)
        for (const auto& channel : diffuserDelays)
            for (double delay : channel)
                most = std::min (most, FracDelay::runBefore (delay));
    // The early ring is written before it is read: a tap more than two samples back never reaches the stretch's
    // later writes.
    if (settings.erLevel > 0.0f && *std::min_element (earlyDelays.begin(), earlyDelays.end()) <= 2.0)
        most = 1;
    return most;
}

void SkyFdn::process (const float* inL, const float* inR, float* outL, float* outR, int count) noexcept
{
    if (settings.erLevel > 0.0f && settings.erSize != earlyDelaysSize) // the taps follow the spread `configure` last took
    {
        for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
            earlyDelays[k] = std::max (2.0, kErMs[k] * 0.001 * settings.erSize * sampleRate + 2.0);
        earlyDelaysSize = settings.erSize;
    }
    const auto silent = [count] (const float* in) { return std::all_of (in, in + count, [] (float x) { return x == 0.0f; }); };
    if (holdsNothing() && silent (inL) && silent (inR))
    {
        restFor (count);
        std::fill_n (outL, count, 0.0f);
        std::fill_n (outR, count, 0.0f);
        return;
    }
    const int most = longestStretch();
    for (int start = 0; start < count; start += most)
        processStretch (inL + start, inR + start, outL + start, outR + start, std::min (most, count - start));
}

bool SkyFdn::holdsNothing() const noexcept
{
    const auto zero = [] (const auto& values) { return std::all_of (values.begin(), values.end(), [] (float x) { return x == 0.0f; }); };
    const auto empty = [] (const FracDelay& ring) { return ring.holdsOnlyZeros(); };
    if (! zero (lowState) || ! zero (highState) || ! std::all_of (lines.begin(), lines.end(), empty))
        return false;
    // The diffusers and the early ring hold what they held while they are switched off, and are not written.
    if (settings.diffusion > 0.0f)
        for (const auto& channel : diffusers)
            if (! std::all_of (channel.begin(), channel.end(), empty))
                return false;
    return settings.erLevel <= 0.0f || early.holdsOnlyZeros();
}

void SkyFdn::restFor (int count) noexcept
{
    if (settings.erLevel > 0.0f)
        early.skipZeros (count);
    if (settings.diffusion > 0.0f)
        for (auto& channel : diffusers)
            for (auto& stage : channel)
                stage.skipZeros (count);
    for (auto& line : lines)
        line.skipZeros (count);
    // Sample by sample, the sixteen lines side by side, as `runLines` moves them.
    const auto steps = lineSteps();
    auto phase = phases;
    for (int j = 0; j < count; ++j)
        for (size_t i = 0; i < (size_t) numLines; ++i)
        {
            phase[i] += steps[i];
            phase[i] = phase[i] >= 1.0 ? phase[i] - 1.0 : phase[i];
        }
    phases = phase;
}

std::array<double, SkyFdn::numLines> SkyFdn::lineSteps() const noexcept
{
    std::array<double, numLines> steps;
    for (size_t i = 0; i < (size_t) numLines; ++i)
        steps[i] = (0.6 + 0.08 * (double) i) * settings.modRate;
    return steps;
}

void SkyFdn::processStretch (const float* inL, const float* inR, float* outL, float* outR, int count) noexcept
{
    if (settings.erLevel > 0.0f)
        reflect (inL, inR, count);
    else
    {
        std::fill_n (earlyLeft.begin(), count, 0.0f);
        std::fill_n (earlyRight.begin(), count, 0.0f);
    }
    for (int j = 0; j < count; ++j)
    {
        fedLeft[(size_t) j] = inL[j] + 0.3f * earlyLeft[(size_t) j];
        fedRight[(size_t) j] = inR[j] + 0.3f * earlyRight[(size_t) j];
    }
    if (settings.diffusion > 0.0f)
        for (size_t stage = 0; stage < (size_t) numDiffuserStages; ++stage)
        {
            diffusers[0][stage].allPass (fedLeft.data(), count, diffuserDelays[0][stage], settings.diffusion);
            diffusers[1][stage].allPass (fedRight.data(), count, diffuserDelays[1][stage], settings.diffusion);
        }
    runLines (outL, outR, count);
}

void SkyFdn::reflect (const float* inL, const float* inR, int count) noexcept
{
    std::array<float, maxStretch> mono, tap;
    for (int j = 0; j < count; ++j)
        mono[(size_t) j] = (inL[j] + inR[j]) * 0.5f;
    // Each sample's taps count back from the slot after its own write.
    const double newest = (double) ((early.getWriteIndex() + 1) & (early.size() - 1));
    early.write (mono.data(), count);
    std::fill_n (earlyLeft.begin(), count, 0.0f);
    std::fill_n (earlyRight.begin(), count, 0.0f);
    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
    {
        early.readRun (newest - earlyDelays[k], count, tap.data());
        auto& side = k % 2 == 0 ? earlyLeft : earlyRight;
        for (int j = 0; j < count; ++j)
            side[(size_t) j] += tap[(size_t) j] * kErGain[k];
    }
    for (int j = 0; j < count; ++j)
    {
        earlyLeft[(size_t) j] *= settings.erLevel;
        earlyRight[(size_t) j] *= settings.erLevel;
    }
}

void SkyFdn::runLines (float* outL, float* outR, int count) noexcept
{
    // The lines in lanes: the recursions of all sixteen filters run side by side, and only the ring reads go
    // line by line. Nothing in a stretch reads what it writes, so the writes wait for its end.
    const auto steps = lineSteps();
    std::array<int, numLines> writes, masks;
    std::array<const float*, numLines> rings;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        writes[i] = lines[i].getWriteIndex();
        masks[i] = lines[i].size() - 1;
        rings[i] = lines[i].samples();
    }
    using QuadsOfDoubles = std::array<QuadDoubles, quads>;
    using QuadsOfInts = std::array<QuadInts, quads>;
    const auto step = loadQuads<QuadsOfDoubles> (steps);
    const auto length = loadQuads<QuadsOfDoubles> (lengths);
    const auto write = loadQuads<QuadsOfInts> (writes);
    const auto mask = loadQuads<QuadsOfInts> (masks);
    auto phase = loadQuads<QuadsOfDoubles> (phases);
    const Lines gainL = loadLines (gainLow), gainM = loadLines (gainMid), gainH = loadLines (gainHigh);
    const Lines signL = loadLines (outSignL), signR = loadLines (outSignR);
    const Lines inM = loadLines (kInM), inS = loadLines (kInS);
    Lines low = loadLines (lowState), high = loadLines (highState);

    std::array<Floats, maxStretch + rig::dsp::lanes> partL, partR;
    for (int j = 0; j < count; ++j)
    {
        Quad read[quads];
        for (int pair = 0; pair < quads; pair += 2)
        {
            for (int g = pair; g < pair + 2; ++g)
            {
                phase[(size_t) g] += step[(size_t) g];
                phase[(size_t) g] = phase[(size_t) g] >= 1.0 ? phase[(size_t) g] - 1.0 : phase[(size_t) g];
            }
            // Sixteen sines a sample, eight at a time: the library's call was a third of the reverb's cost, the
            // folded series is within 1e-7 of it (a delay error of a millionth of a sample at the deepest modulation).
            const Floats sines = rig::dsp::cycleSine (__builtin_shufflevector (__builtin_convertvector (phase[(size_t) pair], Quad),
                                                                                __builtin_convertvector (phase[(size_t) pair + 1], Quad),
                                                                                0, 1, 2, 3, 4, 5, 6, 7));
            for (int g = pair; g < pair + 2; ++g)
            {
                const Quad sine = g == pair ? __builtin_shufflevector (sines, sines, 0, 1, 2, 3) : __builtin_shufflevector (sines, sines, 4, 5, 6, 7);
                QuadDoubles delay = length[(size_t) g] + settings.modDepth * (1.0 + __builtin_convertvector (sine, QuadDoubles)) + 2.0;
                delay = delay > 2.0 ? delay : QuadDoubles {} + 2.0;
                const QuadDoubles position = __builtin_convertvector ((write[(size_t) g] + j) & mask[(size_t) g], QuadDoubles) - delay;
                QuadDoubles whole = __builtin_convertvector (__builtin_convertvector (position, QuadInts), QuadDoubles);
                whole = whole > position ? whole - 1.0 : whole;
                const QuadInts n = __builtin_convertvector (whole, QuadInts);
                // Mostly each line's four neighbours lie straight in its ring: one load each.
                const QuadInts first = (n - 1) & mask[(size_t) g];
                Quad q[4];
                const QuadInts bent = first > mask[(size_t) g] - 3;
                if ((bent[0] | bent[1] | bent[2] | bent[3]) == 0)
                    for (int k = 0; k < 4; ++k)
                        std::memcpy (&q[k], rings[(size_t) (4 * g + k)] + first[k], sizeof (Quad));
                else
                    for (int k = 0; k < 4; ++k)
                        q[k] = lines[(size_t) (4 * g + k)].quadAt (n[k]);
                Quad a, b, c, d;
                turn (q, a, b, c, d);
                read[g] = FracDelay::interpolate (a, b, c, d, __builtin_convertvector (position - whole, Quad));
            }
        }
        const float mid = fedLeft[(size_t) j] + fedRight[(size_t) j];
        const float side = fedLeft[(size_t) j] - fedRight[(size_t) j];
        Lines o;
        const auto filter = [&] (Floats y, Floats& lowNow, Floats& highNow, Floats gainLowNow, Floats gainMidNow, Floats gainHighNow) {
            lowNow = (lowNow - y) * settings.coefLow + y;
            highNow = (highNow - y) * settings.coefHigh + y;
            return lowNow * gainLowNow + (highNow - lowNow) * gainMidNow + (y - highNow) * gainHighNow;
        };
        o.lower = filter (joined (read[0], read[1]), low.lower, high.lower, gainL.lower, gainM.lower, gainH.lower);
        o.upper = filter (joined (read[2], read[3]), low.upper, high.upper, gainL.upper, gainM.upper, gainH.upper);
        // Half of each side's sum over the lines: lane l adds lines l and l + 8.
        partL[(size_t) j] = signL.lower * o.lower + signL.upper * o.upper;
        partR[(size_t) j] = signR.lower * o.lower + signR.upper * o.upper;

        const Lines mixed = hadamard16 (o);
        storeLines (lineFeed[(size_t) j], { mixed.lower + 0.35f * (inM.lower * mid + inS.lower * side),
                                            mixed.upper + 0.35f * (inM.upper * mid + inS.upper * side) });
    }
    storeQuads (phases, phase);
    storeLines (lowState, low);
    storeLines (highState, high);

    // Each sample's halves summed, eight samples at a time turned into lanes.
    for (int j = count; j % rig::dsp::lanes != 0; ++j)
        partL[(size_t) j] = partR[(size_t) j] = Floats {};
    for (int first = 0; first < count; first += rig::dsp::lanes)
    {
        Floats rowsL[rig::dsp::lanes], rowsR[rig::dsp::lanes];
        for (int l = 0; l < rig::dsp::lanes; ++l)
        {
            rowsL[l] = partL[(size_t) (first + l)];
            rowsR[l] = partR[(size_t) (first + l)];
        }
        rig::dsp::transpose (rowsL);
        rig::dsp::transpose (rowsR);
        Floats sumL = rowsL[0], sumR = rowsR[0];
        for (int l = 1; l < rig::dsp::lanes; ++l)
        {
            sumL += rowsL[l];
            sumR += rowsR[l];
        }
        for (int l = 0; l < std::min (rig::dsp::lanes, count - first); ++l)
        {
            const auto at = (size_t) (first + l);
            outL[at] = 0.35f * sumL[l] + earlyLeft[at];
            outR[at] = 0.35f * sumR[l] + earlyRight[at];
        }
    }

    std::array<float, maxStretch> column;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        for (int j = 0; j < count; ++j)
            column[(size_t) j] = lineFeed[(size_t) j][i];
        lines[i].write (column.data(), count);
    }
}

} // namespace rig
