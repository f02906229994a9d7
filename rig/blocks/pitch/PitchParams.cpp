/*
 * Builds the three parameter lists of the pitch blocks. The order of the entries is a contract:
 * the blocks read them by the positions in pitchParam, so moving or inserting an entry needs the
 * same change there.
 */
#include "rig/blocks/pitch/PitchParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
std::vector<ParamSpec> octaverParams()
{
    return {
        param ("dry", "Dry", 0, 100, 100, 0, "%"),
        param ("sub", "Sub Octave", 0, 100, 50, 0, "%"),
        param ("up", "Octave Up", 0, 100, 50, 0, "%"),
        channelsParam (false),
    };
}

std::vector<ParamSpec> pitchJumpParams()
{
    // The interval names pair by position with intervalSemis in Ricochet.cpp: "-3a", at index 4,
    // plays -4 semitones.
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

std::vector<ParamSpec> pitchPedalParams()
{
    // Each mode name pairs by position with a row of whammyModes in PitchPedal.cpp: "Harmony
    // +5a/+7a", at index 13, runs from 7 to 11 semitones.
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
