#pragma once

#include "rig/model/Rig.h"

namespace rig
{
/** Puts another way of starting loads under a rig that something else built (a processor's), as a slow disk. */
struct RigProbe
{
    Rig& rig;

    Rig::ThreadStarter& startThread() { return rig.startThread; }
};
} // namespace rig
