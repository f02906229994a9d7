// The application's entry: main() reaches the JACK server that runs before anything else, then JUCE's standalone
// wrapper asks for the application object and the processor here; the views come in through the editor factory
// the application is handed, which the views' library defines.
#include "app/BrevoxProcessor.h"
#include "app/EditorFactory.h"
#include "app/TarvolenApp.h"
#include "platform/JackLibraryChoice.h"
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

int main (int argc, char* argv[])
{
    platform::reachRunningJack (argv);
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
