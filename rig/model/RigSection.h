#pragma once

#include "rig/model/Block.h"
#include "rig/model/InputGate.h"
#include "rig/model/OutputStage.h"
#include "rig/model/RigShape.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace rig
{
struct RigRuntime;

/** The player's controls for one buffer, read by the processor before it enters the rig section. */
struct RigControls
{
    std::array<bool, RigShape::numFootswitches> footswitches {};
    std::array<float, RigShape::numPedals> pedals {};
    int scene = 0;
};

/** What a section is handed of its rig for one buffer: the snapshot, taken under the rig's lock (null before the
    first rebuild), the scene and the footswitch baseline flag it moves, and the gate and output settings as they
    stand. */
struct SectionInput
{
    RigRuntime* runtime = nullptr;
    std::atomic<int>& scene;
    std::atomic<bool>& fsSynced;
    GateSettings gate;
    OutputSettings output;
    double sampleRate = 48000.0;
};

/**
    The audio thread's pass through a rig for one buffer, and what that pass carries from one buffer to the
    next: the footswitch states and pedal positions last applied, the input gate's state and the output
    matrix last used. One section belongs to one rig; audio thread only, allocates nothing.
*/
class RigSection
{
public:
    /** Scene change, footswitch and pedal changes, then both paths in chunks of at most the snapshot's
        block size, each chunk through the input gate before path 0 and the output stage after path 1. The
        caller holds the rig's lock throughout. */
    void run (const SectionInput& rig, juce::AudioBuffer<float>& buffer, int numSamples, const RigControls& controls,
              const ProcessInfo& info);

private:
    std::array<bool, RigShape::numFootswitches> fsLast {};
    std::array<float, RigShape::numPedals> pedalLast {};
    // Never reset: a preset change must not click the gate or jump the output matrix.
    GateState gateState;
    OutputMatrix lastOutputMatrix = identityOutputMatrix;
};
} // namespace rig
