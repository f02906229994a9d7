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
    name its editor, and JUCE asks the processor for it. The program's entry hands the application a factory
    with the rig editor, and the application hands it to its processor (`BrevoxProcessor::setEditorFactory`);
    a processor without one, as in the tests that link it without the views, shows an empty editor.
    Message thread.
*/
using EditorFactory = std::function<juce::AudioProcessorEditor* (BrevoxProcessor&, const EditorHost&)>;
} // namespace tv
