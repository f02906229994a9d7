/*
 * Builds the parameter lists of the modulation and pitch entries, a new vector on each call for
 * the catalogue to move into its entry. The rows are positional, since blocks read their values by
 * index, and the same id may stand at another index or carry another range in the next list. Each
 * list ends with the row from `channelsParam`: the vibe, the rotary and the chorus pass true, the
 * tremolos and the pitch types false.
 */
#include "rig/catalogue/ModulationParams.h"

#include "rig/catalogue/ParamBuilders.h"

namespace rig
{
// The vibe's "sync" and the harmonic tremolo's "div" are lists of their own, not the delays' divisions.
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

// Not interchangeable with `monolithTremParams`: "rate" is index 0 and "depth" 1 here, the other
// way round there. The third "shape" is "Aleatoria" here but "Rampa" there, so a shape number
// means something only together with its type.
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

// "speed" is index 0 here and 2 in `rotaryParams`, though both rows have the same range.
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

std::vector<ParamSpec> octaverParams()
{
    return {
        param ("dry", "Dry", 0, 100, 100, 0, "%"),
        param ("sub", "Sub Octave", 0, 100, 50, 0, "%"),
        param ("up", "Octave Up", 0, 100, 50, 0, "%"),
        channelsParam (false),
    };
}

// Counted from zero, choice 10 is "+1 oitava". The intervals rise through the list without a
// unison: "-2a" is 5 and "+2a" is 6.
std::vector<ParamSpec> pitchJumpParams()
{
    return {
        choice ("interval", "Intervalo", 10,
                { "-2 oitavas", "-1 oitava", "-5a", "-4a", "-3a", "-2a", "+2a", "+3a", "+4a", "+5a", "+1 oitava",
                  "+2 oitavas" }),
        param ("time", "Time", 0.01f, 2, 0.15f, 0.3f, "s"),
        param ("return", "Return", 0.01f, 2, 0.25f, 0.3f, "s"),
        param ("mix", "Mix", 0, 100, 100, 0, "%"),
        choice ("mode", "Modo", 0, { "Trava", "Ricochete" }),
        choice ("engine", "Tipo", 0, { "Classic", "Chords" }),
        channelsParam (false),
    };
}

// Here "mode" picks the interval, while in `pitchJumpParams` it picks "Trava" or "Ricochete" and
// the interval has its own row. The order differs too: "+1 oitava" is choice 1 here and 10 there,
// so the two lists need separate tables of intervals.
std::vector<ParamSpec> pitchPedalParams()
{
    return {
        choice ("mode", "Modo", 1,
                { "+2 oitavas", "+1 oitava", "+5a", "+4a", "-2a", "-4a", "-5a", "-1 oitava", "-2 oitavas", "Dive bomb",
                  "Harmony -oit/+oit", "Harmony -5a/-4a", "Harmony -4a/-3a", "Harmony +5a/+7a", "Harmony +5a/+6a",
                  "Harmony +4a/+5a", "Harmony +3a/+4a", "Harmony +3m/+3a", "Harmony +2a/+3a", "Detune raso",
                  "Detune fundo" }),
        param ("position", "Posicao do pedal", 0, 100, 0, 0, "%"),
        param ("mix", "Mix", 0, 100, 100, 0, "%"),
        choice ("engine", "Tipo", 0, { "Classic", "Chords" }),
        channelsParam (false),
    };
}
} // namespace rig
