/*
 * Builds the ordered parameter lists of the three compressors, with each control's id, label,
 * range and unit. SpSqueeze and OptoLa read their values by position through the compParam enums,
 * so moving or inserting an entry needs the matching enum changed too.
 */
#include "rig/blocks/dynamics/CompressorParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
std::vector<ParamSpec> squeezeCompParams()
{
    // The channels entry has no place in the compParam enums; being last, it shifts no other
    // index.
    return {
        param ("volume", "Volume", 0, 10, 5, 0, "knob"),
        param ("blend", "Blend", 0, 100, 70, 0, "%"),
        choice ("comp", "Compressao", 1, { "Lo", "Mid", "Hi" }),
        choice ("attack", "Ataque", 0, { "Rapido", "Lento" }),
        channelsParam (false),
    };
}

std::vector<ParamSpec> fetCompParams()
{
    // The FET's attack and release knobs are numbered 1 to 7, as on the hardware.
    return {
        param ("input", "Input", 0, 10, 3, 0, "knob"),
        param ("output", "Output", 0, 10, 5, 0, "knob"),
        param ("attack", "Attack", 1, 7, 4, 0, "knob"),
        param ("release", "Release", 1, 7, 5, 0, "knob"),
        choice ("ratio", "Ratio", 0, { "4:1", "8:1", "12:1", "20:1", "Todos" }),
        param ("dry", "Dry", 0, 100, 0, 0, "%"),
        channelsParam (false),
    };
}

std::vector<ParamSpec> optoCompParams()
{
    return {
        param ("peak", "Peak Reduction", 0, 100, 45, 0, ""),
        param ("gain", "Gain", 0, 100, 50, 0, ""),
        choice ("mode", "Modo", 0, { "Compress", "Limit" }),
        param ("mix", "Mix", 0, 100, 100, 0, "%"),
        channelsParam (false),
    };
}
} // namespace rig
