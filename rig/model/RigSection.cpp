#include "rig/model/RigSection.h"


#include "rig/model/RigRuntime.h"

#include <cmath>

namespace rig
{
namespace
{
    void applyPedal (const RigRuntime::Exp& exp, float position) noexcept
    {
        const float p = exp.min + (exp.max - exp.min) * position;
        if (! std::isfinite (p) || exp.param < 0 || exp.param >= (int) exp.block->type->params.size())
            return;
        const auto range = exp.block->type->params[(size_t) exp.param].range();
        const float normalised = juce::jlimit (0.0f, 1.0f, p);
        // The parameter's own skewed travel, without snapping, so a stepped choice moves continuously.
        const float q = (normalised == 0.0f || range.skew == 1.0f) ? normalised
                                                                   : std::pow (normalised, 1.0f / range.skew);
        exp.block->setLiveValue (exp.param, range.start + (range.end - range.start) * q);
    }
} // namespace

void RigSection::run (const SectionInput& rig, juce::AudioBuffer<float>& buffer, int numSamples, const RigControls& controls,
                      const ProcessInfo& info)
{
    auto* rt = rig.runtime;
    if (rt == nullptr)
        return;

    const int requested = juce::jlimit (0, RigShape::numScenes - 1, controls.scene);
    if (requested != rig.scene.load (std::memory_order_relaxed))
    {
        rig.scene.store (requested, std::memory_order_relaxed);
        for (auto* block : rt->all)
            block->applyScene (requested);
        // Footswitch parameter actions win over the scene's stored values.
        for (int f = 0; f < RigShape::numFootswitches; ++f)
            rt->footswitches[(size_t) f].applyParameters (controls.footswitches[(size_t) f], requested);
    }

    const int current = juce::jlimit (0, RigShape::numScenes - 1, rig.scene.load (std::memory_order_relaxed));
    if (rt->fsPending)
    {
        rt->fsPending = false;
        for (int f = 0; f < RigShape::numFootswitches; ++f)
            rt->footswitches[(size_t) f].applyFunctions (controls.footswitches[(size_t) f], current);
    }

    if (! rig.fsSynced.load())
    {
        // A new preset takes the controls as they stand as its baseline instead of applying them.
        fsLast = controls.footswitches;
        pedalLast = controls.pedals;
        rig.fsSynced.store (true);
    }
    else
    {
        for (int f = 0; f < RigShape::numFootswitches; ++f)
        {
            const bool state = controls.footswitches[(size_t) f];
            if (state == fsLast[(size_t) f])
                continue;
            fsLast[(size_t) f] = state;
            rt->footswitches[(size_t) f].apply (state, current);
        }
        for (int e = 0; e < RigShape::numPedals; ++e)
        {
            const float position = controls.pedals[(size_t) e];
            if (! (std::abs (position - pedalLast[(size_t) e]) > 0.0001f))
                continue;
            pedalLast[(size_t) e] = position;
            for (const auto& exp : rt->exps[(size_t) e])
                applyPedal (exp, position);
        }
    }

    // The snapshot's scratch buffers hold one chunk; the processor's buffer may be longer.
    const int chunkLimit = rt->laneB.getNumSamples();
    for (int start = 0; start < numSamples; start += chunkLimit)
    {
        const int length = std::min (chunkLimit, numSamples - start);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, start, length);
        runInputGate (rig.gate, gateState, rig.sampleRate, chunk.getWritePointer (0), chunk.getWritePointer (1), length);
        rt->runPath (rt->paths[0], chunk, length, info);
        rt->runPath (rt->paths[1], chunk, length, info);
        runOutputStage (outputMatrix (rig.output), lastOutputMatrix, chunk.getWritePointer (0),
                        chunk.getWritePointer (1), length);
    }
}
} // namespace rig
