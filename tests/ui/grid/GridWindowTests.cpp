#include "rig/model/BlockRegistry.h"
#include "rig/model/PresetWriter.h"
#include "rig/model/Rig.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/PlayingSnapshot.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/grid/GridHarness.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/TextPicture.h"
#include "tests/ui/support/XErrors.h"
#include "ui/grid/GridMenus.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using rig::Cell;
using Source = juce::MouseInputSource::InputSourceType;
using testcat::pumpFor;
using testcat::pumpUntil;

bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

const juce::ModifierKeys noButton;
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys ctrlLeftButton (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

/** The grid in a window of its own on the X server, driven through its peer as the windowing system drives it. */
struct GridWindow : testing_support::GridHarness
{
    GridWindow()
    {
        ui::setLanguage (ui::Language::portuguese);
        grid.setTopLeftPosition (40, 40);
        grid.addToDesktop (0);
        grid.setVisible (true);
        EXPECT_TRUE (pumpUntil ([this] { return grid.getPeer()->contains ({ 10, 10 }, true); }, 5000));
        grid.setWantsKeyboardFocus (true);
        takeFocus();
    }

    /** An open menu closes as soon as no window of the program has the focus, as on a desktop; test programs
        side by side on one X server take it from each other, so each menu step takes it back first. */
    void takeFocus()
    {
        EXPECT_TRUE (pumpUntil ([this] {
            if (! grid.hasKeyboardFocus (false))
                grid.toFront (true);
            return grid.hasKeyboardFocus (false);
        }, 5000));
    }

    ~GridWindow()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (50);
        grid.removeFromDesktop();
    }

    /** A press and a release at one place; double clicks come from two of these 50 ms apart. */
    void click (juce::Point<float> at, juce::ModifierKeys buttons = leftButton, int gapMs = 1000)
    {
        press (at, buttons, gapMs);
        release (at);
    }
    void press (juce::Point<float> at, juce::ModifierKeys buttons = leftButton, int gapMs = 1000)
    {
        clock += gapMs;
        send (at, noButton); // the pointer arrives over the window first
        send (at, buttons);
    }
    void drag (juce::Point<float> to) { send (to, leftButton); }
    void release (juce::Point<float> at) { send (at, noButton); }

    /** A key press as the windowing system hands it to the grid's window; an open menu takes it. */
    void key (int keyCode) { grid.getPeer()->handleKeyPress (juce::KeyPress (keyCode)); }

    /** The open menu windows, the first one first. */
    static std::vector<juce::Component*> menus()
    {
        std::vector<juce::Component*> found;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
                found.push_back (c);
        return found;
    }

    /** The texts of a menu window's items as a screen reader hears them. */
    static juce::StringArray itemsOf (juce::Component& menu)
    {
        juce::StringArray texts;
        for (auto* child : menu.getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                texts.add (handler->getTitle());
        return texts;
    }

    /** Waits for the grid to have painted and keeps what X shows of it and of the open menus. */
    void shoot (const juce::String& name)
    {
        grid.repaint();
        pumpFor (150);
        auto shot = testing_support::grabWindow (grid);
        ASSERT_TRUE (shot.isValid());
        // The menus are windows of their own: put them where they stand relative to the grid.
        auto bounds = juce::Rectangle<int> (shot.getWidth(), shot.getHeight());
        const auto origin = grid.getScreenPosition();
        for (auto* menu : menus())
            bounds = bounds.getUnion (menu->getScreenBounds() - origin);
        juce::Image picture (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (picture);
            g.fillAll (juce::Colours::black);
            g.drawImageAt (shot, -bounds.getX(), -bounds.getY());
            for (auto* menu : menus())
            {
                const auto grabbed = testing_support::grabWindow (*menu);
                const auto at = menu->getScreenPosition() - origin - bounds.getPosition();
                g.drawImageAt (grabbed, at.x, at.y);
            }
        }
        testing_support::saveTestArtefact (picture, "grid-" + name + ".png");
    }

    const testing_support::IgnoredXErrors ignoredXErrors;
    juce::int64 clock = juce::Time::currentTimeMillis();

private:
    void send (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        // The X event carries the keyboard's modifiers too; the peer takes them from here.
        juce::ModifierKeys::currentModifiers = buttons;
        grid.getPeer()->handleMouseEvent (Source::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, clock);
    }
};

TEST (GridWindow, PlainClicksSelectAndPopupClicksOpenTheMenus)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    GridWindow w;
    w.shoot ("starter");

    // A plain click on an empty slot only selects it.
    w.click (w.tileCentre ({ 0, 0, 4 }));
    EXPECT_EQ (w.grid.getSelection().cell, (Cell { 0, 0, 4 }));
    EXPECT_EQ (w.selections, (std::vector<Cell> { { 0, 0, 4 } }));
    pumpFor (50);
    EXPECT_TRUE (GridWindow::menus().empty());

    // A right click offers the block types; keys pick the first type of the first category.
    w.takeFocus();
    w.click (w.tileCentre ({ 0, 0, 4 }), rightButton);
    ASSERT_TRUE (pumpUntil ([] { return GridWindow::menus().size() == 1; }));
    EXPECT_EQ (GridWindow::itemsOf (*GridWindow::menus()[0])[0], ui::tr ("Adicionar bloco"));
    w.shoot ("add-menu");
    w.key (juce::KeyPress::downKey);
    w.key (juce::KeyPress::rightKey);
    ASSERT_TRUE (pumpUntil ([] { return GridWindow::menus().size() == 2; }));
    w.key (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([&] { return w.at ({ 0, 0, 4 }) != nullptr; }));
    EXPECT_EQ (w.at ({ 0, 0, 4 })->type().id, rig::BlockRegistry::all()[(size_t) testing_support::catalogueIndex ("amp_brit")].id);
    EXPECT_TRUE (pumpUntil ([] { return GridWindow::menus().empty(); }));

    // Ctrl-click counts as a right click here too; Escape leaves everything as it was.
    const auto before = juce::JSON::toString (rig::writePreset (w.rig()));
    w.takeFocus();
    w.click (w.tileCentre ({ 1, 0, 0 }), ctrlLeftButton);
    ASSERT_TRUE (pumpUntil ([] { return GridWindow::menus().size() == 1; }));
    const auto items = GridWindow::itemsOf (*GridWindow::menus()[0]);
    EXPECT_EQ (items[0], ui::tr (w.at ({ 1, 0, 0 })->type().name));
    EXPECT_TRUE (items.contains (ui::tr ("Remover bloco")));
    w.shoot ("block-menu");
    w.key (juce::KeyPress::escapeKey);
    EXPECT_TRUE (pumpUntil ([] { return GridWindow::menus().empty(); }));
    EXPECT_EQ (juce::JSON::toString (rig::writePreset (w.rig())), before);
    EXPECT_EQ (w.grid.getSelection().cell, (Cell { 1, 0, 0 }));

    // The first item of the block menu switches it off.
    w.takeFocus();
    w.click (w.tileCentre ({ 1, 0, 0 }), rightButton);
    ASSERT_TRUE (pumpUntil ([] { return GridWindow::menus().size() == 1; }));
    w.key (juce::KeyPress::downKey);
    w.key (juce::KeyPress::returnKey);
    EXPECT_TRUE (pumpUntil ([&] { return ! w.at ({ 1, 0, 0 })->isOn(); }));
}

TEST (GridWindow, BoxesAndRegionMarkersSelectTheirCards)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    GridWindow w;
    w.rig().addBlock ({ 0, 1, 2 }, "amp_brit");
    w.rig().addBlock ({ 0, 1, 3 }, "cab_brit");
    w.grid.select ({ 0, 1, 2 });
    const float yc0 = w.tileCentre ({ 0, 0, 0 }).y, yc1 = w.tileCentre ({ 1, 0, 0 }).y;
    const float width = (float) w.grid.getWidth();
    w.shoot ("parallel-lane");

    // A slot edge lies halfway between the tiles on either side of it.
    const auto edge = [&w] (int slot) { return (w.tileCentre ({ 0, 0, slot - 1 }).x + w.tileCentre ({ 0, 0, slot }).x) / 2.0f; };
    w.click ({ edge (4) + 11.0f, yc0 });
    EXPECT_EQ (w.merges, std::vector<int> { 0 });
    EXPECT_EQ (w.grid.getSelection().merge, 0);
    EXPECT_FALSE (w.grid.getSelection().cell.isValid());
    w.click ({ edge (2) - 11.0f, yc0 });
    EXPECT_EQ (w.splits, std::vector<int> { 0 });
    EXPECT_EQ (w.grid.getSelection().split, 0);
    EXPECT_EQ (w.grid.getSelection().merge, -1);
    w.click ({ 12.0f, yc0 - 18.0f });
    EXPECT_EQ (w.inputs, 1);
    EXPECT_EQ (w.grid.getSelection().node, 1);
    w.click ({ width - 18.1f, yc1 + 17.9f });
    EXPECT_EQ (w.outputs, 1);
    EXPECT_EQ (w.grid.getSelection().node, 2);
    EXPECT_EQ (w.grid.getSelection().split, -1);
    w.click ({ width - 18.0f, yc1 });
    EXPECT_EQ (w.outputs, 1);
}

/** Whether the grid paints a carried block at the point: a tile's body centred on it, lifted as a chosen tile is. */
bool carriesAt (GridWindow& w, juce::Point<float> at)
{
    const float side = w.tileSide ({ 0, 0, 0 });
    const testing_support::Picture picture (w.grid.getWidth(), w.grid.getHeight(), [&w] (juce::Graphics& g) { w.grid.paintEntireComponent (g, true); });
    const auto body = juce::Rectangle<float> (side, side).withCentre (at).translated (0.0f, -0.05f * side);
    for (const auto& fill : picture.fills)
        if (fill.type.isGradient() && fill.outline.getBounds().getCentre().getDistanceFrom (body.getCentre()) < 0.5f
            && std::abs (fill.outline.getBounds().getWidth() - side) < 0.5f)
            return true;
    return false;
}

TEST (GridWindow, SevenPixelsStartADragAndADropMovesOrSwaps)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    GridWindow w;
    const Cell delayCell { 1, 0, 0 };
    const auto delay = w.at (delayCell);
    const auto from = w.tileCentre (delayCell);

    w.press (from);
    w.drag (from.translated (6.0f, 0.0f));
    EXPECT_FALSE (carriesAt (w, from.translated (6.0f, 0.0f)));
    w.release (from.translated (6.0f, 0.0f));
    EXPECT_EQ (w.at (delayCell), delay);

    // Onto an empty parallel slot of the other path: a move. The rows stay where the press found them.
    const auto captureBefore = w.tileCentre ({ 0, 0, 0 });
    w.press (from);
    w.drag (from.translated (0.0f, -7.0f));
    ASSERT_TRUE (carriesAt (w, from.translated (0.0f, -7.0f)));
    EXPECT_EQ (w.tileCentre (delayCell), from);
    EXPECT_EQ (w.tileCentre ({ 0, 0, 0 }), captureBefore);
    const Cell target { 0, 1, 3 };
    const auto to = w.tileCentre (target); // with both lanes open, as while dragging
    w.drag (to);
    w.shoot ("drag");
    w.release (to);
    EXPECT_FALSE (carriesAt (w, to));
    EXPECT_EQ (w.at (target), delay);
    EXPECT_EQ (w.at (delayCell), nullptr);
    EXPECT_EQ (w.grid.getSelection().cell, target);
    EXPECT_EQ (w.selections.back(), target);

    // Onto a block: the two trade places, and the rebuilt runtime runs the moved one.
    const auto reverb = w.at ({ 1, 0, 1 });
    w.press (w.tileCentre (target));
    w.drag (w.tileCentre (target).translated (10.0f, 10.0f));
    ASSERT_TRUE (carriesAt (w, w.tileCentre (target).translated (10.0f, 10.0f)));
    w.drag (w.tileCentre ({ 1, 0, 1 }));
    w.release (w.tileCentre ({ 1, 0, 1 }));
    EXPECT_EQ (w.at ({ 1, 0, 1 }), delay);
    EXPECT_EQ (w.at (target), reverb);
    const auto& running = testcat::playingSnapshot (w.rig()).blocks();
    EXPECT_NE (std::find (running.begin(), running.end(), delay.get()), running.end());
}

TEST (GridWindow, ADragAcrossAPresetLoadMovesNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    GridWindow w;
    testcat::TempFolder temp ("gridwindow");
    const auto file = temp.folder.getChildFile ("Same.json");
    ASSERT_TRUE (w.processor.parts().presets.savePreset (file).isEmpty());

    const auto from = w.tileCentre ({ 1, 0, 0 });
    w.press (from);
    w.drag (from.translated (20.0f, 0.0f));
    ASSERT_TRUE (carriesAt (w, from.translated (20.0f, 0.0f)));
    ASSERT_TRUE (w.processor.parts().presets.loadPreset (file).isEmpty()); // a footswitch or MIDI loads the same preset again
    const auto loaded = juce::JSON::toString (rig::writePreset (w.rig()));
    w.drag (w.tileCentre ({ 1, 0, 5 }));
    w.release (w.tileCentre ({ 1, 0, 5 }));
    EXPECT_EQ (juce::JSON::toString (rig::writePreset (w.rig())), loaded);
    EXPECT_EQ (w.at ({ 1, 0, 5 }), nullptr);

    // The main view ends a drag when a preset comes in.
    w.press (from);
    w.drag (from.translated (20.0f, 0.0f));
    w.grid.cancelDrag();
    EXPECT_FALSE (carriesAt (w, from.translated (20.0f, 0.0f)));
    w.release (w.tileCentre ({ 1, 0, 5 }));
    EXPECT_EQ (w.at ({ 1, 0, 5 }), nullptr);
}

TEST (GridWindow, DoubleClicksSwitchABlockInTheCurrentSceneOrOfferTypes)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    GridWindow w;
    w.rig().setScene (3);
    const auto delay = w.at ({ 1, 0, 0 });
    const auto at = w.tileCentre ({ 1, 0, 0 });
    w.click (at);
    w.click (at, leftButton, 50);
    EXPECT_FALSE (delay->isOn());
    for (size_t s = 0; s < 6; ++s)
        EXPECT_EQ (delay->isOnInScene (s), s != 3) << s;

    w.click (w.tileCentre ({ 1, 0, 6 }));
    w.click (w.tileCentre ({ 1, 0, 6 }), leftButton, 50);
    ASSERT_TRUE (pumpUntil ([] { return GridWindow::menus().size() == 1; }));
    EXPECT_EQ (GridWindow::itemsOf (*GridWindow::menus()[0])[0], ui::tr ("Adicionar bloco"));
}

TEST (GridWindow, LongPressOpensTheSlotsMenuAndItsReleaseDropsNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    GridWindow w;
    const auto delay = w.at ({ 1, 0, 0 });
    const auto from = w.tileCentre ({ 1, 0, 0 });
    w.press (from);
    w.drag (from.translated (8.0f, 0.0f)); // a finger wobbles: within the hold's slop, past the drag's
    ASSERT_TRUE (carriesAt (w, from.translated (8.0f, 0.0f)));
    // JUCE's Linux windowing delivers no touches: the hold's timer fires as it would for a finger held still.
    ui::GridViewProbe { w.grid }.longPress().timerCallback();
    EXPECT_FALSE (carriesAt (w, from.translated (8.0f, 0.0f)));
    ASSERT_TRUE (pumpUntil ([] { return GridWindow::menus().size() == 1; }));
    EXPECT_EQ (GridWindow::itemsOf (*GridWindow::menus()[0])[0], ui::tr (delay->type().name));
    w.release (w.tileCentre ({ 1, 0, 5 }));
    EXPECT_EQ (w.at ({ 1, 0, 0 }), delay);
    EXPECT_EQ (w.at ({ 1, 0, 5 }), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([] { return GridWindow::menus().empty(); }));

    w.press (w.tileCentre ({ 0, 1, 2 }));
    ui::GridViewProbe { w.grid }.longPress().timerCallback();
    ASSERT_TRUE (pumpUntil ([] { return GridWindow::menus().size() == 1; }));
    EXPECT_EQ (GridWindow::itemsOf (*GridWindow::menus()[0])[0], ui::tr ("Adicionar no caminho paralelo"));
    w.release (w.tileCentre ({ 0, 1, 2 }));
}

TEST (GridWindow, LearnWithEveryFootswitchTakenOnlyTellsWhy)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    GridWindow w;
    for (int f = 0; f < 12; ++f)
        w.rig().assignFootswitch (f, w.at ({ 0, 0, f % 2 })->uid());
    const auto before = juce::JSON::toString (rig::writePreset (w.rig()));

    ui::GridViewProbe { w.grid }.blockMenuResult (ui::blockMenuItem::learnMidi, { { 1, 0, 0 }, w.at ({ 1, 0, 0 }) });
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (pumpUntil ([&] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* a = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                alert = a;
        return alert != nullptr;
    }));
    EXPECT_EQ (alert->getName(), "MIDI");
    EXPECT_EQ (alert->getDescription(), "MIDI. " + ui::tr ("Os 12 footswitches deste preset ja estao ocupados. Libere um deles primeiro."));
    EXPECT_TRUE (w.learned.empty());
    EXPECT_EQ (juce::JSON::toString (rig::writePreset (w.rig())), before);
    alert->exitModalState (0);
    pumpFor (50);
}
} // namespace
