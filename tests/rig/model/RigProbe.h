#pragma once

#include "rig/model/Rig.h"

namespace rig
{
/** Puts another way of starting loads under a rig that something else built (a processor's), as a slow disk, and
    reads the uid the rig's next new block takes. */
struct RigProbe
{
    Rig& rig;

    Rig::ThreadStarter& startThread() { return rig.startThread; }
    int nextBlockUid() const { return rig.nextUid; }
};
} // namespace rig
