#pragma once

#include "app/EditorHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace rig
{
class Rig;
} // namespace rig

namespace tv
{
class PresetLibrary;
} // namespace tv

namespace ui
{
/**
    What the player does with preset files from the main view: the preset menu (new, open, save as, the folder,
    the host's audio settings, the presets of the folder), the save key (in place, or under a typed name with a
    question before a preset is replaced or gets a twin in other capitals) and the open chooser. Each step is one call of the preset library; the
    dialogs and the chooser answer later, and an answer that arrives after the owner went is dropped. Message
    thread.
*/
class PresetActions
{
public:
    /** Item ids of the preset menu; a preset of the list is `firstPreset` + its index in the list shown. */
    enum MenuItem
    {
        newPresetItem = 1,
        openItem = 2,
        saveAsItem = 3,
        showFolderItem = 4,
        audioSettingsItem = 5,
        firstPreset = 100
    };

    /** The actions on `library`'s presets; the name dialog proposes `rig`'s name. */
    PresetActions (tv::PresetLibrary& library, const rig::Rig& rig, tv::EditorHost host);
    ~PresetActions();

    /** Shows the preset menu over the list as it is now, pointing at that screen area. */
    void showPresetMenu (juce::Rectangle<int> screenArea);
    /** The save key: in place when the library may write the rig's file unasked, else the name dialog. */
    void save();

private:
    friend struct PresetActionsProbe; // the tests build the menu, take its items' and the chooser's steps and look for the chooser through it

    /** The preset menu over the list it will show. */
    juce::PopupMenu buildPresetMenu (const juce::Array<juce::File>& shown) const;
    /** A preset menu result; a preset item indexes the list the menu showed, not today's. */
    void presetMenuResult (int result, const juce::Array<juce::File>& shown);
    /** Starts over with the starter rig, no preset file and scene A. */
    void newPreset();

    void savePresetAs();
    /** The name dialog's answer: 1 saves under the typed name (asking before replacing a preset or setting one
        beside a preset whose name differs only in case), 0 cancels. */
    void saveDialogFinished (int result);
    /** The question's text before a preset file of that legal name is replaced. */
    static juce::String overwriteQuestion (const juce::String& legalName);
    /** The question's text before a preset is saved beside the one of that name, which differs only in case. */
    static juce::String caseTwinQuestion (const juce::String& twinName);
    /** The answer to a question before a save: 1 saves into the file, anything else saves nothing. */
    void saveAnswered (int result, const juce::File& file);
    void saveAs (const juce::File& file);
    void openPreset();
    /** The open chooser's answer: an existing file is loaded, anything else ignored. */
    void presetChosen (const juce::File& file);

    void askBeforeSaving (const juce::String& title, const juce::String& message, const juce::String& confirm,
                          const juce::File& file);

    tv::PresetLibrary& library;
    const rig::Rig& rig;
    const tv::EditorHost host;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> saveDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetActions)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetActions)
};
} // namespace ui
