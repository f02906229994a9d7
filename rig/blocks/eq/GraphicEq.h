#pragma once

#include "rig/blocks/eq/GraphicDesign.h"
#include "rig/blocks/eq/GraphicLayout.h"
#include "rig/dsp/Biquad.h"
#include "rig/dsp/SmoothedGain.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    A graphic equaliser: one peaking filter per band of its layout, with gains solved so that the bands
    together meet the sliders (see `designGraphicGains`), then a smoothed output level. The design runs on
    the audio thread, only in a buffer where a slider moved or after `prepare`.
*/
class GraphicEq : public FxBlock
{
public:
    static constexpr int maxBands = GraphicDesign::maxBands;

    GraphicEq (const BlockType& blockType, GraphicLayout bandLayout);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) override;

private:
    void redesign();

    const GraphicLayout layout;
    const int numBands;
    const int levelParam, gainParam;
    double rate = 48000.0;
    bool dirty = true;
    std::array<float, maxBands> lastBandGains {};
    std::array<std::array<Biquad, maxBands>, 2> filters;
    LinearSmoothedGain outputGain;
    GraphicDesign design;
};

/** "eq_10": ten octave bands from 31.25 Hz, with an extra gain control. */
class TenBand final : public GraphicEq
{
public:
    explicit TenBand (const BlockType& blockType) : GraphicEq (blockType, kTen) {}
};

/** "eq_6": six octave bands from 100 Hz, +-18 dB. */
class SixBand final : public GraphicEq
{
public:
    explicit SixBand (const BlockType& blockType) : GraphicEq (blockType, kSix) {}
};

/** "eq_7": the guitar pedal's seven octave bands from 100 Hz, +-15 dB. */
class SevenBand final : public GraphicEq
{
public:
    explicit SevenBand (const BlockType& blockType) : GraphicEq (blockType, kSeven) {}
};

/** "eq_mark": the five broad bands of a high-gain amplifier's equaliser. */
class MarkBand final : public GraphicEq
{
public:
    explicit MarkBand (const BlockType& blockType) : GraphicEq (blockType, kMark) {}
};
} // namespace rig
