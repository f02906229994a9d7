#pragma once

#include "rig/model/Rig.h"

namespace testcat
{
/** A rig that uses every part of the runtime: regions with every split type, lane delays, tail and self-bypass blocks. */
inline void buildBusyRig (rig::Rig& rig)
{
    rig.addBlock ({ 0, 0, 0 }, "test_gain");
    rig.addBlock ({ 0, 0, 1 }, "test_lat64");
    rig.addBlock ({ 0, 1, 1 }, "test_lat32");
    rig.addBlock ({ 0, 1, 2 }, "test_tail");
    rig.addBlock ({ 0, 0, 4 }, "test_selfbypass");
    rig.addBlock ({ 1, 0, 0 }, "test_plain");
    rig.addBlock ({ 1, 1, 3 }, "test_gain");
    rig.addBlock ({ 1, 0, 7 }, "test_tail");
    rig.pathMix (1).splitType.set (3);
    rig.setFootswitchFunctions (0, { 1, 4 }, { { 2, "", 0, 1 }, { 1, "mix", 0, 100 } });
    rig.assignFootswitch (1, 7);
    rig.assignExpression (0, 1, "freq", 0.0f, 1.0f);
    rig.assignExpression (1, 7, "gain", 1.0f, 0.0f);
    for (auto* block : rig.allBlocks())
        for (int s = 0; s < 6; ++s)
            block->setSceneOn (s, (block->uid() + s) % 3 != 0);
}

/** Moves every control the player has, so that successive buffers switch scenes, footswitches and pedals. */
inline void moveControls (rig::Rig& rig, rig::Rig::Controls& controls, int step)
{
    controls.scene = (step / 7) % 6;
    controls.footswitches[0] = (step / 3) % 2 == 0;
    controls.footswitches[1] = (step / 5) % 2 == 0;
    controls.pedals[0] = (float) (step % 50) / 50.0f;
    controls.pedals[1] = 1.0f - controls.pedals[0];
    rig.pathMix (0).splitType.set ((step / 11) % 4);
    rig.pathMix (1).crossover.set (200.0f + (float) (step % 13) * 100.0f);
    rig.pathMix (0).levelB.set ((float) (step % 9) - 6.0f);
    rig.pathMix (0).panA.set ((float) (step % 5) * 0.5f - 1.0f);
}
} // namespace testcat
