#pragma once

#include "ui/look/Colours.h"
#include "ui/widgets/LongPress.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class BrevoxProcessor;

namespace rig
{
class Block;
class Rig;
} // namespace rig

namespace tv
{
class Footswitches;
} // namespace tv

namespace ui
{
/**
    The editing area under the grid. It shows one page at a time: the selected block's header and one card per
    parameter, the rig's input or output page, a path's split or merge page, or a hint. Edits write the rig's
    values directly (no rebuild, no change message); a 15 Hz timer keeps a block page in step with changes made
    elsewhere. The footer shows the processor's status text.

    The shown block is held by a weak reference as well as by its uid: uids start again in every preset, so a
    block found under the uid that is not the one shown belongs to another rig, and the panel clears itself
    (and closes its save dialog and range editor) instead of reading or writing it. Message thread.
*/
class BlockPanel : public juce::Component,
                   private juce::Timer,
                   private juce::ChangeListener
{
public:
    /** The panel's on/off control: a vertical track with the thumb at the top when on. */
    class Switch : public juce::Component
    {
    public:
        ~Switch() override;
        void paint (juce::Graphics& g) override;
        /** Any press flips it, whatever the button. */
        void mouseDown (const juce::MouseEvent& event) override;

        bool on = false;
        std::function<void (bool)> onToggle;
    };

    /** One card: exactly one of a knob (with its value label), a choice list or a switch. */
    struct Card
    {
        ~Card();

        /** Whichever control the card has. */
        juce::Component* control() const;

        int param = -1;
        juce::String title;
        std::unique_ptr<juce::Slider> knob;
        std::unique_ptr<juce::ComboBox> choice;
        std::unique_ptr<Switch> toggle;
        std::unique_ptr<juce::Label> value;
        std::unique_ptr<juce::MouseListener> menuClick;
        std::unique_ptr<LongPress> longPress;
        juce::Rectangle<int> bounds;
        bool visible = true;
    };

    explicit BlockPanel (BrevoxProcessor& processor);
    ~BlockPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Runs or stops the 15 Hz refresh; the main view stops it while an opaque overlay covers the panel. A
        restart catches up at once. */
    void setRefreshing (bool shouldRefresh);

    //==================================================================================================
    // Pages

    /** Back to the empty page. */
    void clear();
    /** The block page of the block with that uid; an empty page when there is none. */
    void showBlock (int uid);
    void buildInputCards();
    void buildOutputCards();
    /** The split page of path 0 or 1. */
    void showSplit (int path);
    /** The merge page of path 0 or 1 ("MIXER"). */
    void showMerge (int path);
    /** Adds the split (`split`) or merge cards of the path and shows the region selectors; the caller cleared. */
    void buildMergeCards (int path, bool split);

    //==================================================================================================
    // Cards

    Card* addKnobCard (const juce::String& name, juce::NormalisableRange<double> range, double value,
                       std::function<juce::String (double)> text, std::function<void (double)> change);
    void addSwitchCard (const juce::String& name, bool value, std::function<void (bool)> change);
    void addChoiceCard (const juce::String& name, const juce::StringArray& choices, int selectedIndex,
                        std::function<void (int)> change);
    void buildBlockCards (rig::Block& block);
    /** Right click, Ctrl-click and a long touch on `control` open the parameter menu of `param`. */
    void attachParamMenu (Card& card, juce::Component& control, int param);
    void layoutCards();
    void updateChips();

    //==================================================================================================
    // Menus. Each is built by a function the tests can read and answered by a handler of the result and of
    // what the menu captured when it opened.

    /** What the block settings menu works on, taken when it opens. */
    struct BlockMenuTarget
    {
        std::weak_ptr<rig::Block> block;
        int uid = -1;
        juce::File folder;
        juce::Array<juce::File> presets;
    };

    /** What the parameter menu works on, taken when it opens. */
    struct ParamMenuTarget
    {
        std::weak_ptr<rig::Block> block;
        int uid = -1;
        juce::String paramId;
        int param = -1;
    };

    void showBlockMenu();
    /** The menu of the shown block and what it works on; false when no block is shown. */
    bool makeBlockMenu (juce::PopupMenu& menu, BlockMenuTarget& target) const;
    void handleBlockMenuResult (int result, const BlockMenuTarget& target);
    /** The save dialog of the settings menu, for the block the target names. */
    void openSaveDialog (const BlockMenuTarget& target);

    void showExpressionMenu (int param);
    /** The parameter menu of the shown block's parameter; false when there is no such block or parameter. */
    bool makeExpressionMenu (int param, juce::PopupMenu& menu, ParamMenuTarget& target) const;
    void handleExpressionMenuResult (int result, const ParamMenuTarget& target);
    /** The heel and toe editor of the shown block's parameter on pedal 0 or 1, when it is on that pedal. */
    void editExpressionRange (int pedal, int param);

    /** The block `target` names while it is still in the rig under its uid; null otherwise. */
    rig::Block* liveBlock (const std::weak_ptr<rig::Block>& target, int uid) const;
    /** The shown block while it is still the rig's block under `blockUid`; null otherwise. */
    rig::Block* shownBlock() const;
    /** The text the footer shows now. */
    juce::String footerText() const;

    //==================================================================================================
    std::function<void (int)> chooseFile;
    /** Opens a folder for the player; the file manager by default, replaced by tests. */
    std::function<void (const juce::File&)> showFolder;

    BrevoxProcessor& processor;
    rig::Rig& rig;
    tv::Footswitches& footswitches;
    int blockUid = -1;
    std::weak_ptr<rig::Block> shownBlockRef;
    int regionPath = -1;
    bool emptySlotSelected = false;
    bool regionMode = false;
    std::vector<std::unique_ptr<Card>> cards;
    juce::TextButton onButton { "ON" };
    juce::TextButton fileButton;
    juce::TextButton menuButton { "..." };
    std::unique_ptr<juce::AlertWindow> saveDialog;
    /** The block the open save dialog saves; the dialog closes once that block is gone. */
    std::weak_ptr<rig::Block> saveDialogBlock;
    int saveDialogUid = -1;
    juce::ComboBox startSelector, endSelector;
    juce::Rectangle<int> startCardBounds, endCardBounds;
    juce::String heading, subheading, description;
    /** The status line's revision when the player last chose another block: older news is not shown. */
    int statusSeenAtSelection = -1;
    /** The block shown last, kept by `clear` so that pages in between do not count as a choice. */
    int lastChosenUid = -1;
    juce::StringArray chips;
    juce::Colour accent { colours::accent };
    /** The open range editor's call-out box, while there is one. */
    juce::Component::SafePointer<juce::CallOutBox> rangeEditorBox;
    std::weak_ptr<rig::Block> rangeEditorBlock;
    int rangeEditorUid = -1;

    static constexpr int headerHeightMax = 58;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Closes the save dialog and the range editor once the block they edit has left the rig. */
    void closeStaleEditors();
    void writeParam (int param, double value);
    void rememberCaptureKind (int param, int selectedId);
    void onButtonClicked();
    void regionSelectorChanged();
    void showRegionSelectors (int path);
    juce::Rectangle<int> headerArea() const;
    juce::Rectangle<int> footerArea() const;
    void paintHeader (juce::Graphics& g);
    void paintCards (juce::Graphics& g);

    juce::String shownFooter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockPanel)
};
} // namespace ui
