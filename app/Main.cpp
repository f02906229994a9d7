// The application's entry: JUCE's standalone wrapper's main() asks for the application object and the processor
// here; the views come in through the editor factory the application is handed, which the views' library defines.
#include "app/BrevoxProcessor.h"
#include "app/EditorFactory.h"
#include "app/TarvolenApp.h"
#include "services/settings/AppSettings.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevoxProcessor (services::appSettings());
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tv::TarvolenApp (tv::rigEditorFactory());
}

