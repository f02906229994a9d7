#pragma once

#include "rig/bounded/ResponseFile.h"
#include "rig/model/Report.h"

namespace rig
{
/** What the player reads when a response file (a cabinet's, or a capture's WAV) is refused; empty for none. */
Report responseRefusalReport (bounded::ResponseRefusal refusal, const juce::File& file);
} // namespace rig
