#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ui
{
/** JUCE's own texts that a player meets (its file choosers, alert windows and audio and MIDI settings) mapped to
    the current interface language, in the form JUCE's `TRANS` reads them. */
std::unique_ptr<juce::LocalisedStrings> juceTextsInCurrentLanguage();

/** Makes `juceTextsInCurrentLanguage` the mappings JUCE's windows translate through. Message thread. */
void installJuceTexts();
} // namespace ui
