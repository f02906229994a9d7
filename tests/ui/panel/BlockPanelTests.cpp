#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/panel/BlockPanelFixture.h"
#include "tests/ui/support/PaintProbe.h"
#include "ui/panel/CardValues.h"
#include "ui/look/CategoryStyle.h"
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
    std::vector<float> values;
    for (const auto& v : block.liveValues)
        values.push_back (v.load());
    for (const auto& scene : block.sceneValues)
        for (const auto& v : scene)
            values.push_back (v.load());
    return values;
}

using BlockPage = BlockPanelTest;

TEST_F (BlockPage, ShowsOneCardPerParameterAndWritesNothingWhileBuilding)
{
    auto& block = delay();
    block.liveValues[1].store (1.6f); // "sync", a choice: 1.6 rounds to its third item
    const auto before = allValues (block);
    panel.showBlock (block.uid);

    EXPECT_EQ (allValues (block), before);
    ASSERT_EQ (panel.cards.size(), block.type->params.size());
    for (size_t i = 0; i < panel.cards.size(); ++i)
    {
        const auto& spec = block.type->params[i];
        SCOPED_TRACE (spec.id.toStdString());
        const auto& c = *panel.cards[i];
        EXPECT_EQ (c.param, (int) i);
        EXPECT_EQ (c.title, ui::upper (ui::tr (spec.name)));
        EXPECT_EQ (c.choice != nullptr, ! spec.choices.isEmpty());
        EXPECT_FALSE (c.bounds.isEmpty());
        if (c.knob != nullptr)
        {
            // The knob's middle shows the parameter's centre when it lies inside the range.
            const auto middle = c.knob->proportionOfLengthToValue (0.5);
            if (spec.min < spec.centre && spec.centre < spec.max)
            {
                EXPECT_NEAR (middle, spec.centre, 1e-3 * (spec.max - spec.min));
            }
            EXPECT_EQ (c.value->getText(), spec.format (block.value ((int) i)));
        }
    }
    EXPECT_EQ (panel.cards[1]->choice->getSelectedId(), 3);

    EXPECT_EQ (panel.heading, ui::upper (ui::tr ("Delay")) + juce::String::fromUTF8 (" \xc2\xb7 ") + ui::tr ("CAMINHO") + " 2");
    EXPECT_EQ (panel.subheading, ui::tr ("Digital Delay"));
    EXPECT_EQ (panel.accent, ui::categoryAccent ((int) rig::Category::delay));
    EXPECT_FALSE (panel.fileButton.isVisible());
    EXPECT_TRUE (panel.onButton.isVisible());
    EXPECT_TRUE (panel.menuButton.isVisible());
}

TEST_F (BlockPage, ToggleAtHalfShowsOffAndTheFileButtonNamesTheFile)
{
    auto& block = capture();
    const int calib = block.type->paramIndex ("calib");
    block.liveValues[(size_t) calib].store (0.5f);
    panel.showBlock (block.uid);
    ASSERT_NE (panel.cards[(size_t) calib]->toggle, nullptr);
    EXPECT_FALSE (panel.cards[(size_t) calib]->toggle->on);
    EXPECT_TRUE (panel.fileButton.isVisible());
    EXPECT_EQ (panel.fileButton.getButtonText(), ui::tr ("Carregar arquivo..."));

    // A load finishing after the page was built renames the button at the next tick, without reselecting.
    block.setLoadedFile (juce::File ("/tmp/capturas/Plexi Crunch.nam"));
    EXPECT_TRUE (pumpUntil ([&] { return panel.fileButton.getButtonText() == ui::tr ("Trocar captura"); }, 1000));
    block.setLoadedFile ({});
    EXPECT_TRUE (pumpUntil ([&] { return panel.fileButton.getButtonText() == ui::tr ("Carregar arquivo..."); }, 1000));
}

TEST_F (BlockPage, ALoadErrorLeavesTheFooterWhenAnotherBlockIsChosen)
{
    const auto hint = ui::tr ("Segure um knob para ligar ao pedal de expressao");
    p.status.show ("Preset carregado: Clean");
    panel.showBlock (capture().uid);
    EXPECT_EQ (panel.footerText(), ui::trAuto ("Preset carregado: Clean")) << "the start's news stays";

    const juce::String error ("Nao foi possivel carregar a captura: O arquivo nao e um JSON valido.");
    p.status.show (error);
    EXPECT_EQ (panel.footerText(), ui::trAuto (error));
    panel.showSplit (0);
    EXPECT_EQ (panel.footerText(), ui::trAuto (error)) << "a page in between is no other block";
    panel.showBlock (capture().uid);
    EXPECT_EQ (panel.footerText(), ui::trAuto (error));

    panel.showBlock (delay().uid);
    EXPECT_EQ (panel.footerText(), hint);
    p.status.show ("Preset salvo: Clean");
    EXPECT_EQ (panel.footerText(), ui::trAuto ("Preset salvo: Clean")) << "news after the choice shows";
}

TEST_F (BlockPage, KnobWritesTheLiveValueAndTheCurrentSceneOnly)
{
    auto& block = delay();
    p.rig.scene.store (3);
    panel.showBlock (block.uid);
    auto& knob = *panel.cards[0]->knob; // "time"
    const auto otherScenes = [&] {
        std::vector<float> v;
        for (int s : { 0, 1, 2, 4, 5 })
            v.push_back (block.sceneValues[(size_t) s][0].load());
        return v;
    };
    const auto before = otherScenes();
    const auto runtime = p.rig.runtime.get();

    knob.setValue (1234.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (block.value (0), 1234.0f);
    EXPECT_FLOAT_EQ (block.sceneValues[3][0].load(), 1234.0f);
    EXPECT_EQ (otherScenes(), before);
    EXPECT_EQ (p.rig.runtime.get(), runtime); // no rebuild
    EXPECT_EQ (panel.cards[0]->value->getText(), block.type->params[0].format (1234.0f));

    // Double click, and a click with Alt held, bring back the default.
    const float def = block.type->params[0].def;
    knob.mouseDoubleClick (mouseEventOn (knob, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (block.value (0), def);
    EXPECT_FLOAT_EQ (block.sceneValues[3][0].load(), def);
    knob.setValue (900.0, juce::sendNotificationSync);
    knob.mouseDown (mouseEventOn (knob, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    knob.mouseUp (mouseEventOn (knob, { 5.0f, 5.0f }, juce::ModifierKeys::altModifier));
    EXPECT_FLOAT_EQ (block.value (0), def);
}

TEST_F (BlockPage, SwitchAndListWriteThroughTheCards)
{
    auto& block = capture();
    const int calib = block.type->paramIndex ("calib");
    panel.showBlock (block.uid);
    auto& toggle = *panel.cards[(size_t) calib]->toggle;
    const bool was = toggle.on;
    toggle.mouseDown (mouseEventOn (toggle, { 3.0f, 3.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_NE (toggle.on, was); // any button flips it
    EXPECT_FLOAT_EQ (block.value (calib), toggle.on ? 1.0f : 0.0f);
}

TEST_F (BlockPage, CaptureKindIsRememberedPerFile)
{
    auto& block = capture();
    const int captype = block.type->paramIndex ("captype");
    panel.showBlock (block.uid);
    auto& list = *panel.cards[(size_t) captype]->choice;
    const auto kinds = [] { return juce::JSON::parse (rig::appSettings().getValue (rig::settingKeys::namKinds)); };

    // Without a file only the value changes.
    list.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (block.value (captype), 3.0f);
    EXPECT_TRUE (rig::appSettings().getValue (rig::settingKeys::namKinds).isEmpty());

    const juce::String path = "/tmp/capturas/Fuzz \"face\".nam";
    block.setLoadedFile (juce::File (path));
    rig::appSettings().setValue (rig::settingKeys::namKinds, "not json");
    list.setSelectedId (1, juce::sendNotificationSync);
    list.setSelectedId (4, juce::sendNotificationSync); // "Pedal"
    EXPECT_EQ ((int) kinds()[juce::Identifier (path)], 3);
    EXPECT_FALSE (rig::appSettings().getValue (rig::settingKeys::namKinds).containsChar ('\n'));
    list.setSelectedId (1, juce::sendNotificationSync); // "Automatico"
    ASSERT_NE (kinds().getDynamicObject(), nullptr);
    EXPECT_FALSE (kinds().getDynamicObject()->hasProperty (path));
}

TEST_F (BlockPage, OnButtonSwitchesTheLiveFlagAndTheCurrentSceneOnly)
{
    auto& block = delay();
    p.rig.scene.store (1);
    panel.showBlock (block.uid);
    panel.onButton.triggerClick();
    pumpUntil ([&] { return ! block.on.load(); }, 1000);
    EXPECT_FALSE (block.on.load());
    EXPECT_EQ (panel.onButton.getButtonText(), "BYPASS");
    for (int s = 0; s < rig::Block::numScenes; ++s)
        EXPECT_EQ (block.sceneOn[(size_t) s].load(), s != 1) << "scene " << s;
}

TEST_F (BlockPage, TimerFollowsTheRig)
{
    auto& nam = capture();
    panel.showBlock (nam.uid);
    EXPECT_EQ (panel.subheading, ui::tr (nam.type->name));
    nam.setLoadedFile (juce::File ("/tmp/capturas/Plexi Crunch.nam"));
    nam.liveValues[0].store (7.0f);
    nam.on.store (false);
    EXPECT_TRUE (pumpUntil ([&] { return panel.subheading == "Plexi Crunch"; }, 1000));
    EXPECT_TRUE (pumpUntil ([&] { return panel.onButton.getButtonText() == "BYPASS"; }, 1000));
    EXPECT_DOUBLE_EQ (panel.cards[0]->knob->getValue(), 7.0);

    // A block removed elsewhere clears the panel at the next tick.
    const int uid = nam.uid;
    p.rig.removeBlock ({ 0, 0, 0 });
    EXPECT_EQ (panel.blockUid, uid);
    EXPECT_TRUE (pumpUntil ([&] { return panel.blockUid < 0; }, 1000));
    EXPECT_TRUE (panel.cards.empty());
}

TEST_F (BlockPage, ChipsShowFootswitchAndPedalsAndOtherPagesShowNone)
{
    auto& block = delay();
    p.rig.assignFootswitch (0, block.uid);
    p.rig.assignExpression (0, block.uid, "mix", 0.0f, 1.0f);
    p.rig.assignExpression (1, block.uid, "gone", 0.0f, 1.0f);
    panel.showBlock (block.uid);
    const auto arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");
    EXPECT_EQ (panel.chips, juce::StringArray (juce::String ("FS 1"), "EXP 1" + arrow + ui::tr ("Mix"), "EXP 2" + arrow + "gone"));

    // The header draws one chip well per chip, centred in the header.
    const testing_support::Painting painting (900, 400, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, false); });
    int wells = 0;
    for (const auto& fill : painting.gradientFillsFrom (juce::Colour (0xff07080a)))
        if (const auto b = fill.outline.getBounds(); b.getY() == 17.0f && b.getHeight() == 24.0f)
            ++wells;
    EXPECT_EQ (wells, 3);

    panel.buildInputCards();
    EXPECT_TRUE (panel.chips.isEmpty());
    EXPECT_EQ (panel.blockUid, -1);
}

TEST_F (BlockPage, ElevenKnobsLayOutInFiveColumns)
{
    panel.buildInputCards(); // any page: the cards below replace its own
    panel.cards.clear();
    for (int i = 0; i < 11; ++i)
        panel.addKnobCard ("Nivel", { 0.0, 1.0, 0.0, 1.0 }, 0.5, [] (double) { return juce::String(); }, [] (double) {});
    panel.resized();
    EXPECT_EQ (panel.cards[0]->bounds, juce::Rectangle<int> (16, 70, 165, 90));
    EXPECT_EQ (panel.cards[4]->bounds, juce::Rectangle<int> (16 + 4 * 175, 70, 165, 90));
    EXPECT_EQ (panel.cards[10]->bounds, juce::Rectangle<int> (16, 270, 165, 90));

    // The panel paints one card per slot, and a value well under each knob's label.
    const testing_support::Painting painting (900, 400, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, false); });
    std::vector<juce::Rectangle<int>> painted;
    for (const auto& fill : painting.gradientFillsFrom (juce::Colour (0xff191a20)))
        painted.push_back (fill.outline.getBounds().toNearestInt());
    ASSERT_EQ (painted.size(), 11u);
    for (size_t k = 0; k < 11; ++k)
        EXPECT_EQ (painted[k], panel.cards[k]->bounds);
}

TEST_F (BlockPage, SwitchPaintsItsThumbAndLamp)
{
    ui::BlockPanel::Switch toggle;
    toggle.setSize (90, 58);
    const auto paint = [&] (bool on) {
        toggle.on = on;
        return testing_support::Painting (90, 58, [&] (juce::Graphics& g) { toggle.paintEntireComponent (g, false); });
    };
    const auto on = paint (true), off = paint (false);
    // Track 20 x 46 from (2, 6): the thumb's centre is 10 px from the top when on, from the bottom when off.
    const auto lamp = juce::Colour (0xffff8a1c);
    EXPECT_EQ (on.colourFills (lamp).size(), 1u);
    EXPECT_EQ (on.colourFills (lamp).front().outline.getBounds().getCentre(), juce::Point<float> (12.0f, 16.0f));
    EXPECT_TRUE (off.colourFills (lamp).empty());
    const auto thumbs = off.gradientFillsFrom (juce::Colour (0xff6a6d78));
    ASSERT_EQ (thumbs.size(), 1u);
    EXPECT_EQ (thumbs.front().outline.getBounds().getCentre(), juce::Point<float> (12.0f, 42.0f));
}

TEST_F (BlockPage, EmptyPagesShowTheirHintAndTheFooterTheStatus)
{
    EXPECT_EQ (panel.footerText(), ui::tr ("Segure um knob para ligar ao pedal de expressao"));
    p.status.show ("Preset salvo: Clean\nArquivo nao encontrado: /x.nam");
    EXPECT_EQ (panel.footerText(), ui::trAuto ("Preset salvo: Clean") + juce::String::fromUTF8 (" \xc2\xb7 ")
                                       + ui::trAuto ("Arquivo nao encontrado: /x.nam"));

    panel.emptySlotSelected = true;
    const testing_support::Painting painting (900, 400, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, false); });
    EXPECT_TRUE (painting.gradientFillsFrom (juce::Colour (0xff191a20)).empty()); // no cards
    panel.clear();
    EXPECT_FALSE (panel.emptySlotSelected);
}

//======================================================================================================
// A preset arriving under an open page: its blocks reuse the uids, so the panel must not read or write them.
using PresetChange = BlockPanelTest;

TEST_F (PresetChange, OldCardsAndMenusLeaveTheNewBlockAlone)
{
    auto& old = delay();
    const int uid = old.uid;
    panel.showBlock (uid);
    ui::BlockPanel::BlockMenuTarget blockMenu;
    juce::PopupMenu menu;
    ASSERT_TRUE (panel.makeBlockMenu (menu, blockMenu));
    // The last knob: a parameter index beyond the new block's few.
    ui::BlockPanel::Card* lastKnobCard = nullptr;
    for (auto& c : panel.cards)
        if (c->knob != nullptr)
            lastKnobCard = c.get();
    ASSERT_GE (lastKnobCard->param, 8);
    auto* lastKnob = lastKnobCard->knob.get();
    const int lastParam = lastKnobCard->param;
    ui::BlockPanel::ParamMenuTarget paramMenu;
    juce::PopupMenu menu2;
    ASSERT_TRUE (panel.makeExpressionMenu (lastParam, menu2, paramMenu));

    p.presets.applyRigJson (presetReusingUid (uid, "util_volume"));
    auto* fresh = p.rig.findBlock (uid);
    ASSERT_NE (fresh, nullptr);
    ASSERT_EQ (fresh->type->id, "util_volume");
    const auto before = allValues (*fresh);

    lastKnob->setValue (lastKnob->getMaximum(), juce::sendNotificationSync);
    panel.cards[0]->knob->setValue (panel.cards[0]->knob->getMinimum(), juce::sendNotificationSync);
    for (int result : { 1, 2, 10, 20, 105 })
        panel.handleExpressionMenuResult (result, paramMenu);
    for (int result : { 2, 3, 4, 6, 200 })
        panel.handleBlockMenuResult (result, blockMenu);
    panel.onButton.triggerClick();
    panel.showExpressionMenu (lastParam);
    panel.editExpressionRange (0, lastParam);

    EXPECT_EQ (allValues (*fresh), before);
    EXPECT_TRUE (fresh->on.load());
    EXPECT_EQ (p.rig.findBlock (uid), fresh);
    EXPECT_EQ (p.rig.expression[0].size() + p.rig.expression[1].size(), 0u);
    EXPECT_EQ (p.footswitches.takePendingAssign().row, -1);
    EXPECT_FALSE (p.footswitches.isStageViewOpen());
    EXPECT_FALSE (juce::File (tv::BlockPresets::blockPresetFolder ("util_volume")).exists());

    // The next tick clears the page without reading the new block through the old cards.
    EXPECT_TRUE (pumpUntil ([&] { return panel.blockUid < 0; }, 1000));
    EXPECT_TRUE (panel.cards.empty());
}

TEST_F (PresetChange, FailedSaveShowsInTheFooter)
{
    auto& block = delay();
    panel.showBlock (block.uid);
    // A file where the type's folder should be: the save cannot be written, whoever runs the test.
    const auto folder = tv::BlockPresets::blockPresetFolder (block.type->id);
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    const auto failure = p.blockPresets.saveBlockPreset (block.uid, "Clean");
    EXPECT_TRUE (failure.startsWith ("Nao foi possivel salvar: "));
    EXPECT_EQ (p.status.text(), failure);
    EXPECT_EQ (panel.footerText(), ui::trAuto (failure));

    // "Definir ajustes atuais como padrao" reports success only when it worked.
    ui::BlockPanel::BlockMenuTarget target;
    juce::PopupMenu menu;
    ASSERT_TRUE (panel.makeBlockMenu (menu, target));
    p.status.show ({});
    panel.handleBlockMenuResult (2, target);
    EXPECT_TRUE (p.status.text().startsWith ("Nao foi possivel salvar: "));
    folder.deleteFile();
    panel.handleBlockMenuResult (2, target);
    EXPECT_EQ (p.status.text(), "Ajustes atuais definidos como padrao deste tipo de bloco.");
    EXPECT_TRUE (folder.getChildFile ("_padrao.json").existsAsFile());
}
} // namespace
