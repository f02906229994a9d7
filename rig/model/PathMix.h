#pragma once

#include "rig/model/LiveSetting.h"

#include <tuple>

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

    /** Every setting as a member pointer, in the order a preset stores them: the list is written down here only. */
    static constexpr auto members()
    {
        return std::make_tuple (&PathMix::levelA, &PathMix::levelB, &PathMix::panA, &PathMix::panB, &PathMix::phaseB,
                                &PathMix::muteA, &PathMix::muteB, &PathMix::splitType, &PathMix::balance, &PathMix::toB,
                                &PathMix::crossover);
    }

    /** Calls `visit` with each setting of `mix` (const or not), in the order a preset stores them. */
    template <typename Mix, typename Visit>
    static void forEach (Mix& mix, Visit&& visit)
    {
        std::apply ([&] (auto... member) { visitEach (visit, mix.*member...); }, members());
    }

    /** Gives every setting of `to` the value it has in `from`. */
    static void copy (const PathMix& from, PathMix& to) noexcept
    {
        std::apply ([&] (auto... member) { ((to.*member).set ((from.*member).get()), ...); }, members());
    }
};
} // namespace rig
