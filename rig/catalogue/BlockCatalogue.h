#pragma once

#include "rig/model/BlockType.h"

namespace rig
{
/** The vibe's complete entry, factory included. */
BlockType describeJuliet();
} // namespace rig
