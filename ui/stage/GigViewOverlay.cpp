// The stage view's structure: its children, layout, header actions, clicks, the timer and what it repaints.
#include "ui/stage/GigViewOverlay.h"

#include "app/footswitches/Footswitches.h"
#include "app/presets/PresetLibrary.h"
#include "app/processor/StatusLine.h"
#include "rig/dsp/Tuner.h"
#include "services/plugins/ExternalFx.h"
#include "ui/look/Colours.h"
#include "ui/look/Icons.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

namespace ui
{
// Ties the stage view's controls to the shared parts and keeps the screen in step with them.
// Clicks and header buttons change the footswitches, the presets or the local edit state;
// refreshButtons then brings the header in line, and it runs again on each tick because the parts
// also change outside this view. paint records in `shown` a text key for what it drew in an area,
// and repaintWhatChanged compares fresh keys with those, so both must use the same item, area and
// key. What a click on a card does depends on the foot mode, the edit toggle and a rename in
// progress together.
GigViewOverlay::GigViewOverlay (const GigViewParts& p)
    : renameButton ("Renomear", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawPencilIcon (g, box, c, 1.9f); }),
      editorButton ("Editor", drawWindowIcon),
      nextPresetButton ("next preset", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawChevron (g, box, c, true); }),
      previousPresetButton ("previous preset", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawChevron (g, box, c, false); }),
      tunerButton ("tuner", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawTunerIcon (g, box, c, 1.8f); }),
      picker (p.externalFx),
      fsEditor (p.footswitches, p.rig, p.presets),
      fsAdd (p.footswitches, p.rig, p.presets),
      parts (p),
      headerBand (p.footswitches, p.presets, p.tempo),
      cardDeck (p.footswitches, p.rig, p.controls),
      presetRows (p.presets, p.rig),
      band (p.meters, p.externalFx, [this] (int slot) { picker.open (slot); }),
      rename (p.footswitches, p.presets, p.rig)
{
    // The backdrop covers every pixel: nothing under the view is painted while it is shown.
    setOpaque (true);
    // The index doubles as the foot mode: a click casts it to FootMode and refreshButtons compares
    // it with the current mode, so the order here must follow that enum.
    const char* modeNames[] = { "STOMP", "CENA", "PRESET" };
    for (int k = 0; k < (int) modeButtons.size(); ++k)
    {
        auto& button = modeButtons[(size_t) k];
        button.setButtonText (tr (modeNames[k]));
        button.setColour (juce::TextButton::textColourOffId, colours::dim);
        button.onClick = [this, k] {
            // A rename's target is a card of the mode being left, or its preset row, so the rename
            // ends before the mode changes.
            rename.cancel();
            parts.footswitches.setFootMode (static_cast<tv::Footswitches::FootMode> (k));
            refreshButtons();
            repaint();
        };
    }

    renameButton.setTooltip (tr ("Renomear blocos, cenas e o preset (o nome fica salvo no preset)"));
    renameButton.onClick = [this] {
        if (parts.footswitches.getFootMode() == tv::Footswitches::preset)
        {
            // In preset mode this button does not touch editMode: the first click begins renaming
            // the current preset, a second one cancels it.
            if (rename.target() != presetRename)
            {
                rename.begin (presetRename);
                return;
            }
            rename.cancel();
        }
        else
        {
            // Switching editing off also ends a rename, so no name field stays open over cards
            // that play again.
            editMode = ! editMode;
            if (! editMode)
                rename.cancel();
        }
        refreshButtons();
        repaint();
    };

    editorButton.setButtonText (tr ("Editor"));
    editorButton.setTooltip (tr ("Voltar para o editor"));
    editorButton.onClick = [this] {
        // The edit state is cleared before the view is asked to close, so the next opening starts
        // with cards that play.
        editMode = false;
        rename.cancel();
        refreshButtons();
        repaint();
        parts.footswitches.showStageView (false);
    };

    tapButton.onClick = [this] { parts.footswitches.tapTempo (-1.0); };
    bankDownButton.onClick = [this] { stepBank (-1); };
    bankUpButton.onClick = [this] { stepBank (1); };

    nextPresetButton.setTooltip (tr ("Proximo preset"));
    previousPresetButton.setTooltip (tr ("Preset anterior"));
    tunerButton.setTooltip (tr ("Afinador"));
    nextPresetButton.onClick = [this] {
        // The name being typed belongs to the preset that is about to be left.
        rename.cancel();
        parts.presets.stepPreset (1);
    };
    previousPresetButton.onClick = [this] {
        rename.cancel();
        parts.presets.stepPreset (-1);
    };
    tunerButton.onClick = [this] {
        parts.tuner.setOpen (true);
        parts.status.changed();
    };

    GigViewRenaming::Callbacks renaming;
    // Any target other than presetRename is a card index.
    renaming.areaOf = [this] (int target) {
        return target == presetRename ? presetRows.rowArea (GigViewPresetList::currentPreset) : cardDeck.bounds (target);
    };
    renaming.onChange = [this] {
        refreshButtons();
        repaint();
    };
    rename.setCallbacks (std::move (renaming));

    for (auto& button : modeButtons)
        addAndMakeVisible (button);
    for (juce::Component* child : std::initializer_list<juce::Component*> { &renameButton, &editorButton, &tapButton, &bankDownButton,
                                                                           &bankUpButton, &nextPresetButton, &previousPresetButton, &tunerButton })
        addAndMakeVisible (child);
    rename.addFieldTo (*this);
    const char* modeIds[] = { "mode.stomp", "mode.scene", "mode.preset" };
    for (int k = 0; k < (int) modeButtons.size(); ++k)
        modeButtons[(size_t) k].setComponentID (modeIds[k]);
    renameButton.setComponentID ("rename");
    editorButton.setComponentID ("editor");
    tapButton.setComponentID ("tap");
    bankDownButton.setComponentID ("bankDown");
    bankUpButton.setComponentID ("bankUp");
    nextPresetButton.setComponentID ("nextPreset");
    previousPresetButton.setComponentID ("previousPreset");
    tunerButton.setComponentID ("tuner");
    picker.setComponentID ("picker");
    fsEditor.setComponentID ("fsEditor");
    fsAdd.setComponentID ("fsAdd");
    // Children added later lie in front, so the dialogs come after the buttons and the rename
    // field, and fsAdd, which fsEditor opens, comes after fsEditor.
    for (juce::Component* child : std::initializer_list<juce::Component*> { &picker, &fsEditor, &fsAdd })
        addChildComponent (child);
    // Opened from the editor, the add dialog gets no parameter to start from, unlike in
    // takePendingAssignment, which hands it a uid and a param.
    fsEditor.setOnAddFunction ([this] (int fs) { fsAdd.open (fs, -1, {}); });
    fsAdd.setOnAdded ([this] {
        if (fsEditor.isVisible())
            fsEditor.refresh();
        repaint();
    });

    // lastFootMode starts at -1, so this first call also runs resized once.
    refreshButtons();
}

GigViewOverlay::~GigViewOverlay()
{
    // A tick reads the members, so ticking ends before they are destroyed.
    stopTimer();
}

//==================================================================================================
void GigViewOverlay::resized()
{
    const int W = getWidth(), H = getHeight();
    headerBand.layout (W, H);
    const auto& a = headerBand.areas();
    for (size_t k = 0; k < modeButtons.size(); ++k)
        modeButtons[k].setBounds (a.modeButtons[k]);
    bankDownButton.setBounds (a.bankDown);
    bankUpButton.setBounds (a.bankUp);
    editorButton.setBounds (a.editor);
    tunerButton.setBounds (a.tuner);
    tapButton.setBounds (a.tempoTap);
    renameButton.setBounds (a.rename);

    const int hh = a.band.getHeight();
    const bool strip = parts.externalFx.isStandalone();
    // The strip gets at most 150 px and gives way on a low view: with a height of 200 and a header
    // of 80 it gets 120, and the content below shrinks to nothing.
    const int sh = strip ? juce::jmin (H - hh, 150) : 0;
    band.layout (strip ? juce::Rectangle<int> (0, H - sh, W, sh) : juce::Rectangle<int>());

    // The margins are 24 px at the sides, with less room above and below when the strip is there.
    // For 1200 by 800 and a header of 80, the content runs from y 98 to 634 with a strip starting
    // at 650, and from 106 to 774 without one. The jmax calls keep a small view from giving
    // negative sizes.
    content = strip ? juce::Rectangle<int> (24, hh + 18, juce::jmax (W - 48, 0), juce::jmax (H - hh - sh - 34, 0))
                    : juce::Rectangle<int> (24, hh + 26, juce::jmax (W - 48, 0), juce::jmax (H - hh - 52, 0));
    presetRows.layout (content);
    cardDeck.layout (content);

    // The two 72 px arrows sit 14 px above and below the content's centre line, which leaves 28 px
    // between them, and 4 px from its right edge.
    const int cy = content.getCentreY();
    nextPresetButton.setBounds (content.getRight() - 76, cy - 86, 72, 72);
    previousPresetButton.setBounds (content.getRight() - 76, cy + 14, 72, 72);
    for (juce::Component* dialog : std::initializer_list<juce::Component*> { &picker, &fsEditor, &fsAdd })
        dialog->setBounds (getLocalBounds());

    // Comes last because the name field lies on a row or card that was only just placed.
    rename.layout();
}

//==================================================================================================
void GigViewOverlay::refreshButtons()
{
    const int mode = parts.footswitches.getFootMode();
    // The toggles only mirror the mode here. With a notification, setToggleState would fire the
    // buttons' onClick, which sets the mode and cancels a rename.
    for (int k = 0; k < (int) modeButtons.size(); ++k)
        modeButtons[(size_t) k].setToggleState (mode == k, juce::dontSendNotification);

    const bool presetMode = mode == tv::Footswitches::preset;
    for (juce::Component* button : std::initializer_list<juce::Component*> { &bankDownButton, &bankUpButton, &nextPresetButton, &previousPresetButton })
        button->setVisible (presetMode);

    // Preset mode lights the button for the rename in progress and hides editMode, which keeps its
    // value, still decides what a click on the list does in mouseUp, and shows again in the other
    // modes.
    const bool on = presetMode ? rename.target() == presetRename : editMode;
    renameButton.setToggleState (on, juce::dontSendNotification);
    const bool stompMode = mode == tv::Footswitches::stomp;
    renameButton.setButtonText (tr (stompMode ? (on ? "Editando" : "Editar") : (on ? "Renomeando" : "Renomear")));

    // A preset loaded under the footswitch dialogs (by MIDI or a footswitch) is another rig.
    fsEditor.closeIfPresetChanged();
    fsAdd.closeIfPresetChanged();
    // Follows the two checks above, so that they concern only dialogs that were already open and
    // not the ones opened here.
    takePendingAssignment();

    // The mode can change without a click in this view, so the new layout hangs on the value seen
    // here and not on the mode buttons.
    if (mode != lastFootMode)
    {
        lastFootMode = mode;
        resized();
    }
}

void GigViewOverlay::stepBank (int delta)
{
    // To the first preset of the neighbouring bank when there is one; otherwise only the bank moves, wrapping.
    auto& presets = parts.presets;
    // Banks count from 0. If a bank held 4 presets and the list had 10, going up from bank 1 would
    // give 8, which exists and is selected; going up from bank 2 would give 12, and down from bank
    // 0 would give -4, so there only the bank moves.
    const int first = tv::PresetLibrary::presetsPerBank * (presets.getPresetBank() + delta);
    if (first >= 0 && first < presets.getPresetList().size())
        presets.selectPresetIndex (first);
    else
        presets.stepPresetBank (delta);
}

void GigViewOverlay::takePendingAssignment()
{
    const auto pending = parts.footswitches.takePendingAssign();
    // A negative row means that no assignment is waiting, the usual case on a tick.
    if (pending.row < 0)
        return;
    // With editing on, a click on a card after the dialogs close opens its editor in stomp mode
    // instead of pressing the switch.
    editMode = true;
    rename.cancel();
    fsEditor.open (pending.row);
    // Opens over fsEditor, which stays visible behind it and is refreshed by the setOnAdded
    // callback once something was added.
    fsAdd.open (pending.row, pending.uid, pending.param);
}

void GigViewOverlay::visibilityChanged()
{
    if (isVisible())
    {
        // With the old records gone, the first tick finds no match for the whole view and repaints
        // it.
        shown.forget();
        startTimerHz (15);
        return;
    }
    stopTimer();
    // The view can be hidden while a card is held down, and the footswitch must not stay pressed
    // until a release that may not come.
    releaseHeldCard();
    rename.cancel();
    picker.close();
    fsEditor.close();
    fsAdd.setVisible (false);
}

void GigViewOverlay::followParts()
{
    // A hidden view skips the work; visibilityChanged makes it start afresh when it is shown.
    if (isVisible())
        timerCallback();
}

void GigViewOverlay::timerCallback()
{
    // Checked before refreshButtons, so that the rename button already shows the ended rename in
    // this same tick.
    if (rename.targetChanged())
        rename.cancel();
    refreshButtons();
    repaintWhatChanged();
}

//==================================================================================================
void GigViewOverlay::mouseDown (const juce::MouseEvent& event)
{
    // The strip is asked first because its presses count in every foot mode, also while editing or
    // renaming.
    if (band.contains (event.getPosition()))
    {
        band.press (*this, event);
        return;
    }
    // Cards play on the press only when nothing is being edited. In preset mode, edit mode or a
    // rename the click takes effect in mouseUp instead.
    if (parts.footswitches.getFootMode() == tv::Footswitches::preset || editMode || rename.isRenaming())
        return;
    const int card = cardDeck.cardAt (event.getPosition());
    if (card < 0)
        return;
    cardDeck.press (card);
    repaint();
}

void GigViewOverlay::releaseHeldCard()
{
    // Called on every release and on hiding, mostly with nothing held, so it repaints only when
    // releaseHeld reports a card.
    if (cardDeck.releaseHeld())
        repaint();
}

void GigViewOverlay::mouseUp (const juce::MouseEvent& event)
{
    // The card pressed is let go on every release, wherever the pointer went meanwhile: a touch almost always
    // moves between press and release, and a momentary switch must not stay on.
    releaseHeldCard();
    // A drag has let go of its card above, but it counts as no click: it opens no dialog, begins
    // or commits no rename and does not reach the strip's release.
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    const auto p = event.getPosition();
    if (band.contains (p))
    {
        band.release (*this, event);
        return;
    }
    const int mode = parts.footswitches.getFootMode();
    if (mode == tv::Footswitches::preset)
    {
        // The list ignores clicks while a name is being typed. Otherwise it handles the click
        // itself, and only an editMode left on from another mode turns a click it answers with
        // true into a rename.
        if (! rename.isRenaming() && presetRows.click (p) && editMode)
            rename.begin (presetRename);
        return;
    }

    const int card = cardDeck.cardAt (p);
    // A click beside the cards commits the open rename; one on the card being renamed leaves its
    // field alone.
    if (card < 0 || card == rename.target())
    {
        if (card < 0 && rename.isRenaming())
            rename.commit();
        return;
    }
    // A click on another card only commits the open name. Renaming that card takes a second click.
    if (rename.isRenaming())
        rename.commit();
    else if (editMode && mode == tv::Footswitches::scene)
        rename.begin (card);
    else if (editMode && mode == tv::Footswitches::stomp)
        fsEditor.open (card);
}

//==================================================================================================
void GigViewOverlay::paint (juce::Graphics& g)
{
    // Only what the clip reaches is drawn: at rest the timer repaints no more than the beat lamp.
    paintBackdrop (g);
    // headerBand.paint gives back the brightness it drew. Asking lampKey afterwards could record a
    // later one that is not on the screen.
    if (g.clipRegionIntersects (headerBand.areas().band))
        shown.drew (g, beatLamp, headerBand.beatLampArea(), headerBand.paint (g));

    if (parts.footswitches.getFootMode() == tv::Footswitches::preset)
    {
        if (g.clipRegionIntersects (content))
            presetRows.paint (g, rename.target() == presetRename);
        shown.drew (g, presetListItem, content, presetRows.key());
    }
    else // The mode is read before each card: a card must not be painted in a mode that no longer has it.
    {
        // The deck's paint returns the key of what it drew; an empty one is not recorded, so that
        // no card counts as shown that was not painted.
        for (int i = 0; i < cardDeck.count(); ++i)
            if (g.clipRegionIntersects (cardDeck.area (i)))
                if (const auto drawn = cardDeck.paint (g, i, cardEditing()); drawn.isNotEmpty())
                    shown.drew (g, firstCard + i, cardDeck.area (i), drawn);
    }
    if (band.isShown())
    {
        const auto& strip = band.areas();
        if (g.clipRegionIntersects (strip.strip))
            band.paint (g);
        shown.drew (g, stripSlots, strip.strip, band.slotsKey());
        shown.drew (g, stripInput, strip.in, band.inputKey());
        shown.drew (g, stripOutput, strip.out, band.outputKey());
        shown.drew (g, stripTitle, strip.title, band.titleKey());
    }
    shown.drew (g, bankNumber, headerBand.areas().bankBox, headerBand.bankKey());
    shown.drew (g, bpmNumber, headerBand.bpmArea(), headerBand.bpmKey());
    shown.drew (g, wholeView, getLocalBounds(), wholeViewKey());
}

void GigViewOverlay::paintBackdrop (juce::Graphics& g)
{
    // The image is made in physical pixels so that it stays sharp: a view of 1000 by 600 at scale
    // 1.5 gets 1500 by 900 pixels and is drawn back at 1 / 1.5.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt ((float) getWidth() * scale), h = juce::roundToInt ((float) getHeight() * scale);
    if (w <= 0 || h <= 0)
        return;
    if (backdrop.getWidth() != w || backdrop.getHeight() != h || backdropScale != scale)
    {
        // A radial fill of the whole window costs about 10 ms in software; it is drawn again only for a new size.
        const float W = (float) getWidth(), H = (float) getHeight();
        backdrop = juce::Image (juce::Image::RGB, w, h, false);
        backdropScale = scale;
        juce::Graphics b (backdrop);
        b.addTransform (juce::AffineTransform::scale (scale));
        b.fillAll (colours::stageEdge);
        b.setGradientFill ({ colours::stageGlow, W / 2.0f, H / 2.0f, colours::stageEdge, W / 2.0f + 0.6f * W, H / 2.0f, true });
        b.fillRect (getLocalBounds());
    }
    g.drawImageTransformed (backdrop, juce::AffineTransform::scale (1.0f / scale));
}

juce::String GigViewOverlay::wholeViewKey() const
{
    // The separator keeps neighbouring numbers apart: without it, 12 and 3 would read the same as
    // 1 and 23.
    return juce::StringArray { juce::String (getWidth()), juce::String (getHeight()), juce::String (parts.footswitches.getFootMode()),
                               juce::String ((int) editMode), juce::String (rename.target()), juce::String ((int) currentLanguage()) }
        .joinIntoString ("|");
}

GigViewCards::Editing GigViewOverlay::cardEditing() const
{
    // Both the painting and the key of a card take this state, so starting or ending a rename
    // changes the cards' keys as well as their look.
    return { editMode, rename.target(), rename.fieldBottom() };
}

void GigViewOverlay::repaintWhatChanged()
{
    // A new size, foot mode, toggle or language moves everything: the whole view is repainted and every area
    // recorded afresh.
    const auto layout = wholeViewKey();
    if (! shown.shows (wholeView, layout))
        shown.forget();
    shown.update (*this, wholeView, getLocalBounds(), layout);
    shown.update (*this, beatLamp, headerBand.beatLampArea(), headerBand.lampKey());
    shown.update (*this, bpmNumber, headerBand.bpmArea(), headerBand.bpmKey());
    shown.update (*this, bankNumber, headerBand.areas().bankBox, headerBand.bankKey());
    if (parts.footswitches.getFootMode() == tv::Footswitches::preset)
        shown.update (*this, presetListItem, content, presetRows.key());
    else
        for (int i = 0; i < cardDeck.count(); ++i)
            shown.update (*this, firstCard + i, cardDeck.area (i), cardDeck.key (i, cardEditing()));
    // The meters have areas and keys of their own, so a moving level repaints its meter and leaves
    // the slots alone.
    if (band.isShown())
    {
        const auto& strip = band.areas();
        shown.update (*this, stripSlots, strip.strip, band.slotsKey());
        shown.update (*this, stripInput, strip.in, band.inputKey());
        shown.update (*this, stripOutput, strip.out, band.outputKey());
        shown.update (*this, stripTitle, strip.title, band.titleKey());
    }
}
} // namespace ui
