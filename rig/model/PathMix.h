#pragma once

#include "rig/model/RigSettings.h"

#include <atomic>

namespace rig
{
/** Split and merge settings of one path's parallel region: written on the message thread, read live by the audio
    thread. */
struct PathMix
{
    std::atomic<float> levelA { rigSetting::levelA.def };
    std::atomic<float> levelB { rigSetting::levelB.def };
    std::atomic<float> panA { rigSetting::panA.def };
    std::atomic<float> panB { rigSetting::panB.def };
    std::atomic<bool> phaseB { rigSetting::phaseB.defaultOn() };
    std::atomic<bool> muteA { rigSetting::muteA.defaultOn() };
    std::atomic<bool> muteB { rigSetting::muteB.defaultOn() };
    std::atomic<int> splitType { rigSetting::splitType.defaultChoice() };
    std::atomic<float> balance { rigSetting::splitBalance.def };
    std::atomic<bool> toB { rigSetting::toB.defaultOn() };
    std::atomic<float> crossover { rigSetting::crossover.def };
};
} // namespace rig
