/*
 * Runs the in-place rename field that lies over the current preset's row or over a scene or
 * footswitch card. begin() picks the starting text, records what is being renamed and shows the
 * field; commit(), restoreOriginalName() or cancel() end it, and the first two finish through
 * cancel(). Between them renameIndex says which target is open, and renameTarget holds the foot
 * mode, preset change count and preset file it was opened under. Storing a name depends on that
 * record still matching.
 */
#include "ui/stage/GigViewRenaming.h"

#include "app/footswitches/Footswitches.h"
#include "app/presets/PresetLibrary.h"
#include "rig/model/Rig.h"
#include "ui/look/Colours.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/StatusTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
// As many characters as Save-as keeps in a preset's file name: a name the stage cannot hold would be cut on Return.
constexpr int presetNameLimit = 128;
// Applies to scene and footswitch names through the editor's input restriction alone; unlike a
// preset name, commit() does not cut them again.
constexpr int cardNameLimit = 32;
} // namespace

// The handlers capture this, so the object has to stay at its address as long as they can fire.
GigViewRenaming::GigViewRenaming (tv::Footswitches& f, tv::PresetLibrary& p, const rig::Rig& r)
    : footswitches (f),
      presets (p),
      rig (r)
{
    renameEditor.setJustification (juce::Justification::centredLeft);
    renameEditor.setIndents (12, 0);
    renameEditor.setColour (juce::TextEditor::outlineColourId, colours::accent);
    renameEditor.setColour (juce::TextEditor::focusedOutlineColourId, colours::accent);
    renameEditor.setFont ({ 18.0f, juce::Font::bold });
    renameEditor.setInputRestrictions (cardNameLimit);
    renameEditor.onReturnKey = [this] { commit(); };
    renameEditor.onEscapeKey = [this] { cancel(); };
    originalNameButton.setButtonText (tr ("Nome original"));
    originalNameButton.onClick = [this] { restoreOriginalName(); };
    saveNameButton.setButtonText (tr ("Salvar"));
    saveNameButton.setColour (juce::TextButton::buttonColourId, colours::accent);
    saveNameButton.onClick = [this] { commit(); };
}

void GigViewRenaming::setCallbacks (Callbacks newCallbacks)
{
    callbacks = std::move (newCallbacks);
}

// The three components join the view hidden and stay owned by this object; begin() makes them
// visible.
void GigViewRenaming::addFieldTo (juce::Component& view)
{
    renameEditor.setComponentID ("renameField");
    originalNameButton.setComponentID ("renameOriginal");
    saveNameButton.setComponentID ("renameSave");
    for (juce::Component* child : std::initializer_list<juce::Component*> { &renameEditor, &originalNameButton, &saveNameButton })
        view.addChildComponent (child);
}

void GigViewRenaming::changed()
{
    if (callbacks.onChange)
        callbacks.onChange();
}

// A target that cannot be renamed returns before anything is changed: an index out of range, a
// footswitch without blocks, or a foot mode other than scene or stomp. A field already open then
// stays on its earlier target.
void GigViewRenaming::begin (int target)
{
    const int mode = footswitches.getFootMode();
    juce::String initial;
    if (target == presetRename)
        initial = trAuto (rig.getName());
    else if (mode == tv::Footswitches::scene && target >= 0 && target < rig::Rig::numScenes)
        initial = sceneName (rig, target);
    else if (mode == tv::Footswitches::stomp && target >= 0 && target < rig::Rig::numFootswitches
             && ! rig.footswitchBlocks (target).empty())
        initial = footswitchLabel (footswitches, target);
    else
        return;

    renameIndex = target;
    renameTarget = { mode, presets.getPresetChangeCount(), presets.getCurrentPresetFile() };
    renameEditor.setText (initial, juce::dontSendNotification);
    renameEditor.setInputRestrictions (target == presetRename ? presetNameLimit : cardNameLimit);
    renameEditor.setVisible (true);
    saveNameButton.setVisible (true);
    originalNameButton.setVisible (target != presetRename);
    // Needs renameIndex set above, since layout() does nothing while no rename is open.
    layout();
    // JUCE gives keyboard focus only to a component that is on screen.
    if (renameEditor.isShowing())
        renameEditor.grabKeyboardFocus();
    renameEditor.selectAll();
    changed();
}

// One difference among the three is enough, so coming back to the same file after a preset change
// still counts as changed. Without an open field the answer is false.
bool GigViewRenaming::targetChanged() const
{
    return renameIndex != noRename
        && (footswitches.getFootMode() != renameTarget.footMode || presets.getPresetChangeCount() != renameTarget.presetChangeCount
            || presets.getCurrentPresetFile() != renameTarget.presetFile);
}

void GigViewRenaming::commit()
{
    if (renameIndex == noRename)
        return;
    // A name typed for one preset, scene or switch never lands on another that came up meanwhile.
    if (targetChanged())
    {
        cancel();
        return;
    }

    const int index = renameIndex;
    const auto typed = renameEditor.getText().trim();
    if (index == presetRename)
    {
        // Trimmed again because the cut at 128 characters can leave a space at the end. An empty
        // name renames nothing and just closes the field.
        const auto name = typed.substring (0, presetNameLimit).trim();
        if (name.isNotEmpty())
            if (const auto failure = presets.renamePreset (renameTarget.presetFile, name); ! failure.isEmpty())
                juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                                  .withIconType (juce::MessageBoxIconType::WarningIcon)
                                                  .withTitle (tr ("Renomear"))
                                                  .withMessage (reportText (failure))
                                                  .withButton ("OK"),
                                              nullptr);
    }
    else if (renameTarget.footMode == tv::Footswitches::scene)
    {
        // The default name is stored empty, so the scene keeps following the interface language.
        footswitches.setSceneName (index, typed == sceneLabel (index) ? juce::String() : typed);
    }
    else if (renameTarget.footMode == tv::Footswitches::stomp)
    {
        // As with scenes, the default label is stored as empty; a field left blank also gives an
        // empty name.
        footswitches.setFootswitchName (index, typed == footswitchBlockName (footswitches, index) ? juce::String() : typed);
    }
    // Closes the field after a failed rename too: the message box is asynchronous, so this runs
    // without waiting for it.
    cancel();
}

void GigViewRenaming::restoreOriginalName()
{
    // Indices from 0 up were admitted by begin() in scene or stomp mode only, so the else branch
    // is a scene.
    if (renameIndex >= 0 && ! targetChanged())
    {
        if (renameTarget.footMode == tv::Footswitches::stomp)
            footswitches.setFootswitchName (renameIndex, {});
        else
            footswitches.setSceneName (renameIndex, {});
    }
    cancel();
}

// The index is cleared before changed(), so the listener already finds no rename open.
void GigViewRenaming::cancel()
{
    renameIndex = noRename;
    for (juce::Component* child : std::initializer_list<juce::Component*> { &renameEditor, &originalNameButton, &saveNameButton })
        child->setVisible (false);
    changed();
}

void GigViewRenaming::layout()
{
    if (renameIndex == noRename || ! callbacks.areaOf)
        return;
    if (renameIndex == presetRename)
    {
        const juce::Font font ("TV Title", 34.0f, juce::Font::plain);
        renameEditor.setFont (font);
        // setFont() affects only text inserted later; this call restyles the name already in the
        // field.
        renameEditor.applyFontToAllText (font);
        const auto a = callbacks.areaOf (presetRename);
        // With an area 1000 wide, mw is 720: the field starts 140 in and is 580 wide, then come a
        // gap of 12 and the 128 of the save button.
        const int mw = juce::jmin (a.getWidth(), 720);
        renameEditor.setBounds (a.getX() + (a.getWidth() - mw) / 2, a.getY() + (a.getHeight() - 64) / 2, mw - 140, 64);
        saveNameButton.setBounds (renameEditor.getX() + mw - 128, renameEditor.getY() + 8, 128, 48);
        return;
    }

    const juce::Font font (18.0f, juce::Font::bold);
    renameEditor.setFont (font);
    renameEditor.applyFontToAllText (font);
    const auto card = callbacks.areaOf (renameIndex);
    const int x = card.getX(), y = card.getY();
    const int ew = juce::jmax (card.getWidth() - 32, 0);
    const int c = juce::jmax (card.getHeight() - 28, 0);
    const int top = juce::jmin (c, 38);
    const bool narrow = ew < 260;
    // A card of 300 by 200 gives ew 268, c 172 and top 38, so the buttons share one band 40 high
    // that ends 14 above the card's bottom edge.
    const int b = juce::jmin (c - top, narrow ? 84 : 40);
    const int bandY = y + c - b + 14;
    if (narrow)
    {
        // Stacked across the card: "Nome original" above "Salvar".
        const int s = juce::jmin (b, 38), gap = juce::jmin (b - s, 8), o = juce::jmin (b - s - gap, 38);
        saveNameButton.setBounds (x + 16, bandY + b - s, ew, s);
        originalNameButton.setBounds (x + 16, bandY + b - s - gap - o, ew, o);
    }
    else
    {
        saveNameButton.setBounds (x + 16 + ew - 100, bandY, 100, b);
        originalNameButton.setBounds (x + 16, bandY, ew - 108, b);
    }
    // The field is centred in what remains between top and the buttons, at most 52 high: the 300
    // by 200 card leaves 68, so it sits 8 down in that space.
    const int r = juce::jmax (c - top - b - 26, 0), e = juce::jmin (r, 52);
    renameEditor.setBounds (x + 16, y + 14 + top + (r - e) / 2, ew, e);
}
} // namespace ui
