/*
 * Builds the control lists of the modulation blocks, one function per list. The blocks read their
 * controls by position through the modParam enums, so each list must keep the order of its enum,
 * with the channels entry after the named ones. Choice entries are positional too: their order
 * selects a shape, a division or a mode in the block's code.
 */
#include "rig/blocks/modulation/ModulationParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
// The "wave" order matches the cases in shapeFor, and "sync" matches syncBeat, where entry 0 means
// the free rate.
std::vector<ParamSpec> julietParams()
{
    return {
        param ("rate", "Rate", 0.05f, 10, 0.8f, 1, "Hz"),
        param ("depth", "Depth", 0, 100, 45, 0, "%"),
        param ("lag", "Lag", 0, 100, 30, 0, "%"),
        param ("dcv", "DCV (dry-chorus-vibrato)", 0, 100, 50, 0, "%"),
        choice ("wave", "Onda", 0, { "Seno", "Triangulo", "Aleatoria" }),
        param ("drift", "Drift", 0, 100, 0, 0, "%"),
        param ("rate2", "Rate 2", 0.05f, 10, 5, 1, "Hz"),
        toggle ("ramp", "Rampa para o Rate 2", 0),
        choice ("sync", "Tap / divisao", 0, { "Livre", "1/4", "1/4 tercina", "1/8" }),
        channelsParam (true),
    };
}

std::vector<ParamSpec> basicTremParams()
{
    return {
        param ("rate", "Rate", 0.5f, 12, 4, 3, "Hz"),
        param ("depth", "Depth", 0, 100, 60, 0, "%"),
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        choice ("shape", "Forma", 0, { "Seno", "Quadrada", "Aleatoria" }),
        param ("spread", "Espalhar (estereo)", 0, 100, 0, 0, "%"),
        channelsParam (false),
    };
}

// Depth comes before rate here, unlike in basicTremParams, so the two lists' indices cannot be
// swapped.
std::vector<ParamSpec> monolithTremParams()
{
    return {
        param ("depth", "Depth", 0, 100, 60, 0, "%"),
        param ("rate", "Rate", 0.3f, 15, 4, 3, "Hz"),
        choice ("div", "Division (tap)", 0, { "Livre", "1/4", "Tercina", "1/8", "1/16" }),
        choice ("shape", "Shape", 0, { "Seno", "Quadrada", "Rampa", "Lumps", "Aleatoria" }),
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        choice ("mode", "Modo", 0, { "Standard", "Harmonic" }),
        param ("spread", "Espalhar (estereo)", 0, 100, 0, 0, "%"),
        channelsParam (false),
    };
}

// RotaryChorus divides intensity and speed by 10, so a different range here would also change its
// rotor speeds and swings.
std::vector<ParamSpec> rotaryParams()
{
    return {
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        param ("intensity", "Intensity", 0, 10, 5, 0, "knob"),
        param ("speed", "Speed", 0, 10, 4, 0, "knob"),
        toggle ("room", "Room", 0),
        channelsParam (true),
    };
}

std::vector<ParamSpec> supremeChorusParams()
{
    return {
        param ("speed", "Speed", 0, 10, 4, 0, "knob"),
        param ("depth", "Depth", 0, 10, 5, 0, "knob"),
        param ("time", "Time", 0, 10, 4, 0, "knob"),
        param ("dimension", "Dimension", 0, 10, 3, 0, "knob"),
        toggle ("vibrato", "Vibrato", 0),
        channelsParam (true),
    };
}
} // namespace rig
