#pragma once

#include "tests/app/UserFolderFixture.h"
#include "tests/ui/stage/GigViewOverlayProbe.h"
#include "tests/ui/stage/RenameField.h"
#include "tests/ui/support/ChildById.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/TextPicture.h"
#include "tests/ui/support/RigFonts.h"

#include <memory>
#include <vector>

namespace testing_support
{
/** Where the stage view's header paints its band, wordmark and boxes at the editor's size (1320 x 870). */
inline const juce::Rectangle<int> headerBandArea (0, 0, 1320, 70), wordmarkArea (20, 17, 140, 36), modeBoxArea (174, 13, 268, 44),
                                  bankBoxArea (456, 13, 140, 44), tempoBoxArea (938, 13, 126, 44);

/** The stage view's amber as it must come out in its pictures. */
inline const juce::Colour amber { 0xffff9f1f };

/** A mouse event on `component` at `position`, pressed at `pressTime`, after a drag or not. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<int> position, bool dragged = false,
                                    juce::Time pressTime = juce::Time::getCurrentTime(), juce::Time eventTime = juce::Time::getCurrentTime())
{
    const auto at = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, eventTime, at, pressTime, 1, dragged };
}

/**
    The stage view at the editor's size over a processor with the starter rig (capture, cabinet, delay, hall)
    and an empty preset folder, with the program's faces. By default the program runs standalone, so the view
    lays out the plug-in strip's band.
*/
struct GigViewTest : UserFolderTest
{
    RigFonts fonts;
    std::unique_ptr<ui::GigViewOverlay> view = makeView (true, 1320, 870);

    /** What the tests click and read of the view. */
    ui::GigViewOverlayProbe stage() const { return { *view }; }
    /** The rename field and its buttons. */
    RenameField renamingField() const { return { *view }; }
    /** The strip's areas as its band lays them out along the bottom 150 px of a standalone view; none inside a
        plug-in host. The layout test reads the view's picture there. */
    ui::strip::Areas stripAreas()
    {
        ui::GigViewStripBand band (p.parts().meters, p.parts().externalFx, [] (int) {});
        if (p.parts().externalFx.isStandalone())
            band.layout ({ 0, view->getHeight() - 150, view->getWidth(), 150 });
        return band.areas();
    }

    /** Where the cards or the preset list go at the editor's size, between the header and the strip. */
    static juce::Rectangle<int> contentArea (bool standalone)
    {
        return standalone ? juce::Rectangle<int> (24, 88, 1272, 616) : juce::Rectangle<int> (24, 96, 1272, 748);
    }

    /** Preset row `row` as the list lays its rows out in the content area at the editor's size. */
    juce::Rectangle<int> presetRow (ui::GigViewPresetList::Row row)
    {
        ui::GigViewPresetList list (p.parts().presets, p.parts().rig);
        list.layout (contentArea (p.parts().externalFx.isStandalone()));
        return list.rowArea (row);
    }

    /** What the rename field is open on, read from where it shows: `noRename` while it is hidden, the preset in
        preset mode, else the card it lies on (-2 over none). */
    int renameTarget()
    {
        const auto& field = renamingField().renameEditor();
        if (! field.isVisible())
            return ui::GigViewOverlay::noRename;
        if (p.parts().footswitches.getFootMode() == tv::Footswitches::preset)
            return ui::GigViewOverlay::presetRename;
        for (int card = 0; card < 12; ++card)
            if (cardBox (card).contains (field.getBounds().getCentre()))
                return card;
        return -2;
    }

    /** Stores the name typed, as the field's save key does. */
    void saveName() { renamingField().saveNameButton().onClick(); }

    /** The header's keys, found by their component IDs. */
    template <typename Control = juce::Button>
    Control& key (const juce::String& id) const { return childById<Control> (*view, id, "the stage view"); }
    juce::Button& modeButton (int mode) const
    {
        const char* ids[] = { "mode.stomp", "mode.scene", "mode.preset" };
        return key (ids[mode]);
    }
    juce::Button& renameButton() const { return key ("rename"); }
    juce::Button& editorButton() const { return key ("editor"); }
    juce::Button& tapButton() const { return key ("tap"); }
    juce::Button& bankDownButton() const { return key ("bankDown"); }
    juce::Button& bankUpButton() const { return key ("bankUp"); }
    juce::Button& nextPresetButton() const { return key ("nextPreset"); }
    juce::Button& previousPresetButton() const { return key ("previousPreset"); }
    juce::Button& tunerButton() const { return key ("tuner"); }

    /** Turns edit mode on or off with the header's toggle, as the player does outside preset mode. */
    void setEditMode (bool on)
    {
        ASSERT_NE (p.parts().footswitches.getFootMode(), tv::Footswitches::preset) << "preset mode's toggle renames the preset";
        if (renameButton().getToggleState() != on)
            renameButton().onClick();
        ASSERT_EQ (renameButton().getToggleState(), on);
    }

    /** The view's dialogs, found by their component IDs. */
    ui::PluginPicker& picker() const { return childById<ui::PluginPicker> (*view, "picker", "the stage view"); }
    ui::FsEditorDialog& fsEditor() const { return childById<ui::FsEditorDialog> (*view, "fsEditor", "the stage view"); }
    ui::FsAddDialog& fsAdd() const { return childById<ui::FsAddDialog> (*view, "fsAdd", "the stage view"); }

    std::unique_ptr<ui::GigViewOverlay> makeView (bool standalone, int width, int height)
    {
        p.parts().externalFx.setStandalone (standalone);
        auto made = std::make_unique<ui::GigViewOverlay> (p);
        made->setSize (width, height);
        return made;
    }

    void setMode (tv::Footswitches::FootMode mode)
    {
        p.parts().footswitches.setFootMode (mode);
        view->timerCallback();
    }

    void click (juce::Point<int> position, bool dragged = false)
    {
        view->mouseDown (mouseEvent (*view, position));
        view->mouseUp (mouseEvent (*view, position, dragged));
    }

    void clickCard (int card) { click (cardBox (card).getCentre()); }

    /** Card `card` of the current foot mode where the view paints it: the body its gradient runs across
        corner to corner; empty for a card the mode does not have. */
    juce::Rectangle<int> cardBox (int card) const
    {
        int found = 0;
        for (const auto& fill : paintView().fills)
        {
            const auto box = fill.outline.getBounds();
            if (fill.type.isGradient() && fill.type.gradient->point1 == box.getTopLeft() && fill.type.gradient->point2 == box.getBottomRight()
                && std::abs (cornerRadius (fill.outline) - 22.0f) < 0.5f && found++ == card)
                return box.toNearestInt();
        }
        return {};
    }

    Picture paintView() const
    {
        return { view->getWidth(), view->getHeight(), [this] (juce::Graphics& g) { view->paint (g); } };
    }

    /** The starter rig's blocks: 0 capture, 1 cabinet, 2 delay, 3 hall. */
    rig::Block& block (int n) { return *p.parts().rig.allBlocks()[(size_t) n]; }

    /** `count` presets saved by the processor itself, "Preset 0.json" upwards, named "Preset 0" upwards. */
    std::vector<juce::File> savePresets (int count)
    {
        std::vector<juce::File> files;
        for (int i = 0; i < count; ++i)
        {
            files.push_back (tv::PresetLibrary::presetFolder().getChildFile ("Preset " + juce::String (i) + ".json"));
            p.parts().rig.setName ({});
            EXPECT_TRUE (p.parts().presets.savePreset (files.back()).isEmpty());
        }
        p.parts().presets.rereadPresetList();
        return files;
    }
};
} // namespace testing_support
