/*
 * Operates the cards of the block panel and checks the block, the rig and the saved settings
 * behind them. A test has the panel show a block, finds a control by its card's place, changes it
 * and reads the value back from the block. Control changes are sent synchronously, so their effect
 * can be checked on the next line without running the message loop. The layout and switch tests
 * paint into a recorder and compare boxes instead.
 */
#include "services/files/DamagedFiles.h"
#include "tests/rig/model/PlayingSnapshot.h"
#include "tests/ui/panel/BlockPanelFixture.h"
#include "tests/ui/support/PaintProbe.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::BlockPanelTest;
using testing_support::mouseEventOn;

// The cards of the panel: what they write, where they go and how they look.
using Cards = BlockPanelTest;

TEST_F (Cards, KnobWritesTheLiveValueAndTheCurrentSceneOnly)
{
    auto& block = delay();
    p.parts().rig.setScene (3);
    panel.showBlock (block.uid());
    auto& knob = knobAt (0); // "time"
    // Reads the block anew at each call, so the same lambda gives the values before and after the
    // change. Scene 3, the current one, is left out.
    const auto otherScenes = [&] {
        std::vector<float> v;
        for (int s : { 0, 1, 2, 4, 5 })
            v.push_back (block.sceneValue (s, 0));
        return v;
    };
    const auto before = otherScenes();
    // Kept as an address: a rebuild would put another snapshot in its place, so the same pointer
    // afterwards means the value went into the one already playing.
    const auto* runtime = &testcat::playingSnapshot (p.parts().rig);

    knob.setValue (1234.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (block.value (0), 1234.0f);
    EXPECT_FLOAT_EQ (block.sceneValue (3, 0), 1234.0f);
    EXPECT_EQ (otherScenes(), before);
    EXPECT_EQ (&testcat::playingSnapshot (p.parts().rig), runtime); // no rebuild
    EXPECT_EQ (testing_support::valueTextOf (knob), block.type().params[0].format (1234.0f));

    // Double click, and a click with Alt held, bring back the default.
    const float def = block.type().params[0].def;
    knob.mouseDoubleClick (mouseEventOn (knob, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (block.value (0), def);
    EXPECT_FLOAT_EQ (block.sceneValue (3, 0), def);
    // Moves the knob off its default again, or the Alt click would have nothing to bring back and
    // would pass regardless.
    knob.setValue (900.0, juce::sendNotificationSync);
    knob.mouseDown (mouseEventOn (knob, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    knob.mouseUp (mouseEventOn (knob, { 5.0f, 5.0f }, juce::ModifierKeys::altModifier));
    EXPECT_FLOAT_EQ (block.value (0), def);
}

TEST_F (Cards, SwitchAndListWriteThroughTheCards)
{
    auto& block = capture();
    const int calib = block.type().paramIndex ("calib");
    panel.showBlock (block.uid());
    auto& toggle = switchAt (calib);
    // The starting state is remembered rather than assumed, so the test holds whichever way the
    // parameter defaults.
    const bool was = toggle.isOn();
    // No mouseUp follows: the switch flips on the press.
    toggle.mouseDown (mouseEventOn (toggle, { 3.0f, 3.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_NE (toggle.isOn(), was); // any button flips it
    EXPECT_FLOAT_EQ (block.value (calib), toggle.isOn() ? 1.0f : 0.0f);
}

TEST_F (Cards, CaptureKindIsRememberedPerFile)
{
    auto& block = capture();
    const int captype = block.type().paramIndex ("captype");
    panel.showBlock (block.uid());
    auto& list = listAt (captype);
    // Parses the saved text at every call, so it shows what is stored at that moment.
    const auto kinds = [] { return juce::JSON::parse (services::appSettings().getValue (services::settingKeys::namKinds)); };

    // Without a file only the value changes.
    list.setSelectedId (4, juce::sendNotificationSync);
    // List ids are one above the values, as JUCE keeps id 0 for "nothing selected": id 4 is value
    // 3.
    EXPECT_FLOAT_EQ (block.value (captype), 3.0f);
    EXPECT_TRUE (services::appSettings().getValue (services::settingKeys::namKinds).isEmpty());

    // The quotes and the space in the name check that a path survives as a JSON key.
    const juce::String path = "/tmp/capturas/Fuzz \"face\".nam";
    block.setLoadedFile (juce::File (path));
    services::appSettings().setValue (services::settingKeys::namKinds, "not json");
    // The list stood at 4, so this is a real change; choosing the id already selected would send
    // no notification.
    list.setSelectedId (1, juce::sendNotificationSync);
    const auto keptAs = services::appSettings().getFile().getSiblingFile ("namKinds.json.damaged");
    EXPECT_EQ (keptAs.loadFileAsString(), "not json") << "what cannot be read is kept before it is written over";
    EXPECT_TRUE (services::takeSetAsideNote().portuguese().isNotEmpty());
    // Removed so that the copy is not left beside the settings file.
    keptAs.deleteFile();
    list.setSelectedId (4, juce::sendNotificationSync); // "Pedal"
    EXPECT_EQ ((int) kinds()[juce::Identifier (path)], 3);
    // The map is stored as JSON on a single line.
    EXPECT_FALSE (services::appSettings().getValue (services::settingKeys::namKinds).containsChar ('\n'));
    list.setSelectedId (1, juce::sendNotificationSync); // "Automatico"
    ASSERT_NE (kinds().getDynamicObject(), nullptr);
    // The first entry of the list is the absence of a choice, so picking it removes the path's key
    // instead of storing 0.
    EXPECT_FALSE (kinds().getDynamicObject()->hasProperty (path));
}

TEST_F (Cards, ThirteenCardsLayOutInFiveColumns)
{
    // A ten-band equaliser: a card per band, its volume and the rest of its settings, thirteen in all.
    p.parts().rig.addBlock ({ 1, 0, 3 }, "eq_10");
    panel.showBlock (blockAt (1, 0, 3).uid());
    const auto controls = testing_support::cardControls (panel);

    // The panel paints one card per slot, each control inside its card.
    const testing_support::Painting painting (900, 400, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, false); });
    // The whole panel is painted, children included, so the cards are picked out by the colour
    // their gradient starts from.
    std::vector<juce::Rectangle<int>> painted;
    for (const auto& fill : painting.gradientFillsFrom (juce::Colour (0xff191a20)))
        painted.push_back (fill.outline.getBounds().toNearestInt());
    // Both sizes are asserted before the indexing below, which would otherwise read past the end.
    ASSERT_EQ (controls.size(), 13u);
    ASSERT_EQ (painted.size(), controls.size());
    // Cards are 165 x 90 in steps of 175 and 100 from (16, 70). Card 10 opens the third row at y =
    // 70 + 2 * 100 = 270, and the fifth column ends at 881, within the panel's 900.
    EXPECT_EQ (painted[0], juce::Rectangle<int> (16, 70, 165, 90));
    EXPECT_EQ (painted[4], juce::Rectangle<int> (16 + 4 * 175, 70, 165, 90));
    EXPECT_EQ (painted[10], juce::Rectangle<int> (16, 270, 165, 90));
    EXPECT_EQ (painted[12], juce::Rectangle<int> (16 + 2 * 175, 270, 165, 90));
    for (size_t k = 0; k < controls.size(); ++k)
        EXPECT_TRUE (painted[k].contains (controls[k]->getBounds())) << k;
}

TEST_F (Cards, SwitchPaintsItsThumbAndLamp)
{
    ui::BlockPanelCards::Switch toggle { false, {} };
    toggle.setSize (90, 58);
    // One switch is painted in both states, so the state is set just before each picture.
    const auto paint = [&] (bool on) {
        toggle.setOn (on);
        return testing_support::Painting (90, 58, [&] (juce::Graphics& g) { toggle.paintEntireComponent (g, false); });
    };
    const auto on = paint (true), off = paint (false);
    // Track 20 x 46 from (2, 6): the thumb's centre is 10 px from the top when on, from the bottom when off.
    const auto lamp = juce::Colour (0xffff8a1c);
    EXPECT_EQ (on.colourFills (lamp).size(), 1u);
    // The lamp shares the thumb's centre: x = 2 + 20 / 2 = 12 and y = 6 + 10 = 16.
    EXPECT_EQ (on.colourFills (lamp).front().outline.getBounds().getCentre(), juce::Point<float> (12.0f, 16.0f));
    EXPECT_TRUE (off.colourFills (lamp).empty());
    const auto thumbs = off.gradientFillsFrom (juce::Colour (0xff6a6d78));
    ASSERT_EQ (thumbs.size(), 1u);
    // Off, the thumb is 10 px above the track's end: 6 + 46 - 10 = 42.
    EXPECT_EQ (thumbs.front().outline.getBounds().getCentre(), juce::Point<float> (12.0f, 42.0f));
}
} // namespace
