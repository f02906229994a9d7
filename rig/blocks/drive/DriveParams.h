#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

// Parameter lists of the overdrives and boosts; every one ends with "canais" defaulting to mono.
namespace rig
{
/** Where each drive and boost finds its controls in its list; the drive tests check every name here. */
namespace driveParam
{
    namespace wanderer { enum : int { on1, vol1, drive1, tone1, gain1, on2, vol2, gain2, treble2, plus2, order }; }
    namespace kilt { enum : int { volume, gain, tone, g1, g2, cut }; }
    namespace benson { enum : int { gain, treble, bass, master }; }
    namespace glory { enum : int { volume, drive, tone, hicut, gain }; }
    namespace moonshine { enum : int { volume, drive, tone, blend, gain }; }
    namespace protein
    {
        enum : int { blueOn, blueLevel, blueDrive, blueTone, greenOn, greenLevel, greenDrive, greenTone, hiCut, lowCut,
                     heavy, asym };
    }
    namespace spark { enum : int { boost }; }
    namespace ep { enum : int { gain, plus3, bright }; }
    namespace germanium { enum : int { volume }; }
    namespace katana { enum : int { level, mode }; }
} // namespace driveParam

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
