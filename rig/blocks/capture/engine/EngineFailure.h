#pragma once

#include <juce_core/juce_core.h>

#include <exception>
#include <optional>

namespace rig
{
/** Runs engine work that may throw; the engine's message when it did, nothing when it did not. Nothing an
    engine throws may leave a block. */
template <typename Work>
std::optional<juce::String> engineFailure (Work&& work)
{
    try
    {
        work();
        return std::nullopt;
    }
    catch (const std::exception& e)
    {
        return juce::String (e.what());
    }
    catch (...)
    {
        return juce::String ("unknown error");
    }
}
} // namespace rig
