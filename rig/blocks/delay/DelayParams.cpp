/*
 * Builds the ordered parameter lists of the six delay types. Each list starts with the eight
 * entries of commonParams, and withTail then appends the type's own entries and the channel
 * choice. The order is a contract: the delays read their values by the positions in delayParam, so
 * moving or inserting an entry here without changing those enums makes a delay read the wrong
 * control. No state is kept apart from the constant table of sync names.
 */
#include "rig/blocks/delay/DelayParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
// TlDelay::syncedSeconds uses the index, not the text: 0 takes the time in milliseconds, and 1 to
// 5 pick an entry of syncBeats. Reordering the names would change the timing.
const juce::StringArray& syncChoices()
{
    static const juce::StringArray choices { "Livre", "1/4", "1/8 pontuada", "1/8", "Tercina", "1/16" };
    return choices;
}

std::vector<ParamSpec> commonParams (bool tape, float timeMs)
{
    std::vector<ParamSpec> list {
        param ("time", "Time", 60, 2500, timeMs, 450, "ms"),
        choice ("sync", "Tap / divisao", 0, syncChoices()),
        param ("repeats", "Repeats", 0, 100, 35, 0, "%"),
        param ("mix", "Mix", 0, 100, 45, 0, "%"),
    };
    // Both branches add exactly four entries, so a type's own parameters start at position 8
    // either way. The shared code relies on this overlap: in tape mode it reads Tape Age through
    // delayParam::filter.
    if (tape)
        list.insert (list.end(), {
            param ("age", "Tape Age", 0, 100, 30, 0, "%"),
            param ("bias", "Tape Bias", 0, 100, 25, 0, "%"),
            param ("crinkle", "Crinkle", 0, 100, 10, 0, "%"),
            param ("wow", "Wow & Flutter", 0, 100, 30, 0, "%"),
        });
    else
        list.insert (list.end(), {
            param ("filter", "Filter", 0, 100, 0, 0, "%"),
            param ("grit", "Grit", 0, 100, 0, 0, "%"),
            param ("speed", "Speed", 0.05f, 10, 0.6f, 1, "Hz"),
            param ("depth", "Depth", 0, 100, 0, 0, "%"),
        });
    return list;
}

ParamSpec smearParam()
{
    return param ("smear", "Smear", 0, 100, 0, 0, "%");
}

// At the lowest setting, 20 Hz, the low cut is bypassed altogether, because TlDelay::updateFilters
// switches it on only above 20.5 Hz.
ParamSpec highPassParam()
{
    return param ("highpass", "High Pass", 20, 800, 20, 120, "Hz");
}

std::vector<ParamSpec> withTail (std::vector<ParamSpec> base, std::initializer_list<ParamSpec> extra)
{
    return withChannels (std::move (base), extra);
}

std::vector<ParamSpec> digitalDelayParams()
{
    return withTail (commonParams (false, 450),
                     { smearParam(), highPassParam(), param ("dynamics", "Repeat Dynamics", 0, 100, 0, 0, "%") });
}

// The seventeen ratio names must stay in step with ratioValue in DualDelay.cpp, which is indexed
// by the chosen position: index 10 is "3/2" here and 3.0 / 2 there.
std::vector<ParamSpec> dualDelayParams()
{
    // "ratio" sets the second time as a multiple of the first.
    return withTail (commonParams (false, 400),
                     {
                         choice ("ratio", "Time 2 (x Time)", 10,
                                 { "1/8", "1/6", "1/4", "1/3", "3/8", "1/2", "2/3", "3/4", "1/1", "4/3", "3/2", "2/1",
                                   "3/1", "4/1", "5/1", "6/1", "7/1" }),
                         param ("repeats2", "Repeats 2", 0, 100, 35, 0, "%"),
                         toggle ("rep2track", "Repeats 2 segue o 1", 1),
                         param ("mix2", "Mix 2", 0, 100, 75, 0, "%"),
                         toggle ("mix2track", "Mix 2 segue o 1", 1),
                         highPassParam(),
                         choice ("config", "Configuracao", 1, { "Serie", "Paralelo" }),
                     });
}

std::vector<ParamSpec> tapeDelayParams()
{
    return withTail (commonParams (true, 450),
                     {
                         param ("lowend", "Low End", 0, 100, 15, 0, "%"),
                         choice ("tapespeed", "Velocidade da fita", 0, { "Normal", "Fast" }),
                     });
}

std::vector<ParamSpec> swellDelayParams()
{
    return withTail (commonParams (false, 450),
                     { param ("rise", "Rise Time", 0.1f, 4, 0.6f, 0.8f, "s"), smearParam(), highPassParam() });
}

std::vector<ParamSpec> reverseDelayParams()
{
    return withTail (commonParams (false, 600), { smearParam(), highPassParam() });
}

std::vector<ParamSpec> pingPongDelayParams()
{
    return withTail (commonParams (false, 375),
                     {
                         choice ("pattern", "Padrao", 0,
                                 { "Ping-Pong", "L-C-R", "Tercinas", "Pontuado", "Galope", "Cascata", "Eco duplo",
                                   "Espelho" }),
                         smearParam(),
                         highPassParam(),
                     });
}
} // namespace rig
