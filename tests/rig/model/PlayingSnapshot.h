#pragma once

#include "rig/model/Rig.h"
#include "rig/model/RigRuntime.h"

namespace testcat
{
/** The snapshot the rig plays now, for a check on the thread that edits the rig while no audio thread runs. */
inline const rig::RigRuntime& playingSnapshot (const rig::Rig& rig)
{
    return rig.querySnapshot ([] (const rig::RigRuntime& snapshot) -> const rig::RigRuntime& { return snapshot; });
}
} // namespace testcat
