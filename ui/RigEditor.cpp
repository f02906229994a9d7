#include "ui/RigEditor.h"

#include "app/BrevoxProcessor.h"
#include "app/EditorFactory.h"
#include "services/audio/session/AudioSession.h"
#include "ui/setup/AudioSetupScreen.h"
#include "ui/look/Colours.h"
#include "ui/text/JuceDialogTexts.h"
#include "ui/text/JuceTexts.h"
#include "ui/text/Language.h"
#include "ui/main/MainView.h"

namespace
{
int openEditors = 0; // message thread only

/** JUCE keeps the typefaces it resolved through the previous default look and feel; forget them. */
void setDesktopLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel);
    juce::Typeface::clearTypefaceCache();
}
/** `host` whose settings dialog, once open, keeps the texts JUCE writes untranslated in the language. */
tv::EditorHost withTranslatedDialog (tv::EditorHost host)
{
    if (host.showAudioSettings)
        host.showAudioSettings = [show = std::move (host.showAudioSettings), session = host.audioSession] {
            show();
            if (auto* dialog = juce::Component::getCurrentlyModalComponent())
                ui::JuceDialogTexts::keepTranslated (*dialog, session != nullptr ? &session->deviceChanges() : nullptr);
        };
    return host;
}
} // namespace

RigEditor::RigEditor (BrevoxProcessor& p, tv::EditorHost h)
    : juce::AudioProcessorEditor (p), processor (p), host (withTranslatedDialog (std::move (h)))
{
    // The views measure their texts from construction on, so the fonts must resolve to ours before any exists.
    setDesktopLookAndFeel (&lookAndFeel.get());
    ++openEditors;
    setLookAndFeel (&lookAndFeel.get());
    ui::installJuceTexts();

    buildMainView();
    if (host.audioSession != nullptr)
    {
        const auto parts = processor.parts();
        setupScreen = std::make_unique<ui::AudioSetupScreen> (parts.road, parts.meters, processor,
                                                                 *host.audioSession);
        addChildComponent (*setupScreen);
    }

    languageListenerId = ui::addLanguageListener ([safe = juce::Component::SafePointer<RigEditor> (this)] {
        // The change may come from a click handler of a view the rebuild deletes: rebuild later.
        juce::MessageManager::callAsync ([safe] {
            if (auto* editor = safe.getComponent())
                editor->rebuildAfterLanguageChange();
        });
    });

    setSize (1320, 870);
    // The standalone window builds its editor before it is on screen, when no component can take the focus;
    // the setup screen takes it from the window once the window has it.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    if (setupScreen != nullptr)
    {
        applyShowRule();
        host.audioSession->addSetupRequestListener (this);
    }
}

RigEditor::~RigEditor()
{
    if (setupScreen != nullptr)
        host.audioSession->removeSetupRequestListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    ui::removeLanguageListener (languageListenerId);
    setupScreen.reset();
    mainView.reset();
    setLookAndFeel (nullptr);
    if (--openEditors == 0)
        setDesktopLookAndFeel (nullptr);
}

void RigEditor::buildMainView()
{
    mainView.reset();
    mainView = std::make_unique<ui::MainView> (processor, host);
    mainView->setOpenAudioSetup ([this] { openAudioSetup(); });
    addAndMakeVisible (*mainView);
    mainView->toBack();
    resized();
    // A view built while the setup screen covers the editor stays hidden behind it, its timers at rest.
    applyShowRule();
}

void RigEditor::paint (juce::Graphics& g)
{
    g.fillAll (ui::colours::background);
}

void RigEditor::resized()
{
    if (mainView != nullptr)
        mainView->setBounds (getLocalBounds());
    if (setupScreen != nullptr)
        setupScreen->setBounds (getLocalBounds());
}

void RigEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyShowRule();
}

void RigEditor::applyShowRule()
{
    if (setupScreen == nullptr || host.audioSession == nullptr)
        return;
    const bool setupWanted = host.audioSession->isSetupRequested();
    if (setupScreen->isVisible() != setupWanted)
    {
        setupScreen->setVisible (setupWanted);
        if (setupWanted)
            setupScreen->toFront (true);
    }
    mainView->setVisible (! setupWanted);
}

void RigEditor::openAudioSetup()
{
    if (auto* session = host.audioSession)
    {
        session->requestSetup();
    }
    if (setupScreen == nullptr)
        return;
    if (! setupScreen->isVisible())
    {
        setupScreen->setVisible (true);
        setupScreen->toFront (true);
    }
    mainView->setVisible (false);
}

void RigEditor::rebuildAfterLanguageChange()
{
    ui::installJuceTexts();
    buildMainView();
    if (setupScreen != nullptr)
    {
        setupScreen->refreshTexts();
        setupScreen->toFront (false);
    }
}

void RigEditor::globalFocusChanged (juce::Component* focused)
{
    const bool focusOnWindow = focused == this || (focused != nullptr && focused->isParentOf (this));
    if (focusOnWindow && setupScreen != nullptr && setupScreen->isVisible())
        setupScreen->grabKeyboardFocus();
}

tv::EditorFactory tv::rigEditorFactory()
{
    return [] (BrevoxProcessor& processor, const EditorHost& host) -> juce::AudioProcessorEditor* {
        return new RigEditor (processor, host);
    };
}
