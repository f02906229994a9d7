/*
 * Checks the block catalogue as a whole: lookup by id, category counts and flags, the conventions
 * of the parameter lists, and the blocks that the factories build. The tests walk the one list
 * that BlockRegistry::all returns and compare entries by address, so find and Block::type must
 * lead back to that same list and not to copies. Counts and id sets are written out here, which
 * means that adding a type, or changing its category, flags or channel default, needs a matching
 * edit in this file.
 */
#include "rig/catalogue/BlockFactory.h"
#include "rig/model/BlockRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

namespace
{
const auto& types() { return rig::BlockRegistry::all(); }

// Exactly these types have no "canais" parameter; a type outside this set must have one.
const std::set<std::string> withoutChannels { "nam", "ir", "amp_brit", "amp_twin", "cab_brit", "cab_twin" };
// These types start with "canais" at 1, stereo, and the others that have the parameter start at 0,
// mono. Every delay and reverb is in the set.
const std::set<std::string> stereoByDefault { "dly_digital", "dly_dual",    "dly_tape",   "dly_swell",   "dly_reverse",
                                              "dly_pingpong", "rev_cloud",  "rev_spring", "rev_plate",   "rev_hall",
                                              "rev_chamber", "rev_room",    "rev_shimmer", "rev_glitz",  "mod_juliet",
                                              "mod_rotary",  "mod_supreme", "util_volume", "util_gain", "util_freeze" };
} // namespace

TEST (BlockCatalogue, FindsEveryEntryByItsExactIdOnly)
{
    ASSERT_EQ (types().size(), 50u);
    // Repeated calls must return the same list, because the checks below compare pointers into it.
    EXPECT_EQ (&rig::BlockRegistry::all(), &types());
    EXPECT_EQ (rig::BlockRegistry::find ("nam"), &types().front());
    EXPECT_EQ (rig::BlockRegistry::find ("util_freeze"), &types().back());
    for (const auto& type : types())
        EXPECT_EQ (rig::BlockRegistry::find (type.id), &type) << type.id;

    // Near misses: wrong case, an empty id, a trailing space, a bare prefix and a display name.
    // Each must give null, not the closest entry.
    for (const char* unknown : { "NAM", "Nam", "DLY_DIGITAL", "Rev_Hall", "", "nam ", "dly", "Digital Delay" })
        EXPECT_EQ (rig::BlockRegistry::find (unknown), nullptr) << '"' << unknown << '"';
}

TEST (BlockCatalogue, CategoriesFlagsAndFileFilters)
{
    std::array<int, 12> perCategory {};
    int tails = 0;
    std::set<std::string> selfBypass, withFiles;
    for (const auto& type : types())
    {
        // at() throws for a category outside the twelve, so a thirteenth one fails the test
        // instead of counting past the array.
        ++perCategory.at ((size_t) type.category);
        tails += type.tail ? 1 : 0;
        EXPECT_EQ (type.tail, type.category == rig::Category::delay || type.category == rig::Category::reverb) << type.id;
        if (type.selfBypass)
            selfBypass.insert (type.id.toStdString());
        if (type.fileWildcard.isNotEmpty())
            withFiles.insert (type.id.toStdString() + " " + type.fileWildcard.toStdString());
    }
    // The counts follow the order of the Category values and add up to the 50 types.
    EXPECT_EQ (perCategory, (std::array<int, 12> { 2, 1, 3, 6, 5, 2, 1, 5, 11, 3, 8, 3 }));
    // Six delays and eight reverbs.
    EXPECT_EQ (tails, 14);
    EXPECT_EQ (selfBypass, (std::set<std::string> { "pitch_ricochet", "util_freeze" }));
    EXPECT_EQ (withFiles, (std::set<std::string> { "nam *.nam", "ir *.wav;*.bwf;*.aif;*.aiff;*.aifc;*.flac;*.ogg" }));
}

// The rules every parameter list keeps, whatever its type: the views, the expression pedals and the preset
// reader rely on them.
TEST (BlockCatalogue, EveryListKeepsTheParameterConventions)
{
    for (const auto& type : types())
    {
        const auto id = type.id.toStdString();
        SCOPED_TRACE (id);
        // A block has a fixed number of value slots, so a longer list would not fit.
        ASSERT_LE (type.params.size(), (size_t) rig::BlockType::maxParams);

        std::set<std::string> ids;
        for (const auto& p : type.params)
        {
            SCOPED_TRACE (p.id.toStdString());
            EXPECT_TRUE (ids.insert (p.id.toStdString()).second) << "duplicate id";
            EXPECT_LT (p.min, p.max);
            EXPECT_GE (p.def, p.min);
            EXPECT_LE (p.def, p.max);
            // A choice is stored as its index and a toggle as 0 or 1: six choices span 0 to 5, and
            // the default must be a whole number to name one of them.
            if (! p.choices.isEmpty() || p.toggle)
            {
                EXPECT_FALSE (! p.choices.isEmpty() && p.toggle);
                EXPECT_EQ (p.min, 0.0f);
                EXPECT_EQ (p.max, p.toggle ? 1.0f : (float) (p.choices.size() - 1));
                EXPECT_EQ (p.def, std::round (p.def));
                EXPECT_TRUE (p.unit.isEmpty());
            }
        }

        const auto channels = type.paramIndex ("canais");
        if (withoutChannels.count (id) > 0)
        {
            EXPECT_EQ (channels, -1);
            continue;
        }
        // A new parameter therefore goes in before "canais", not after it.
        ASSERT_EQ (channels, (int) type.params.size() - 1) << "\"canais\" must end the list";
        EXPECT_EQ (type.params.back().def, stereoByDefault.count (id) > 0 ? 1.0f : 0.0f);
    }
}

TEST (BlockCatalogue, FactoriesBuildFreshBlocksAtTheEntryDefaults)
{
    for (const auto& type : types())
    {
        SCOPED_TRACE (type.id.toStdString());
        ASSERT_TRUE (type.factory);
        const auto first = type.create();
        // Two blocks from one entry must be separate objects, or two uses of a type in a rig would
        // share their settings.
        const auto second = type.create();
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
        EXPECT_NE (first.get(), second.get());
        EXPECT_EQ (&first->type(), &type);

        // Goes through every slot, including those past the end of the list, which must read 0.
        // For "util_gain", slot 0 is 0 dB, slot 1 is "canais" at 1, and the rest are 0.
        for (size_t i = 0; i < (size_t) rig::Block::maxParams; ++i)
        {
            const float def = i < type.params.size() ? type.params[i].def : 0.0f;
            EXPECT_EQ (first->value ((int) i), def) << "slot " << i;
            // Each scene holds its own copy of the value, so a default set only in the current
            // scene would show up here.
            for (int s = 0; s < rig::Block::numScenes; ++s)
                EXPECT_EQ (first->sceneValue (s, (int) i), def) << "slot " << i;
        }
        EXPECT_TRUE (first->isOn());
        for (int s = 0; s < rig::Block::numScenes; ++s)
            EXPECT_TRUE (first->isOnInScene (s));
    }
}

// The types an old preset's blocks are translated to must all exist.
TEST (BlockCatalogue, HoldsEveryTypeTheLegacyPresetMapTargets)
{
    // The same 27 ids are the targets in the legacy map's own test cases; a new target belongs in
    // both places.
    for (const char* id : { "dly_digital", "dly_pingpong", "dly_dual", "dly_reverse", "dly_tape", "rev_room",
                            "rev_hall", "rev_plate", "rev_cloud", "rev_shimmer", "rev_spring", "comp_fet", "eq_param",
                            "eq_10", "util_volume", "boost_ep", "od_glory", "od_kiltv2", "od_kilt10", "od_benson",
                            "mod_supreme", "mod_juliet", "mod_rotary", "mod_basictrem", "mod_monolith", "pitch_micro",
                            "pitch_whammy" })
        EXPECT_NE (rig::BlockRegistry::find (id), nullptr) << id;
}
