#include "ui/text/JuceDialogTexts.h"

#include "ui/text/Language.h"

namespace ui
{
namespace
{
// The texts JUCE writes as they are; each is a key of the mappings the program installs.
const char* const kUntranslated[] = { "Feedback Loop:", "Mute audio input" };

/** `text` in the language when JUCE wrote it untranslated, else `text` itself. */
juce::String translated (const juce::String& text)
{
    for (const char* untranslated : kUntranslated)
        if (text == untranslated)
            return TRANS (untranslated);

    // A buffer size: "128 samples (2.7 ms)".
    const auto count = text.upToFirstOccurrenceOf (" samples (", false, false);
    if (count.isEmpty() || ! count.containsOnly ("0123456789") || ! text.endsWith (" ms)"))
        return text;
    auto ms = text.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (" ms)", false, false);
    if (currentLanguage() != Language::english)
        ms = ms.replaceCharacter ('.', ',');
    return count + " " + TRANS ("samples") + " (" + ms + " ms)";
}

void translateOne (juce::Component& component)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        if (const auto text = translated (label->getText()); text != label->getText())
            label->setText (text, juce::dontSendNotification);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&component))
    {
        if (const auto text = translated (button->getButtonText()); text != button->getButtonText())
            button->setButtonText (text);
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
    {
        bool changed = false;
        for (int i = 0; i < box->getNumItems(); ++i)
            if (const auto text = translated (box->getItemText (i)); text != box->getItemText (i))
            {
                box->changeItemText (box->getItemId (i), text);
                changed = true;
            }
        // The box shows its chosen item's text as it was when chosen.
        if (changed && box->getSelectedId() != 0)
            box->setSelectedId (box->getSelectedId(), juce::dontSendNotification);
    }
}
} // namespace

void JuceDialogTexts::translate (juce::Component& component)
{
    translateOne (component);
    for (auto* child : component.getChildren())
        translate (*child);
}

void JuceDialogTexts::keepTranslated (juce::Component& dialog, juce::ChangeBroadcaster* devices)
{
    translate (dialog);
    new JuceDialogTexts (dialog, devices); // deletes itself with the dialog
}

JuceDialogTexts::JuceDialogTexts (juce::Component& d, juce::ChangeBroadcaster* m) : dialog (d), devices (m)
{
    dialog.addComponentListener (this);
    if (devices != nullptr)
        devices->addChangeListener (this);
}

JuceDialogTexts::~JuceDialogTexts()
{
    if (devices != nullptr)
        devices->removeChangeListener (this);
    dialog.removeComponentListener (this);
}

void JuceDialogTexts::componentBeingDeleted (juce::Component&)
{
    delete this;
}

// The dialog rewrites its texts as it hears of the change, which may be after this hears of it.
void JuceDialogTexts::changeListenerCallback (juce::ChangeBroadcaster*)
{
    triggerAsyncUpdate();
}

void JuceDialogTexts::handleAsyncUpdate()
{
    translate (dialog);
}
} // namespace ui
