/*
 * Fits the mono `TubeAmp` into a stereo block. Each `process` call gathers the knob values into a
 * fresh `Settings`, hands them to the amplifier, folds both channels into the left one, runs the
 * amplifier on it and copies the result to the right. The two models share all of this and differ
 * only in the voicing and the `Controls` value they give the base constructor.
 */
#include "rig/blocks/amp/TubeAmpBlock.h"

#include "rig/blocks/amp/AmpParams.h"

namespace rig
{
// clang-format off
const TubeAmp::Voicing BritAmpBlock::voicing {
    { 1e6, 1e6, 1e4, 1e5, 50e-12, 22e-9, 22e-9 },
    false, 0.6f,
    4.0f, 32.0f,      // drive at volume 0 and 10
    22.0f,            // second stage
    2.0f,             // master at 10
    0.25f, 0.0f, 0.32f,
    0.0f, 1500.0f,    // bright
    40.0f, 70.0f, 11000.0f,
    -5.0f,
};

// With the middle knob present, the 0.5 after `true` is not read. The drive spans -16 to 14 dB, so
// volume 5 gives -1 dB here against 18 dB on the British model.
const TubeAmp::Voicing TwinAmpBlock::voicing {
    { 250e3, 250e3, 1e4, 1e5, 250e-12, 100e-9, 47e-9 },
    true, 0.5f,
    -16.0f, 14.0f,
    14.0f,
    14.0f,
    0.05f, 0.55f, 0.12f,
    10.0f, 1800.0f,
    25.0f, 45.0f, 12500.0f,
    -5.0f,
};
// clang-format on

TubeAmpBlock::TubeAmpBlock (const BlockType& blockType, const TubeAmp::Voicing& voicing, Controls c)
    : Block (blockType), amp (voicing), controls (c)
{
}

TubeAmpBlock::~TubeAmpBlock() = default;

void TubeAmpBlock::prepare (double sampleRate, int maxBlockSize)
{
    amp.prepare (sampleRate, maxBlockSize);
}

void TubeAmpBlock::reset()
{
    amp.reset();
}

TubeAmp::Settings TubeAmpBlock::readSettings() const noexcept
{
    TubeAmp::Settings s;
    if (controls == Controls::british)
    {
        // `middle` and `bright` keep their defaults: the amplifier takes its middle from
        // `fixedMiddle`, and `bright` at false leaves the shelf without boost.
        s.volume = value (ampParam::brit::volume);
        s.treble = value (ampParam::brit::treble);
        s.bass = value (ampParam::brit::bass);
        s.master = value (ampParam::brit::master);
        s.cut = value (ampParam::brit::cut);
        s.levelDb = value (ampParam::brit::level);
        return s;
    }
    // `cut` keeps its default of 0, which holds the cut filter at its highest corner, 18 kHz.
    s.volume = value (ampParam::twin::volume);
    s.bright = value (ampParam::twin::bright) > 0.5f;
    s.treble = value (ampParam::twin::treble);
    s.middle = value (ampParam::twin::middle);
    s.bass = value (ampParam::twin::bass);
    s.master = value (ampParam::twin::master);
    s.levelDb = value (ampParam::twin::level);
    return s;
}

void TubeAmpBlock::process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&)
{
    const juce::ScopedNoDenormals noDenormals;
    amp.setSettings (readSettings());
    if (numSamples <= 0)
        return;

    // Folded in the buffer itself, so a buffer longer than prepared (which the amplifier leaves alone)
    // still comes out as the mono mix on both sides.
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    // Sum and half make the average, so 0.6 and 0.2 become 0.4 and equal channels keep their
    // level.
    juce::FloatVectorOperations::add (left, right, numSamples);
    juce::FloatVectorOperations::multiply (left, 0.5f, numSamples);
    amp.process (left, numSamples);
    juce::FloatVectorOperations::copy (right, left, numSamples);
}

BritAmpBlock::BritAmpBlock (const BlockType& blockType) : TubeAmpBlock (blockType, voicing, Controls::british)
{
}

BritAmpBlock::~BritAmpBlock() = default;

TwinAmpBlock::TwinAmpBlock (const BlockType& blockType) : TubeAmpBlock (blockType, voicing, Controls::american)
{
}

TwinAmpBlock::~TwinAmpBlock() = default;
} // namespace rig
