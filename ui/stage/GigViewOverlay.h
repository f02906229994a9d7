#pragma once

#include "ui/stage/FsAddDialog.h"
#include "ui/stage/FsEditorDialog.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ShownAreas.h"
#include "ui/stage/PluginPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class BrevoxProcessor;

namespace tv
{
class Footswitches;
class Tempo;
} // namespace tv

namespace ui
{
/** Strokes an open chevron pointing up or down, centred in `box`. */
void drawChevron (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool up);

/**
    The stage view: the whole-window performance screen the main view shows while the footswitches'
    stage view is open. Its header switches the foot mode and holds tempo, tap, bank, tuner, the edit and
    rename toggle and the way back to the editor; below it the footswitches as cards (stomp mode), the six
    scenes as cards (scene mode) or the preset list (preset mode); along the bottom, when the program runs
    standalone, the band of the external plug-in strip. A click on a card presses and releases its footswitch
    as a hardware switch would. Everything it shows is read from the processor on every paint; it keeps only
    its edit toggle, the rename in progress and the card a pointer holds down. While visible it looks 15 times
    a second for what changed (a card, the beat lamp, a meter) and repaints only those areas; its backdrop is
    drawn once per size. Message thread.
*/
class GigViewOverlay : public juce::Component,
                       private juce::Timer
{
public:
    /** A wide header button: a face with an icon and its text, amber while toggled on. */
    class LabelButton : public juce::Button
    {
    public:
        using Painter = IconButton::Painter;

        explicit LabelButton (const juce::String& text);

        /** Draws the button's symbol into the box it is given, in the colour it is given. */
        Painter icon;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    static constexpr int noRename = -100;
    static constexpr int presetRename = -1;

    explicit GigViewOverlay (BrevoxProcessor& processor);
    ~GigViewOverlay() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Brings the header in line with the processor; changes only what differs. */
    void refreshButtons();
    /** Places the rename field and its buttons over the preset row or the card being renamed. */
    void layoutEditor();
    /** Opens the rename field on the preset (`presetRename`) or on card `target`; does nothing for a card
        that cannot be renamed in the current foot mode. */
    void beginRename (int target);
    /** Stores the edited name into the target the rename began on, then ends the rename. */
    void commitRename();
    /** Ends the rename without storing anything. */
    void cancelRename();
    /** The name card `card` has without a name of its own in the current foot mode. */
    juce::String originalName (int card) const;
    /** Card `card` of the current foot mode; empty in preset mode and for a card the mode does not have. */
    juce::Rectangle<int> cardBounds (int card) const;
    /** How many cards the current foot mode shows: 12, 6, or none in preset mode. */
    int cardCount() const;
    /** Draws the band of external plug-ins; only while the program runs standalone. */
    void paintStrip (juce::Graphics& g);
    /** Shows a loaded slot's menu: its window, another plug-in, or none. */
    void slotMenu (int slot);
    /** The timer's drawing work: repaints the areas whose content differs from what was last painted there. */
    void repaintWhatChanged();

    bool editMode = false;
    int renameIndex = noRename;
    int lastFootMode = -1;

    // Computed by `resized`. The strip's areas are empty unless the program runs standalone.
    juce::Rectangle<int> headerArea, wordmarkArea, modeBox, bankBox, tempoBox, contentArea;
    juce::Rectangle<int> stripArea, stripInArea, stripOutArea, stripTitleArea;
    std::array<juce::Rectangle<int>, 4> slotAreas, slotOpenAreas;
    juce::Rectangle<int> nextPreset2Area, nextPresetArea, currentPresetArea, previousPresetArea, previousPreset2Area;

    std::array<juce::TextButton, 3> modeButtons;
    LabelButton renameButton { "Renomear" };
    LabelButton editorButton { "Editor" };
    juce::TextButton tapButton { "TAP" };
    juce::TextButton bankDownButton { "<" };
    juce::TextButton bankUpButton { ">" };
    IconButton nextPresetButton;
    IconButton previousPresetButton;
    IconButton tunerButton;
    juce::TextEditor renameEditor;
    juce::TextButton originalNameButton;
    juce::TextButton saveNameButton;
    // Hidden until opened, above everything else.
    PluginPicker picker;
    FsEditorDialog fsEditor;
    FsAddDialog fsAdd;

private:
    /** What a rename was begun on: a later preset or foot mode is another target. */
    struct RenameTarget
    {
        int footMode = 0;
        int presetChangeCount = 0;
        juce::File presetFile;
    };

    /** The areas whose content the timer compares with what was last painted there. */
    enum ShownItem
    {
        wholeView,
        beatLamp,
        bpmNumber,
        bankNumber,
        presetList,
        stripSlots,
        stripInput,
        stripOutput,
        stripTitle,
        firstCard
    };

    void timerCallback() override;
    /** What decides the layout of everything: a change repaints the whole view. */
    juce::String wholeViewKey() const;
    /** What card `index` shows, as a key for `shown`. */
    juce::String cardKey (int index) const;
    /** What the preset list shows, as a key for `shown`. */
    juce::String presetListKey() const;
    juce::String bankKey() const;
    /** Card `index` with its glow and shadow, which reach past its bounds. */
    juce::Rectangle<int> cardArea (int index) const;
    juce::Rectangle<int> beatLampArea() const;
    juce::Rectangle<int> bpmArea() const;
    void paintBackdrop (juce::Graphics& g);
    void paintHeader (juce::Graphics& g);
    void paintTempo (juce::Graphics& g);
    void paintCard (juce::Graphics& g, int index);
    void paintPresetList (juce::Graphics& g);
    int cardAt (juce::Point<int> p) const;
    void clickPresetRow (juce::Point<int> p);
    /** Releases the footswitch whose card a pointer pressed, if one is still held. */
    void releaseHeldCard();
    /** Whether the preset or the foot mode has changed since the rename began, from whatever source. */
    bool renameTargetChanged() const;
    void restoreOriginalName();
    void stepBank (int delta);
    /** A press in the band of plug-ins: a pop-up press on a loaded slot opens its menu at once. */
    void pressStrip (const juce::MouseEvent& event);
    /** A release in the band: the picker, the plug-in's window, a bypass toggle or the menu. */
    void releaseStrip (const juce::MouseEvent& event);
    /** Takes the footswitch assignment the block panel left and opens both footswitch dialogs on it. */
    void takePendingAssignment();

    BrevoxProcessor& processor;
    tv::Footswitches& footswitches;
    const tv::Tempo& tempo;
    int heldCard = -1;
    RenameTarget renameTarget;
    ShownAreas shown;
    // The radial backdrop, which only the size changes, at the scale it was drawn for.
    juce::Image backdrop;
    float backdropScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GigViewOverlay)
};
} // namespace ui
