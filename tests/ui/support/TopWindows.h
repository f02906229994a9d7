#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** The modal window in front, as a `T`; null when there is none or it is of another kind. */
template <typename T>
T* frontModal()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    return manager->getNumModalComponents() > 0 ? dynamic_cast<T*> (manager->getModalComponent (0)) : nullptr;
}

/** The first window of the desktop that is a `T`, or null. */
template <typename T>
T* onDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<T*> (desktop.getComponent (i)))
            return found;
    return nullptr;
}
} // namespace testing_support
