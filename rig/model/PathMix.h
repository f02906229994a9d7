#pragma once

#include "rig/model/LiveSetting.h"

#include <initializer_list>

namespace rig
{
/** Split and merge settings of one path's parallel region: written on the message thread, read live by the audio
    thread. */
struct PathMix
{
    LiveSetting<float> levelA { rigSetting::levelA };
    LiveSetting<float> levelB { rigSetting::levelB };
    LiveSetting<float> panA { rigSetting::panA };
    LiveSetting<float> panB { rigSetting::panB };
    LiveSetting<bool> phaseB { rigSetting::phaseB };
    LiveSetting<bool> muteA { rigSetting::muteA };
    LiveSetting<bool> muteB { rigSetting::muteB };
    LiveSetting<int> splitType { rigSetting::splitType };
    LiveSetting<float> balance { rigSetting::splitBalance };
    LiveSetting<bool> toB { rigSetting::toB };
    LiveSetting<float> crossover { rigSetting::crossover };

    /** Every setting back to its default. */
    void reset() noexcept
    {
        for (auto* level : { &levelA, &levelB, &panA, &panB, &balance, &crossover })
            level->reset();
        for (auto* on : { &phaseB, &muteA, &muteB, &toB })
            on->reset();
        splitType.reset();
    }
};
} // namespace rig
