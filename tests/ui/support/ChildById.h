#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <string>

namespace testing_support
{
/** The direct child of `parent` with component ID `id`, as a `Control`, the way a player finds a control on the
    screen by what it is. Throws, failing the test, when `parent` (named `what` in the message) has none of that kind. */
template <typename Control>
Control& childById (const juce::Component& parent, const juce::String& id, const char* what)
{
    if (auto* control = dynamic_cast<Control*> (parent.findChildWithID (id)))
        return *control;
    throw std::runtime_error (std::string (what) + " has no " + id.toStdString());
}
} // namespace testing_support
