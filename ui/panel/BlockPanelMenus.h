#pragma once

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
    The block panel's two menus, the block settings menu of its "..." button and the parameter menu of a card,
    with the save dialog and the heel and toe editor they open. Each menu is built by a function the tests can
    read and answered by a handler of the result and of what the menu captured when it opened: a preset may
    arrive while a menu or an editor is open, and its blocks reuse the uids, so only the block a menu was
    opened for counts. Message thread.
*/
class BlockPanelMenus
{
public:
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

    /** What the menus are given of the panel they belong to. */
    struct PanelHooks
    {
        /** The panel: a menu's answer arriving after it has gone is dropped. */
        juce::Component& panel;
        /** The "..." button the settings menu opens from. */
        juce::Component& menuAnchor;
        /** A parameter's card, in the panel's coordinates: the heel and toe editor points at it. */
        std::function<juce::Rectangle<int> (int)> cardArea;
        /** After the shown block was removed. */
        std::function<void()> clearPage;
        /** After the shown block was replaced by another model under the same uid. */
        std::function<void (int)> showBlock;
    };

    BlockPanelMenus (const ShownBlock& shown, PanelHooks hooks, const PanelParts& parts);
    ~BlockPanelMenus();

    void showBlockMenu();
    void showExpressionMenu (int param);
    /** Closes the save dialog and the range editor once the block they edit has left the rig. */
    void closeStaleEditors();

private:
    friend struct BlockPanelMenusProbe; // the tests build the menus and answer them through it

    /** The menu of the shown block and what it works on; false when no block is shown. */
    bool makeBlockMenu (juce::PopupMenu& menu, BlockMenuTarget& target) const;
    void handleBlockMenuResult (int result, const BlockMenuTarget& target);
    /** The parameter menu of the shown block's parameter; false when there is no such block or parameter. */
    bool makeExpressionMenu (int param, juce::PopupMenu& menu, ParamMenuTarget& target) const;
    void handleExpressionMenuResult (int result, const ParamMenuTarget& target);
    /** The heel and toe editor of the shown block's parameter on pedal 0 or 1, when it is on that pedal. */
    void editExpressionRange (int pedal, int param);
    /** The save dialog of the settings menu, for the block the target names. */
    void openSaveDialog (const BlockMenuTarget& target);

    const ShownBlock& shown;
    PanelHooks hooks;
    rig::Rig& rig;
    tv::Footswitches& footswitches;
    tv::BlockPresets& blockPresets;
    /** Opens a folder for the player: the file manager (a probe stands another in). */
    std::function<void (const juce::File&)> showFolder;
    std::unique_ptr<juce::AlertWindow> saveDialogWindow;
    /** The block the open save dialog saves; the dialog closes once that block is gone. */
    std::weak_ptr<rig::Block> saveDialogBlock;
    int saveDialogUid = -1;
    juce::Component::SafePointer<juce::CallOutBox> rangeEditorBox;
    std::weak_ptr<rig::Block> rangeEditorBlock;
    int rangeEditorUid = -1;

    JUCE_DECLARE_NON_COPYABLE (BlockPanelMenus)
};
} // namespace ui
