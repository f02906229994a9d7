#pragma once

#include "platform/TickTimer.h"
#include "ui/stage/FsAddDialog.h"
#include "ui/stage/FsEditorDialog.h"
#include "ui/stage/GigViewCards.h"
#include "ui/stage/GigViewHeader.h"
#include "ui/stage/GigViewParts.h"
#include "ui/stage/GigViewPresetList.h"
#include "ui/stage/GigViewRenaming.h"
#include "ui/stage/GigViewStripBand.h"
#include "ui/stage/PluginPicker.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ShownAreas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ui
{
/**
    The stage view: the whole-window performance screen the main view shows while the footswitches'
    stage view is open. Its header switches the foot mode and holds tempo, tap, bank, tuner, the edit and
    rename toggle and the way back to the editor; below it the footswitches as cards (stomp mode), the six
    scenes as cards (scene mode) or the preset list (preset mode); along the bottom, when the program runs
    standalone, the band of the external plug-in strip. A click on a card presses and releases its footswitch
    as a hardware switch would. Everything it shows is read from the parts on every paint; it keeps only its
    edit toggle, and its pieces keep the rename in progress and the card a pointer holds down. While visible it
    looks 15 times a second for what changed (a card, the beat lamp, a meter) and repaints only those areas; its
    backdrop is drawn once per size. Its header's keys carry the component IDs "mode.stomp", "mode.scene",
    "mode.preset", "rename" (the edit toggle outside preset mode), "editor", "tap", "bankDown", "bankUp",
    "nextPreset", "previousPreset" and "tuner"; its dialogs are hidden children with the component IDs "picker",
    "fsEditor" and "fsAdd". Message thread.
*/
class GigViewOverlay : public juce::Component,
                       private platform::TickTimer
{
public:
    using LabelButton = ui::LabelButton;

    static constexpr int noRename = GigViewRenaming::noRename;
    static constexpr int presetRename = GigViewRenaming::presetRename;

    explicit GigViewOverlay (const GigViewParts& parts);
    ~GigViewOverlay() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** One tick: ends a rename whose target changed, brings the header in line with the parts and repaints the
        areas whose content changed. */
    void timerCallback() override;
    /** A tick's work at once, while the view is shown: the owner calls it on the processor's change message, so
        that a preset asked for shows from the next frame on. */
    void followParts();

private:
    friend struct GigViewOverlayProbe; // the tests read the edit mode preset mode hides and begin renames no key begins

    /** Brings the header in line with the parts; changes only what differs. */
    void refreshButtons();
    /** The timer's drawing work: repaints the areas whose content differs from what was last painted there. */
    void repaintWhatChanged();

    std::array<juce::TextButton, 3> modeButtons;
    LabelButton renameButton;
    LabelButton editorButton;
    juce::TextButton tapButton { "TAP" };
    juce::TextButton bankDownButton { "<" };
    juce::TextButton bankUpButton { ">" };
    IconButton nextPresetButton;
    IconButton previousPresetButton;
    IconButton tunerButton;
    // Hidden until opened, above everything else.
    PluginPicker picker;
    FsEditorDialog fsEditor;
    FsAddDialog fsAdd;

    /** The areas whose content the timer compares with what was last painted there. */
    enum ShownItem
    {
        wholeView,
        beatLamp,
        bpmNumber,
        bankNumber,
        presetListItem,
        stripSlots,
        stripInput,
        stripOutput,
        stripTitle,
        firstCard
    };

    /** What decides the layout of everything: a change repaints the whole view. */
    juce::String wholeViewKey() const;
    /** What the edit toggle and the rename add to the cards. */
    GigViewCards::Editing cardEditing() const;
    void paintBackdrop (juce::Graphics& g);
    /** Releases the footswitch whose card a pointer pressed, if one is still held. */
    void releaseHeldCard();
    void stepBank (int delta);
    /** Takes the footswitch assignment the block panel left and opens both footswitch dialogs on it. */
    void takePendingAssignment();

    GigViewParts parts;
    GigViewHeader headerBand;
    GigViewCards cardDeck;
    GigViewPresetList presetRows;
    GigViewStripBand band;
    GigViewRenaming rename;
    bool editMode = false;
    int lastFootMode = -1;
    juce::Rectangle<int> content;
    ShownAreas shown;
    // The radial backdrop, which only the size changes, at the scale it was drawn for.
    juce::Image backdrop;
    float backdropScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GigViewOverlay)
};
} // namespace ui
