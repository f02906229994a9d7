#include "rig/model/RigSection.h"

#include "rig/model/RigRuntime.h"

#include <cmath>

namespace rig
{
void RigSection::applyControls (RigRuntime& rt, const SectionInput& rig, const RigControls& controls) noexcept
{
    const int requested = juce::jlimit (0, RigShape::numScenes - 1, controls.scene);
    if (requested != rig.scene.load (std::memory_order_relaxed))
    {
        rig.scene.store (requested, std::memory_order_relaxed);
        rt.applyScene (requested, controls.footswitches);
    }

    const int current = juce::jlimit (0, RigShape::numScenes - 1, rig.scene.load (std::memory_order_relaxed));
    rt.applyPendingFunctions (controls.footswitches, current);

    if (! rig.fsSynced.load())
    {
        // A new preset takes the controls as they stand as its baseline instead of applying them.
        fsLast = controls.footswitches;
        pedalLast = controls.pedals;
        rig.fsSynced.store (true);
        return;
    }
    for (int f = 0; f < RigShape::numFootswitches; ++f)
    {
        const bool state = controls.footswitches[(size_t) f];
        if (state == fsLast[(size_t) f])
            continue;
        fsLast[(size_t) f] = state;
        rt.applyFootswitch (f, state, current);
    }
    for (int e = 0; e < RigShape::numPedals; ++e)
    {
        const float position = controls.pedals[(size_t) e];
        if (! (std::abs (position - pedalLast[(size_t) e]) > 0.0001f))
            continue;
        pedalLast[(size_t) e] = position;
        rt.applyPedal (e, position);
    }
}

void RigSection::runChunks (RigRuntime& rt, const GateSettings& gate, const OutputSettings& output, double sampleRate,
                            juce::AudioBuffer<float>& buffer, int start, int length, const ProcessInfo& info) noexcept
{
    // The snapshot's scratch buffers hold one chunk; the processor's buffer may be longer.
    const int chunkLimit = rt.maxBlockSize();
    const auto matrix = outputMatrix (output);
    for (int offset = start; offset < start + length; offset += chunkLimit)
    {
        const int count = std::min (chunkLimit, start + length - offset);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, offset, count);
        runInputGate (gate, gateState, sampleRate, chunk.getWritePointer (0), chunk.getWritePointer (1), count);
        rt.run (chunk, count, info);
        runOutputStage (matrix, lastOutputMatrix, chunk.getWritePointer (0), chunk.getWritePointer (1), count);
    }
}

void RigSection::run (const SectionInput& rig, juce::AudioBuffer<float>& buffer, int numSamples, const RigControls& controls,
                      const ProcessInfo& info)
{
    auto* const playing = rig.snapshots.playing();
    if (playing == nullptr)
        return;
    playedSincePrepare = true;

    // This buffer's controls were read before it took the lock, so the buffer that first finds a change complete
    // may carry controls from before it began: the new preset takes over from the next buffer on, and only ever
    // meets controls read after its reading (the preset's scene, not the one the player left).
    const bool complete = ! changeOpen && rig.snapshots.hasIncoming();
    const bool mayTakeOver = complete && releaseSeen;
    releaseSeen = complete;
    if (! changeOpen && ! rig.snapshots.hasIncoming() && playsHeldSettings())
        phase = Phase::fadingIn; // a change that rebuilt nothing: the old preset comes back
    if (mayTakeOver && phase == Phase::holding)
        phase = Phase::fadingOut;

    if (! playsHeldSettings())
        applyControls (*playing, rig, controls);

    const float step = HandoverGain::stepAt (rig.sampleRate);
    for (int done = 0; done < numSamples;)
    {
        const int rest = numSamples - done;
        if (phase == Phase::fadingOut)
        {
            const int length = std::min (rest, handover.samplesTo (0.0f, step));
            runChunks (*rig.snapshots.playing(), heldGate, heldOutput, rig.sampleRate, buffer, done, length, info);
            handover.rampTo (0.0f, step, buffer.getArrayOfWritePointers(), 2, done, length);
            done += length;
            if (handover.value() == 0.0f)
                phase = Phase::silent;
            continue;
        }
        if (phase == Phase::silent)
        {
            // A snapshot played out earlier must be freed by the message thread before another takes its place.
            // No snapshot hears the input while it is silent: whichever plays next takes it in rising with its
            // fade, or a delay or reverb in it would give the abrupt start back as a click in its first repeat.
            heardInput.set (0.0f);
            if (! mayTakeOver || ! rig.snapshots.handOver())
            {
                buffer.clear (done, rest);
                return;
            }
            phase = Phase::fadingIn;
            // Silent here, so the new preset's output settings may stand at once rather than ramp in over a
            // chunk whose length would change the fade with the buffer size.
            lastOutputMatrix = outputMatrix (rig.output);
            applyControls (*rig.snapshots.playing(), rig, controls);
            continue;
        }

        const bool held = playsHeldSettings();
        if (heardInput.value() < 1.0f)
            heardInput.rampTo (1.0f, step, buffer.getArrayOfWritePointers(), 2, done, rest);
        runChunks (*rig.snapshots.playing(), held ? heldGate : rig.gate, held ? heldOutput : rig.output, rig.sampleRate, buffer,
                   done, rest, info);
        handover.rampTo (1.0f, step, buffer.getArrayOfWritePointers(), 2, done, rest);
        if (phase == Phase::fadingIn && handover.value() == 1.0f)
            phase = Phase::playing;
        done = numSamples;
    }
}

void RigSection::beginChange (RigRuntime* playing, const GateSettings& gate, const OutputSettings& output) noexcept
{
    changeOpen = true;
    if (playsHeldSettings())
        return; // the snapshot that plays already keeps its own settings
    phase = Phase::holding;
    heldGate = gate;
    heldOutput = output;
    if (playing != nullptr)
        playing->keepPathSettings();
}

void RigSection::endChange() noexcept
{
    changeOpen = false;
    releaseSeen = false;
}

bool RigSection::takesIncoming() const noexcept
{
    return changeOpen || playsHeldSettings();
}

std::unique_ptr<RigRuntime> RigSection::settleChange (SnapshotHandover& snapshots) noexcept
{
    auto replaced = snapshots.settle();
    if (! changeOpen)
        phase = Phase::playing;
    handover.set (1.0f);
    heardInput.set (1.0f);
    playedSincePrepare = false;
    return replaced;
}
} // namespace rig
