#pragma once

#include "rig/dsp/OnePole.h"
#include "rig/dsp/Oversampler.h"
#include "rig/model/Block.h"

#include <array>

namespace rig
{
/**
    The base of the drives and boosts. Every buffer runs in one order: `update` reads the controls, `pre`
    filters at the host rate, `shape` clips at eight times the rate (so the clipping's harmonics are filtered
    away before they could fold back into the audible band), `post` filters at the host rate again, and an
    18 Hz blocker takes away the DC that asymmetric clipping leaves. Controls change at buffer boundaries,
    without ramps.

    A concrete drive keeps coefficient work out of `shape`: rate-bound coefficients belong in `setup`,
    control-bound designs in `update`, redone only when their control moved.
*/
class DriveBlock : public FxBlock
{
public:
    static constexpr int oversamplingFactorLog2 = 3;
    static constexpr int oversamplingFactor = 1 << oversamplingFactorLog2;

    explicit DriveBlock (const BlockType& blockType);

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    int latencySamples() const override { return oversampler.latencySamples(); }
    /**
        Audio thread; allocates nothing. Leaves the buffer untouched before `prepare` and when `numSamples`
        is beyond the prepared block size, which the oversampler's buffers could not hold.
    */
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) final;

protected:
    /** Computes the coefficients that depend only on the two rates; `prepare` calls it before `reset`. */
    virtual void setup() {}
    /** Zeroes the drive's own filter and detector states. */
    virtual void clear() {}
    /** Reads the controls and redesigns what they changed, once at the start of every buffer. */
    virtual void update() {}
    /** Host-rate processing of one channel before upsampling. */
    virtual void pre (int /*channel*/, float* /*samples*/, int /*numSamples*/) {}
    /** The oversampled processing of one channel; `numSamples` is eight times the buffer's. */
    virtual void shape (int channel, float* samples, int numSamples) = 0;
    /** Host-rate processing of one channel after downsampling, before the DC blocker. */
    virtual void post (int /*channel*/, float* /*samples*/, int /*numSamples*/) {}

    /** A switch control: on above one half. */
    bool isOn (int index) const noexcept { return value (index) > 0.5f; }
    /** A choice control rounded to the nearest entry and held inside a table of `count` entries. */
    int choiceOf (int index, int count) const noexcept;

    double baseRate = 48000.0;
    double oversampledRate = 48000.0 * oversamplingFactor;

private:
    Oversampler oversampler;
    std::array<OnePole, 2> dcBlockers;
};
} // namespace rig
