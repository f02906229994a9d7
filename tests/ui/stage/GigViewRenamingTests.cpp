// Renaming on the stage view: presets in their files, scenes and footswitches in the rig.
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "tests/ui/support/XErrors.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/StatusTexts.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::GigViewTest;
using ui::GigViewOverlay;

using GigViewRenaming = GigViewTest;

// Compares as raw bytes, so a change of spacing, member order or line ends would show as well. A
// file that cannot be read gives an empty block.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** The file's bytes with the text of its "name" member replaced, as the rename must leave them. */
juce::MemoryBlock withName (const juce::MemoryBlock& bytes, const juce::String& oldName, const juce::String& newName)
{
    const auto text = bytes.toString();
    // Builds the member as it stands in the file, with one space after the colon and the name
    // quoted and escaped by JUCE's own JSON writer, so that names with letters beyond ASCII match
    // too.
    const auto member = [] (const juce::String& name) { return "\"name\": " + juce::JSON::toString (name); };
    // The first and the last place found must be the same, so the replacement cannot touch a
    // second member with the same name.
    EXPECT_EQ (text.indexOf (member (oldName)), text.lastIndexOf (member (oldName)));
    const auto replaced = text.replace (member (oldName), member (newName)).toStdString();
    return { replaced.data(), replaced.size() };
}

/** Types into the rename field as a player would: through its input filter. */
void type (GigViewOverlay& view, const juce::String& text)
{
    // Everything is selected first, so the text replaces what the field holds instead of being
    // added to it; an empty text clears the field.
    testing_support::RenameField { view }.renameEditor().selectAll();
    testing_support::RenameField { view }.renameEditor().insertTextAtCaret (text);
}

// Two rules act at different moments: the field cuts the text while it is typed, at 128 characters
// for a preset and 32 for a scene, and the spaces around a name go when it is saved.
TEST_F (GigViewRenaming, NamesAreTrimmedAndLimited)
{
    setMode (tv::Footswitches::preset);
    renameButton().onClick();
    ASSERT_EQ (renameTarget(), GigViewOverlay::presetRename);
    // A rig without a name of its own opens the field with the default preset name.
    EXPECT_EQ (renamingField().renameEditor().getText(), ui::trAuto ("Novo preset"));
    // A preset has no original name to return to, so that button shows only for other targets,
    // such as the scene below.
    EXPECT_FALSE (renamingField().originalNameButton().isVisible());
    type (*view, juce::String::repeatedString ("a", 150));
    EXPECT_EQ (renamingField().renameEditor().getText().length(), 128);
    type (*view, "  Solo limpo  ");
    renamingField().saveNameButton().onClick();
    EXPECT_EQ (p.parts().rig.getName(), "Solo limpo") << "an unsaved preset keeps the name in the rig";
    EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
    EXPECT_FALSE (renamingField().renameEditor().isVisible());

    renameButton().onClick();
    // Only spaces: nothing is left after trimming, so the name saved before stays.
    type (*view, "   ");
    renamingField().renameEditor().onReturnKey();
    EXPECT_EQ (p.parts().rig.getName(), "Solo limpo") << "a blank name changes nothing";

    setMode (tv::Footswitches::scene);
    // The argument is the scene's index, the same one customSceneName takes.
    stage().beginRename (3);
    EXPECT_TRUE (renamingField().originalNameButton().isVisible());
    type (*view, juce::String::repeatedString ("b", 50));
    EXPECT_EQ (renamingField().renameEditor().getText().length(), 32);
    type (*view, " Ponte ");
    saveName();
    EXPECT_EQ (p.parts().rig.customSceneName (3), "Ponte");
}

// Save-as names a preset with up to 128 characters: opening the rename on one and pressing Return keeps them all.
TEST_F (GigViewRenaming, ALongestPresetNameKeepsEveryCharacterThroughARename)
{
    setMode (tv::Footswitches::preset);
    // 25 times 5 characters plus 3 makes 128. The text ends in a letter because a space at the end
    // would be trimmed on saving and the comparison would fail.
    const auto longest = juce::String::repeatedString ("Solo ", 25) + "fim";
    ASSERT_EQ (longest.length(), 128);
    p.parts().rig.setName (longest);
    renameButton().onClick();
    EXPECT_EQ (renamingField().renameEditor().getText(), longest);
    renamingField().renameEditor().onReturnKey();
    EXPECT_EQ (p.parts().rig.getName(), longest);
}

// A name equal to the one generated for that card is stored as an empty text, just like a cleared
// field. The scenes, the button for the original name and the footswitches are checked in turn.
TEST_F (GigViewRenaming, DefaultNamesAreStoredEmpty)
{
    setMode (tv::Footswitches::scene);
    // Card 1 is scene B, as indices start at 0 for A. Only the card's own default counts: "Cena C"
    // typed on card 1 is a name like any other and is stored.
    const struct { const char* name; int card; juce::String typed; juce::String stored; } cases[] = {
        { "the default name", 1, ui::tr ("Cena") + " B", "" },
        { "empty", 1, "", "" },
        { "another name", 1, "Verso", "Verso" },
        { "another letter's default", 1, ui::tr ("Cena") + " C", ui::tr ("Cena") + " C" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A name is set first, so that an empty result proves the save cleared it and not that it
        // was empty all along.
        p.parts().rig.setSceneName (c.card, "antes");
        stage().beginRename (c.card);
        type (*view, c.typed);
        saveName();
        EXPECT_EQ (p.parts().rig.customSceneName (c.card), c.stored);
    }

    // "Nome original" on scene C clears its name whatever the field holds.
    p.parts().rig.setSceneName (2, "Refrao");
    stage().beginRename (2);
    type (*view, "Outro");
    renamingField().originalNameButton().onClick();
    EXPECT_EQ (p.parts().rig.customSceneName (2), "");
    EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);

    // A footswitch's generated label typed back is stored empty too; only switches with blocks can be renamed.
    setMode (tv::Footswitches::stomp);
    // Switch 0 gets a block and switch 1 only a parameter function, which moves "mix" between 10
    // and 50. That difference decides which of them can be renamed.
    p.parts().rig.assignFootswitch (0, block (2).uid());
    p.parts().rig.setFootswitchFunctions (1, {}, { { block (3).uid(), "mix", 10.0f, 50.0f } });
    stage().beginRename (1);
    EXPECT_EQ (renameTarget(), GigViewOverlay::noRename) << "parameter functions only";
    stage().beginRename (0);
    ASSERT_EQ (renameTarget(), 0);
    type (*view, "Eco");
    saveName();
    EXPECT_EQ (p.parts().rig.footswitch (0).name, "Eco");
    stage().beginRename (0);
    EXPECT_EQ (renamingField().renameEditor().getText(), "Eco");
    // The label is generated from the switch's block and not from the stored "Eco", so typing it
    // removes the custom name.
    type (*view, ui::footswitchBlockName (p.parts().footswitches, 0));
    saveName();
    EXPECT_EQ (p.parts().rig.footswitch (0).name, "");
}

// Checks both layouts of the rename field on a scene card. The margins are the same in both: 16 px
// at the sides and 14 px below the lowest button.
TEST_F (GigViewRenaming, NarrowCardsStackTheirButtons)
{
    // Cards of 291 px and 292 px stand on either side of the change: the narrower one stacks the
    // two buttons, the wider one puts them side by side.
    const struct { int viewWidth; int cardWidth; bool stacked; } cases[] = { { 961, 291, true }, { 964, 292, false }, { 1320, 410, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cardWidth);
        // The width is given when the view is made, so each case makes a new view and starts its
        // rename again.
        view = makeView (true, c.viewWidth, 870);
        setMode (tv::Footswitches::scene);
        stage().beginRename (4);
        const auto card = cardBox (4);
        ASSERT_EQ (card.getWidth(), c.cardWidth);
        const auto save = renamingField().saveNameButton().getBounds(), original = renamingField().originalNameButton().getBounds();
        const auto editor = renamingField().renameEditor().getBounds();
        EXPECT_EQ (editor.getX(), card.getX() + 16);
        // 16 px on each side: a card of 291 px leaves 259 px for the field.
        EXPECT_EQ (editor.getWidth(), card.getWidth() - 32);
        EXPECT_GE (editor.getY(), card.getY() + 52) << "the card's heading stays free";
        EXPECT_LE (editor.getBottom(), original.getY());
        if (c.stacked)
        {
            // Stacked, both buttons take the field's full width, with the original-name button on
            // top and 8 px between them.
            EXPECT_EQ (original.getWidth(), card.getWidth() - 32);
            EXPECT_EQ (save.getWidth(), card.getWidth() - 32);
            EXPECT_EQ (original.getBottom() + 8, save.getY());
        }
        else
        {
            // Side by side, the save button keeps the right margin and the original-name button
            // ends 8 px before it.
            EXPECT_EQ (original.getY(), save.getY());
            EXPECT_EQ (save.getRight(), card.getRight() - 16);
            EXPECT_EQ (original.getRight() + 8, save.getX());
        }
        EXPECT_EQ (save.getBottom(), card.getBottom() - 14);
    }
}

// A rename writes the new name into the stored file and does not save the rig as it stands, so
// edits made since loading must not reach the disk.
TEST_F (GigViewRenaming, PresetRenameChangesOnlyTheNameInItsFile)
{
    const auto files = savePresets (3);
    ASSERT_TRUE (p.parts().presets.loadPreset (files[1]).isEmpty());
    // Taken before the edits below; the file after the rename must equal these bytes with only the
    // name exchanged.
    const auto before = bytesOf (files[1]);
    const auto otherBefore = bytesOf (files[0]);
    // Edits not saved yet stay out of the file.
    p.parts().rig.setSceneName (4, "Nao salvo");
    block (2).setLiveOn (false);
    // Called so that the list is read now, with three presets. If that reading were kept after the
    // rename, the file added at the end would not be counted and the size would stay 3.
    p.parts().presets.getPresetList();

    setMode (tv::Footswitches::preset);
    renameButton().onClick();
    type (*view, juce::String::fromUTF8 ("  Can\xc3\xa7\xc3\xa3o nova  "));
    renamingField().saveNameButton().onClick();

    const auto name = juce::String::fromUTF8 ("Can\xc3\xa7\xc3\xa3o nova");
    EXPECT_EQ (p.parts().rig.getName(), name);
    EXPECT_EQ (bytesOf (files[1]), withName (before, "Preset 1", name));
    EXPECT_EQ (bytesOf (files[0]), otherBefore);
    // Counts folders and files of any kind, so a temporary or backup file left by the write would
    // show.
    EXPECT_EQ (tv::PresetLibrary::presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3)
        << "nothing left beside the presets";
    // Parsing the file shows that it is still valid JSON and that the name reads back with its
    // accented letters.
    const auto reread = juce::JSON::parse (files[1]);
    EXPECT_EQ (reread["name"].toString(), name);

    tv::PresetLibrary::presetFolder().getChildFile ("Preset 9.json").replaceWithText ("{}");
    EXPECT_EQ (p.parts().presets.getPresetList().size(), 4) << "the list is read again";
}

// A name typed for one preset must not land in another. Once the preset or the foot mode has
// changed, saving the open field must change no file, no rig name, no scene name and no switch
// name.
TEST_F (GigViewRenaming, AChangeOfPresetOrFootModeEndsTheRename)
{
    const auto files = savePresets (3);
    // The changes go to the processor and not through the view. In the scene case the foot mode
    // goes to preset and back, so at the end it looks unchanged and only the loaded preset tells
    // the rename to stop.
    const struct { const char* name; tv::Footswitches::FootMode mode; int target; std::function<void (BrevoxProcessor&)> change; } cases[] = {
        { "preset, a bank button loads another", tv::Footswitches::preset, GigViewOverlay::presetRename,
          [&] (BrevoxProcessor& q) { q.parts().presets.selectPresetIndex (2); } },
        { "preset, MIDI steps the preset", tv::Footswitches::preset, GigViewOverlay::presetRename, [] (BrevoxProcessor& q) { q.parts().presets.stepPreset (1); } },
        { "preset, MIDI switches the foot mode", tv::Footswitches::preset, GigViewOverlay::presetRename,
          [] (BrevoxProcessor& q) { q.parts().footswitches.setFootMode (tv::Footswitches::stomp); } },
        { "scene, a preset-mode footswitch loads one", tv::Footswitches::scene, 1,
          [] (BrevoxProcessor& q) { q.parts().footswitches.setFootMode (tv::Footswitches::preset); q.parts().footswitches.pressFootswitch (2); q.parts().footswitches.setFootMode (tv::Footswitches::scene); } },
        { "scene, the foot mode turns to stomp", tv::Footswitches::scene, 0, [] (BrevoxProcessor& q) { q.parts().footswitches.setFootMode (tv::Footswitches::stomp); } },
        { "footswitch, the main view opens a preset", tv::Footswitches::stomp, 0, [&] (BrevoxProcessor& q) { q.parts().presets.loadPreset (files[0]); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (p.parts().presets.loadPreset (files[1]).isEmpty());
        // A footswitch can be renamed only when it has a block, which the last case needs.
        p.parts().rig.assignFootswitch (0, block (2).uid());
        setMode (c.mode);
        const auto bytes = [&] { juce::StringArray all; for (const auto& f : files) all.add (f.loadFileAsString()); return all; };
        const auto filesBefore = bytes();

        stage().beginRename (c.target);
        ASSERT_EQ (renameTarget(), c.target);
        type (*view, "Escrito antes");
        c.change (p);
        // Read after the change, because loading another preset brings its own name; what must not
        // alter it is the save that follows.
        const auto rigName = p.parts().rig.getName();
        saveName(); // at once, before the view's next tick

        EXPECT_EQ (renameTarget(), GigViewOverlay::noRename);
        EXPECT_EQ (bytes(), filesBefore);
        EXPECT_EQ (p.parts().rig.getName(), rigName);
        for (int i = 0; i < rig::Rig::numScenes; ++i)
            EXPECT_EQ (p.parts().rig.customSceneName (i), "");
        for (int i = 0; i < rig::Rig::numFootswitches; ++i)
            EXPECT_EQ (p.parts().rig.footswitch (i).name, "");
    }
}

// Covers a write that fails and a read that fails. Both must leave the file's bytes, the rig's
// name and the folder as they were, and report through the status and an alert.
TEST_F (GigViewRenaming, AFailedPresetWriteKeepsFileAndNameAndSaysSo)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the alert needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    const auto files = savePresets (1);
    const auto file = files[0];
    setMode (tv::Footswitches::preset);

    // The first case stops the write after 16 bytes. The second puts JSON without a "name" member
    // into the file and sets no limit. It has to come last, since it spoils the file that the
    // first case needs intact.
    const struct { const char* name; const char* contents; rlim_t sizeLimit; tv::StatusText failure; } cases[] = {
        { "the disk is full", nullptr, 16, tv::StatusText::of ("Nao foi possivel salvar:", file.getFullPathName()) },
        { "the file is no preset", "{\"nome\": 1}", RLIM_INFINITY, tv::StatusText::of ("Nao foi possivel ler o preset.") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.contents != nullptr)
            file.replaceWithText (c.contents);
        // Saving the preset has already made it current, so no load is needed; after the second
        // case's contents a load would not work.
        ASSERT_TRUE (p.parts().presets.getCurrentPresetFile() == file);
        const auto before = bytesOf (file);
        const auto rigName = p.parts().rig.getName();

        renameButton().onClick();
        type (*view, "Outro nome");
        {
            // The limit lives only in this block and ends right after the click, before the checks
            // and the alert.
            const testing_support::FileSizeLimit limit (c.sizeLimit);
            renamingField().saveNameButton().onClick();
        }
        EXPECT_EQ (bytesOf (file), before);
        EXPECT_EQ (p.parts().rig.getName(), rigName);
        EXPECT_EQ (p.parts().status.news(), c.failure);
        EXPECT_EQ (tv::PresetLibrary::presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

        juce::AlertWindow* alert = nullptr;
        // The alert does not open within the click, so the message loop runs for up to 2000 ms
        // until one is found among the top-level windows.
        EXPECT_TRUE (testcat::pumpUntil ([&] {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* found = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    alert = found;
            return alert != nullptr;
        }, 2000));
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), ui::tr ("Renomear"));
        // The alert is painted into a picture so that its message can be read as drawn text.
        const testing_support::Picture shown (alert->getWidth(), alert->getHeight(), [&] (juce::Graphics& g) { alert->paintEntireComponent (g, false); });
        EXPECT_TRUE (shown.textIn (alert->getLocalBounds()).contains (testing_support::drawn (ui::reportText (c.failure))));
        alert->exitModalState (0);
        // Waits until the closed alert is gone; otherwise the next case could find this window and
        // take it for its own.
        EXPECT_TRUE (testcat::pumpUntil ([] { return juce::TopLevelWindow::getNumTopLevelWindows() == 0; }, 2000));
    }
}
} // namespace
