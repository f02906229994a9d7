#pragma once

#include "ui/RigLookAndFeel.h"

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

/** Writes a picture for a reviewer into the build's test-artefacts folder. */
inline void saveArtefact (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (TARVOLEN_TEST_ARTEFACTS);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace testing_support
