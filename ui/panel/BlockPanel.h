#pragma once

#include "platform/TickTimer.h"
#include "ui/look/Colours.h"
#include "ui/panel/BlockPanelCards.h"
#include "ui/panel/BlockPanelMenus.h"
#include "ui/panel/BlockPanelPages.h"
#include "ui/panel/PanelParts.h"
#include "ui/panel/ShownBlock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace rig
{
class Block;
} // namespace rig

namespace ui
{
/**
    The editing area under the grid. It shows one page at a time: the selected block's header and one card per
    parameter, the rig's input or output page, a path's split or merge page, or a hint. Edits write the rig's
    values directly (no rebuild, no change message); a 15 Hz timer keeps a block page in step with changes made
    elsewhere. The footer shows the status line's news.

    The shown block is held by a weak reference as well as by its uid: uids start again in every preset, so a
    block found under the uid that is not the one shown belongs to another rig, and the panel clears itself
    (and closes its save dialog and range editor) instead of reading or writing it. Message thread.
*/
class BlockPanel : public juce::Component,
                   private platform::TickTimer,
                   private juce::ChangeListener
{
public:
    using Card = BlockPanelCards::Card;

    explicit BlockPanel (const PanelParts& parts);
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
    /** Back to the empty page for another preset's blocks: the first block shown next leaves the news of the preset
        (the files it could not find) in the footer, as the first block shown at start does. */
    void startOver();
    /** The block page of the block with that uid; an empty page when there is none. */
    void showBlock (int uid);
    void buildInputCards();
    void buildOutputCards();
    /** The split page of path 0 or 1. */
    void showSplit (int path);
    /** The merge page of path 0 or 1 ("MIXER"). */
    void showMerge (int path);

    /** The hint of an empty position in place of a page: how to fill it. */
    void showEmptySlotHint();
    /** Whether the empty-position hint shows (until the next page). */
    bool showsEmptySlotHint() const { return emptySlotSelected; }


    /** What the file key asks for the shown block's uid: a file chooser. */
    void setChooseFile (std::function<void (int uid)> choose);

    static constexpr int headerHeightMax = 58;

private:
    friend struct BlockPanelProbe; // the tests take the menus' steps through it

    /** Reads the shown block's footswitch and pedals again, repainting the header when they changed. */
    void updateChips();

    std::function<void (int)> chooseFile;
    juce::TextButton onButton { "ON" };
    juce::TextButton fileButton;
    juce::TextButton menuButton { "..." };
    BlockPanelCards cards;
    BlockPanelMenus menus;
    BlockPanelPages pages;

    /** The shown block while it is still the rig's block under the shown uid; null otherwise. */
    rig::Block* shownBlock() const { return shown.block(); }
    /** The text the footer shows now. */
    juce::String footerText() const;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Shows a page of the rig's own settings with these texts, once the cards hold its cards. */
    void showRigPage (const BlockPanelPages::Texts& texts);
    void onButtonClicked();
    void layoutCards();
    juce::Rectangle<int> headerArea() const;
    juce::Rectangle<int> footerArea() const;
    void paintHeader (juce::Graphics& g);

    rig::Rig& rig;
    tv::StatusLine& status;
    ShownBlock shown;
    bool emptySlotSelected = false;
    BlockPanelPages::Texts header;
    bool regionMode = false;
    /** The status line's revision when the player last chose another block: older news is not shown. */
    int statusSeenAtSelection = -1;
    /** The block shown last, kept by `clear` so that pages in between do not count as a choice. */
    int lastChosenUid = -1;
    juce::StringArray chips;
    juce::Colour accent { colours::accent };
    juce::String shownFooter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockPanel)
};
} // namespace ui
