/*
 * Follows a block's page from building its cards to losing its block. The tests change the rig,
 * the status line or a preset behind the panel, then read what it paints and which keys it shows.
 * The header, keys and cards catch up with the rig at the panel's refresh tick, so those checks
 * pump the message loop until they hold, while the results of `showBlock` are checked at once. The
 * last group puts a different block under the uid of the shown one, where old cards and menu
 * targets must write nothing.
 */
#include "rig/model/LoadTexts.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/panel/BlockPanelFixture.h"
#include "tests/ui/support/PaintProbe.h"
#include "ui/look/CategoryStyle.h"
#include "ui/panel/CardValues.h"
#include "ui/text/Language.h"
#include "ui/text/StatusTexts.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::BlockPanelTest;
using testing_support::mouseEventOn;

/** Every live and scene value of a block, to show that something wrote nothing. */
std::vector<float> allValues (const rig::Block& block)
{
    // Runs to `maxParams` and not to the type's own count, so a write through an index the block
    // has no parameter for is noticed too. The result holds maxParams * (1 + numScenes) values,
    // the live ones first.
    std::vector<float> values;
    for (int i = 0; i < rig::Block::maxParams; ++i)
        values.push_back (block.value (i));
    for (int s = 0; s < rig::Block::numScenes; ++s)
        for (int i = 0; i < rig::Block::maxParams; ++i)
            values.push_back (block.sceneValue (s, i));
    return values;
}

using BlockPage = BlockPanelTest;

TEST_F (BlockPage, ShowsOneCardPerParameterAndWritesNothingWhileBuilding)
{
    auto& block = delay();
    block.setLiveValue (1, 1.6f); // "sync", a choice: 1.6 rounds to its third item
    // Taken after the odd 1.6 is set: a list that wrote its rounded choice back while being built
    // would turn it into 2 and fail the comparison.
    const auto before = allValues (block);
    panel.showBlock (block.uid());

    EXPECT_EQ (allValues (block), before);
    const auto controls = testing_support::cardControls (panel);
    ASSERT_EQ (controls.size(), block.type().params.size());
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& spec = block.type().params[i];
        SCOPED_TRACE (spec.id.toStdString());
        auto& c = *controls[i];
        EXPECT_EQ (c.getComponentID(), "param." + juce::String ((int) i));
        EXPECT_EQ (c.getName(), ui::upper (ui::tr (spec.name)));
        // A parameter with choices gets a list; any other gets a knob or a switch.
        EXPECT_EQ (dynamic_cast<const juce::ComboBox*> (&c) != nullptr, ! spec.choices.isEmpty());
        EXPECT_TRUE (c.isVisible() && ! c.getBounds().isEmpty());
        if (auto* knob = dynamic_cast<juce::Slider*> (&c))
        {
            // The knob's middle shows the parameter's centre when it lies inside the range.
            const auto middle = knob->proportionOfLengthToValue (0.5);
            // A centre on or outside the limits cannot be the middle of the travel, so such knobs
            // are left out. The tolerance is a thousandth of the range, 0.1 for a range of 100.
            if (spec.min < spec.centre && spec.centre < spec.max)
            {
                EXPECT_NEAR (middle, spec.centre, 1e-3 * (spec.max - spec.min));
            }
            EXPECT_EQ (testing_support::valueTextOf (c), spec.format (block.value ((int) i)));
        }
    }
    // 1.6 rounds to choice 2, and list ids are one higher.
    EXPECT_EQ (listAt (1).getSelectedId(), 3);

    // The delay sits on path index 1, which the heading counts as 2.
    EXPECT_EQ (painted().heading, testing_support::drawn (ui::upper (ui::tr ("Delay")) + juce::String::fromUTF8 (" \xc2\xb7 ") + ui::tr ("CAMINHO") + " 2"));
    EXPECT_EQ (painted().subheading, testing_support::drawn (ui::tr ("Digital Delay")));
    EXPECT_EQ (painted().accent, ui::categoryAccent ((int) rig::Category::delay));
    EXPECT_FALSE (testing_support::fileKeyOf (panel).isVisible());
    EXPECT_TRUE (testing_support::onKeyOf (panel).isVisible());
    EXPECT_TRUE (testing_support::menuKeyOf (panel).isVisible());
}

TEST_F (BlockPage, ToggleAtHalfShowsOffAndTheFileButtonNamesTheFile)
{
    auto& block = capture();
    const int calib = block.type().paramIndex ("calib");
    // Exactly half is the edge case: a switch needs more than 0.5 to show as on.
    block.setLiveValue (calib, 0.5f);
    panel.showBlock (block.uid());
    EXPECT_FALSE (switchAt (calib).isOn());
    EXPECT_TRUE (testing_support::fileKeyOf (panel).isVisible());
    EXPECT_EQ (testing_support::fileKeyOf (panel).getButtonText(), ui::tr ("Carregar arquivo..."));

    // A load finishing after the page was built renames the button at the next tick, without reselecting.
    block.setLoadedFile (juce::File ("/tmp/capturas/Plexi Crunch.nam"));
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::fileKeyOf (panel).getButtonText() == ui::tr ("Trocar captura"); }, 10000));
    block.setLoadedFile ({});
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::fileKeyOf (panel).getButtonText() == ui::tr ("Carregar arquivo..."); }, 10000));
}

// The footer keeps a message until a block other than the last chosen one is shown. The first
// choice, a page without a block and the same block again all leave it in place.
TEST_F (BlockPage, ALoadErrorLeavesTheFooterWhenAnotherBlockIsChosen)
{
    const auto hint = ui::tr ("Segure um knob para ligar ao pedal de expressao");
    // Shown before any block has been chosen, so the first `showBlock` has no earlier block to
    // differ from.
    p.parts().status.show (tv::StatusText::of ("Preset carregado:", "Clean"));
    panel.showBlock (capture().uid());
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (ui::tr ("Preset carregado:") + " Clean"))) << painted().footer << "the start's news stays";

    const auto error = rig::Report::of (rig::loadTexts::captureNotJson).after (rig::loadTexts::captureNotLoaded);
    p.parts().status.show (error);
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (ui::reportText (error)))) << painted().footer;
    panel.showSplit (0);
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (ui::reportText (error)))) << painted().footer << "a page in between is no other block";
    panel.showBlock (capture().uid());
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (ui::reportText (error)))) << painted().footer;

    // The delay is a different block from the capture, so the error about the capture gives way to
    // the hint.
    panel.showBlock (delay().uid());
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (hint))) << painted().footer;
    p.parts().status.show (tv::StatusText::of ("Preset salvo:", "Clean"));
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (ui::tr ("Preset salvo:") + " Clean"))) << painted().footer << "news after the choice shows";
}

TEST_F (BlockPage, ALoadReportIsSaidInThePlayersLanguageAndWhatTheFileSaysAsItIs)
{
    // A capture file, named like a word of the interface, that names an architecture spelt the same way: the
    // report's keys are translated where it shows, the name the file gave is shown as the file gave it.
    const testcat::TempFolder folder ("loadreport");
    const auto file = folder.folder.getChildFile ("Salvar.nam");
    // Well-formed JSON with an architecture that is not supported, so the load gets as far as
    // reading the name and fails on it.
    ASSERT_TRUE (file.replaceWithText (R"({"version": "0.5.0", "architecture": "Salvar", "config": {}, "weights": []})"));
    panel.showBlock (capture().uid());
    // The load reports through the status when it is done. A changed revision marks its arrival
    // whatever the message says.
    const int before = p.parts().status.revision();
    p.parts().rig.loadBlockFile (&capture(), file);
    ASSERT_TRUE (pumpUntil ([&] { return p.parts().status.revision() != before; }));
    // The status keeps the Portuguese keys; translation happens where the text is shown.
    EXPECT_EQ (p.parts().status.text(), "Salvar.nam nao foi carregado: Nao foi possivel carregar a captura: Arquitetura de modelo nao suportada: Salvar");

    struct Case
    {
        ui::Language language;
        const char* expected;
    };
    for (const auto& c : { Case { ui::Language::english, "Salvar.nam was not loaded: Could not load the capture: Unsupported model architecture: Salvar" },
                           Case { ui::Language::spanish, "Salvar.nam no se carg\xc3\xb3: No se pudo cargar la captura: Arquitectura de modelo no soportada: Salvar" } })
    {
        SCOPED_TRACE (c.expected);
        // The report is not sent again: the footer translates the same one anew each time it is
        // painted. Both uses of "Salvar" must survive, although the word has a translation as a
        // key.
        ui::setLanguage (c.language);
        EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (juce::String::fromUTF8 (c.expected)))) << painted().footer;
    }
    // The language is shared by the whole program, so it has to be put back for the tests that
    // follow. The checks in the loop are not fatal ones, which is why this line is reached even
    // when they fail.
    ui::setLanguage (ui::Language::portuguese);
}

TEST_F (BlockPage, OnButtonSwitchesTheLiveFlagAndTheCurrentSceneOnly)
{
    auto& block = delay();
    // A scene other than the first, so switching the wrong one would be noticed.
    p.parts().rig.setScene (1);
    panel.showBlock (block.uid());
    // JUCE delivers this click through the message loop, so nothing has changed yet when the call
    // returns.
    testing_support::onKeyOf (panel).triggerClick();
    pumpUntil ([&] { return ! block.isOn(); }, 10000);
    EXPECT_FALSE (block.isOn());
    EXPECT_EQ (testing_support::onKeyOf (panel).getButtonText(), "BYPASS");
    // Scene 1 is the one switched off; all the others must still be on.
    for (int s = 0; s < rig::Block::numScenes; ++s)
        EXPECT_EQ (block.isOnInScene (s), s != 1) << "scene " << s;
}

// Guards against the name being worked out one way when the page is built and another way at a
// refresh, which would make the header flicker.
TEST_F (BlockPage, SubheadingIsTheSameWhenShownAndAfterRefreshTicks)
{
    capture().setLoadedFile (juce::File ("/tmp/capturas/Plexi Crunch.nam"));
    const struct { const char* name; int uid; juce::String expected; } cases[] = {
        { "capture with a file", capture().uid(), "Plexi Crunch" },
        { "delay", delay().uid(), ui::tr ("Digital Delay") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.showBlock (c.uid);
        EXPECT_EQ (painted().subheading, testing_support::drawn (c.expected));
        for (int tick = 0; tick < 5; ++tick)
        {
            // At 15 Hz a tick is due about every 67 ms, so a wait of 70 ms spans one.
            pumpFor (70); // the panel refreshes at 15 Hz
            EXPECT_EQ (painted().subheading, testing_support::drawn (c.expected)) << "after tick " << tick;
        }
    }
}

TEST_F (BlockPage, TimerFollowsTheRig)
{
    auto& nam = capture();
    panel.showBlock (nam.uid());
    // Without a file the header shows the model's own name; with one it takes the file's name
    // without its extension.
    EXPECT_EQ (painted().subheading, testing_support::drawn (ui::tr (nam.type().name)));
    nam.setLoadedFile (juce::File ("/tmp/capturas/Plexi Crunch.nam"));
    nam.setLiveValue (0, 7.0f);
    nam.setLiveOn (false);
    // Written as one word because the painted text is read back without blanks.
    EXPECT_TRUE (pumpUntil ([&] { return painted().subheading == "PlexiCrunch"; }, 10000));
    EXPECT_TRUE (pumpUntil ([&] { return testing_support::onKeyOf (panel).getButtonText() == "BYPASS"; }, 10000));
    EXPECT_DOUBLE_EQ (knobAt (0).getValue(), 7.0);

    // A block removed elsewhere clears the panel at the next tick.
    const int uid = nam.uid();
    p.parts().rig.removeBlock ({ 0, 0, 0 });
    ASSERT_EQ (p.parts().rig.findBlock (uid), nullptr);
    // Paints while the block is already gone, so the header has to come from what the panel kept
    // and not from the block.
    EXPECT_EQ (painted().subheading, "PlexiCrunch") << "until the tick";
    EXPECT_TRUE (pumpUntil ([&] { return ! testing_support::menuKeyOf (panel).isVisible(); }, 10000));
    EXPECT_TRUE (painted().subheading.isEmpty());
    EXPECT_FALSE (showsCards());
}

// A capture is silenced, and plays again after the next one takes over, on the audio thread while its page shows:
// the line beside its name follows at the next tick, and never keeps a reason that no longer holds.
TEST_F (BlockPage, TheReasonACaptureIsSilencedComesAndGoesWhileItsPageShows)
{
    const testcat::TempFolder folder ("panel-silenced");
    const auto overflowing = folder.folder.getChildFile ("edge.nam");
    // Each weight fits a float, whose largest value is about 3.4e38, but their sum does not. At a
    // steady input of 0.5 the three taps add up to 4.5e38, so the file loads without complaint and
    // the output overflows once it plays.
    overflowing.replaceWithText (R"({"version": "0.5.0", "architecture": "Linear", "config": {"receptive_field": 3, "bias": false},
                                   "weights": [3e38, 3e38, 3e38]})");
    const auto standard = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam");
    auto& nam = capture();
    // Runs the whole processor for eight buffers of a steady 0.5. The buffer is filled before each
    // one, because `processBlock` leaves its output in it.
    const auto play = [this] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 8; ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, buffer.getNumSamples());
            p.processBlock (buffer, midi);
        }
    };
    // Waits up to two seconds, since the description follows at a tick and not when the audio is
    // processed.
    const auto shows = [this] (const juce::String& text) {
        return pumpUntil ([&] { return painted().description == testing_support::drawn (text); }, 2000);
    };

    // An empty report means the file was accepted; the trouble does not show before audio runs.
    ASSERT_EQ (nam.loadFile (overflowing).portuguese(), "");
    // Brings the newly loaded capture into what is playing, so it has to come before `play`.
    p.parts().rig.rebuild();
    panel.showBlock (nam.uid());
    play();
    // Separates the two halves of the test: the block must hold a reason before the panel can be
    // expected to show it.
    ASSERT_FALSE (nam.fileProblem().isEmpty());
    EXPECT_TRUE (shows (ui::tr (rig::loadTexts::captureNotFinite))) << painted().description;

    ASSERT_EQ (nam.loadFile (standard).portuguese(), "");
    p.parts().rig.rebuild();
    play();
    // Playing the sound capture has cleared the reason, so the panel must go back to the model's
    // own description.
    ASSERT_TRUE (nam.fileProblem().isEmpty());
    EXPECT_TRUE (shows (ui::tr (nam.type().description))) << painted().description;
}

TEST_F (BlockPage, ChipsShowFootswitchAndPedalsAndOtherPagesShowNone)
{
    auto& block = delay();
    p.parts().rig.assignFootswitch (0, block.uid());
    p.parts().rig.assignExpression (0, block.uid(), "mix", 0.0f, 1.0f);
    // Names a parameter the block does not have. The assignment still gets its chip, with the raw
    // id where a translated name would stand.
    p.parts().rig.assignExpression (1, block.uid(), "gone", 0.0f, 1.0f);
    panel.showBlock (block.uid());
    const auto arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");
    // The chips are read back as one run of text without blanks, footswitch first and then the
    // pedals in order.
    EXPECT_EQ (painted().chips, testing_support::drawn ("FS 1" "EXP 1" + arrow + ui::tr ("Mix") + "EXP 2" + arrow + "gone"));

    // The header draws one chip well per chip, centred in the header.
    const testing_support::Painting painting (900, 400, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, false); });
    int wells = 0;
    // A chip's well is told from other gradient fills by its starting colour, and then by its top
    // at 17 and its height of 24.
    for (const auto& fill : painting.gradientFillsFrom (juce::Colour (0xff07080a)))
        if (const auto b = fill.outline.getBounds(); b.getY() == 17.0f && b.getHeight() == 24.0f)
            ++wells;
    // One footswitch and two pedals.
    EXPECT_EQ (wells, 3);

    panel.buildInputCards();
    EXPECT_TRUE (painted().chips.isEmpty());
    EXPECT_FALSE (testing_support::menuKeyOf (panel).isVisible()) << "no block page";
}

TEST_F (BlockPage, EmptyPagesShowTheirHintAndTheFooterTheStatus)
{
    // With no block chosen and no status, the footer falls back to its hint.
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (ui::tr ("Segure um knob para ligar ao pedal de expressao")))) << painted().footer;
    // Two messages in one status are drawn with a middle dot between them, each translated on its
    // own.
    p.parts().status.show (tv::StatusText::of ("Preset salvo:", "Clean").followedBy (tv::StatusText::of (rig::loadTexts::fileNotFound, "/x.nam")));
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (ui::tr ("Preset salvo:") + " Clean" + juce::String::fromUTF8 (" \xc2\xb7 ")
                                       + ui::reportText (tv::StatusText::of (rig::loadTexts::fileNotFound, "/x.nam"))))) << painted().footer;

    panel.showEmptySlotHint();
    const testing_support::Painting painting (900, 400, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, false); });
    // Cards are recognised by the colour their gradient starts from, so an empty result means none
    // was painted.
    EXPECT_TRUE (painting.gradientFillsFrom (juce::Colour (0xff191a20)).empty()); // no cards
    panel.clear();
    // Clearing the panel also ends the empty slot's page, not just a block's.
    EXPECT_FALSE (panel.showsEmptySlotHint());
}

//======================================================================================================
// A preset arriving under an open page: its blocks reuse the uids, so the panel must not read or write them.
using PresetChange = BlockPanelTest;

TEST_F (PresetChange, OldCardsAndMenusLeaveTheNewBlockAlone)
{
    auto& old = delay();
    const int uid = old.uid();
    panel.showBlock (uid);
    // Both menu targets are made before the preset arrives, like a menu still open while the
    // preset changes.
    ui::BlockPanelMenus::BlockMenuTarget blockMenu;
    juce::PopupMenu menu;
    ASSERT_TRUE (menusProbe().makeBlockMenu (menu, blockMenu));
    // The last knob: a parameter index beyond the new block's few.
    juce::Slider* lastKnob = nullptr;
    for (auto* c : testing_support::cardControls (panel))
        if (auto* knob = dynamic_cast<juce::Slider*> (c))
            lastKnob = knob;
    ASSERT_NE (lastKnob, nullptr);
    const int lastParam = testing_support::paramOf (*lastKnob);
    // The index has to lie beyond the parameters of the volume block that takes over the uid.
    ASSERT_GE (lastParam, 8);
    ui::BlockPanelMenus::ParamMenuTarget paramMenu;
    juce::PopupMenu menu2;
    ASSERT_TRUE (menusProbe().makeExpressionMenu (lastParam, menu2, paramMenu));

    p.parts().presets.restore (presetReusingUid (uid, "util_volume"), {});
    // Looked up again: the same uid now names a different object, and `old` must no longer be
    // used.
    auto* fresh = p.parts().rig.findBlock (uid);
    ASSERT_NE (fresh, nullptr);
    ASSERT_EQ (fresh->type().id, "util_volume");
    // The reference for everything below; whatever the old page does, these values may not move.
    const auto before = allValues (*fresh);

    // The old cards are still there, as no tick has run since the restore. Both the last and the
    // first knob are moved, one index the new block lacks and one it may well have.
    lastKnob->setValue (lastKnob->getMaximum(), juce::sendNotificationSync);
    knobAt (0).setValue (knobAt (0).getMinimum(), juce::sendNotificationSync);
    // Picks from each group of the old parameter menu: both pedals, the removal, a range and a
    // footswitch row (105 is row 5).
    for (int result : { 1, 2, 10, 20, 105 })
        menusProbe().handleExpressionMenuResult (result, paramMenu);
    // Among these, 2 would store a default, 4 reset the values, 6 remove the block and 200
    // exchange its model.
    for (int result : { 2, 3, 4, 6, 200 })
        menusProbe().handleBlockMenuResult (result, blockMenu);
    testing_support::onKeyOf (panel).triggerClick();
    probe().menus().showExpressionMenu (lastParam);
    menusProbe().editExpressionRange (0, lastParam);

    EXPECT_EQ (allValues (*fresh), before);
    EXPECT_TRUE (fresh->isOn());
    // The same pointer shows that the new block was neither removed nor exchanged for another
    // model.
    EXPECT_EQ (p.parts().rig.findBlock (uid), fresh);
    EXPECT_EQ (p.parts().rig.expressionAssigns (0).size() + p.parts().rig.expressionAssigns (1).size(), 0u);
    // Row -1 means that no assignment is waiting for the stage view.
    EXPECT_EQ (p.parts().footswitches.takePendingAssign().row, -1);
    EXPECT_FALSE (p.parts().footswitches.isStageViewOpen());
    // Storing a default would have created this folder.
    EXPECT_FALSE (juce::File (tv::BlockPresets::blockPresetFolder ("util_volume")).exists());

    // The next tick clears the page without reading the new block through the old cards.
    EXPECT_TRUE (pumpUntil ([&] { return ! testing_support::menuKeyOf (panel).isVisible(); }, 10000));
    EXPECT_FALSE (showsCards());
}

TEST_F (PresetChange, FailedSaveShowsInTheFooter)
{
    auto& block = delay();
    panel.showBlock (block.uid());
    // A file where the type's folder should be: the save cannot be written, whoever runs the test.
    const auto folder = tv::BlockPresets::blockPresetFolder (block.type().id);
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    // The save hands back its report and also puts it in the status, so the panel needs no message
    // of its own.
    const auto failure = p.parts().blockPresets.saveBlockPreset (block.uid(), "Clean");
    ASSERT_EQ (failure.lines().size(), 1u);
    EXPECT_EQ (failure.lines()[0].keys, juce::StringArray ("Nao foi possivel salvar:"));
    EXPECT_EQ (p.parts().status.text(), failure.portuguese());
    EXPECT_TRUE (testing_support::showsText (painted().footer, testing_support::drawn (ui::tr ("Nao foi possivel salvar:") + " " + failure.lines()[0].detail))) << painted().footer;

    // "Definir ajustes atuais como padrao" reports success only when it worked.
    ui::BlockPanelMenus::BlockMenuTarget target;
    juce::PopupMenu menu;
    ASSERT_TRUE (menusProbe().makeBlockMenu (menu, target));
    // Emptied first, so the text checked next can have come from nothing but the pick.
    p.parts().status.show ({});
    menusProbe().handleBlockMenuResult (2, target);
    EXPECT_TRUE (p.parts().status.text().startsWith ("Nao foi possivel salvar: "));
    // With the file out of the way the same target works, and the save makes the folder it needs.
    folder.deleteFile();
    menusProbe().handleBlockMenuResult (2, target);
    EXPECT_EQ (p.parts().status.text(), "Ajustes atuais definidos como padrao deste tipo de bloco.");
    EXPECT_TRUE (folder.getChildFile ("_padrao.json").existsAsFile());
}
} // namespace
