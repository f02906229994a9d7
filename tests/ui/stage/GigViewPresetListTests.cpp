// The stage view's preset list: the rows around the current preset, its name's size, and clicks on the rows.
#include "tests/rig/model/RigProbe.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/text/BlockName.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using testing_support::drawn;
using testing_support::GigViewTest;
using testing_support::Picture;
using ui::GigViewOverlay;

using GigViewPresetList = GigViewTest;

// The upper rows show the presets after the current one and the lower rows those before it. The
// test walks through three positions: the first preset, the last one, and a list emptied while its
// name is still in the rig.
TEST_F (GigViewPresetList, PresetListAroundTheCurrentPreset)
{
    const auto files = savePresets (3);
    setMode (tv::Footswitches::preset);
    // Reads the five rows from top to bottom, so the expected arrays below run from the furthest
    // next preset down to the furthest previous one. The current row is read with 20 px more above
    // and below it.
    const auto rows = [&] (const Picture& picture) {
        return juce::StringArray { picture.textIn (presetRow (ui::GigViewPresetList::nextPreset2)), picture.textIn (presetRow (ui::GigViewPresetList::nextPreset)),
                                   picture.textIn (presetRow (ui::GigViewPresetList::currentPreset).expanded (0, 20)), picture.textIn (presetRow (ui::GigViewPresetList::previousPreset)),
                                   picture.textIn (presetRow (ui::GigViewPresetList::previousPreset2)) };
    };
    // The text read back from a picture has no spaces, so "Preset 2" comes out as "Preset2".
    // Expected texts pass through drawn() to take the same form.
    const auto empty = drawn (ui::tr ("vazio"));
    const auto start = juce::String::fromUTF8 ("\xe2\x80\x94") + drawn (ui::upper (ui::tr ("inicio da lista"))) + juce::String::fromUTF8 ("\xe2\x80\x94");

    // loadPreset returns an empty text on success.
    ASSERT_TRUE (p.parts().presets.loadPreset (files[0]).isEmpty());
    // At index 0 the row just below holds the mark for the start of the list, and the second row
    // below stays blank instead of repeating it.
    EXPECT_EQ (rows (paintView()), (juce::StringArray { "01CPreset2", "01BPreset1", "01APreset0", start, "" }));

    ASSERT_TRUE (p.parts().presets.loadPreset (files[2]).isEmpty());
    auto picture = paintView();
    // Positions past the end keep their codes: after 01C, the last preset, the rows above read 01D
    // and 01E with the word for empty.
    EXPECT_EQ (rows (picture), (juce::StringArray { "01E" + empty, "01D" + empty, "01CPreset2", "01BPreset1", "01APreset0" }));
    // The last glyph of the row belongs to the word for empty, so its style is checked and not
    // that of the code in front.
    const auto beyond = picture.glyphsIn (presetRow (ui::GigViewPresetList::nextPreset));
    EXPECT_TRUE (beyond.back().font.isItalic());
    EXPECT_EQ (beyond.back().colour, juce::Colour (0xff55575f));

    for (const auto& file : files)
        file.deleteFile();
    // The list must be read again after the files are gone. Restoring with an empty file then
    // leaves no current preset, although the rig keeps the name of the last one loaded.
    p.parts().presets.rereadPresetList();
    p.parts().presets.restore ({}, juce::File());
    // Without a position the code is "--", and the rows above count from the start of the list:
    // one step up is 01A, two steps up 01B.
    EXPECT_EQ (rows (paintView()), (juce::StringArray { "01B" + empty, "01A" + empty, "--Preset2", "", "" }));
}

// The size starts at 96 and goes down in steps of 4, no further than 40. The two fixed cases pin
// the ends of that range, and the medium name checks that the largest fitting step is chosen.
TEST_F (GigViewPresetList, CurrentPresetNameShrinksUntilItFits)
{
    setMode (tv::Footswitches::preset);
    // The name has the row's width less 260 px to fit in.
    const float room = (float) presetRow (ui::GigViewPresetList::currentPreset).getWidth() - 260.0f;
    // Renames the rig, paints, and returns the height of the first glyph in the title typeface,
    // passing over glyphs of the row in other typefaces. With no such glyph it returns 0, which
    // fails each check that uses it.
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
    // The size lies a whole number of 4 px steps below 96. The next two checks show that this size
    // fits and that one step larger would not, so the search stopped neither late nor early.
    EXPECT_EQ (std::fmod (96.0f - size, 4.0f), 0.0f);
    EXPECT_LE (width (medium, size), room);
    EXPECT_GT (width (medium, size + 4.0f), room);
}

// From the last of three presets the two upper rows point at indices 3 and 4, which do not exist,
// so a click there leaves index 2 current. The lower rows lead to 1 and 0.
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
        // Loaded again for each row, because a click in the case before may have moved the current
        // preset.
        ASSERT_TRUE (p.parts().presets.loadPreset (files[2]).isEmpty());
        click (presetRow (r.row).getCentre());
        EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), r.loaded);
        // A click on a row, the current one included, must not open the rename field.
        EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
    }

    // Without a current preset the two upper rows load presets 1 and 0.
    p.parts().presets.restore ({}, juce::File());
    click (presetRow (ui::GigViewPresetList::nextPreset2).getCentre());
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 1);
    // Restored a second time because the click above made preset 1 current; from there the next
    // row would lead to 2 and not to 0.
    p.parts().presets.restore ({}, juce::File());
    click (presetRow (ui::GigViewPresetList::nextPreset).getCentre());
    EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 0);
}

// A preset whose capture is still loading stands in the current preset's place, its code and name in amber with
// the loading mark, from the request on, while the one before it plays; a second step pressed meanwhile goes on
// from it, however it is pressed, and the bank shown is its bank. The capture's load is held until the test lets
// it go, so the wait lasts however slowly the machine runs.
TEST_F (GigViewPresetList, APresetWaitingForItsFilesIsShownAndAStepGoesOnFromIt)
{
    // The replaced thread starter keeps the work it is given and reports success. The work is
    // never run in this test, so the capture cannot finish loading between the checks.
    std::vector<std::function<void()>> heldLoads;
    rig::RigProbe { p.parts().rig }.startThread() = [&heldLoads] (std::function<void()> work) {
        heldLoads.push_back (std::move (work));
        return true;
    };
    const auto capture = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam");
    // Eight presets fill bank 01; the one that waits opens bank 02.
    for (int i = 0; i < 11; ++i)
        writePreset ("p" + juce::String (i).paddedLeft ('0', 2) + ".json", "{\"name\": \"P" + juce::String (i) + "\", \"paths\": []}");
    // Of the eleven presets only this one names a file, so it is the only one that has to wait;
    // its neighbours P7 and P9 load at once.
    const auto big = writePreset ("p08.json", R"({"name": "big", "paths": [{"blocks": [{"type": "nam", "col": 0, "file": ")"
                                                  + capture.getFullPathName() + R"("}]}, {"blocks": []}]})");
    p.parts().presets.rereadPresetList();
    const auto list = p.parts().presets.getPresetList();
    // The expected codes follow from this position: index 7 is shown as 01H, 8 as 02A and 9 as
    // 02B.
    ASSERT_EQ (list.indexOf (big), 8);
    constexpr int nextPresetController = 20;
    p.parts().midiControl.editMidiMap ([] (services::MidiMap& map) {
        // Binds controller 20 to the next-preset step, which the MIDI case below sends with value
        // 127.
        map.setBindings ({ { services::nextPresetAction, 0, services::controlChangeKind, 0, nextPresetController, false } });
    });
    setMode (tv::Footswitches::preset);

    using List = ui::GigViewPresetList;
    // Four ways to press the same step. Each is pressed twice per pass, once to reach the waiting
    // preset and once to leave it, and must give the same result as the others.
    const struct { const char* name; std::function<void()> press; } presses[] = {
        { "the stage view's next key", [this] { nextPresetButton().onClick(); } },
        { "the stage view's next row", [this] { click (presetRow (List::nextPreset).getCentre()); } },
        { "a footswitch", [this] { p.parts().footswitches.pressFootswitch (tv::Footswitches::nextPresetRow); } },
        { "MIDI", [this] { p.parts().midiControl.handleMidi (juce::MidiMessage::controllerEvent (1, nextPresetController, 127), 0.0); } },
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.name);
        ASSERT_TRUE (p.parts().presets.loadPreset (list[7]).isEmpty());
        ASSERT_EQ (p.parts().rig.getName(), "P7");
        // The view's tick is called by hand so that the view has caught up with the reloaded
        // preset before the press.
        view->timerCallback();

        press.press();
        ASSERT_EQ (p.parts().presets.waitingPresetName(), "big") << "the capture's load is held";
        const auto picture = paintView();
        const auto current = picture.textIn (presetRow (List::currentPreset).expanded (0, 20));
        EXPECT_EQ (current, "02Abig" + drawn (ui::upper (ui::loadingName())));
        int amberGlyphs = 0;
        for (const auto& glyph : picture.glyphsIn (presetRow (List::currentPreset)))
            amberGlyphs += glyph.colour == juce::Colour (0xffffb04a) ? 1 : 0;
        // Three glyphs for "02A" and three for "big"; any further amber glyph inside the row would
        // fail the count.
        EXPECT_EQ (amberGlyphs, 6) << "the code and the name in amber";
        // The ring, 40 px across and stroked 5 px wide, of the code's and the name's amber.
        EXPECT_TRUE (std::any_of (picture.fills.begin(), picture.fills.end(), [] (const auto& fill) {
            // The filled outline includes the stroke: 40 px plus 5 px makes a box of about 45 px,
            // inside the accepted range between 41 and 47.
            const auto box = fill.outline.getBounds();
            return fill.type.isColour() && fill.type.colour == juce::Colour (0xffffb04a) && std::abs (box.getWidth() - 44.0f) < 3.0f
                   && std::abs (box.getHeight() - 44.0f) < 3.0f;
        })) << "the loading mark";
        EXPECT_EQ (picture.textIn (presetRow (List::nextPreset)), "02BP9") << "the rows stand around the preset on its way";
        EXPECT_EQ (picture.textIn (presetRow (List::previousPreset)), "01HP7");
        // Banks count from 0 here, so 1 is the bank shown as 02.
        EXPECT_EQ (p.parts().presets.getPresetBank(), 1) << "the bank of the preset on its way";
        EXPECT_EQ (p.parts().rig.getName(), "P7") << "the old preset plays on";

        // The second step counts from the waiting preset at index 8 and so reaches 9. Counted from
        // P7, which still plays, it would only ask for index 8 again.
        press.press();
        EXPECT_EQ (p.parts().presets.waitingPresetName(), "") << "the preset after the one waiting needs no file";
        EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 9);
        EXPECT_EQ (p.parts().rig.getName(), "P9");
        EXPECT_TRUE (paintView().textIn (presetRow (List::currentPreset).expanded (0, 20)).startsWith ("02BP9"));
        // Drops the held work so that the next pass starts with none.
        heldLoads.clear();
    }
}
} // namespace
