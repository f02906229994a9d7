#pragma once

#include "rig/model/LiveSetting.h"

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

    /** Calls `visit` with each setting of `mix` (const or not), in the order a preset stores them. */
    template <typename Mix, typename Visit>
    static void forEach (Mix& mix, Visit&& visit)
    {
        visitEach (visit, mix.levelA, mix.levelB, mix.panA, mix.panB, mix.phaseB, mix.muteA, mix.muteB, mix.splitType,
                   mix.balance, mix.toB, mix.crossover);
    }
};
} // namespace rig
