#pragma once

#include <juce_core/juce_core.h>

namespace services
{
/** The names the application was published under before, oldest first: the settings file and the user data
    folder each take over what the first of them left behind. */
inline const juce::StringArray& earlierProductNames()
{
    static const juce::StringArray names { "Velloran Studio", "Brevox" };
    return names;
}
} // namespace services
