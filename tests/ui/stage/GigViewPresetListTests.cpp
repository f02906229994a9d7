// The stage view's preset list: the rows around the current preset, its name's size, and clicks on the rows.
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::drawn;
using testing_support::GigViewTest;
using testing_support::Picture;
using ui::GigViewOverlay;

using GigViewPresetList = GigViewTest;

TEST_F (GigViewPresetList, PresetListAroundTheCurrentPreset)
{
    const auto files = savePresets (3);
    setMode (tv::Footswitches::preset);
    const auto rows = [&] (const Picture& picture) {
        return juce::StringArray { picture.textIn (presetRow (ui::GigViewPresetList::nextPreset2)), picture.textIn (presetRow (ui::GigViewPresetList::nextPreset)),
                                   picture.textIn (presetRow (ui::GigViewPresetList::currentPreset).expanded (0, 20)), picture.textIn (presetRow (ui::GigViewPresetList::previousPreset)),
                                   picture.textIn (presetRow (ui::GigViewPresetList::previousPreset2)) };
    };
    const auto empty = drawn (ui::tr ("vazio"));
    const auto start = juce::String::fromUTF8 ("\xe2\x80\x94") + drawn (ui::upper (ui::tr ("inicio da lista"))) + juce::String::fromUTF8 ("\xe2\x80\x94");

    ASSERT_TRUE (p.parts().presets.loadPreset (files[0]).isEmpty());
    EXPECT_EQ (rows (paintView()), (juce::StringArray { "01CPreset2", "01BPreset1", "01APreset0", start, "" }));

    ASSERT_TRUE (p.parts().presets.loadPreset (files[2]).isEmpty());
    auto picture = paintView();
    EXPECT_EQ (rows (picture), (juce::StringArray { "01E" + empty, "01D" + empty, "01CPreset2", "01BPreset1", "01APreset0" }));
    const auto beyond = picture.glyphsIn (presetRow (ui::GigViewPresetList::nextPreset));
    EXPECT_TRUE (beyond.back().font.isItalic());
    EXPECT_EQ (beyond.back().colour, juce::Colour (0xff55575f));

    for (const auto& file : files)
        file.deleteFile();
    p.parts().presets.rereadPresetList();
    p.parts().presets.restore ({}, juce::File());
    EXPECT_EQ (rows (paintView()), (juce::StringArray { "01B" + empty, "01A" + empty, "--Preset2", "", "" }));
}

TEST_F (GigViewPresetList, CurrentPresetNameShrinksUntilItFits)
{
    setMode (tv::Footswitches::preset);
    const float room = (float) presetRow (ui::GigViewPresetList::currentPreset).getWidth() - 260.0f;
    const auto sizeOf = [&] (const juce::String& name) {
        p.parts().rig.setName (name);
        for (const auto& glyph : paintView().glyphsIn (presetRow (ui::GigViewPresetList::currentPreset)))
            if (glyph.font.getTypefaceName() == "TV Title")
                return glyph.font.getHeight();
        return 0.0f;
    };
    const auto width = [] (const juce::String& name, float size) { return juce::Font ("TV Title", size, juce::Font::plain).getStringWidthFloat (name); };

    EXPECT_FLOAT_EQ (sizeOf ("Solo"), 96.0f);
    EXPECT_FLOAT_EQ (sizeOf (juce::String::repeatedString ("W", 40)), 40.0f) << "at 40 even when it does not fit";
    const juce::String medium ("Limpo com chorus e delay");
    const float size = sizeOf (medium);
    EXPECT_LT (size, 96.0f);
    EXPECT_GT (size, 40.0f);
    EXPECT_EQ (std::fmod (96.0f - size, 4.0f), 0.0f);
    EXPECT_LE (width (medium, size), room);
    EXPECT_GT (width (medium, size + 4.0f), room);
}

TEST_F (GigViewPresetList, PresetRowsLoadOnlyPresetsThatExist)
{
    const auto files = savePresets (3);
    setMode (tv::Footswitches::preset);
    using List = ui::GigViewPresetList;
    const struct { const char* name; List::Row row; int loaded; } rows[] = {
        { "two up", List::nextPreset2, 2 },
        { "one up", List::nextPreset, 2 },
        { "one down", List::previousPreset, 1 },
        { "two down", List::previousPreset2, 0 },
        { "current", List::currentPreset, 2 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        ASSERT_TRUE (p.parts().presets.loadPreset (files[2]).isEmpty());
        click (presetRow (r.row).getCentre());
        EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), r.loaded);
        EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
    }

    // Without a current preset the two upper rows load presets 1 and 0.
    p.parts().presets.restore ({}, juce::File());
    click (presetRow (ui::GigViewPresetList::nextPreset2).getCentre());
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 1);
    p.parts().presets.restore ({}, juce::File());
    click (presetRow (ui::GigViewPresetList::nextPreset).getCentre());
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 0);
}
} // namespace
