// Every text the views and JUCE's own dialogs show, walked in English and in Spanish and checked against the
// translation table: no Portuguese the table translates may be left in them.
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/main/MainViewChildren.h"
#include "tests/ui/main/MainViewProbe.h"
#include "tests/ui/main/PresetActionsProbe.h"
#include "tests/ui/main/PresetNameDialog.h"
#include "tests/ui/panel/BlockPanelReading.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/UiHarness.h"
#include "tests/ui/support/XErrors.h"
#include "rig/model/BlockRegistry.h"
#include "ui/main/MainView.h"
#include "ui/RigEditor.h"
#include "ui/text/JuceDialogTexts.h"
#include "ui/text/JuceTexts.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"
#include "ui/text/TranslationTable.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

namespace
{
using testing_support::childOfType;

/** The texts a player reads on a component and all its children, shown or not. */
void collectTexts (juce::Component& component, juce::StringArray& texts)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        texts.add (label->getText());
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        texts.add (button->getButtonText());
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        for (int i = 0; i < box->getNumItems(); ++i)
            texts.add (box->getItemText (i));
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        texts.add (editor->getText());
    if (auto* tip = dynamic_cast<juce::TooltipClient*> (&component))
        texts.add (tip->getTooltip());
    for (auto* child : component.getChildren())
        collectTexts (*child, texts);
}

bool isLetter (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c); }

/** Whether `text` holds `words` with no letter right before or after them. */
bool holdsWords (const juce::String& text, const juce::String& words)
{
    for (int at = text.indexOf (words); at >= 0; at = text.indexOf (at + 1, words))
    {
        const int end = at + words.length();
        if ((at == 0 || ! isLetter (text[at - 1])) && (end >= text.length() || ! isLetter (text[end])))
            return true;
    }
    return false;
}

/** The first Portuguese text of the table left in `text`, where the language shows it otherwise; empty when none.
    Words of three letters or fewer are too common across the languages to tell anything. */
juce::String portugueseLeftIn (const juce::String& text, ui::Language language)
{
    for (const auto rows : { ui::translationTable(), ui::laterTranslations() })
        for (const auto& row : rows)
        {
            const auto shown = juce::String::fromUTF8 (language == ui::Language::english ? row.english : row.spanish);
            for (const auto& portuguese : { juce::String::fromUTF8 (row.portuguese), juce::String::fromUTF8 (row.key) })
                if (portuguese.length() > 3 && portuguese != shown && ! holdsWords (shown, portuguese)
                    && holdsWords (text, portuguese))
                    return portuguese;
        }
    return {};
}

void expectNoPortuguese (const juce::StringArray& texts, ui::Language language, const char* where)
{
    for (const auto& text : texts)
    {
        SCOPED_TRACE (juce::String (where) + ": " + text);
        EXPECT_EQ (portugueseLeftIn (text, language), juce::String());
    }
}

TEST (ViewTexts, EveryViewAndJuceDialogIsInTheChosenLanguage)
{
    // JUCE's dialog windows touch the X display as they are built.
    const testing_support::IgnoredXErrors ignoredXErrors;
    for (const auto language : { ui::Language::english, ui::Language::spanish })
    {
        SCOPED_TRACE (language == ui::Language::english ? "English" : "Spanish");
        ui::setLanguage (language);
        testing_support::SessionWithProcessor app;
        app.processor.parts().midiControl.editMidiMap ([] (services::MidiMap& map) {
            map.setBindings ({ { services::expressionAction, 0, services::controlChangeKind, 0, 11, true },
                               { services::footswitchAction, 0, services::noteKind, 2, 60, false },
                               { services::sceneByValueAction, 0, services::controlChangeKind, 0, 43, true } });
        });
        auto* capture = app.processor.parts().rig.addBlock ({ 0, 0, 0 }, "nam");
        ASSERT_NE (capture, nullptr);
        RigEditor editor (app.processor, app.host());
        auto* main = childOfType<ui::MainView> (editor);
        ASSERT_NE (main, nullptr);

        // The setup screen, the main view and its overlays (the MIDI screen, the tuner, the stage view).
        juce::StringArray texts;
        collectTexts (editor, texts);
        expectNoPortuguese (texts, language, "editor");

        const auto english = language == ui::Language::english;
        // The block panel on a capture block and on the split page.
        juce::StringArray pages;
        for (const auto& show : { std::function<void()> ([&] { testing_support::blockPanelOf (*main).showBlock ((int) capture->uid()); }),
                                  std::function<void()> ([&] { testing_support::blockPanelOf (*main).showSplit (0); }) })
        {
            show();
            auto panel = testing_support::panelSentences (testing_support::blockPanelOf (*main));
            collectTexts (testing_support::blockPanelOf (*main), panel);
            expectNoPortuguese (panel, language, "block panel");
            pages.addArray (panel);
        }
        // The MIDI screen and the panel's news after a learn, then after a message received: MIDI control hands
        // over what it learned and received as data, which each must say in the language.
        auto& midi = app.processor.parts().midiControl;
        midi.startMidiLearn (services::expressionAction, 1);
        for (const auto& message : { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90), juce::MidiMessage::controllerEvent (3, 7, 64) })
        {
            midi.handleMidi (message, 0.0);
            testing_support::midiOverlayOf (*main).refresh();
            juce::StringArray screen { testing_support::panelSentences (testing_support::blockPanelOf (*main))[3] };
            collectTexts (testing_support::midiOverlayOf (*main), screen);
            expectNoPortuguese (screen, language, "MIDI screen");
            pages.addArray (screen);
        }
        EXPECT_TRUE (pages.contains (english ? "MIDI learned: Expression 2 = Note C3  channel: all"
                                             : juce::String::fromUTF8 ("MIDI aprendido: Expresi\xc3\xb3n 2 = Nota C3  canal: todos")));
        EXPECT_TRUE (pages.contains (english ? "Last MIDI received: Note C3  (channel 2)"
                                             : juce::String::fromUTF8 ("\xc3\x9altimo MIDI recibido: Nota C3  (canal 2)")));
        EXPECT_TRUE (pages.contains (english ? "Last MIDI received: CC 7 = 64  (channel 3)"
                                             : juce::String::fromUTF8 ("\xc3\x9altimo MIDI recibido: CC 7 = 64  (canal 3)")));

        // The save-as dialog offers the new rig's name as the header shows it.
        ASSERT_EQ (app.processor.parts().rig.getName(), "Novo preset");
        ui::PresetActionsProbe { ui::MainViewProbe { *main }.presetActions() }.choosePresetItem (ui::PresetActions::saveAsItem, {});
        ASSERT_NE (testing_support::presetNameDialog(), nullptr);
        juce::StringArray saveAs;
        collectTexts (*testing_support::presetNameDialog(), saveAs);
        expectNoPortuguese (saveAs, language, "save-as dialog");
        EXPECT_TRUE (saveAs.contains (english ? "New preset" : "Nuevo preset"));
        testing_support::presetNameDialog()->exitModalState (0);

        // Texts the table lacked, which the walk above cannot tell from any other.
        EXPECT_TRUE (pages.contains (english ? "Normal (A and B)" : "Normal (A y B)"));
        EXPECT_EQ (ui::tr (rig::categoryName (rig::Category (2))), english ? "Compressor" : "Compresor");

        // JUCE's own windows: the file chooser, the audio and MIDI settings and the alert buttons.
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            juce::File::getSpecialLocation (juce::File::tempDirectory), nullptr, nullptr);
        juce::FileChooserDialogBox chooser ("", "", browser, false, juce::Colours::black);
        juce::AudioDeviceSelectorComponent settings (app.devices, 0, 2, 0, 2, true, true, true, false);
        settings.setSize (500, 400);
        juce::StringArray dialogs { TRANS ("OK"), TRANS ("Yes"), TRANS ("No"), TRANS ("Cancel"), TRANS ("Overwrite"),
                                    TRANS ("Are you sure you want to overwrite it?") };
        collectTexts (chooser, dialogs);
        collectTexts (settings, dialogs);
        expectNoPortuguese (dialogs, language, "JUCE dialogs");
        EXPECT_TRUE (dialogs.contains (english ? "Cancel" : "Cancelar"));
        EXPECT_TRUE (dialogs.contains (english ? "Open" : "Abrir"));
        EXPECT_TRUE (dialogs.contains (english ? "OK" : "Aceptar"));
        EXPECT_EQ (TRANS ("There's already a file called: FLNM"),
                   english ? "There is already a file called: FLNM" : "Ya existe un archivo llamado: FLNM");
    }
}

TEST (ViewTexts, MidiScreenRowsSpeakTheLanguage)
{
    const struct { ui::Language language; const char* expression; const char* message; } cases[] = {
        { ui::Language::english, "Expression 2", "CC 11 (value)  channel: all" },
        { ui::Language::spanish, "Expresi\xc3\xb3n 2", "CC 11 (valor)  canal: todos" },
        { ui::Language::portuguese, "Express\xc3\xa3o 2", "CC 11 (valor)  canal: todos" },
    };
    for (const auto& c : cases)
    {
        ui::setLanguage (c.language);
        SCOPED_TRACE (c.expression);
        testing_support::SessionWithProcessor app;
        app.processor.parts().midiControl.editMidiMap ([] (services::MidiMap& map) {
            map.setBindings ({ { services::expressionAction, 1, services::controlChangeKind, 0, 11, true } });
        });
        RigEditor editor (app.processor, app.host());
        auto& overlay = testing_support::midiOverlayOf (*childOfType<ui::MainView> (editor));
        overlay.refresh();
        juce::StringArray texts;
        collectTexts (overlay, texts);
        EXPECT_TRUE (texts.contains (juce::String::fromUTF8 (c.expression)));
        EXPECT_TRUE (texts.contains (juce::String::fromUTF8 (c.message)));
    }
}

/** `component` and its children, at any depth, that are of type `Wanted`. */
template <typename Wanted>
std::vector<Wanted*> childrenOfType (juce::Component& component)
{
    std::vector<Wanted*> found;
    if (auto* wanted = dynamic_cast<Wanted*> (&component))
        found.push_back (wanted);
    for (auto* child : component.getChildren())
        for (auto* inner : childrenOfType<Wanted> (*child))
            found.push_back (inner);
    return found;
}

// The texts JUCE writes into its audio and MIDI settings dialog without its translation table, as the dialog
// opens and after a change of the device, which makes it write its buffer sizes anew.
TEST (ViewTexts, JucesUntranslatedDialogTextsSpeakTheLanguage)
{
    const auto language = ui::currentLanguage();
    const struct { ui::Language language; const char* feedback; const char* mute; const char* samples; } cases[] = {
        { ui::Language::portuguese, "Realimenta\xc3\xa7\xc3\xa3o:", "Silenciar a entrada de \xc3\xa1udio", "256 amostras (5,3 ms)" },
        { ui::Language::spanish, "Realimentaci\xc3\xb3n:", "Silenciar la entrada de audio", "256 muestras (5,3 ms)" },
        { ui::Language::english, "Feedback Loop:", "Mute audio input", "256 samples (5.3 ms)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mute);
        ui::setLanguage (c.language);
        ui::installJuceTexts();
        testing_support::SessionWithProcessor app;
        app.open (app.world.outputs[0]);

        // The holder's dialog: its feedback-loop row above JUCE's device selector.
        juce::Component dialog;
        juce::Label feedback ({}, "Feedback Loop:");
        juce::ToggleButton mute ("Mute audio input");
        juce::AudioDeviceSelectorComponent selector (app.devices, 0, 2, 0, 2, true, false, true, false);
        for (auto* part : std::initializer_list<juce::Component*> { &feedback, &mute, &selector })
            dialog.addAndMakeVisible (part);
        feedback.setBounds (0, 0, 200, 24);
        mute.setBounds (200, 0, 300, 24);
        selector.setBounds (0, 30, 500, 400);
        ui::JuceDialogTexts::keepTranslated (dialog, &app.devices);
        app.open (app.world.outputs[0], 48000.0, 256);

        // The buffer sizes are written anew once the dialog hears of the change.
        const auto bufferSizes = [&dialog]() -> juce::ComboBox* {
            for (auto* box : childrenOfType<juce::ComboBox> (dialog))
                if (box->getSelectedId() == 256)
                    return box;
            return nullptr;
        };
        const auto samples = juce::String::fromUTF8 (c.samples);
        testcat::pumpUntil ([&] { return bufferSizes() != nullptr && bufferSizes()->getText() == samples; }, 5000);
        ASSERT_NE (bufferSizes(), nullptr);
        EXPECT_EQ (bufferSizes()->getText(), samples);
        juce::StringArray texts;
        collectTexts (dialog, texts);
        for (const char* text : { c.feedback, c.mute, c.samples })
            EXPECT_TRUE (texts.contains (juce::String::fromUTF8 (text))) << text << " in " << texts.joinIntoString (" | ");
    }
    ui::setLanguage (language);
    ui::installJuceTexts();
}
} // namespace
