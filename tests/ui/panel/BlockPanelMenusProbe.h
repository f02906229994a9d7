#pragma once

#include "ui/panel/BlockPanelMenus.h"

#include <utility>

namespace ui
{
/** Builds the block panel's menus and answers them as a player's pick would (a popup menu's items are picked
    headless), opens the heel and toe editor, and stands a recorder in for the file manager. */
struct BlockPanelMenusProbe
{
    BlockPanelMenus& menus;

    /** The menu of the shown block and what it works on; false when no block is shown. */
    bool makeBlockMenu (juce::PopupMenu& menu, BlockPanelMenus::BlockMenuTarget& target) const { return menus.makeBlockMenu (menu, target); }
    void handleBlockMenuResult (int result, const BlockPanelMenus::BlockMenuTarget& target) { menus.handleBlockMenuResult (result, target); }
    /** The parameter menu of the shown block's parameter; false when there is no such block or parameter. */
    bool makeExpressionMenu (int param, juce::PopupMenu& menu, BlockPanelMenus::ParamMenuTarget& target) const
    {
        return menus.makeExpressionMenu (param, menu, target);
    }
    void handleExpressionMenuResult (int result, const BlockPanelMenus::ParamMenuTarget& target) { menus.handleExpressionMenuResult (result, target); }
    /** Opens the heel and toe editor of the shown block's parameter on pedal 0 or 1. */
    void editExpressionRange (int pedal, int param) { menus.editExpressionRange (pedal, param); }
    /** Has "Mostrar pasta de ajustes" call `reveal` instead of opening the file manager. */
    void revealFoldersWith (std::function<void (const juce::File&)> reveal) { menus.showFolder = std::move (reveal); }
};
} // namespace ui
