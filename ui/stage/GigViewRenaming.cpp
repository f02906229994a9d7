// Renaming on the stage view: the preset (preset mode), a scene (scene mode) or a footswitch (stomp mode), in
// a field over the preset's row or the card.
#include "ui/stage/GigViewOverlay.h"

#include "app/BrevoxProcessor.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
constexpr int presetNameLimit = 40;
constexpr int cardNameLimit = 32;

juce::String sceneDefaultName (int scene)
{
    return tr ("Cena") + " " + juce::String::charToString ((juce::juce_wchar) ('A' + scene));
}
} // namespace

juce::String GigViewOverlay::originalName (int card) const
{
    if (footswitches.getFootMode() != tv::Footswitches::stomp)
        return sceneDefaultName (card);
    const auto name = tr (footswitches.footswitchBlockName (card));
    const auto category = footswitches.footswitchCategory (card);
    return category.isEmpty() ? name : name + juce::String::fromUTF8 (" \xc2\xb7 ") + tr (category);
}

void GigViewOverlay::beginRename (int target)
{
    const int mode = footswitches.getFootMode();
    juce::String initial;
    if (target == presetRename)
        initial = processor.rig.name;
    else if (mode == tv::Footswitches::scene && target >= 0 && target < rig::Rig::numScenes)
        initial = processor.rig.sceneName (target);
    else if (mode == tv::Footswitches::stomp && target >= 0 && target < rig::Rig::numFootswitches
             && ! processor.rig.footswitchBlocks (target).empty())
        initial = footswitches.footswitchLabel (target);
    else
        return;

    renameIndex = target;
    renameTarget = { mode, processor.presets.getPresetChangeCount(), processor.presets.getCurrentPresetFile() };
    renameEditor.setText (trAuto (initial), juce::dontSendNotification);
    renameEditor.setInputRestrictions (target == presetRename ? presetNameLimit : cardNameLimit);
    renameEditor.setVisible (true);
    saveNameButton.setVisible (true);
    originalNameButton.setVisible (target != presetRename);
    layoutEditor();
    if (renameEditor.isShowing())
        renameEditor.grabKeyboardFocus();
    renameEditor.selectAll();
    refreshButtons();
    repaint();
}

bool GigViewOverlay::renameTargetChanged() const
{
    return renameIndex != noRename
        && (footswitches.getFootMode() != renameTarget.footMode || processor.presets.getPresetChangeCount() != renameTarget.presetChangeCount
            || processor.presets.getCurrentPresetFile() != renameTarget.presetFile);
}

void GigViewOverlay::commitRename()
{
    if (renameIndex == noRename)
        return;
    // A name typed for one preset, scene or switch never lands on another that came up meanwhile.
    if (renameTargetChanged())
    {
        cancelRename();
        return;
    }

    const int index = renameIndex;
    const auto typed = renameEditor.getText().trim();
    if (index == presetRename)
    {
        const auto name = typed.substring (0, presetNameLimit).trim();
        if (name.isNotEmpty())
            if (const auto error = processor.presets.renamePreset (renameTarget.presetFile, name); error.isNotEmpty())
                juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                                  .withIconType (juce::MessageBoxIconType::WarningIcon)
                                                  .withTitle (tr ("Renomear"))
                                                  .withMessage (trAuto (error))
                                                  .withButton ("OK"),
                                              nullptr);
    }
    else if (renameTarget.footMode == tv::Footswitches::scene)
    {
        // The default name is stored empty, so the scene keeps following the interface language.
        footswitches.setSceneName (index, typed == sceneDefaultName (index) ? juce::String() : typed);
    }
    else if (renameTarget.footMode == tv::Footswitches::stomp)
    {
        footswitches.setFootswitchName (index, typed == trAuto (footswitches.footswitchBlockName (index)) ? juce::String() : typed);
    }
    cancelRename();
}

void GigViewOverlay::restoreOriginalName()
{
    if (renameIndex >= 0 && ! renameTargetChanged())
    {
        if (renameTarget.footMode == tv::Footswitches::stomp)
            footswitches.setFootswitchName (renameIndex, {});
        else
            footswitches.setSceneName (renameIndex, {});
    }
    cancelRename();
}

void GigViewOverlay::cancelRename()
{
    renameIndex = noRename;
    for (juce::Component* child : std::initializer_list<juce::Component*> { &renameEditor, &originalNameButton, &saveNameButton })
        child->setVisible (false);
    refreshButtons();
    repaint();
}

void GigViewOverlay::layoutEditor()
{
    if (renameIndex == noRename)
        return;
    if (renameIndex == presetRename)
    {
        const juce::Font font ("TV Title", 34.0f, juce::Font::plain);
        renameEditor.setFont (font);
        renameEditor.applyFontToAllText (font);
        const auto a = currentPresetArea;
        const int mw = juce::jmin (a.getWidth(), 720);
        renameEditor.setBounds (a.getX() + (a.getWidth() - mw) / 2, a.getY() + (a.getHeight() - 64) / 2, mw - 140, 64);
        saveNameButton.setBounds (renameEditor.getX() + mw - 128, renameEditor.getY() + 8, 128, 48);
        return;
    }

    const juce::Font font (18.0f, juce::Font::bold);
    renameEditor.setFont (font);
    renameEditor.applyFontToAllText (font);
    const auto card = cardBounds (renameIndex);
    const int x = card.getX(), y = card.getY();
    const int ew = juce::jmax (card.getWidth() - 32, 0);
    const int c = juce::jmax (card.getHeight() - 28, 0);
    const int top = juce::jmin (c, 38);
    const bool narrow = ew < 260;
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
    const int r = juce::jmax (c - top - b - 26, 0), e = juce::jmin (r, 52);
    renameEditor.setBounds (x + 16, y + 14 + top + (r - e) / 2, ew, e);
}
} // namespace ui
