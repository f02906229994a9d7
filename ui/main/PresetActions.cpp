/*
 * Carries each preset action from the menu or the save key through its dialogs to a call on the
 * preset library. Saving is the longest path: save tries the present file, then savePresetAs asks
 * for a name, saveDialogFinished decides whether a question is needed, and saveAs writes. Every
 * wait is asynchronous, so the callbacks hold a weak reference to this object and carry by value
 * what the next step needs, such as the list shown or the target file.
 */
#include "ui/main/PresetActions.h"

#include "app/presets/PresetLibrary.h"
#include "rig/model/Rig.h"
#include "ui/text/Translation.h"
#include "ui/widgets/RevealFolder.h"

namespace ui
{
// Keeps references to the library and the rig, which must therefore outlive this object.
PresetActions::PresetActions (tv::PresetLibrary& presetLibrary, const rig::Rig& shownRig, tv::EditorHost editorHost)
    : library (presetLibrary), rig (shownRig), host (std::move (editorHost))
{
}

// Members are destroyed in reverse order of declaration, so the weak reference is cleared before
// the dialog and the chooser go. An answer reported while they close finds no owner and is
// dropped.
PresetActions::~PresetActions() = default;

juce::PopupMenu PresetActions::buildPresetMenu (const juce::Array<juce::File>& shown) const
{
    juce::PopupMenu menu;
    menu.addItem (newPresetItem, tr ("Novo preset"));
    menu.addItem (openItem, tr ("Abrir..."));
    menu.addItem (saveAsItem, tr ("Salvar como..."));
    menu.addItem (showFolderItem, tr ("Mostrar pasta de presets"));
    if (host.showAudioSettings)
    {
        menu.addSeparator();
        menu.addItem (audioSettingsItem, tr ("Audio e MIDI avancado (dispositivos MIDI)..."));
    }
    // With an empty list the whole submenu is left out, and with it the two notes about cut and
    // unnamed presets.
    if (! shown.isEmpty())
    {
        juce::PopupMenu presets;
        // The item id carries the index: a list of three presets takes the ids 100, 101 and 102.
        // The preset now loaded is ticked.
        for (int i = 0; i < shown.size(); ++i)
            presets.addItem (firstPreset + i, trAuto (library.displayNameOf (shown.getReference (i))), true,
                             library.isCurrentPreset (shown.getReference (i)));
        // The notes are section headers, so they can be read but not chosen and never produce a
        // result.
        if (library.isPresetListCut())
            presets.addSectionHeader (tr ("Lista cortada: os primeiros presets por nome."));
        if (const int unnamed = library.getUnnamedPresetCount(); unnamed > 0)
            presets.addSectionHeader (tr ("Arquivos com nome fora do padrao UTF-8 ignorados:") + " " + juce::String (unnamed));
        menu.addSeparator();
        menu.addSubMenu (tr ("Presets"), presets);
    }
    return menu;
}

void PresetActions::showPresetMenu (juce::Rectangle<int> screenArea)
{
    // The callback keeps its own copy of this list. If files are added or removed while the menu
    // is open, an index still means the preset the player saw.
    const auto shown = library.getPresetList();
    buildPresetMenu (shown)
        .showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenArea),
                        [safe = juce::WeakReference<PresetActions> (this), shown] (int result) {
                            if (auto* actions = safe.get())
                                actions->presetMenuResult (result, shown);
                        });
}

void PresetActions::presetMenuResult (int result, const juce::Array<juce::File>& shown)
{
    switch (result)
    {
        case newPresetItem: newPreset(); return;
        case openItem: openPreset(); return;
        case saveAsItem: savePresetAs(); return;
        case showFolderItem: revealFolder (tv::PresetLibrary::presetFolder()); return;
        case audioSettingsItem:
            if (host.showAudioSettings)
                host.showAudioSettings();
            return;
        default: break;
    }
    // A dismissed menu gives 0, which is below firstPreset and loads nothing. With three presets,
    // 102 becomes index 2 and loads the third, while 103 fails the upper bound.
    if (result >= firstPreset && result - firstPreset < shown.size())
        library.loadPreset (shown.getReference (result - firstPreset));
}

void PresetActions::newPreset()
{
    library.newPreset();
}

void PresetActions::save()
{
    // The result of saveInPlace decides: false means that nothing was saved in place, and the
    // player is asked for a name instead.
    if (! library.saveInPlace())
        savePresetAs();
}

void PresetActions::savePresetAs()
{
    // The member owns the window, which is why enterModalState is told below not to delete it on
    // dismissal. Assigning a new window destroys one still open from an earlier call.
    saveDialog = std::make_unique<juce::AlertWindow> (tr ("Salvar preset como"), tr ("Nome do preset:"),
                                                      juce::MessageBoxIconType::NoIcon, nullptr);
    // The text "name" is the key by which the field is found again, both for the focus below and
    // in saveDialogFinished.
    saveDialog->addTextEditor ("name", trAuto (rig.getName()), {});
    saveDialog->addButton (tr ("Salvar"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton (tr ("Cancelar"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // A dialog replaced by a newer one still reports (0) when it goes: only the one held now may answer.
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe = juce::WeakReference<PresetActions> (this),
                                                                             dialog = saveDialog.get()] (int result) {
                                     // The captured dialog pointer is only compared, never
                                     // dereferenced, because its window may already be gone.
                                     if (auto* actions = safe.get(); actions != nullptr && actions->saveDialog.get() == dialog)
                                         actions->saveDialogFinished (result);
                                 }),
                                 false);
    // The player types the name straight away, as in the stage view's rename field, and Return saves it.
    if (auto* field = saveDialog->getTextEditor ("name"))
        field->grabKeyboardFocus();
}

void PresetActions::saveDialogFinished (int result)
{
    if (saveDialog == nullptr)
        return;
    auto* field = saveDialog->getTextEditor ("name");
    // The text is read before the reset below, since the field belongs to the dialog and is
    // destroyed with it.
    const auto file = tv::PresetLibrary::presetFileNamed (field != nullptr ? field->getText() : juce::String());
    // Closed before any question is shown, so the player never faces two dialogs at once, and
    // cancelling also clears it.
    saveDialog.reset();
    if (result != 1 || file == juce::File())
        return;

    // The exact file is tested first, so the question about other capitals comes up only when the
    // file itself does not exist. With neither a file nor a twin the preset is saved without
    // asking.
    if (file.existsAsFile())
        askBeforeSaving (tr ("Substituir preset?"), overwriteQuestion (file.getFileNameWithoutExtension()), tr ("Substituir"), file);
    else if (const auto twin = library.caseTwinOf (file); twin != juce::File())
        askBeforeSaving (tr ("Salvar preset como"), caseTwinQuestion (twin.getFileNameWithoutExtension()), tr ("Salvar"), file);
    else
        saveAs (file);
}

void PresetActions::askBeforeSaving (const juce::String& title, const juce::String& message, const juce::String& confirm,
                                     const juce::File& file)
{
    // The confirm button is added first, so that it reports 1, the only answer that saveAnswered
    // takes as consent.
    const auto question = juce::MessageBoxOptions()
                              .withIconType (juce::MessageBoxIconType::QuestionIcon)
                              .withTitle (title)
                              .withMessage (message)
                              .withButton (confirm)
                              .withButton (tr ("Cancelar"));
    // The file is captured by value because the caller's variable is gone by the time the player
    // answers.
    juce::AlertWindow::showAsync (question, [safe = juce::WeakReference<PresetActions> (this), file] (int answer) {
        if (auto* actions = safe.get())
            actions->saveAnswered (answer, file);
    });
}

juce::String PresetActions::overwriteQuestion (const juce::String& legalName)
{
    return tr ("Ja existe um preset com esse nome:") + " \"" + legalName + "\"";
}

juce::String PresetActions::caseTwinQuestion (const juce::String& twinName)
{
    return tr ("Ja existe um preset com esse nome em outras maiusculas:") + " \"" + twinName + "\"";
}

// Any other answer ends the save; the name dialog is not opened again, so the typed name has to be
// entered anew.
void PresetActions::saveAnswered (int result, const juce::File& file)
{
    if (result == 1)
        saveAs (file);
}

// Both ways of saving under a typed name end here: directly from saveDialogFinished, or after a
// question was confirmed.
void PresetActions::saveAs (const juce::File& file)
{
    // The library's news of the save reaches the view, which repaints the header's preset box if its look changed.
    library.savePreset (file);
}

void PresetActions::openPreset()
{
    // Held as a member because the chooser must stay alive until it has answered; launchAsync
    // returns immediately.
    chooser = std::make_unique<juce::FileChooser> (tr ("Abrir preset"), tv::PresetLibrary::presetFolder(), "*.json");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::WeakReference<PresetActions> (this)] (const juce::FileChooser& fc) {
                              if (auto* actions = safe.get())
                                  actions->presetChosen (fc.getResult());
                          });
}

void PresetActions::presetChosen (const juce::File& file)
{
    // Cancelling yields an empty File, so the preset now loaded stays.
    if (file != juce::File() && file.existsAsFile())
        library.loadPreset (file);
}
} // namespace ui
