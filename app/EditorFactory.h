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
    name its editor, and JUCE asks the processor for it. The program's entry hands the application the views'
    factory (`rigEditorFactory`), and the application hands it to its processor
    (`BrevoxProcessor::setEditorFactory`); a processor without one, as in the tests that link it without the
    views, shows an empty editor. Message thread.
*/
using EditorFactory = std::function<juce::AudioProcessorEditor* (BrevoxProcessor&, const EditorHost&)>;

/** The factory of the rig editor and its views. Declared here for the program's entry, which includes nothing of
    the views, and defined by the views' library, which only the executables that show them link. */
EditorFactory rigEditorFactory();
} // namespace tv
