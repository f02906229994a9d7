/*
 * Checks a tube amplifier model from the outside, by the levels and harmonics of what it plays.
 * makeAmp builds an amplifier with its settings in force, through wraps it as a function on a
 * sample buffer, and the shared sine helpers drive that function and measure the result. Where a
 * control should act as a known filter, two amplifiers are measured with the same quiet tone and
 * their levels in dB subtracted, so the stages they share cancel out. The expected figure then
 * comes from a filter formula or from a tone stack run alone. The distortion tests use a louder
 * tone.
 */
#include "rig/blocks/amp/TubeAmpBlock.h"
#include "rig/blocks/amp/engine/TubeAmp.h"
#include "tests/rig/blocks/SineThrough.h"
#include "tests/rig/blocks/amp/AmpKnobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using amptest::knobs;
using rig::TubeAmp;

namespace
{
constexpr double hostRate = 48000.0;
// References rather than copies: the tables below store &brit and &twin, and the tests pick a
// label or a reference row by comparing those addresses.
const TubeAmp::Voicing& brit = rig::BritAmpBlock::voicing;
const TubeAmp::Voicing& twin = rig::TwinAmpBlock::voicing;

/** An amplifier prepared at 48 kHz for buffers of 256 with these settings, one buffer run so they apply. */
std::unique_ptr<TubeAmp> makeAmp (const TubeAmp::Voicing& voicing, const TubeAmp::Settings& settings)
{
    auto amp = std::make_unique<TubeAmp> (voicing);
    amp->prepare (hostRate, 256);
    amp->setSettings (settings);
    // As long as the prepared size and no longer, since process leaves a longer buffer untouched.
    std::vector<float> silence (256, 0.0f);
    amp->process (silence.data(), 256);
    return amp;
}

// The returned function holds a reference, so the amplifier must outlive it. Filter state stays in
// the amplifier from one use to the next.
blocktest::MonoProcess through (TubeAmp& amp)
{
    return [&amp] (float* samples, int n) { amp.process (samples, n); };
}

// Evaluates the transfer function on the unit circle, with z standing for a delay of one sample.
// The leading denominator coefficient is taken as 1, so the others must already be divided by it.
// With b0 = 1 and the rest 0 the result is 0 dB at any frequency.
double biquadGainDb (const rig::BiquadCoefficients& c, double hz, double rate)
{
    const auto z = std::polar (1.0, -2.0 * M_PI * hz / rate);
    return 20.0 * std::log10 (std::abs (((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z)
                                        / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z)));
}

/** Share of the harmonics 2 to 15 in the output's energy, for a 220 Hz tone of `amplitude`, in percent. */
double harmonicDistortionPercent (TubeAmp& amp, double amplitude)
{
    constexpr double hz = 220.0;
    // Half a second (24000 samples) is left out of the measurement. The 9600 samples after it are
    // 0.2 s, which holds 44 whole cycles of 220 Hz, and so whole cycles of its harmonics too.
    const int settle = (int) hostRate / 2;
    const auto out = blocktest::sineThrough (through (amp), hz, amplitude, hostRate, settle + 9600);
    const auto level = [&] (int k) { return std::pow (10.0, blocktest::componentDb (out, settle, k * hz, hostRate) / 20.0); };
    double harmonics = 0.0;
    for (int k = 2; k <= 15; ++k)
        harmonics += level (k) * level (k);
    // The root of the summed squares, relative to the fundamental alone: harmonics at 0.3 and 0.4
    // of its amplitude read as 50 %.
    return 100.0 * std::sqrt (harmonics) / level (1);
}
} // namespace

// The bright switch lifts the treble with a shelf, most with the volume low. Read from a quiet note against the same
// amplifier with the switch off: the note gains what the shelf at the expected boost gains. Off, the shelf is the
// identity to the bit: an amplifier voiced with another shelf corner and boost plays noise exactly as this one does.
TEST (TubeAmp, BrightShelfFollowsTheSwitchAndTheVolume)
{
    struct Case
    {
        const char* name;
        bool bright;
        float volume;
        double expectedDb;
    };
    // The expected boosts lie on a straight line over the volume, from 10 dB at 0 to 15 % of that
    // at 10. Halfway, at volume 5, that is 10 x (1 - 0.85 x 0.5) = 5.75 dB.
    const Case cases[] = {
        { "off", false, 5, 0.0 },
        { "off at volume 0", false, 0, 0.0 },
        { "on at volume 0: the full boost", true, 0, 10.0 },
        { "on at volume 10: 15 % of it", true, 10, 1.5 },
        { "on at volume 5", true, 5, 5.75 },
    };
    TubeAmp::Voicing otherShelf = twin;
    otherShelf.brightHz = 700.0f;
    otherShelf.brightBoostDb = 14.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The arguments of knobs run volume, treble, middle, bass, master, cut, bright.
        const auto amp = makeAmp (twin, knobs (c.volume, 5, 5, 5, 7, 0, c.bright));
        if (c.bright)
        {
            // Same volume, switch off: the volume's own gain drops out of the difference and the
            // shelf's remains.
            const auto off = makeAmp (twin, knobs (c.volume, 5, 5, 5, 7, 0, false));
            const auto shelf = rig::cookbook::highShelf (hostRate, twin.brightHz, 0.7, c.expectedDb);
            for (const double hz : { 100.0, 2000.0, 6000.0, 15000.0 })
            {
                SCOPED_TRACE (hz);
                EXPECT_NEAR (blocktest::sineGainDb (through (*amp), hz, hostRate, 1e-4) - blocktest::sineGainDb (through (*off), hz, hostRate, 1e-4),
                             biquadGainDb (shelf, hz, hostRate), 0.05);
            }
            continue;
        }
        const auto other = makeAmp (otherShelf, knobs (c.volume, 5, 5, 5, 7, 0, false));
        juce::Random random (3);
        std::vector<float> noise (4096);
        for (auto& x : noise)
            x = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;
        auto heard = noise, heardByOther = noise;
        amp->process (heard.data(), (int) heard.size());
        other->process (heardByOther.data(), (int) heardByOther.size());
        for (size_t i = 0; i < noise.size(); ++i)
            ASSERT_EQ (heard[i], heardByOther[i]) << i;
    }
}

// The pots and the cut's corner, read from what a quiet note comes out as: against the same amplifier at a
// reference setting, the note gains what a tone stack at the expected pots and a one-pole at the expected
// corner gain against theirs, in the four times oversampled signal where both run.
TEST (TubeAmp, KnobsSetThePotsAndTheCutCorner)
{
    struct Case
    {
        const char* name;
        const TubeAmp::Voicing* voicing;
        TubeAmp::Settings settings;
        rig::ToneStack::Pots pots;
        double cutHz;
    };
    // Pots are listed treble, middle, bass. Treble and the American middle are linear, so 3 on the
    // knob is 0.3. Bass is tapered: 0, 9/99 and 1 at 0, 5 and 10 fit (100^x - 1) / 99 with x the
    // knob over 10. The cut's corner moves evenly in octaves from 18000 down to 1500 Hz, a factor
    // of 12, so cut 5 sits at 18000 / sqrt (12), about 5196 Hz.
    const Case cases[] = {
        { "bass 0", &twin, knobs (5, 3, 7, 0, 7, 0, false), { 0.3, 0.7, 0.0 }, 18000 },
        { "bass 5 is a tenth of the pot's travel", &twin, knobs (5, 3, 7, 5, 7, 0, false), { 0.3, 0.7, 9.0 / 99.0 }, 18000 },
        { "bass 10", &twin, knobs (5, 3, 7, 10, 7, 0, false), { 0.3, 0.7, 1.0 }, 18000 },
        { "knobs beyond their range are held", &twin, knobs (5, -2, 14, 12, 7, 0, false), { 0.0, 1.0, 1.0 }, 18000 },
        { "British middle stays put", &brit, knobs (5, 6, 0, 5, 7, 0, false), { 0.6, 0.6, 9.0 / 99.0 }, 18000 },
        { "British middle stays put at 10", &brit, knobs (5, 6, 10, 5, 7, 0, false), { 0.6, 0.6, 9.0 / 99.0 }, 18000 },
        { "cut 10", &brit, knobs (5, 6, 5, 5, 7, 10, false), { 0.6, 0.6, 9.0 / 99.0 }, 1500 },
        { "cut 5", &brit, knobs (5, 6, 5, 5, 7, 5, false), { 0.6, 0.6, 9.0 / 99.0 }, 18000 / std::sqrt (12.0) },
        { "negative cut", &brit, knobs (5, 6, 5, 5, 7, -3, false), { 0.6, 0.6, 9.0 / 99.0 }, 18000 },
    };
    constexpr double overRate = 4 * hostRate;
    const auto filtersDb = [] (const TubeAmp::Voicing& voicing, const rig::ToneStack::Pots& pots, double cutHz, double hz) {
        rig::ToneStack stack (voicing.toneStack);
        stack.prepare (overRate);
        stack.setPots (pots);
        // The first 0.1 s (19200 samples at 192 kHz) lets the stack settle. Whole cycles after it
        // keep the tone's level from depending on where the window ends.
        const int settle = (int) (0.1 * overRate), length = blocktest::wholeCycles (hz, overRate, 0.2);
        std::vector<float> out ((size_t) (settle + length));
        for (size_t n = 0; n < out.size(); ++n)
            out[n] = (float) stack.process (std::sin (2.0 * M_PI * hz * (double) n / overRate));
        // The one-pole is worked out, not run: its gain is (1 - k) / (1 - k z), which is 1 at 0
        // Hz. Any constant offset in the level of the stack's output cancels when two results are
        // subtracted.
        const double k = rig::OnePole::coefficient (cutHz, overRate);
        const auto z = std::polar (1.0, -2.0 * M_PI * hz / overRate);
        return blocktest::componentDb (out, settle, hz, overRate) + 20.0 * std::log10 (std::abs ((1.0 - k) / (1.0 - k * z)));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // References are picked by position, so the "bass 5" row must stay at index 1 and the
        // first British row at index 4. Those two rows are measured against their own settings and
        // expect 0 dB; their pots and corners count through the other rows, which are measured
        // against them.
        const Case& reference = c.voicing == &twin ? cases[1] : cases[4];
        const auto amp = makeAmp (*c.voicing, c.settings);
        const auto referenceAmp = makeAmp (*c.voicing, reference.settings);
        for (const double hz : { 100.0, 700.0, 3000.0, 8000.0 })
        {
            SCOPED_TRACE (hz);
            EXPECT_NEAR (blocktest::sineGainDb (through (*amp), hz, hostRate, 1e-4) - blocktest::sineGainDb (through (*referenceAmp), hz, hostRate, 1e-4),
                         filtersDb (*c.voicing, c.pots, c.cutHz, hz) - filtersDb (*c.voicing, reference.pots, reference.cutHz, hz), 0.05);
        }
    }
}

// Quiet enough that every stage stays linear, so the master's own gain shows.
TEST (TubeAmp, MasterZeroIsThirtyDecibelsBelowMasterTen)
{
    for (const auto* voicing : { &brit, &twin })
    {
        SCOPED_TRACE (voicing == &brit ? "British" : "American");
        const auto full = makeAmp (*voicing, knobs (5, 5, 5, 5, 10, 0, false));
        const auto off = makeAmp (*voicing, knobs (5, 5, 5, 5, 0, 0, false));
        // Master 0 is therefore not a mute: -30 dB leaves about 0.032 of the amplitude at master
        // 10.
        EXPECT_NEAR (blocktest::sineGainDb (through (*off), 997, hostRate, 1e-4)
                         - blocktest::sineGainDb (through (*full), 997, hostRate, 1e-4),
                     -30.0, 0.05);
    }
}

// One amplifier goes through three steps in order: not prepared, prepared for 64 but given 100,
// then given 64. The first two must return every sample unchanged. In the last only the first 64
// samples can change, which is enough to make the vectors unequal.
TEST (TubeAmp, LeavesSamplesAloneUnpreparedOrBeyondThePreparedSize)
{
    TubeAmp amp (brit);
    std::vector<float> samples (100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin ((float) i * 0.3f);
    const auto original = samples;

    amp.process (samples.data(), 100);
    EXPECT_EQ (samples, original) << "before prepare";
    amp.prepare (hostRate, 64);
    amp.process (samples.data(), 100);
    EXPECT_EQ (samples, original) << "longer than prepared";
    amp.process (samples.data(), 64);
    EXPECT_NE (samples, original) << "within the prepared size";
}

TEST (TubeAmp, LatencyIsTheOversamplersRounded)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 32, 512 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (block));
            // The second argument is an exponent, so 2 means four times oversampling. The last two
            // flags ask for the steepest filters and for a latency padded to whole samples. The
            // amplifier must report the same figure at each rate and block size.
            juce::dsp::Oversampling<float> reference (1, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                      true, true);
            reference.initProcessing ((size_t) block);
            TubeAmp amp (twin);
            amp.prepare (rate, block);
            EXPECT_EQ (amp.latencySamples(), (int) std::lround (reference.getLatencyInSamples()));
            EXPECT_GT (amp.latencySamples(), 0);
        }
}

// What a player hears turning the volume up: the British amplifier crunches early and saturates, the
// American one stays clean until late.
TEST (TubeAmp, HarmonicsRiseWithTheVolume)
{
    struct Case
    {
        const char* name;
        const TubeAmp::Voicing* voicing;
        float volume;
        double minPercent, maxPercent;
    };
    const Case cases[] = {
        { "British crunches early", &brit, 2.5f, 10, 40 },
        { "British saturates", &brit, 10, 30, 60 },
        { "American stays clean", &twin, 2.5f, 0, 1 },
        { "American breaks up late", &twin, 10, 20, 60 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto amp = makeAmp (*c.voicing, knobs (c.volume, 6, 5, 5, 7, 3, false));
        const double distortion = harmonicDistortionPercent (*amp, 0.3);
        EXPECT_GT (distortion, c.minPercent);
        EXPECT_LT (distortion, c.maxPercent);
    }

    for (const auto* voicing : { &brit, &twin })
    {
        SCOPED_TRACE (voicing == &brit ? "British" : "American");
        // Starting from 0 makes the first step require some distortion even at volume 0, and every
        // later step must exceed the one before. Each volume gets a new amplifier, so no state
        // carries over.
        double previous = 0.0;
        for (const float volume : { 0.0f, 2.5f, 5.0f, 7.5f, 10.0f })
        {
            const auto amp = makeAmp (*voicing, knobs (volume, 6, 5, 5, 7, 3, false));
            const double distortion = harmonicDistortionPercent (*amp, 0.3);
            EXPECT_GT (distortion, previous) << "volume " << volume;
            previous = distortion;
        }
    }
}

// Small signals, so the amplifier is linear and only the tone stack moves the response.
TEST (TubeAmp, ToneKnobsShapeTheirOwnBand)
{
    struct Case
    {
        const char* name;
        const TubeAmp::Voicing* voicing;
        TubeAmp::Settings low, high;
        double hz, minRiseDb, maxRiseDb;
    };
    // The rise is high minus low, so a knob that darkens has negative bounds: the cut row accepts
    // -30 to -6 dB. Rows bounded by -1 and 1 check that a knob leaves the other band alone. For
    // the bright row, volume 2 gives a shelf of 10 x (1 - 0.85 x 0.2) = 8.3 dB, inside its 5 to
    // 10.
    const Case cases[] = {
        { "British treble lifts 3 kHz", &brit, knobs (5, 0, 5, 5, 7, 0, false), knobs (5, 10, 5, 5, 7, 0, false), 3000, 12, 30 },
        { "British treble leaves 80 Hz", &brit, knobs (5, 0, 5, 5, 7, 0, false), knobs (5, 10, 5, 5, 7, 0, false), 80, -1, 1 },
        { "British bass lifts 80 Hz", &brit, knobs (5, 5, 5, 0, 7, 0, false), knobs (5, 5, 5, 10, 7, 0, false), 80, 10, 30 },
        { "British bass leaves 6 kHz", &brit, knobs (5, 5, 5, 0, 7, 0, false), knobs (5, 5, 5, 10, 7, 0, false), 6000, -1, 1 },
        { "American treble lifts 3 kHz", &twin, knobs (5, 0, 5, 5, 7, 0, false), knobs (5, 10, 5, 5, 7, 0, false), 3000, 12, 30 },
        { "American bass lifts 80 Hz", &twin, knobs (5, 5, 5, 0, 7, 0, false), knobs (5, 5, 5, 10, 7, 0, false), 80, 8, 30 },
        { "American middle lifts 500 Hz", &twin, knobs (5, 5, 0, 5, 7, 0, false), knobs (5, 5, 10, 5, 7, 0, false), 500, 5, 20 },
        { "British cut darkens 6 kHz", &brit, knobs (5, 5, 5, 5, 7, 0, false), knobs (5, 5, 5, 5, 7, 10, false), 6000, -30, -6 },
        { "bright lifts 6 kHz at low volume", &twin, knobs (2, 5, 5, 5, 7, 0, false), knobs (2, 5, 5, 5, 7, 0, true), 6000, 5, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto low = makeAmp (*c.voicing, c.low);
        const auto high = makeAmp (*c.voicing, c.high);
        const double rise = blocktest::sineGainDb (through (*high), c.hz, hostRate, 1e-4)
                            - blocktest::sineGainDb (through (*low), c.hz, hostRate, 1e-4);
        EXPECT_GT (rise, c.minRiseDb);
        EXPECT_LT (rise, c.maxRiseDb);
    }
}
