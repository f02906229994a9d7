/*
 * Builds the parameter lists of the capture, impulse response, amplifier and cabinet entries. Each
 * call returns a new vector, which the catalogue moves into the entry it is making. Blocks address
 * values by index, so a row's place binds as much as its id: a row inserted in the middle shifts
 * those after it.
 */
#include "rig/catalogue/AmpParams.h"

#include "rig/catalogue/ParamBuilders.h"

namespace rig
{
std::vector<ParamSpec> captureParams()
{
    return {
        param ("in", "Ganho entrada", -24, 24, 0, 0, "dB"),
        param ("level", "Nivel", -24, 24, 0, 0, "dB"),
        toggle ("calib", "Calibrar entrada", 1),
        param ("iface", "Interface (dBu)", -10, 30, 12, 0, "dBu"),
        toggle ("norm", "Normalizar volume", 1),
        choice ("captype", "Tipo de captura", 0, { "Automatico", "Amp", "Amp + Caixa", "Pedal" }),
    };
}

// Shares its two cut ranges with `cabParams`, but "lowcut" carries 80 here and 70 there, so
// merging the rows would change one of the types.
std::vector<ParamSpec> impulseResponseParams()
{
    return {
        param ("lowcut", "Low cut", 20, 500, 80, 100, "Hz"),
        param ("highcut", "High cut", 2000, 20000, 12000, 8000, "Hz"),
        param ("level", "Nivel", -24, 12, 0, 0, "dB"),
        param ("mix", "Mix", 0, 100, 100, 0, "%"),
    };
}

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

// "bright" at index 1 moves "treble" to 2, where `britAmpParams` has it at 1: an index of one
// amplifier must not be used on the other.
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
