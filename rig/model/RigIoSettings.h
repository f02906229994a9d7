#pragma once

#include "rig/dsp/InputGate.h"
#include "rig/model/LiveSetting.h"
#include "rig/dsp/OutputStage.h"

namespace rig
{
/** The rig's input gate and output stage settings: written on the message thread (a card, a preset, the rig's
    reset), read live by the audio thread. */
struct RigIoSettings
{
    LiveSetting<bool> gateOn { rigSetting::gateOn };
    LiveSetting<float> gateThreshold { rigSetting::gateThreshold };
    LiveSetting<float> gateRelease { rigSetting::gateRelease };
    LiveSetting<float> gateRange { rigSetting::gateRange };
    LiveSetting<int> outRouteL { rigSetting::outRouteL };
    LiveSetting<int> outRouteR { rigSetting::outRouteR };
    LiveSetting<float> outBalance { rigSetting::outBalance };
    LiveSetting<float> outWidth { rigSetting::outWidth };
    LiveSetting<float> outLevel { rigSetting::outLevel };
    LiveSetting<bool> outInvertL { rigSetting::outInvertL };
    LiveSetting<bool> outInvertR { rigSetting::outInvertR };
    LiveSetting<bool> outMonoListen { rigSetting::outMonoListen };

    /** Calls `visit` with each input gate setting of `io` (const or not), in the order a preset stores them. */
    template <typename Io, typename Visit>
    static void forEachGateSetting (Io& io, Visit&& visit)
    {
        visitEach (visit, io.gateOn, io.gateThreshold, io.gateRelease, io.gateRange);
    }

    /** The same for the output settings a preset stores (not the mono listen switch). */
    template <typename Io, typename Visit>
    static void forEachOutputSetting (Io& io, Visit&& visit)
    {
        visitEach (visit, io.outRouteL, io.outRouteR, io.outBalance, io.outWidth, io.outLevel, io.outInvertL,
                   io.outInvertR);
    }

    /** Every setting back to its default, the mono listen switch included. */
    void reset() noexcept
    {
        const auto toDefault = [] (auto& setting) { setting.reset(); };
        forEachGateSetting (*this, toDefault);
        forEachOutputSetting (*this, toDefault);
        outMonoListen.reset();
    }

    /** The gate's settings as they stand, read with relaxed loads: safe on the audio thread. */
    GateSettings gate() const noexcept
    {
        return { gateOn.get (std::memory_order_relaxed), gateThreshold.get (std::memory_order_relaxed),
                 gateRelease.get (std::memory_order_relaxed), gateRange.get (std::memory_order_relaxed) };
    }

    /** The output stage's settings as they stand, read with relaxed loads: safe on the audio thread. */
    OutputSettings output() const noexcept
    {
        return { outRouteL.get (std::memory_order_relaxed),  outRouteR.get (std::memory_order_relaxed),
                 outBalance.get (std::memory_order_relaxed), outWidth.get (std::memory_order_relaxed),
                 outLevel.get (std::memory_order_relaxed),   outInvertL.get (std::memory_order_relaxed),
                 outInvertR.get (std::memory_order_relaxed), outMonoListen.get (std::memory_order_relaxed) };
    }
};
} // namespace rig
