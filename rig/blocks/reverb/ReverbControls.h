#pragma once

#include "rig/model/BlockType.h"

namespace rig
{
/** Where a reverb entry keeps the controls every reverb shares: "decay", "predelay", "mix", "tone", "mod", "lowend". */
struct ReverbControls
{
    explicit ReverbControls (const BlockType& blockType)
        : decay (blockType.paramIndex ("decay")),
          predelay (blockType.paramIndex ("predelay")),
          mix (blockType.paramIndex ("mix")),
          tone (blockType.paramIndex ("tone")),
          mod (blockType.paramIndex ("mod")),
          lowEnd (blockType.paramIndex ("lowend"))
    {
    }

    const int decay, predelay, mix, tone, mod, lowEnd;
};
} // namespace rig
