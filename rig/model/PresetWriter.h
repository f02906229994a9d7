#pragma once

#include "rig/model/Rig.h"

namespace rig
{
/** The whole rig as a preset object, which `readPreset` reads back to the same rig. Message thread. */
juce::var writePreset (const Rig& rig);
} // namespace rig
