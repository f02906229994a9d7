#pragma once

#include "ui/stage/PluginPicker.h"

#include <utility>

namespace ui
{
/** Stands in for the picker's alert window, a desktop window of its own that a test without a display cannot
    open, so that a failure's title and text can be read. */
struct PluginPickerProbe
{
    PluginPicker& picker;

    /** Has a failure handed to `show` instead of an alert window. */
    void showAlertsWith (std::function<void (const juce::String& title, const juce::String& message)> show)
    {
        picker.showAlert = std::move (show);
    }
};
} // namespace ui
