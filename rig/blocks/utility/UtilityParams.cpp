/*
 * Builds the parameter lists of the volume, gain and freeze blocks, whose entries are read by
 * position, so their order must match the enums in `utilityParam`.
 */
#include "rig/blocks/utility/UtilityParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
std::vector<ParamSpec> volumeParams()
{
    return withChannels ({}, {
        param ("volume", "Volume", 0, 100, 100, 0, "%"),
        choice ("taper", "Curva", 0, { "Logaritmica", "Linear" }),
        param ("pan", "Pan", -100, 100, 0, 0, "%"),
        param ("width", "Largura", 0, 200, 100, 0, "%"),
    });
}

std::vector<ParamSpec> gainParams()
{
    return withChannels ({}, { param ("gain", "Gain", -24, 24, 0, 0, "dB") });
}

std::vector<ParamSpec> freezeParams()
{
    // `FreezeBlock` reads `channels` at index 3, so that entry must directly follow these three.
    return withChannels ({}, {
        choice ("mode", "Modo", 0, { "Fast", "Slow", "Latch" }),
        param ("effect", "Effect", 0, 100, 80, 0, "%"),
        param ("dry", "Dry", 0, 100, 100, 0, "%"),
    });
}
} // namespace rig
