#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** The preset name dialog while it is up, as the player meets it: the modal alert window in front with a "name"
    field; null while none is (a question before a save has no field). */
inline juce::AlertWindow* presetNameDialog()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    auto* front = manager->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0)) : nullptr;
    return front != nullptr && front->getTextEditor ("name") != nullptr ? front : nullptr;
}

/** Answers the name dialog as its keys do (1 saves under the typed name, 0 cancels) and lets its answer arrive. */
inline void answerPresetNameDialog (int result)
{
    if (auto* dialog = presetNameDialog())
        dialog->exitModalState (result);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the dialog's callback comes as a message
}
} // namespace testing_support
