/*
 * Runs the loaded plug-ins in series on the audio thread, each working in place on the output of
 * the one before, while `prepare` sets them up under `slotsLock` and `updateEnabled` sets the flag
 * by which `process` returns early when no slot is loaded.
 */
#include "rig/services/ExternalFx.h"

namespace rig
{
void ExternalFx::prepare (double rate, int size)
{
    const juce::SpinLock::ScopedLockType slotsGuard (slotsLock);
    sampleRate = rate;
    blockSize = size;
    for (auto& slot : slots)
        if (slot.plugin != nullptr)
        {
            slot.plugin->setPlayConfigDetails (2, 2, rate, size);
            slot.plugin->prepareToPlay (rate, size);
        }
}

void ExternalFx::updateEnabled()
{
    bool anyLoaded = false;
    for (const auto& slot : slots)
        anyLoaded = anyLoaded || slot.plugin != nullptr;
    enabled.store (anyLoaded);
}

void ExternalFx::process (juce::AudioBuffer<float>& buffer)
{
    if (! enabled.load (std::memory_order_relaxed))
        return;
    const juce::SpinLock::ScopedTryLockType slotsGuard (slotsLock);
    if (! slotsGuard.isLocked())
        return;
    for (auto& slot : slots)
        if (slot.plugin != nullptr && ! slot.bypassed)
            slot.plugin->processBlock (buffer, noMidi);
}
} // namespace rig
