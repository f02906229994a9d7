#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace testing_support
{
/** The stage view's rename field and its buttons, found by their component IDs among the view's children. */
struct RenameField
{
    juce::Component& view;

    template <typename Control>
    Control& find (const juce::String& id) const
    {
        if (auto* control = dynamic_cast<Control*> (view.findChildWithID (id)))
            return *control;
        throw std::runtime_error ("the stage view has no " + id.toStdString());
    }

    juce::TextEditor& renameEditor() const { return find<juce::TextEditor> ("renameField"); }
    juce::TextButton& originalNameButton() const { return find<juce::TextButton> ("renameOriginal"); }
    juce::TextButton& saveNameButton() const { return find<juce::TextButton> ("renameSave"); }
};
} // namespace testing_support
