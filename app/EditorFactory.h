#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class BrevoxProcessor;

namespace tv
{
/**
    Builds the processor's editor. The application target installs it (with the rig editor) before the
    window asks for an editor; left empty, as in the tests that link the processor without the views, the
    processor falls back to JUCE's generic editor. Message thread.
*/
inline std::function<juce::AudioProcessorEditor* (BrevoxProcessor&)> editorFactory;
} // namespace tv
