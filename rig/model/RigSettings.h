#pragma once

namespace rig
{
/** A rig-level setting as a preset stores it: its key in the preset's object, its range and its default. */
struct RigSetting
{
    const char* key;
    float min, max, def;

    constexpr bool defaultOn() const { return def != 0.0f; }
    constexpr int defaultChoice() const { return (int) def; }
};

/**
    The one table of the rig's own settings: the rig's members start from these defaults, `Rig::clear` returns
    to them, and the preset reader and writer use their keys and ranges. Switches range 0 to 1; choices are
    stored as whole numbers and kept as read. An entry without a key is never stored in a preset.
*/
namespace rigSetting
{
    // "input": the input gate.
    inline constexpr RigSetting gateOn { "gate", 0, 1, 0 };
    inline constexpr RigSetting gateThreshold { "threshold", -100, 0, -60 };
    inline constexpr RigSetting gateRelease { "release", 0, 10000, 100 };
    inline constexpr RigSetting gateRange { "range", -100, 0, -80 };

    // "output": the output stage.
    inline constexpr RigSetting outRouteL { "routeL", 0, 0, 0 };
    inline constexpr RigSetting outRouteR { "routeR", 0, 0, 1 };
    inline constexpr RigSetting outBalance { "balance", -1, 1, 0 };
    inline constexpr RigSetting outWidth { "width", 0, 200, 100 };
    inline constexpr RigSetting outLevel { "level", -100, 24, 0 };
    inline constexpr RigSetting outInvertL { "invertL", 0, 1, 0 };
    inline constexpr RigSetting outInvertR { "invertR", 0, 1, 0 };
    // How the player listens at this moment, not part of the preset's sound.
    inline constexpr RigSetting outMonoListen { nullptr, 0, 1, 0 };

    // Each of "paths": the split and merge of its parallel region.
    inline constexpr RigSetting levelA { "levelA", -100, 24, 0 };
    inline constexpr RigSetting levelB { "levelB", -100, 24, 0 };
    inline constexpr RigSetting panA { "panA", -1, 1, 0 };
    inline constexpr RigSetting panB { "panB", -1, 1, 0 };
    inline constexpr RigSetting phaseB { "phaseB", 0, 1, 0 };
    inline constexpr RigSetting muteA { "muteA", 0, 1, 0 };
    inline constexpr RigSetting muteB { "muteB", 0, 1, 0 };
    inline constexpr RigSetting splitType { "splitType", 0, 0, 0 };
    inline constexpr RigSetting splitBalance { "balance", -1, 1, 0 };
    inline constexpr RigSetting toB { "toB", 0, 1, 0 };
    inline constexpr RigSetting crossover { "crossover", 40, 12000, 500 };
} // namespace rigSetting
} // namespace rig
