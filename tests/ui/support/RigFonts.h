#pragma once

#include "ui/look/RigLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** The program's faces behind the family names, as the editor installs them, for one test. */
struct RigFonts
{
    RigFonts()
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel.get());
        juce::Typeface::clearTypefaceCache();
    }

    ~RigFonts()
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    juce::SharedResourcePointer<ui::RigLookAndFeel> lookAndFeel;
};
} // namespace testing_support
