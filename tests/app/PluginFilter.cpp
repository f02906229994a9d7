#include "app/BrevoxProcessor.h"

// JUCE's standalone holder asks for the processor through the plug-in entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevoxProcessor();
}
