/*
 * Turns an old block type and subtype into a target type, pairs of parameter ids and fixed values
 * for the target. Each call starts from an empty map, and the branch that matches the type name
 * fills it. A true result has two forms: a target type, or, for a type with no counterpart, only a
 * display name in removedName. A false result means the type name is unknown, and the map is left
 * empty.
 */
#include "rig/model/LegacyMap.h"

namespace rig
{
namespace
{
    /** The entry of `ids` at the subtype, clamped to the list. */
    const char* bySubtype (int subtype, std::initializer_list<const char*> ids)
    {
        // With six ids, subtype 9 takes index 5 and subtype -1 takes index 0. The list must not be
        // empty. The returned pointer outlives it, since the ids are string literals.
        const auto last = (int) ids.size() - 1;
        return ids.begin()[juce::jlimit (0, last, subtype)];
    }
} // namespace

bool legacyFor (const juce::String& oldType, int s, LegacyMap& map)
{
    map = {};
    if (oldType == "delay")
    {
        // Subtypes 0, 1 and 5 share a target; only 1 also gets fixed filter and grit values.
        map.targetType = bySubtype (s, { "dly_digital", "dly_digital", "dly_pingpong", "dly_dual", "dly_reverse", "dly_digital" });
        map.paramMap = { { "time", "time" }, { "feedback", "repeats" }, { "mix", "mix" } };
        if (s == 1)
            map.fixed = { { "filter", 50.0f }, { "grit", 20.0f } };
    }
    else if (oldType == "tape")
    {
        map.targetType = "dly_tape";
        map.paramMap = { { "time", "time" }, { "repeats", "repeats" }, { "mix", "mix" }, { "age", "age" } };
    }
    else if (oldType == "reverb")
    {
        map.targetType = bySubtype (s, { "rev_room", "rev_hall", "rev_plate", "rev_cloud", "rev_shimmer", "rev_hall" });
        map.paramMap = { { "decay", "decay" }, { "predelay", "predelay" }, { "mix", "mix" } };
    }
    else if (oldType == "spring")
    {
        map.targetType = "rev_spring";
        map.paramMap = { { "decay", "decay" }, { "mix", "mix" } };
    }
    else if (oldType == "comp")
    {
        // No parameters are paired, so only the type carries over.
        map.targetType = "comp_fet";
    }
    else if (oldType == "eq")
    {
        map.targetType = "eq_param";
        map.paramMap = { { "lowcut", "lowcut" }, { "highcut", "highcut" }, { "level", "level" } };
    }
    else if (oldType == "geq")
    {
        map.targetType = "eq_10";
        map.paramMap = { { "level", "level" } };
    }
    else if (oldType == "cuts")
    {
        map.targetType = "eq_param";
        map.paramMap = { { "lowcut", "lowcut" }, { "highcut", "highcut" } };
    }
    else if (oldType == "util")
    {
        map.targetType = "util_volume";
        map.paramMap = { { "pan", "pan" }, { "width", "width" } };
    }
    else if (oldType == "volume")
    {
        map.targetType = "util_volume";
        map.paramMap = { { "position", "volume" } };
    }
    else if (oldType == "drive")
    {
        // A subtype above 4 becomes od_benson, and only 2 and 3 fix a value.
        map.targetType = bySubtype (s, { "boost_ep", "od_glory", "od_kiltv2", "od_kilt10", "od_benson" });
        if (s == 2)
            map.fixed = { { "g1", 1.0f } };
        else if (s == 3)
            map.fixed = { { "g2", 1.0f } };
    }
    else if (oldType == "chorus")
    {
        map.targetType = "mod_supreme";
    }
    else if (oldType == "vibrato")
    {
        map.targetType = "mod_juliet";
        map.paramMap = { { "rate", "rate" }, { "depth", "depth" } };
        // Shares its target with vibe, which fixes dcv at 75 and pairs no depth.
        map.fixed = { { "dcv", 100.0f } };
    }
    else if (oldType == "vibe")
    {
        map.targetType = "mod_juliet";
        map.paramMap = { { "rate", "rate" } };
        map.fixed = { { "dcv", 75.0f } };
    }
    else if (oldType == "rotary")
    {
        map.targetType = "mod_rotary";
    }
    else if (oldType == "tremolo")
    {
        map.targetType = s == 2 ? "mod_monolith" : "mod_basictrem";
        map.paramMap = { { "rate", "rate" }, { "depth", "depth" } };
        if (s == 1)
            map.fixed = { { "spread", 100.0f }, { "canais", 1.0f } };
        else if (s == 2)
            map.fixed = { { "mode", 1.0f } };
    }
    else if (oldType == "pitch")
    {
        // Subtype 2 pairs the position, 3 fixes the mode instead, and 4 or more gets the type
        // alone.
        map.targetType = s >= 2 ? "pitch_whammy" : "pitch_micro";
        if (s == 2)
            map.paramMap = { { "position", "position" } };
        if (s == 3)
            map.fixed = { { "mode", 19.0f } };
    }
    else if (oldType == "doubler")
    {
        map.targetType = "pitch_whammy";
        map.paramMap = { { "mix", "mix" } };
        map.fixed = { { "mode", 19.0f }, { "position", 100.0f } };
    }
    else
    {
        // Names listed here end in true with targetType unset, so a caller must look at
        // removedName before using the target.
        static const std::pair<const char*, const char*> removed[] = {
            { "flanger", "Flanger" }, { "phaser", "Phaser" },        { "wah", "Wah" },
            { "envfilter", "Envelope Filter" }, { "crusher", "Bit Crusher" }, { "ringmod", "Ring Modulator" },
        };
        for (const auto& [id, displayName] : removed)
        {
            if (oldType == id)
            {
                map.removedName = displayName;
                return true;
            }
        }
        return false;
    }
    return true;
}
} // namespace rig
