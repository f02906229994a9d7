#pragma once

#include "rig/blocks/capture/engine/CaptureEngineHolder.h"

namespace rig
{
/** Holds a capture engine holder's hand-over, as a loading thread does while it exchanges engines, so a test can see
    the audio thread go on without waiting for it. */
struct CaptureEngineHolderProbe
{
    class HandOverBusy
    {
    public:
        explicit HandOverBusy (CaptureEngineHolder& holder) : held (holder.engineLock) {}

    private:
        const juce::SpinLock::ScopedLockType held;
    };
};
} // namespace rig
