#pragma once

#include "ui/stage/GigViewRenaming.h"

namespace ui
{
/** Reaches the rename field and its buttons, which the tests type into and press. */
struct GigViewRenamingProbe
{
    GigViewRenaming& renaming;

    juce::TextEditor& renameEditor() { return renaming.renameEditor; }
    juce::TextButton& originalNameButton() { return renaming.originalNameButton; }
    juce::TextButton& saveNameButton() { return renaming.saveNameButton; }
};
} // namespace ui
