/*
 * Builds the cabinet blocks' parameter lists, whose order must match the `impulseParam` and
 * `cabParam` enums that index them.
 */
#include "rig/blocks/cabinet/CabinetParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
std::vector<ParamSpec> impulseResponseParams()
{
    return {
        param ("lowcut", "Low cut", 20, 500, 80, 100, "Hz"),
        param ("highcut", "High cut", 2000, 20000, 12000, 8000, "Hz"),
        param ("level", "Nivel", -24, 12, 0, 0, "dB"),
        param ("mix", "Mix", 0, 100, 100, 0, "%"),
    };
}

// Level is entry 4 here but entry 2 in the list above, so the two enums are not interchangeable.
std::vector<ParamSpec> cabParams()
{
    return {
        param ("mic", "Posicao do mic", 0, 100, 30, 0, "%"),
        param ("dist", "Distancia mic", 0, 100, 25, 0, "%"),
        param ("lowcut", "Low cut", 20, 500, 70, 100, "Hz"),
        param ("highcut", "High cut", 2000, 20000, 12000, 8000, "Hz"),
        param ("level", "Nivel", -24, 12, 0, 0, "dB"),
    };
}
} // namespace rig
