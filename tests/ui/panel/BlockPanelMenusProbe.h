#pragma once

#include "ui/panel/BlockPanelMenus.h"

#include <utility>

namespace ui
{
/** Reaches the editors the block panel's menus open, and stands a recorder in for the file manager. */
struct BlockPanelMenusProbe
{
    BlockPanelMenus& menus;

    /** The open save dialog, or null. */
    juce::AlertWindow* saveDialog() const { return menus.saveDialogWindow.get(); }
    /** The open range editor's call-out box, or null. */
    juce::CallOutBox* rangeEditor() const { return menus.rangeEditorBox.getComponent(); }
    /** Has "Mostrar pasta de ajustes" call `reveal` instead of opening the file manager. */
    void revealFoldersWith (std::function<void (const juce::File&)> reveal) { menus.showFolder = std::move (reveal); }
};
} // namespace ui
