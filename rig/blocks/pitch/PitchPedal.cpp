/*
 * Turns the pedal position into a target pitch and two gains, then mixes the shifted voice with
 * the dry signal in place. The parameters are read once per render call: the pitch then ramps
 * sample by sample, while the gains hold for the whole call. prepare has to come first, since it
 * sizes the engines.
 */
#include "rig/blocks/pitch/PitchPedal.h"

#include "rig/blocks/pitch/PitchParams.h"

#include <algorithm>
#include <cmath>

namespace rig
{
namespace
{
    enum Kind
    {
        sweep,
        harmony,
        detune
    };

    struct WhammyMode
    {
        float heel, toe;
        Kind kind;
    };

    // One row per "mode" choice: semitones at the heel and at the toe.
    constexpr std::array<WhammyMode, 21> whammyModes { {
        { 0, 24, sweep }, { 0, 12, sweep }, { 0, 7, sweep }, { 0, 5, sweep }, { 0, -2, sweep },
        { 0, -5, sweep }, { 0, -7, sweep }, { 0, -12, sweep }, { 0, -24, sweep }, { 0, -36, sweep },
        { -12, 12, harmony }, { -7, -5, harmony }, { -5, -4, harmony }, { 7, 11, harmony }, { 7, 9, harmony },
        { 5, 7, harmony }, { 4, 5, harmony }, { 3, 4, harmony }, { 2, 4, harmony },
        { 0.1f, 0.1f, detune }, { 0.25f, 0.25f, detune },
    } };
} // namespace

double PitchPedal::ratioOf (double semitones) noexcept
{
    return DualEngine::ratioOf (semitones);
}

void PitchPedal::prepare (double sampleRate, int)
{
    for (auto& e : engines)
        e.prepare (sampleRate);
    pitch.reset (sampleRate, 0.012);
    reset();
}

void PitchPedal::reset()
{
    for (auto& e : engines)
        e.reset();
}

void PitchPedal::render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&, bool stereo)
{
    const juce::ScopedNoDenormals noDenormals;
    using namespace pitchParam::pedal;
    const auto& row = whammyModes[(size_t) std::clamp (std::lround (value (mode)), 0L, 20L)];
    const float p = value (position) / 100.0f;
    const float k = value (mix) / 100.0f;
    const bool chords = std::lround (value (engine)) == 1;
    // A detune holds its pitch wherever the pedal is. The other modes interpolate: from -12 to 12
    // at 25 %, the target is -12 + 24 * 0.25 = -6 semitones.
    pitch.setTargetValue (row.kind == detune ? row.heel : row.heel + (row.toe - row.heel) * p);

    // What the dry signal and the shifted voice are each multiplied by.
    const float dryGain = row.kind == sweep ? 1.0f - k : 1.0f;
    const float wetGain = row.kind == detune ? k * p : k;

    const int numChannels = stereo ? 2 : 1;
    // Both pointers are taken even in mono, so the buffer needs two channels.
    const std::array<float*, 2> channels { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    for (int i = 0; i < numSamples; ++i)
    {
        // Stepped once per sample, outside the channel loop; inside it, stereo would glide twice
        // as fast and the two sides would differ in pitch.
        const double ratio = ratioOf (pitch.getNextValue());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float& x = channels[(size_t) ch][i];
            x = dryGain * x + engines[(size_t) ch].processAtLevel (x, ratio, chords, wetGain);
        }
    }
}
} // namespace rig
