#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// Parameter lists of the overdrives and boosts; every one ends with "canais" defaulting to mono.
namespace rig
{
std::vector<ParamSpec> wandererParams();
/** The two multi drives' list; they differ only in the display name of the "cut" switch. */
std::vector<ParamSpec> kiltParams (const juce::String& cutName);
std::vector<ParamSpec> bensonParams();
std::vector<ParamSpec> gloryParams();
std::vector<ParamSpec> moonshineParams();
std::vector<ParamSpec> proteinParams();
std::vector<ParamSpec> sparkBoostParams();
std::vector<ParamSpec> epBoostParams();
std::vector<ParamSpec> germaniumBoostParams();
std::vector<ParamSpec> katanaBoostParams();
} // namespace rig
