// The stage view's structure: its children, layout, header actions, clicks on cards and preset rows, timer.
#include "ui/stage/GigViewOverlay.h"

#include "app/BrevoxProcessor.h"
#include "ui/look/Colours.h"
#include "ui/look/Icons.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
const juce::Colour& amber = colours::accent;
constexpr int cardGap = 20;

/** Hands out widths from what is left of a row, so items shrink on a narrow view. */
struct RowWidth
{
    int rest;

    int take (int limit)
    {
        const int width = juce::jlimit (0, juce::jmax (rest, 0), limit);
        rest -= width;
        return width;
    }
};
} // namespace

GigViewOverlay::GigViewOverlay (BrevoxProcessor& p)
    : nextPresetButton ("next preset", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawChevron (g, box, c, true); }),
      previousPresetButton ("previous preset", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawChevron (g, box, c, false); }),
      tunerButton ("tuner", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawTunerIcon (g, box, c, 1.8f); }),
      picker (p),
      fsEditor (p.footswitches, p.rig, p.presets),
      fsAdd (p.footswitches, p.rig, p.presets),
      processor (p),
      footswitches (p.footswitches),
      tempo (p.tempo)
{
    // The backdrop covers every pixel: nothing under the view is painted while it is shown.
    setOpaque (true);
    const char* modeNames[] = { "STOMP", "CENA", "PRESET" };
    for (int k = 0; k < (int) modeButtons.size(); ++k)
    {
        auto& button = modeButtons[(size_t) k];
        button.setButtonText (tr (modeNames[k]));
        button.setColour (juce::TextButton::textColourOffId, colours::dim);
        button.onClick = [this, k] {
            cancelRename();
            footswitches.setFootMode (static_cast<tv::Footswitches::FootMode> (k));
            refreshButtons();
            repaint();
        };
    }

    renameButton.setTooltip (tr ("Renomear blocos, cenas e o preset (o nome fica salvo no preset)"));
    renameButton.icon = [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawPencilIcon (g, box, c, 1.9f); };
    renameButton.onClick = [this] {
        if (footswitches.getFootMode() == tv::Footswitches::preset)
        {
            if (renameIndex != presetRename)
            {
                beginRename (presetRename);
                return;
            }
            cancelRename();
        }
        else
        {
            editMode = ! editMode;
            if (! editMode)
                cancelRename();
        }
        refreshButtons();
        repaint();
    };

    editorButton.setButtonText (tr ("Editor"));
    editorButton.setTooltip (tr ("Voltar para o editor"));
    editorButton.icon = drawWindowIcon;
    editorButton.onClick = [this] {
        editMode = false;
        cancelRename();
        refreshButtons();
        repaint();
        footswitches.showStageView (false);
    };

    tapButton.onClick = [this] { footswitches.tapTempo (-1.0); };
    bankDownButton.onClick = [this] { stepBank (-1); };
    bankUpButton.onClick = [this] { stepBank (1); };

    nextPresetButton.setTooltip (tr ("Proximo preset"));
    previousPresetButton.setTooltip (tr ("Preset anterior"));
    tunerButton.setTooltip (tr ("Afinador"));
    for (auto* button : { &nextPresetButton, &previousPresetButton, &tunerButton })
        button->accent = juce::Colour (amber);
    nextPresetButton.onClick = [this] {
        cancelRename();
        processor.presets.stepPreset (1);
    };
    previousPresetButton.onClick = [this] {
        cancelRename();
        processor.presets.stepPreset (-1);
    };
    tunerButton.onClick = [this] {
        processor.tuner.setOpen (true);
        processor.sendChangeMessage();
    };

    renameEditor.setJustification (juce::Justification::centredLeft);
    renameEditor.setIndents (12, 0);
    renameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (amber));
    renameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (amber));
    renameEditor.setFont ({ 18.0f, juce::Font::bold });
    renameEditor.setInputRestrictions (32);
    renameEditor.onReturnKey = [this] { commitRename(); };
    renameEditor.onEscapeKey = [this] { cancelRename(); };
    originalNameButton.setButtonText (tr ("Nome original"));
    originalNameButton.onClick = [this] { restoreOriginalName(); };
    saveNameButton.setButtonText (tr ("Salvar"));
    saveNameButton.setColour (juce::TextButton::buttonColourId, juce::Colour (amber));
    saveNameButton.onClick = [this] { commitRename(); };

    for (auto& button : modeButtons)
        addAndMakeVisible (button);
    for (juce::Component* child : std::initializer_list<juce::Component*> { &renameButton, &editorButton, &tapButton, &bankDownButton,
                                                                           &bankUpButton, &nextPresetButton, &previousPresetButton, &tunerButton })
        addAndMakeVisible (child);
    for (juce::Component* child : std::initializer_list<juce::Component*> { &renameEditor, &originalNameButton, &saveNameButton,
                                                                           &picker, &fsEditor, &fsAdd })
        addChildComponent (child);
    fsEditor.onAddFunction = [this] (int fs) { fsAdd.open (fs, -1, {}); };
    fsAdd.onAdded = [this] {
        if (fsEditor.isVisible())
            fsEditor.refresh();
        repaint();
    };

    refreshButtons();
}

GigViewOverlay::~GigViewOverlay()
{
    stopTimer();
    releaseHeldCard();
}

//==================================================================================================
int GigViewOverlay::cardCount() const
{
    switch (footswitches.getFootMode())
    {
        case tv::Footswitches::stomp: return 12;
        case tv::Footswitches::scene: return 6;
        default: return 0;
    }
}

juce::Rectangle<int> GigViewOverlay::cardBounds (int card) const
{
    const int count = cardCount();
    if (card < 0 || card >= count)
        return {};
    const int perRow = count / 2;
    const int w = (contentArea.getWidth() - cardGap * perRow + cardGap) / perRow;
    const int h = (contentArea.getHeight() - cardGap) / 2;
    // The first row of switches is the lower one, as on a pedalboard seen from the player.
    const int y = card < perRow ? contentArea.getY() + h + cardGap : contentArea.getY();
    return { contentArea.getX() + (card % perRow) * (w + cardGap), y, juce::jmax (w, 0), juce::jmax (h, 0) };
}

int GigViewOverlay::cardAt (juce::Point<int> p) const
{
    for (int i = 0; i < cardCount(); ++i)
        if (cardBounds (i).contains (p))
            return i;
    return -1;
}

void GigViewOverlay::resized()
{
    const int W = getWidth(), H = getHeight();
    const int hh = juce::jmin (H, 70);
    headerArea = { 0, 0, W, hh };
    const auto at44 = (hh - 44) / 2, at46 = (hh - 46) / 2;

    RowWidth row { juce::jmax (W - 40, 0) };
    wordmarkArea = { 20, (hh - 36) / 2, row.take (140), 36 };
    int x = wordmarkArea.getRight() + row.take (14);
    modeBox = { x, at44, row.take (268), 44 };
    RowWidth modeRow { juce::jmax (modeBox.getWidth() - 10, 0) };
    int modeX = modeBox.getX() + 5;
    for (auto& button : modeButtons)
    {
        const int w = modeRow.take (86);
        button.setBounds (modeX, modeBox.getY() + 5, w, 34);
        modeX += w;
    }
    x = modeBox.getRight() + row.take (14);
    bankBox = { x, at44, row.take (140), 44 };
    bankDownButton.setBounds (bankBox.getX(), bankBox.getY() + 5, 34, 34);
    bankUpButton.setBounds (bankBox.getRight() - 34, bankBox.getY() + 5, 34, juce::jmax (bankBox.getHeight() - 10, 0));

    // From the right end leftwards; what is left over stays between the bank box and the rename toggle.
    int right = 20 + juce::jmax (W - 40, 0);
    const auto placeFromRight = [&] (int limit, int height, int y) {
        const int w = row.take (limit);
        right -= w;
        return juce::Rectangle<int> (right, y, w, height);
    };
    const auto gapFromRight = [&] (int limit) { right -= row.take (limit); };
    editorButton.setBounds (placeFromRight (104, 46, at46));
    gapFromRight (8);
    tunerButton.setBounds (placeFromRight (46, 46, at46));
    gapFromRight (8);
    tapButton.setBounds (placeFromRight (62, 46, at46));
    gapFromRight (8);
    tempoBox = placeFromRight (126, 44, at44);
    gapFromRight (28);
    renameButton.setBounds (placeFromRight (150, 46, at46));

    const bool strip = processor.externalFx.isStandalone;
    const int sh = strip ? juce::jmin (H - hh, 150) : 0;
    stripArea = stripInArea = stripOutArea = stripTitleArea = {};
    slotAreas = slotOpenAreas = {};
    if (strip)
    {
        stripArea = { 0, H - sh, W, sh };
        const int top = H - sh + 14, inner = juce::jmax (W - 48, 0), ih = juce::jmax (sh - 30, 0);
        const int inWidth = juce::jmin (inner, 250), outWidth = juce::jmin (inner - inWidth, 270);
        stripInArea = { 24, top, inWidth, ih };
        stripOutArea = { 24 + inner - outWidth, top, outWidth, ih };
        RowWidth middle { inner - inWidth - outWidth };
        const int leftGap = middle.take (36);
        middle.take (36);
        stripTitleArea = { 24 + inWidth + leftGap, top, middle.rest, juce::jmin (ih, 16) };
        const int a = juce::jmin (ih, 16), b = juce::jmin (ih - a, 8);
        const int slotWidth = (middle.rest - 66) / 4;
        int slotX = stripTitleArea.getX();
        for (size_t k = 0; k < slotAreas.size(); ++k)
        {
            if (k > 0)
                slotX += middle.take (22);
            slotAreas[k] = { slotX, top + a + b, middle.take (slotWidth), ih - a - b };
            slotX = slotAreas[k].getRight();
            slotOpenAreas[k] = { slotAreas[k].getRight() - 32, slotAreas[k].getBottom() - 30, 26, 24 };
        }
    }

    contentArea = strip ? juce::Rectangle<int> (24, hh + 18, juce::jmax (W - 48, 0), juce::jmax (H - hh - sh - 34, 0))
                        : juce::Rectangle<int> (24, hh + 26, juce::jmax (W - 48, 0), juce::jmax (H - hh - 52, 0));

    const int rowX = contentArea.getX() + 110, rowWidth = juce::jmax (contentArea.getWidth() - 220, 0);
    const int y0 = contentArea.getY() + (contentArea.getHeight() - 120) / 2;
    nextPreset2Area = { rowX, y0 - 130, rowWidth, 34 };
    nextPresetArea = { rowX, y0 - 70, rowWidth, 44 };
    currentPresetArea = { rowX, y0, rowWidth, 120 };
    previousPresetArea = { rowX, y0 + 146, rowWidth, 44 };
    previousPreset2Area = { rowX, y0 + 216, rowWidth, 34 };
    const int cy = contentArea.getCentreY();
    nextPresetButton.setBounds (contentArea.getRight() - 76, cy - 86, 72, 72);
    previousPresetButton.setBounds (contentArea.getRight() - 76, cy + 14, 72, 72);
    for (juce::Component* dialog : std::initializer_list<juce::Component*> { &picker, &fsEditor, &fsAdd })
        dialog->setBounds (getLocalBounds());

    layoutEditor();
}

//==================================================================================================
void GigViewOverlay::refreshButtons()
{
    const int mode = footswitches.getFootMode();
    for (int k = 0; k < (int) modeButtons.size(); ++k)
        modeButtons[(size_t) k].setToggleState (mode == k, juce::dontSendNotification);

    const bool presetMode = mode == tv::Footswitches::preset;
    for (juce::Component* button : std::initializer_list<juce::Component*> { &bankDownButton, &bankUpButton, &nextPresetButton, &previousPresetButton })
        button->setVisible (presetMode);

    const bool on = presetMode ? renameIndex == presetRename : editMode;
    renameButton.setToggleState (on, juce::dontSendNotification);
    const bool stompMode = mode == tv::Footswitches::stomp;
    renameButton.setButtonText (tr (stompMode ? (on ? "Editando" : "Editar") : (on ? "Renomeando" : "Renomear")));

    // A preset loaded under the footswitch dialogs (by MIDI or a footswitch) is another rig.
    fsEditor.closeIfPresetChanged();
    fsAdd.closeIfPresetChanged();
    takePendingAssignment();

    if (mode != lastFootMode)
    {
        lastFootMode = mode;
        resized();
    }
}

void GigViewOverlay::stepBank (int delta)
{
    // To the first preset of the neighbouring bank when there is one; otherwise only the bank moves, wrapping.
    const int first = tv::PresetLibrary::presetsPerBank * (processor.presets.getPresetBank() + delta);
    if (first >= 0 && first < processor.presets.getPresetList().size())
        processor.presets.selectPresetIndex (first);
    else
        processor.presets.stepPresetBank (delta);
}

void GigViewOverlay::visibilityChanged()
{
    if (isVisible())
    {
        shown.forget();
        startTimerHz (15);
        return;
    }
    stopTimer();
    releaseHeldCard();
    cancelRename();
    picker.close();
    fsEditor.close();
    fsAdd.setVisible (false);
}

void GigViewOverlay::timerCallback()
{
    if (renameTargetChanged())
        cancelRename();
    refreshButtons();
    repaintWhatChanged();
}

//==================================================================================================
void GigViewOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (stripArea.contains (event.getPosition()))
    {
        pressStrip (event);
        return;
    }
    if (footswitches.getFootMode() == tv::Footswitches::preset || editMode || renameIndex != noRename)
        return;
    const int card = cardAt (event.getPosition());
    if (card < 0)
        return;
    // One card is held at a time: a second press lets the first go, so that neither can stick.
    releaseHeldCard();
    heldCard = card;
    footswitches.pressFootswitch (card);
    repaint();
}

void GigViewOverlay::releaseHeldCard()
{
    if (heldCard < 0)
        return;
    const int card = heldCard;
    heldCard = -1;
    footswitches.releaseFootswitch (card);
    repaint();
}

void GigViewOverlay::mouseUp (const juce::MouseEvent& event)
{
    // The card pressed is let go on every release, wherever the pointer went meanwhile: a touch almost always
    // moves between press and release, and a momentary switch must not stay on.
    releaseHeldCard();
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    const auto p = event.getPosition();
    if (stripArea.contains (p))
    {
        releaseStrip (event);
        return;
    }
    if (footswitches.getFootMode() == tv::Footswitches::preset)
    {
        if (renameIndex == noRename)
            clickPresetRow (p);
        return;
    }

    const int card = cardAt (p);
    if (card < 0 || card == renameIndex)
    {
        if (card < 0 && renameIndex != noRename)
            commitRename();
        return;
    }
    if (renameIndex != noRename)
        commitRename();
    else if (editMode && footswitches.getFootMode() == tv::Footswitches::scene)
        beginRename (card);
    else if (editMode && footswitches.getFootMode() == tv::Footswitches::stomp)
        fsEditor.open (card);
}

void GigViewOverlay::clickPresetRow (juce::Point<int> p)
{
    const int c = processor.presets.getCurrentPresetIndex();
    const auto exists = [this] (int index) { return index < processor.presets.getPresetList().size(); };
    if (nextPreset2Area.contains (p))
    {
        if (c >= -2 && exists (c + 2))
            processor.presets.selectPresetIndex (c + 2);
    }
    else if (nextPresetArea.contains (p))
    {
        if (c >= -1 && exists (c + 1))
            processor.presets.selectPresetIndex (c + 1);
    }
    else if (previousPresetArea.contains (p))
    {
        if (c > 0 && exists (c - 1))
            processor.presets.selectPresetIndex (c - 1);
    }
    else if (previousPreset2Area.contains (p))
    {
        if (c > 1 && exists (c - 2))
            processor.presets.selectPresetIndex (c - 2);
    }
    else if (currentPresetArea.contains (p) && editMode)
    {
        beginRename (presetRename);
    }
}
} // namespace ui
