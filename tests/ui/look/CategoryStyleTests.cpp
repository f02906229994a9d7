/*
 * Pins the accent colour and glyph key that a block category resolves to, then checks blocks made
 * by the registry: an unloaded capture gets a look of its own, while a delay block matches
 * category 3. Categories are plain integers, and -1 and 12, just outside the valid range, must
 * give the same look as category 11.
 */
#include "ui/look/CategoryStyle.h"
#include "ui/look/Glyphs.h"

#include "rig/catalogue/BlockCatalogue.h"
#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"

#include <gtest/gtest.h>

TEST (CategoryStyle, EveryCategoryHasAnAccentAndADrawnGlyph)
{
    struct Case
    {
        int category;
        juce::uint32 accent;
        const char* glyph;
    };
    const Case cases[] = { { 0, 0xfff2483e, "amp" },   { 1, 0xfff2483e, "cap_default" }, { 3, 0xff36d9e0, "delay" },
                           { 6, 0xff6a5cff, "ir" },     { 9, 0xfff5c400, "pitch" },       { 11, 0xff8e8e93, "util" },
                           { -1, 0xff8e8e93, "util" }, { 12, 0xff8e8e93, "util" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.category);
        EXPECT_EQ (ui::categoryAccent (c.category).getARGB(), c.accent);
        EXPECT_EQ (ui::categoryGlyph (c.category), c.glyph);
    }
    // The table above only samples the range; here all twelve keys must exist in the glyph table,
    // whatever accent goes with them.
    for (int category = 0; category < 12; ++category)
        EXPECT_EQ (ui::glyphs().count (ui::categoryGlyph (category)), 1u) << category;
}

TEST (CategoryStyle, ACaptureIsDrawnByWhatItCapturedOtherBlocksByCategory)
{
    const auto capture = rig::BlockRegistry::find ("nam")->create();
    // A capture with nothing loaded has no kind yet: the variant clamps to the default look.
    EXPECT_EQ (ui::blockGlyph (*capture), "cap_default");
    EXPECT_EQ (ui::blockAccent (*capture).getARGB(), 0xffe5e5eau);

    const auto delay = rig::BlockRegistry::find ("dly_digital")->create();
    EXPECT_EQ (ui::blockGlyph (*delay), "delay");
    EXPECT_EQ (ui::blockAccent (*delay).getARGB(), 0xff36d9e0u);
}
