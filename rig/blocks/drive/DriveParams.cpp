/*
 * Builds the control list of each drive and boost: ids, labels, ranges, starting values and
 * choices. The blocks read controls by index, so the order of a list is part of its contract with
 * the `driveParam` constants, and moving or inserting an entry means changing those too. Each list
 * ends with the channels parameter, which leaves the drive's own controls counting from 0.
 */
#include "rig/blocks/drive/DriveParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
// Starts with channel 1 on and channel 2 off. The ids `gain1` and `gain2` look like a pair, but
// the first is a switch and the second a knob.
std::vector<ParamSpec> wandererParams()
{
    return {
        toggle ("on1", "Canal 1 (leve)", 1),
        param ("vol1", "Volume 1", 0, 10, 5, 0, "knob"),
        param ("drive1", "Drive 1", 0, 10, 4, 0, "knob"),
        param ("tone1", "Tone 1", 0, 10, 5, 0, "knob"),
        toggle ("gain1", "Gain 1 (alto)", 0),
        toggle ("on2", "Canal 2 (encorpado)", 0),
        param ("vol2", "Volume 2", 0, 10, 5, 0, "knob"),
        param ("gain2", "Gain 2", 0, 10, 3, 0, "knob"),
        param ("treble2", "Treble 2", 0, 10, 5, 0, "knob"),
        toggle ("plus2", "+/- (canal 2)", 0),
        choice ("order", "Ordem", 0, { "Canal 1 > 2", "Canal 2 > 1" }),
        channelsParam (false),
    };
}

// `cutName` changes only the label of the last switch. Its id stays `cut` and its position stays
// 5, so code that reads the control does not depend on the label.
std::vector<ParamSpec> kiltParams (const juce::String& cutName)
{
    return {
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        param ("gain", "Gain", 0, 10, 4, 0, "knob"),
        param ("tone", "Tone", 0, 10, 5, 0, "knob"),
        toggle ("g1", "G1 (overdrive)", 0),
        toggle ("g2", "G2 (fuzz)", 0),
        toggle ("cut", cutName, 0),
        channelsParam (false),
    };
}

// Treble comes before bass here. Both start at 5, where the shelves have 0 dB of gain, and each
// step away from it is worth 3 dB.
std::vector<ParamSpec> bensonParams()
{
    return {
        param ("gain", "Gain", 0, 10, 4, 0, "knob"),
        param ("treble", "Treble", 0, 10, 5, 0, "knob"),
        param ("bass", "Bass", 0, 10, 5, 0, "knob"),
        param ("master", "Master", 0, 10, 5, 0, "knob"),
        channelsParam (false),
    };
}

std::vector<ParamSpec> gloryParams()
{
    return {
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        param ("drive", "Drive", 0, 10, 4, 0, "knob"),
        param ("tone", "Tone", 0, 10, 5, 0, "knob"),
        toggle ("hicut", "Hi-Cut", 0),
        toggle ("gain", "Gain (alto)", 0),
        channelsParam (false),
    };
}

// The id `gain` is a two-way choice here, a switch in the list above and a knob in others, so an
// id tells the kind of control only within its own list.
std::vector<ParamSpec> moonshineParams()
{
    return {
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        param ("drive", "Drive", 0, 10, 4, 0, "knob"),
        param ("tone", "Tone", 0, 10, 5, 0, "knob"),
        param ("blend", "Clean Blend", 0, 100, 0, 0, "%"),
        choice ("gain", "Gain", 0, { "+", "-" }),
        channelsParam (false),
    };
}

// Blue takes positions 0 to 3 and green 4 to 7, each as switch, level, drive and tone. The hi-cut
// at 8 starts on entry 1, "Normal", and three switches for green follow at 9 to 11.
std::vector<ParamSpec> proteinParams()
{
    return {
        toggle ("blueon", "Blue", 1),
        param ("bluelevel", "Blue Level", 0, 10, 5, 0, "knob"),
        param ("bluedrive", "Blue Drive", 0, 10, 4, 0, "knob"),
        param ("bluetone", "Blue Tone", 0, 10, 5, 0, "knob"),
        toggle ("greenon", "Green", 0),
        param ("greenlevel", "Green Level", 0, 10, 5, 0, "knob"),
        param ("greendrive", "Green Drive", 0, 10, 4, 0, "knob"),
        param ("greentone", "Green Tone", 0, 10, 5, 0, "knob"),
        choice ("hicut", "Hi-Cut", 1, { "Bright", "Normal", "Dark" }),
        toggle ("lowcut", "Green: corte de graves", 0),
        toggle ("heavy", "Green: clipagem forte", 0),
        toggle ("asym", "Green: assimetrico", 0),
        channelsParam (false),
    };
}

std::vector<ParamSpec> sparkBoostParams()
{
    return { param ("boost", "Boost", 0, 10, 5, 0, "knob"), channelsParam (false) };
}

// `plus3` starts on, so the untouched pedal boosts by 11.5 dB, not by the 8.5 dB of the knob
// alone.
std::vector<ParamSpec> epBoostParams()
{
    return {
        param ("gain", "Gain", 0, 10, 5, 0, "knob"),
        toggle ("plus3", "+3 dB", 1),
        toggle ("bright", "Bright", 0),
        channelsParam (false),
    };
}

std::vector<ParamSpec> germaniumBoostParams()
{
    return { param ("volume", "Volume", 0, 10, 5, 0, "knob"), channelsParam (false) };
}

// The order of the modes matters: `Katana::update` takes entry 1 as high gain, so swapping the
// names would leave each label on the other sound.
std::vector<ParamSpec> katanaBoostParams()
{
    return {
        param ("level", "Level", 0, 10, 5, 0, "knob"),
        choice ("mode", "Modo", 0, { "Clean", "High Gain" }),
        channelsParam (false),
    };
}
} // namespace rig
