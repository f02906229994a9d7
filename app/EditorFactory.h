#pragma once

#include "app/EditorHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class BrevoxProcessor;

namespace tv
{
/**
    Builds the processor's editor for what the application lends it. The one seam left between the
    application and the views: the views are built on the application's library, so the processor cannot
    name its editor, and JUCE asks the processor for it. The application target installs the factory (with
    the rig editor) before the window asks for an editor; left empty, as in the tests that link the processor
    without the views, the processor falls back to JUCE's generic editor. Message thread.
*/
inline std::function<juce::AudioProcessorEditor* (BrevoxProcessor&, const EditorHost&)> editorFactory;
} // namespace tv
