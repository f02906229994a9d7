#pragma once

#include "rig/dsp/HandoverGain.h"
#include "rig/model/Block.h"
#include "rig/dsp/InputGate.h"
#include "rig/dsp/OutputStage.h"
#include "rig/model/RigShape.h"
#include "rig/model/SnapshotHandover.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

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

/** What a section is handed of its rig for one buffer, under the rig's lock: the rig's snapshots (the one that
    plays, the next preset's waiting for the handover and the one played out), the scene and the footswitch
    baseline flag it moves, and the gate and output settings as they stand. */
struct SectionInput
{
    SnapshotHandover& snapshots;
    std::atomic<int>& scene;
    std::atomic<bool>& fsSynced;
    GateSettings gate;
    OutputSettings output;
    double sampleRate = 48000.0;
};

/**
    The audio thread's pass through a rig for one buffer, and what that pass carries from one buffer to the
    next: the footswitch states and pedal positions last applied, the input gate's state, the output matrix
    last used and where a preset change stands.

    A preset change hands over without a gap of dry sound or a burst: from `beginChange` the playing snapshot
    goes on with the settings it had (scene, footswitch and pedal changes wait), and once `endChange` has named
    the new snapshot complete it fades out over `handoverFadeSeconds`, the new one takes its place at that very
    sample and fades in over the same time, whatever the buffer size. The message thread's operations are called
    under the rig's lock; `run` is the audio thread's and allocates nothing.
*/
class RigSection
{
public:
    static constexpr double handoverFadeSeconds = HandoverGain::fadeSeconds;

    /** Scene change, footswitch and pedal changes, then both paths in chunks of at most the snapshot's
        block size, each chunk through the input gate before path 0 and the output stage after path 1. The
        caller holds the rig's lock throughout. */
    void run (const SectionInput& rig, juce::AudioBuffer<float>& buffer, int numSamples, const RigControls& controls,
              const ProcessInfo& info);

    /** A preset change begins: `playing` goes on with `gate`, `output` and its paths' settings as they stand now,
        however the rig's settings change. Message thread, under the lock. */
    void beginChange (RigRuntime* playing, const GateSettings& gate, const OutputSettings& output) noexcept;
    /** The change is complete: the newest rebuild takes over once the old sound has faded. Message thread, under
        the lock. */
    void endChange() noexcept;
    /** Whether a rebuilt snapshot must wait for the handover instead of playing at once. */
    bool takesIncoming() const noexcept;
    /** Whether an edit of the grid is heard as it is made: audio has run since the rig was prepared and the
        snapshot it rebuilds plays at once. Blocks then enter and leave with a fade. Under the lock. */
    bool editsAreHeard() const noexcept { return playedSincePrepare && ! takesIncoming(); }
    /** Ends a change at once: the snapshots' handover is settled and the one that plays from the next buffer
        plays without a fade. Returns the snapshot the settling replaced (null when none), for the caller to free
        outside the lock. Message thread, audio stopped, under the lock. */
    std::unique_ptr<RigRuntime> settleChange (SnapshotHandover& snapshots) noexcept;

private:
    enum class Phase
    {
        playing,
        holding,
        fadingOut,
        silent,
        fadingIn
    };

    void applyControls (RigRuntime& rt, const SectionInput& rig, const RigControls& controls) noexcept;
    void runChunks (RigRuntime& rt, const GateSettings& gate, const OutputSettings& output, double sampleRate,
                    juce::AudioBuffer<float>& buffer, int start, int length, const ProcessInfo& info) noexcept;
    bool playsHeldSettings() const noexcept { return phase == Phase::holding || phase == Phase::fadingOut || phase == Phase::silent; }

    std::array<bool, RigShape::numFootswitches> fsLast {};
    std::array<float, RigShape::numPedals> pedalLast {};
    // Never reset: a preset change must not click the gate or jump the output matrix.
    GateState gateState;
    OutputMatrix lastOutputMatrix = identityOutputMatrix;

    // Where a preset change stands. `changeOpen` and `releaseSeen` are written under the lock by both threads.
    Phase phase = Phase::playing;
    bool changeOpen = false;
    bool releaseSeen = false;
    /** Set by `run`, cleared by `settleChange`; under the lock. */
    bool playedSincePrepare = false;
    HandoverGain handover;
    /** The gain of the input the playing snapshot hears: 0 from a handover's silence, rising with the fade in. */
    HandoverGain heardInput;
    GateSettings heldGate;
    OutputSettings heldOutput;
};
} // namespace rig
