/*
 * Builds the knob list of each amplifier as a fresh vector per call. An entry's place in the list
 * is the index its `ampParam` enum gives it, so an entry added, removed or moved here needs the
 * same change in that enum.
 */
#include "rig/blocks/amp/AmpParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
std::vector<ParamSpec> britAmpParams()
{
    return {
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        param ("treble", "Agudos", 0, 10, 6, 0, "knob"),
        param ("bass", "Graves", 0, 10, 5, 0, "knob"),
        param ("cut", "Corte", 0, 10, 3, 0, "knob"),
        param ("master", "Master", 0, 10, 7, 0, "knob"),
        param ("level", "Nivel", -24, 12, 0, 0, "dB"),
    };
}

std::vector<ParamSpec> twinAmpParams()
{
    return {
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        toggle ("bright", "Bright", 1),
        param ("treble", "Agudos", 0, 10, 6, 0, "knob"),
        param ("middle", "Medios", 0, 10, 5, 0, "knob"),
        param ("bass", "Graves", 0, 10, 4, 0, "knob"),
        param ("master", "Master", 0, 10, 7, 0, "knob"),
        param ("level", "Nivel", -24, 12, 0, 0, "dB"),
    };
}
} // namespace rig
