/*
 * Drives the MIDI mapping screen against a real processor, checking its layout, painting, texts
 * and edits, and what reaches the settings file. The fixture clears the settings, builds the
 * processor and then the overlay. Tests change the map through the overlay's buttons, through
 * direct edits followed by a refresh, or through MIDI sent into an audio block. Clicks, learning,
 * change messages and the status line work through the message loop, so the tests pump it before
 * they read a result. Saved state is read back from a freshly opened file, apart from the map in
 * memory.
 */
#include "app/BrevoxProcessor.h"
#include "services/settings/AppSettings.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/support/ChildById.h"
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RigFonts.h"
#include "ui/look/Colours.h"
#include "ui/overlays/MidiOverlay.h"
#include "ui/text/Language.h"
#include "ui/text/MidiTexts.h"
#include "ui/text/Translation.h"
#include "tests/ui/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using services::MidiBinding;
using testing_support::colourBounds;
using testing_support::Painting;

// Written out as literals instead of being read from the palette, so a changed shade on the screen
// fails the tests. Amber marks waiting and received MIDI, and failureRed marks a map that could
// not be saved.
const juce::Colour amber (0xffff9f1f), failureRed (0xffff453a), panelFill (0xff121317), rowFill (0xff17181d);
// The expected rectangles below hold for this size only. The 900 x 830 panel is centred in it:
// (1320 - 900) / 2 = 210 from the left and (870 - 830) / 2 = 20 from the top.
constexpr int editorWidth = 1320, editorHeight = 870;

// Row numbers of the screen (from 0) for the actions the tests bind.
constexpr int footswitch1Row = 0, sceneARow = 12, previousPresetRow = 18, tapRow = 20, tunerRow = 21, stageViewRow = 25,
              footModeRow = 26;

// Counts the processor's change messages. JUCE delivers them asynchronously and merges those sent
// before the loop runs into one callback, so the count moves only while the loop is pumped, and
// one step can stand for several sends.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** The screen's controls, found by their component IDs as a player finds them by what they are. */
struct MidiScreen
{
    // Held by reference, so a MidiScreen must not outlive the overlay it was made from. The
    // fixture makes a new one for each call, which keeps it right after a test reopens the screen.
    juce::Component& overlay;

    // Looks the control up by its ID each time and caches nothing. The last argument names the
    // place searched.
    template <typename Control>
    Control& child (const char* id) const { return testing_support::childById<Control> (overlay, id, "the MIDI screen"); }

    juce::TextButton& closeButton() const { return child<juce::TextButton> ("close"); }
    juce::TextButton& defaultMapButton() const { return child<juce::TextButton> ("defaultMap"); }
    juce::ToggleButton& pcToggle() const { return child<juce::ToggleButton> ("programChange"); }
    juce::Label& helpLabel() const { return child<juce::Label> ("help"); }
    juce::Label& statusLabel() const { return child<juce::Label> ("status"); }
    juce::Viewport& viewport() const { return child<juce::Viewport> ("rows"); }
    // The viewport owns no separate ID for its content, so the container is reached through it. It
    // is dereferenced unchecked: the overlay must have set a viewed component.
    juce::Component& rowsContainer() const { return *viewport().getViewedComponent(); }
    /** The rows in the order the viewport shows them. */
    std::vector<ui::MidiOverlay::Row*> rows() const
    {
        std::vector<ui::MidiOverlay::Row*> found;
        // Child order decides the row numbers used throughout the tests. Children of another type
        // are passed over, so they do not shift the numbering.
        for (auto* c : rowsContainer().getChildren())
            if (auto* r = dynamic_cast<ui::MidiOverlay::Row*> (c))
                found.push_back (r);
        return found;
    }
};

/** One row's action and the controls a player reads and clicks, found by their component IDs. */
struct RowParts
{
    services::MidiAction action;
    int index;
    juce::Label& actionLabel;
    juce::Label& messageLabel;
    juce::TextButton& learnButton;
    juce::TextButton& clearButton;
    juce::ToggleButton& latchToggle;

    // Collects references into the live row, so the parts follow later changes of text and state
    // but dangle once the overlay is destroyed. Tests that reopen the screen fetch the row again.
    static RowParts of (ui::MidiOverlay::Row& r)
    {
        using testing_support::childById;
        return { r.getAction(),
                 r.getIndex(),
                 childById<juce::Label> (r, "action", "a MIDI row"),
                 childById<juce::Label> (r, "message", "a MIDI row"),
                 childById<juce::TextButton> (r, "learn", "a MIDI row"),
                 childById<juce::TextButton> (r, "clear", "a MIDI row"),
                 childById<juce::ToggleButton> (r, "latch", "a MIDI row") };
    }
};

/** The processor on cleared settings, prepared as the audio device prepares it, and its MIDI screen at the
    editor's size, in Portuguese. */
struct MidiOverlayTest : ::testing::Test
{
    // Before the processor, which reads the map from the settings when built.
    const bool settingsCleared = (services::appSettings().clear(), ui::setLanguage (ui::Language::portuguese), true);
    // Stands before the overlay, so the fonts are in place when the screen is first built and are
    // released only after it is gone.
    const testing_support::RigFonts fonts;
    BrevoxProcessor processor;
    // Must stay below the processor: open() uses the processor's MIDI control while the members
    // are being initialised, and reverse destruction then takes the screen down before the control
    // it refers to.
    std::unique_ptr<ui::MidiOverlay> overlay = open();
    ChangeCounter changes;

    MidiOverlayTest()
    {
        // The block size of 128 matches the buffer that receive() passes in. Preparing comes
        // before any test body, so a block can be processed at once.
        processor.prepareToPlay (48000.0, 128);
        processor.addChangeListener (&changes);
    }

    // The counter is declared last and so destroyed first. Without this the processor would be
    // left holding a pointer to a dead listener while it shuts down.
    ~MidiOverlayTest() override { processor.removeChangeListener (&changes); }

    std::unique_ptr<ui::MidiOverlay> open()
    {
        // Builds a screen from the map as it stands now. It is not made visible here; a test that
        // needs it shown does so itself.
        auto screen = std::make_unique<ui::MidiOverlay> (processor.parts().midiControl);
        screen->setSize (editorWidth, editorHeight);
        return screen;
    }

    MidiScreen probe() const { return { *overlay }; }

    // Looks the row up afresh, and at() throws on a number past the last row where plain indexing
    // would read out of bounds.
    RowParts row (int number) const { return RowParts::of (*probe().rows().at ((size_t) number)); }

    /** A click as the button's own mouse handling delivers it, on the message loop. */
    static void click (juce::Button& button)
    {
        // triggerClick only posts a message, so nothing has happened when it returns; the pump
        // after it lets the click run. JUCE ignores the click if the button is disabled by then.
        button.triggerClick();
        testcat::pumpFor (30);
    }

    /** A message arriving with a buffer of silence through the processor's audio road. */
    void receive (const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        // Placed at sample 0, the start of the block. This function does not pump the loop, so
        // callers wait for the effect before they check it.
        midi.addEvent (message, 0);
        processor.processBlock (buffer, midi);
    }

    /** The map as the settings file holds it now. */
    static std::vector<MidiBinding> savedBindings()
    {
        // A second PropertiesFile on the same path reads what was really written. Asking the
        // shared settings object would also show values that never left memory.
        const juce::PropertiesFile onDisk (services::appSettings().getFile(), services::settingsOptions ("Tarvolen"));
        return services::MidiMap::parseBindings (onDisk.getValue (services::settingKeys::midiMap));
    }

    static juce::Colour textColour (juce::Label& label) { return label.findColour (juce::Label::textColourId); }

    /** Replaces the map's bindings as an edit of the screen would, saved at once. */
    void setBindings (std::vector<MidiBinding> bindings)
    {
        // Goes past the overlay, so tests call refresh() or reopen the screen before they read its
        // rows. The lambda captures by reference, which relies on the edit running before this
        // function returns.
        processor.parts().midiControl.editMidiMap ([&bindings] (services::MidiMap& map) { map.setBindings (bindings); });
    }
};

/** A Portuguese text as the screen shows it, accents included. */
juce::String pt (const char* utf8)
{
    // Plain construction of a juce::String from char* expects ASCII; accented letters need the
    // explicit UTF-8 conversion, or the comparison with the label would fail.
    return juce::String::fromUTF8 (utf8);
}

// Compares all six fields, so a wrong channel or latch counts as a difference as much as a wrong
// number does.
bool same (const MidiBinding& a, const MidiBinding& b)
{
    return a.action == b.action && a.index == b.index && a.kind == b.kind && a.channel == b.channel && a.number == b.number
        && a.latch == b.latch;
}

TEST_F (MidiOverlayTest, LaysOutItsPanelHeaderRowsAndStatusAtTheEditorsSize)
{
    auto& o = *overlay;
    // The children share a column from x = 240 to 1080, 30 pixels inside the panel on both sides.
    // The close button ends it at 980 + 100 = 1080, and the default map button stops 10 pixels
    // before it, at 720 + 250 = 970.
    const struct { const char* name; juce::Component& child; juce::Rectangle<int> bounds; } children[] = {
        { "close", probe().closeButton(), { 980, 42, 100, 30 } },
        { "default map", probe().defaultMapButton(), { 720, 42, 250, 30 } },
        { "help", probe().helpLabel(), { 240, 80, 840, 56 } },
        { "program change", probe().pcToggle(), { 240, 136, 840, 28 } },
        { "viewport", probe().viewport(), { 240, 164, 840, 634 } },
        { "status", probe().statusLabel(), { 240, 804, 840, 24 } },
    };
    for (const auto& c : children)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.child.getBounds(), c.bounds);
        EXPECT_TRUE (c.child.isVisible());
    }
    EXPECT_EQ (probe().viewport().getViewedComponent(), &probe().rowsContainer());
    EXPECT_TRUE (probe().viewport().isVerticalScrollBarShown());
    EXPECT_FALSE (probe().viewport().isHorizontalScrollBarShown());
    // The vertical scroll bar takes 12 of the viewport's 840 pixels. The 28 rows of 40 make 1120
    // pixels against 634 visible, which is why that bar shows.
    EXPECT_EQ (probe().rowsContainer().getWidth(), 828);
    EXPECT_EQ (probe().rowsContainer().getHeight(), 28 * 40);
    ASSERT_EQ (probe().rows().size(), 28u);
    for (size_t i = 0; i < probe().rows().size(); ++i)
        EXPECT_EQ (probe().rows()[i]->getBounds(), juce::Rectangle<int> (0, 40 * (int) i, 828, 40)) << i;

    // Row 0 needs a controller binding for its latch box to appear, while row 1 stays unbound. One
    // layout thus shows both message widths.
    setBindings ({ { services::footswitchAction, 0, services::controlChangeKind, 0, 35, false } });
    o.refresh();
    // With the latch box the message ends where the box starts, 198 + 312 = 510. Without it the
    // message takes over that space to 198 + 462 = 660, 10 pixels before the learn button.
    const struct { const char* name; juce::Component& child; juce::Rectangle<int> bounds; } rowChildren[] = {
        { "label", row (0).actionLabel, { 8, 4, 190, 32 } },
        { "X", row (0).clearButton, { 786, 4, 34, 32 } },
        { "learn", row (0).learnButton, { 670, 4, 110, 32 } },
        { "latch", row (0).latchToggle, { 510, 4, 150, 32 } },
        { "message beside the latch", row (0).messageLabel, { 198, 4, 312, 32 } },
        { "message without a latch", row (1).messageLabel, { 198, 4, 462, 32 } },
    };
    for (const auto& c : rowChildren)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.child.getBounds(), c.bounds);
    }

    // Calls the overlay's own paint alone, so the child controls are not in the image and cannot
    // cover the pixels probed below.
    const Painting screen (editorWidth, editorHeight, [&] (juce::Graphics& g) { o.paint (g); });
    ASSERT_FALSE (screen.colourFills (panelFill).empty());
    EXPECT_EQ (screen.colourFills (panelFill).front().outline.getBounds(), juce::Rectangle<float> (210, 20, 900, 830));
    // Each pair straddles one panel edge by two or three pixels, clear of any blended pixel on the
    // edge itself. The panel spans 210 to 1110, so x = 1107 must be panel and x = 1112 backdrop.
    const struct { const char* name; int x, y; juce::Colour colour; } probes[] = {
        { "backdrop left", 207, 400, juce::Colour (0xe0000000) }, { "panel's left edge", 212, 400, panelFill },
        { "backdrop above", 660, 17, juce::Colour (0xe0000000) },  { "panel's top", 660, 22, panelFill },
        { "panel's bottom", 660, 847, panelFill },                { "backdrop below", 660, 852, juce::Colour (0xe0000000) },
        { "panel's right edge", 1107, 400, panelFill },           { "backdrop right", 1112, 400, juce::Colour (0xe0000000) },
    };
    for (const auto& probe : probes)
    {
        SCOPED_TRACE (probe.name);
        EXPECT_EQ (screen.image.getPixelAt (probe.x, probe.y), probe.colour);
    }
    // The MIDI icon in its box at the panel's top left, the title after it.
    const auto icon = colourBounds (screen.image, { 220, 30, 50, 50 }, ui::colours::dim, 30);
    // The width check matters as well as the containment: it shows that an icon of real size was
    // drawn, not just a few stray pixels inside the box.
    EXPECT_TRUE (juce::Rectangle<int> (240, 42, 28, 30).contains (icon));
    EXPECT_GT (icon.getWidth(), 20);
    const auto title = colourBounds (screen.image, { 270, 30, 200, 50 }, ui::colours::dim, 30);
    // The icon's box ends at 240 + 28 = 268 and the title starts 10 pixels later, at 278, so the
    // two cannot overlap.
    EXPECT_GE (title.getX(), 278);
    EXPECT_TRUE (juce::Rectangle<int> (278, 42, 200, 30).contains (title));

    // Paints the row on a transparent image. Alpha 0 near the left, right and bottom edges proves
    // that the row's fill stops short of its bounds, which keeps neighbouring rows apart.
    const Painting rowPainting (828, 40, [&] (juce::Graphics& g) { probe().rows()[0]->paint (g); });
    EXPECT_EQ (rowPainting.image.getPixelAt (1, 20).getAlpha(), 0);
    EXPECT_EQ (rowPainting.image.getPixelAt (3, 20), rowFill);
    EXPECT_EQ (rowPainting.image.getPixelAt (414, 1), rowFill);
    EXPECT_EQ (rowPainting.image.getPixelAt (414, 39).getAlpha(), 0);
    EXPECT_EQ (rowPainting.image.getPixelAt (825, 20), rowFill);
    EXPECT_EQ (rowPainting.image.getPixelAt (826, 20).getAlpha(), 0);
    EXPECT_NEAR (testing_support::cornerRadius (rowPainting.colourFills (rowFill).at (0).outline), 6.0f, 0.5f);
}

TEST_F (MidiOverlayTest, OneRowPerActionAndWithoutBindingsNothingToClearOrLatch)
{
    // Pairs of action and index in display order: twelve footswitches, six scenes, then ten single
    // rows, 28 in all. The order is not numeric, for instance 3 comes before 2 and 7 comes last,
    // so the row constants depend on it.
    const std::pair<int, int> expected[] = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 0, 5 }, { 0, 6 }, { 0, 7 },
                                             { 0, 8 }, { 0, 9 }, { 0, 10 }, { 0, 11 }, { 1, 0 }, { 1, 1 }, { 1, 2 }, { 1, 3 },
                                             { 1, 4 }, { 1, 5 }, { 3, 0 }, { 2, 0 }, { 4, 0 }, { 5, 0 }, { 6, 0 }, { 6, 1 },
                                             { 8, 0 }, { 9, 0 }, { 10, 0 }, { 7, 0 } };
    ASSERT_EQ (probe().rows().size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        const auto r = row ((int) i);
        EXPECT_EQ ((int) r.action, expected[i].first);
        EXPECT_EQ (r.index, expected[i].second);
        // The label is compared with the text for a binding that has only action and index set.
        // The index counts from 0 and the text from 1, so index 0 reads "Footswitch 1".
        EXPECT_EQ (r.actionLabel.getText(), ui::midiActionText (MidiBinding { r.action, r.index }));
        EXPECT_EQ (r.messageLabel.getText(), "--");
        EXPECT_EQ (textColour (r.messageLabel), juce::Colour (0xff4d4f58));
        EXPECT_FALSE (r.clearButton.isEnabled());
        EXPECT_EQ (r.clearButton.getButtonText(), "X");
        EXPECT_FALSE (r.latchToggle.isVisible());
        EXPECT_EQ (r.messageLabel.getBounds(), juce::Rectangle<int> (198, 4, 462, 32)) << "up to the learn button";
        EXPECT_EQ (r.learnButton.getButtonText(), "Aprender");
        EXPECT_FALSE (r.learnButton.getToggleState());
    }
    EXPECT_EQ (row (0).actionLabel.getText(), "Footswitch 1");
    EXPECT_EQ (row (sceneARow).actionLabel.getText(), "Cena A");
    EXPECT_EQ (row (27).actionLabel.getText(), "Ligar todos os blocos");
    // The two escaped bytes are the UTF-8 form of one accented letter. The escape ends at the "o"
    // because that is not a hex digit.
    EXPECT_EQ (row (23).actionLabel.getText(), juce::String::fromUTF8 ("Express\xc3\xa3o 2"));
    // Six scenes: the row says the values its tooltip and the default map give.
    EXPECT_EQ (row (24).actionLabel.getText(), "Cena pelo valor (0-5)");
    EXPECT_TRUE (probe().defaultMapButton().getTooltip().contains ("valor 0-5"));
    EXPECT_EQ (probe().statusLabel().getText(), "Nenhum MIDI recebido ainda");
    EXPECT_EQ (textColour (probe().statusLabel()), amber);
    EXPECT_TRUE (probe().pcToggle().getToggleState());
    EXPECT_FALSE (overlay->isVisible()) << "its owner shows it";
}

TEST_F (MidiOverlayTest, DefaultMapReplacesEveryBindingAndSwitchesProgramChangeOn)
{
    // Three bindings the default map does not contain, one of each message kind. The scene and
    // previous-preset rows must end up unbound, and footswitch 1 must move from its program change
    // to CC 35.
    setBindings ({ { services::sceneAction, 0, services::controlChangeKind, 0, 20, false },
                                   { services::previousPresetAction, 0, services::noteKind, 0, 60, false },
                                   { services::footswitchAction, 0, services::programChangeKind, 0, 3, false } });
    // Turned off first, since the button's switching it on would otherwise not be visible.
    processor.parts().midiControl.editMidiMap ([] (services::MidiMap& map) { map.setPcSelectsPreset (false); });
    // The new screen takes its toggle from the edited map. The old one is destroyed only after the
    // new one is built, so for a moment both exist.
    overlay = open();
    EXPECT_FALSE (probe().pcToggle().getToggleState());
    // Learning is started on another row than those checked for bindings, to show that loading the
    // default map neither ends nor moves it.
    processor.parts().midiControl.startMidiLearn (services::tapTempoAction, 0);

    click (probe().defaultMapButton());
    // Fields are action, index, kind, channel, number, latch. Kind 0 is a controller and channel 0
    // means all channels, so { 5, 0, 0, 0, 45, true } is the tuner following the value of CC 45.
    // Order counts, because the comparison goes by position.
    const MidiBinding expected[] = {
        { 0, 0, 0, 0, 35, false }, { 0, 1, 0, 0, 36, false }, { 0, 2, 0, 0, 37, false }, { 0, 3, 0, 0, 38, false },
        { 0, 4, 0, 0, 39, false }, { 0, 5, 0, 0, 40, false }, { 0, 6, 0, 0, 41, false }, { 0, 7, 0, 0, 42, false },
        { 0, 8, 0, 0, 48, false }, { 0, 9, 0, 0, 49, false }, { 0, 10, 0, 0, 50, false }, { 0, 11, 0, 0, 51, false },
        { 8, 0, 0, 0, 43, false }, { 4, 0, 0, 0, 44, false }, { 5, 0, 0, 0, 45, true },   { 9, 0, 0, 0, 46, true },
        { 10, 0, 0, 0, 47, true }, { 6, 0, 0, 0, 1, false },  { 6, 1, 0, 0, 2, false },
    };
    const auto& bindings = processor.parts().midiControl.getMidiMap().getBindings();
    const auto saved = savedBindings();
    ASSERT_EQ (bindings.size(), 19u);
    ASSERT_EQ (saved.size(), 19u);
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (same (bindings[i], expected[i]));
        EXPECT_TRUE (same (saved[i], expected[i]));
    }
    EXPECT_TRUE (processor.parts().midiControl.getMidiMap().getPcSelectsPreset());
    EXPECT_TRUE (probe().pcToggle().getToggleState());
    const juce::PropertiesFile onDisk (services::appSettings().getFile(), services::settingsOptions ("Tarvolen"));
    // The fallback is false, so a missing key fails the check just as a wrong value does.
    EXPECT_TRUE (onDisk.getBoolValue (services::settingKeys::midiPcSelectsPreset, false));
    EXPECT_TRUE (processor.parts().midiControl.isMidiLearning()) << "learning goes on";

    EXPECT_EQ (row (footswitch1Row).messageLabel.getText(), "CC 35  canal: todos");
    EXPECT_EQ (textColour (row (footswitch1Row).messageLabel), ui::colours::text);
    EXPECT_EQ (row (11).messageLabel.getText(), "CC 51  canal: todos");
    EXPECT_EQ (row (tunerRow).messageLabel.getText(), "CC 45 (valor)  canal: todos");
    // The 19 bindings cover 19 different rows, which leaves 28 - 19 = 9 empty: six scenes, the two
    // preset steps and the row that turns all blocks on. Four of those are sampled.
    for (const int unbound : { sceneARow, previousPresetRow, 19, 27 })
    {
        SCOPED_TRACE (unbound);
        EXPECT_EQ (row (unbound).messageLabel.getText(), "--");
        EXPECT_FALSE (row (unbound).clearButton.isEnabled());
    }
    for (int r = 0; r < 28; ++r)
    {
        SCOPED_TRACE (r);
        // Rows 0 to 11 are the footswitches. The toggle's state is checked on hidden boxes too,
        // since it follows the binding even where the box is not offered.
        const bool latchable = r < 12 || r == tunerRow || r == footModeRow;
        EXPECT_EQ (row (r).latchToggle.isVisible(), latchable);
        EXPECT_EQ (row (r).latchToggle.getToggleState(), r == tunerRow || r == stageViewRow || r == footModeRow);
    }
    EXPECT_FALSE (row (stageViewRow).latchToggle.isVisible()) << "latched, yet not a switch of the screen's";
    EXPECT_EQ (row (tapRow).learnButton.getButtonText(), "Cancelar");
}

TEST_F (MidiOverlayTest, LearnsAControllerArrivingThroughTheProcessor)
{
    overlay->setVisible (true);
    click (row (footswitch1Row).learnButton);
    EXPECT_TRUE (processor.parts().midiControl.isMidiLearning());
    EXPECT_EQ (row (footswitch1Row).messageLabel.getText(), pt ("Aguardando MIDI... pise no botão"));
    EXPECT_EQ (textColour (row (footswitch1Row).messageLabel), amber);
    EXPECT_EQ (row (footswitch1Row).learnButton.getButtonText(), "Cancelar");
    EXPECT_TRUE (row (footswitch1Row).learnButton.getToggleState());

    // The audio thread queues it, the processor's timer learns it, the screen's timer shows it.
    receive (juce::MidiMessage::controllerEvent (3, 20, 127));
    // Waits up to two seconds because two timers have to fire one after the other. The message
    // came on channel 3, yet the learned binding accepts all channels.
    EXPECT_TRUE (testcat::pumpUntil ([&] { return row (footswitch1Row).messageLabel.getText() == "CC 20  canal: todos"; }, 2000));
    EXPECT_FALSE (processor.parts().midiControl.isMidiLearning());
    // Unlike the binding, the status line reports the message as it arrived, with its value 127
    // and its channel 3.
    EXPECT_EQ (probe().statusLabel().getText(), pt ("Último MIDI recebido: CC 20 = 127  (canal 3)"));
    EXPECT_EQ (textColour (row (footswitch1Row).messageLabel), ui::colours::text);
    EXPECT_EQ (row (footswitch1Row).learnButton.getButtonText(), "Aprender");
    EXPECT_FALSE (row (footswitch1Row).learnButton.getToggleState());
    EXPECT_TRUE (row (footswitch1Row).clearButton.isEnabled());
    EXPECT_TRUE (row (footswitch1Row).latchToggle.isVisible());
    // Nothing but the learning itself wrote this: no button was pressed after the controller
    // arrived.
    ASSERT_EQ (savedBindings().size(), 1u);
    EXPECT_EQ (savedBindings()[0].number, 20);

    // While hidden the screen keeps following.
    overlay->setVisible (false);
    receive (juce::MidiMessage::programChange (2, 9));
    EXPECT_TRUE (testcat::pumpUntil ([&] { return probe().statusLabel().getText() == pt ("Último MIDI recebido: PC 9  (canal 2)"); }, 2000));
}

TEST_F (MidiOverlayTest, LearnMovesBetweenRowsAndCancelEndsItWithANotification)
{
    click (row (4).learnButton);
    ASSERT_TRUE (processor.parts().midiControl.isMidiLearning());
    // Starting on a second row while the first still waits must leave only one row learning. Row 4
    // goes back to its idle texts without having been cancelled.
    click (row (2).learnButton);
    EXPECT_TRUE (processor.parts().midiControl.isMidiLearning());
    EXPECT_TRUE (processor.parts().midiControl.isMidiLearning (services::footswitchAction, 2));
    EXPECT_EQ (row (4).messageLabel.getText(), "--");
    EXPECT_EQ (row (4).learnButton.getButtonText(), "Aprender");
    EXPECT_EQ (row (2).messageLabel.getText(), pt ("Aguardando MIDI... pise no botão"));

    // Lets change messages from the earlier clicks arrive before the count is taken, so that only
    // the cancel can raise it.
    testcat::pumpFor (30);
    const int before = changes.count;
    // The same button that starts learning on a row ends it when clicked again on the waiting row.
    click (row (2).learnButton);
    EXPECT_FALSE (processor.parts().midiControl.isMidiLearning());
    EXPECT_TRUE (testcat::pumpUntil ([&] { return changes.count > before; }, 10000));
    EXPECT_EQ (row (2).learnButton.getButtonText(), "Aprender");
    EXPECT_FALSE (row (2).learnButton.getToggleState());
    EXPECT_EQ (row (2).messageLabel.getText(), "--");
}

TEST_F (MidiOverlayTest, OnlySwitchLikeRowsBoundToAControllerOfferTheLatchAndTheStageViewSaysWhyNot)
{
    // The stage view follows a latched controller's level like the switches, yet its row has no box: it says so.
    const auto stageNote = ui::tr ("segue o valor (>=64 abre); Aprender de novo: alterna");
    // Covers both conditions for the box: the action must be switch-like and the message a
    // controller. Kinds are 0 controller, 1 note, 2 program change; the same footswitch row is
    // tried with kinds 0 and 2 to isolate the second condition.
    const struct { const char* name; int row; MidiBinding binding; bool shown; juce::String note; } cases[] = {
        { "tuner on a note", tunerRow, { 5, 0, 1, 0, 64, false }, false, {} },
        { "tuner on a controller, latched", tunerRow, { 5, 0, 0, 0, 64, true }, true, {} },
        { "foot mode on a controller", footModeRow, { 10, 0, 0, 2, 47, false }, true, {} },
        { "footswitch on a controller", 3, { 0, 3, 0, 0, 30, true }, true, {} },
        { "footswitch on a program change", 3, { 0, 3, 2, 0, 30, false }, false, {} },
        { "scene on a controller", sceneARow, { 1, 0, 0, 0, 21, false }, false, {} },
        { "stage view on a controller, latched", stageViewRow, { 9, 0, 0, 0, 46, true }, false, stageNote },
        { "stage view on a controller, toggling", stageViewRow, { 9, 0, 0, 0, 46, false }, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setBindings ({ c.binding });
        overlay->refresh();
        const auto r = row (c.row);
        const auto message = ui::midiMessageText (c.binding);
        // The note goes on a second line of the label and is repeated alone as its tooltip; where
        // there is none, the tooltip must be empty.
        EXPECT_EQ (r.messageLabel.getText(), c.note.isEmpty() ? message : message + "\n" + c.note);
        EXPECT_EQ (r.messageLabel.getTooltip(), c.note);
        EXPECT_EQ (r.latchToggle.isVisible(), c.shown);
        // Checked whether or not the box is visible: the latched stage view has its toggle on
        // while hidden.
        EXPECT_EQ (r.latchToggle.getToggleState(), c.binding.latch);
        EXPECT_EQ (r.messageLabel.getWidth(), c.shown ? 312 : 462);
    }
}

TEST_F (MidiOverlayTest, ARowWithTwoBindingsShowsTheFirstAndEditsBoth)
{
    // The first and third bindings belong to footswitch 1, with a scene between them, so an edit
    // that hits neighbours or stops at the first match shows up.
    setBindings ({ { 0, 0, 0, 0, 20, false }, { 1, 0, 0, 0, 21, false }, { 0, 0, 1, 0, 60, false } });
    overlay->refresh();
    EXPECT_EQ (row (footswitch1Row).messageLabel.getText(), "CC 20  canal: todos");
    ASSERT_TRUE (row (footswitch1Row).latchToggle.isVisible());

    click (row (footswitch1Row).latchToggle);
    // Bound by reference to the map's own list, so the size check after the clear click sees the
    // edited map. The saved list is a copy and has to be read again.
    const auto& bindings = processor.parts().midiControl.getMidiMap().getBindings();
    ASSERT_EQ (bindings.size(), 3u);
    // The note binding gets the latch too, although a note on its own would not offer the box.
    EXPECT_TRUE (bindings[0].latch && bindings[2].latch);
    EXPECT_FALSE (bindings[1].latch);
    auto saved = savedBindings();
    ASSERT_EQ (saved.size(), 3u);
    EXPECT_TRUE (saved[0].latch && saved[2].latch && ! saved[1].latch);
    EXPECT_EQ (row (footswitch1Row).messageLabel.getText(), "CC 20 (valor)  canal: todos");
    EXPECT_TRUE (row (footswitch1Row).latchToggle.getToggleState());

    click (row (footswitch1Row).clearButton);
    ASSERT_EQ (bindings.size(), 1u);
    EXPECT_EQ (bindings[0].action, services::sceneAction);
    saved = savedBindings();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].number, 21);
    EXPECT_EQ (row (footswitch1Row).messageLabel.getText(), "--");
    EXPECT_FALSE (row (footswitch1Row).clearButton.isEnabled());
    EXPECT_FALSE (row (footswitch1Row).latchToggle.isVisible());
}

TEST_F (MidiOverlayTest, ProgramChangeToggleIsSavedAtOnce)
{
    click (probe().pcToggle());
    EXPECT_FALSE (processor.parts().midiControl.getMidiMap().getPcSelectsPreset());
    const juce::PropertiesFile onDisk (services::appSettings().getFile(), services::settingsOptions ("Tarvolen"));
    // The fallback is true, the opposite of the expected value, so the check passes only if the
    // key was really written.
    EXPECT_FALSE (onDisk.getBoolValue (services::settingKeys::midiPcSelectsPreset, true));
    // Gives a change message time to arrive; without the wait a count of 0 would prove nothing.
    testcat::pumpFor (30);
    EXPECT_EQ (changes.count, 0) << "edits of the map send no change message";
}

TEST_F (MidiOverlayTest, CloseEndsLearnNotifiesAndHides)
{
    // The second round closes with no learning in progress and still expects a notification, so
    // the message belongs to closing and not only to the end of learning.
    for (const bool learning : { true, false })
    {
        SCOPED_TRACE (learning ? "while learning" : "while idle");
        if (learning)
            processor.parts().midiControl.startMidiLearn (services::sceneAction, 3);
        // Drains messages left from the start of learning or from the previous round, since the
        // check below expects exactly one more.
        testcat::pumpFor (30);
        const int before = changes.count;
        overlay->setVisible (true);
        click (probe().closeButton());
        EXPECT_FALSE (processor.parts().midiControl.isMidiLearning());
        EXPECT_FALSE (overlay->isVisible());
        EXPECT_TRUE (testcat::pumpUntil ([&] { return changes.count == before + 1; }, 10000));
    }
}

TEST_F (MidiOverlayTest, AMapThatCouldNotBeSavedIsReportedUntilASaveSucceeds)
{
    // Handed straight to the MIDI control, not through an audio block, so a refresh is enough to
    // show it and no timer has to run.
    processor.parts().midiControl.handleMidi (juce::MidiMessage::controllerEvent (1, 7, 1), 0.0);
    setBindings ({ { 0, 0, 0, 0, 20, false }, { 1, 0, 0, 0, 21, false } });
    overlay->refresh();
    EXPECT_EQ (probe().statusLabel().getText(), pt ("Último MIDI recebido: CC 7 = 1  (canal 1)"));

    // A folder in the settings file's place stops the write for every user, root included.
    const auto file = services::appSettings().getFile();
    ASSERT_TRUE (file.deleteFile());
    // The later save fails because a file cannot be written over a folder. File permissions would
    // not do, as they do not stop a root user.
    ASSERT_TRUE (file.createDirectory());
    const auto failure = juce::String::fromUTF8 ("Não foi possível salvar o mapa MIDI: ") + file.getFullPathName();

    click (row (footswitch1Row).clearButton);
    EXPECT_EQ (processor.parts().midiControl.getMidiMap().getBindings().size(), 1u) << "the edit stands in memory";
    EXPECT_EQ (probe().statusLabel().getText(), failure);
    EXPECT_EQ (textColour (probe().statusLabel()), failureRed);

    // Neither the timer, nor new messages, nor a learn that could not be saved either take it away.
    receive (juce::MidiMessage::controllerEvent (1, 9, 100));
    testcat::pumpFor (250);
    // Proves that the new message was taken in, so the unchanged status text below means it was
    // held back and not that nothing arrived.
    EXPECT_EQ (processor.parts().midiControl.lastReceived(), (tv::ReceivedMidi { services::controlChangeKind, 9, 100, 1 }));
    EXPECT_EQ (probe().statusLabel().getText(), failure);
    processor.parts().midiControl.startMidiLearn (services::tapTempoAction, 0);
    receive (juce::MidiMessage::controllerEvent (1, 44, 127));
    // Learning ends in memory even though its save fails, so tap tempo is now bound to CC 44
    // without being on disk.
    EXPECT_TRUE (testcat::pumpUntil ([&] { return ! processor.parts().midiControl.isMidiLearning(); }, 2000));
    testcat::pumpFor (150);
    EXPECT_EQ (probe().statusLabel().getText(), failure);

    ui::setLanguage (ui::Language::english);
    overlay->refresh();
    // The failure text changes with the language on a refresh, so the screen keeps the fact of the
    // failure and words it anew.
    EXPECT_EQ (probe().statusLabel().getText(), "Could not save the MIDI map: " + file.getFullPathName());
    ui::setLanguage (ui::Language::portuguese);

    // The folder has to go before the next click, or that save would fail as well.
    ASSERT_TRUE (file.deleteRecursively());
    click (probe().pcToggle());
    // With the failure gone the line shows the latest message, CC 44, and not the CC 7 it showed
    // before the failure.
    EXPECT_EQ (probe().statusLabel().getText(), pt ("Último MIDI recebido: CC 44 = 127  (canal 1)"));
    EXPECT_EQ (textColour (probe().statusLabel()), amber);
    const auto saved = savedBindings();
    // Only the program change toggle was clicked, yet the whole map is written: the cleared
    // footswitch is gone, and the scene and the tap tempo learned meanwhile are both there.
    ASSERT_EQ (saved.size(), 2u);
    EXPECT_EQ (saved[1].action, services::tapTempoAction);
}

TEST_F (MidiOverlayTest, OnScreenTheDefaultMapButtonFillsTheRows)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Received while the screen is still hidden and before any window exists, so the status line
    // already has its text when the picture is taken.
    receive (juce::MidiMessage::controllerEvent (1, 44, 127));
    ASSERT_TRUE (testcat::pumpUntil ([&] { return probe().statusLabel().getText().contains ("CC 44"); }, 2000));
    overlay->setVisible (true);
    testing_support::OnScreen window (*overlay, 1240, 870);
    // The button's position is read after the window is made. The window is 1240 wide against the
    // fixture's 1320, so the rectangles from the layout test may not apply here.
    window.click (probe().defaultMapButton().getBounds().getCentre());
    EXPECT_EQ (processor.parts().midiControl.getMidiMap().getBindings().size(), 19u);

    // Row 1's message in the primary text colour, where its label stands on the screen.
    const auto message = row (footswitch1Row).messageLabel.getScreenBounds() - window.getScreenPosition();
    // The condition looks for the primary text colour within the label's area only. An unbound row
    // shows its dashes in a dim grey, so finding that colour means the new binding was drawn.
    const auto shown = window.grab ([&] (const juce::Image& image) {
        return ! colourBounds (image, message, ui::colours::text, 12).isEmpty();
    });
    ASSERT_TRUE (shown.isValid());
    testing_support::saveTestArtefact (shown, "midi-overlay-default-map.png");
    EXPECT_FALSE (colourBounds (shown, message, ui::colours::text, 12).isEmpty());
    // Uses the status label's bounds inside the overlay as positions in the window, with no shift,
    // which holds while the overlay sits at the window's top left corner.
    EXPECT_FALSE (colourBounds (shown, probe().statusLabel().getBounds(), amber, 12).isEmpty());
}
} // namespace
