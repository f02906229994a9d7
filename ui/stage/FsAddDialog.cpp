/*
 * Lets the player give a footswitch one more function: a block, what changes in it, and the values
 * for the unlit and the lit pedal. open() lists the rig's blocks and notes the preset change
 * count; later lookups go through listedBlock, which refuses a row once the preset has changed.
 * Choosing a block or a parameter resets both values and rebuilds the controls, which then write
 * offValue and onValue. add() merges the result into the footswitch's lists and closes the dialog.
 * In paramIndex, 0 is the block's on/off, n is parameter n - 1, and -1 is no choice.
 */
#include "ui/stage/FsAddDialog.h"

#include "app/footswitches/Footswitches.h"
#include "ui/look/CategoryStyle.h"
#include "ui/widgets/ChoiceButton.h"
#include "ui/look/Colours.h"
#include "ui/stage/FootswitchFunctions.h"
#include "ui/text/BlockName.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
constexpr int choiceHeight = 34, choiceLine = 40, choiceGap = 6;
const juce::Colour caption { colours::dim };
using colours::rowText;

juce::Font choiceFont()
{
    return { 13.0f, juce::Font::bold };
}

/** Lays the buttons out left to right in lines 40 px apart inside the scrolled area, never wider than it. */
void flowChoices (juce::Viewport& view, const juce::OwnedArray<juce::TextButton>& buttons)
{
    auto* content = view.getViewedComponent();
    // One walk both measures and places, so the height tested for scrolling follows the same
    // wrapping as the final layout. At width 200, three 90 px buttons put two on the first line
    // (90 + 6 + 90 = 186) and one on the second, 40 + 34 = 74 px high.
    const auto layout = [&buttons] (int width, bool place) {
        int x = 0, y = 0;
        for (auto* button : buttons)
        {
            const int w = juce::jmin ((int) choiceFont().getStringWidthFloat (button->getButtonText()) + 28, width);
            if (x > 0 && x + w > width)
            {
                x = 0;
                y += choiceLine;
            }
            if (place)
                button->setBounds (x, y, w, choiceHeight);
            x += w + choiceGap;
        }
        return buttons.isEmpty() ? 0 : y + choiceHeight;
    };
    int width = view.getWidth();
    // Measured first without placing: when the lines overflow the view, the scroll bar's thickness
    // is given up, and the second pass wraps again at the narrower width, which may add lines.
    if (layout (width, false) > view.getHeight())
        width -= view.getScrollBarThickness();
    content->setSize (juce::jmax (width, 0), layout (width, true));
}


} // namespace

FsAddDialog::FsAddDialog (tv::Footswitches& f, const rig::Rig& r, const tv::PresetLibrary& p)
    : footswitches (f), rig (r), presets (p),
      blockList ({ [this] { return (int) blockUids.size(); },
                   [this] (int row, juce::Graphics& g, juce::Rectangle<float> area, bool selected) { paintBlockRow (row, g, area, selected); },
                   [this] (int row) { selectBlock (row); } }),
      paramList ({ [this] {
                      const auto* block = chosenBlock();
                      // One row more than the parameters, because row 0 is the block's on/off.
                      // With no valid block the list is empty.
                      return block != nullptr ? (int) block->type().params.size() + 1 : 0;
                  },
                   [this] (int row, juce::Graphics& g, juce::Rectangle<float> area, bool selected) { paintParamRow (row, g, area, selected); },
                   [this] (int row) { selectParam (row); } })
{
    blockList.setComponentID ("blocks");
    paramList.setComponentID ("params");
    offChoices.setComponentID ("offChoices");
    onChoices.setComponentID ("onChoices");
    offSlider.setComponentID ("offSlider");
    onSlider.setComponentID ("onSlider");
    cancelButton.setComponentID ("cancel");
    addButton.setComponentID ("add");
    closeButton.setComponentID ("close");
    addAndMakeVisible (blockList);
    addAndMakeVisible (paramList);

    for (auto* view : { &offChoices, &onChoices })
    {
        // The viewport owns this content and deletes it. flowChoices uses it without a null check,
        // so it must be set before the first layout.
        view->setViewedComponent (new juce::Component(), true);
        view->setScrollBarsShown (true, false);
        view->setScrollBarThickness (8);
        addAndMakeVisible (view);
    }

    for (auto* slider : { &offSlider, &onSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 90, 26);
        // Added hidden: buildValueControls shows the sliders only for a parameter without labels.
        addChildComponent (slider);
    }
    // The repaint refreshes the summary line, which paint() writes from offValue and onValue.
    offSlider.onValueChange = [this] {
        offValue = (float) offSlider.getValue();
        repaint();
    };
    onSlider.onValueChange = [this] {
        onValue = (float) onSlider.getValue();
        repaint();
    };

    cancelButton.setButtonText (tr ("Cancelar"));
    cancelButton.onClick = [this] { close(); };
    addButton.setColour (juce::TextButton::buttonColourId, colours::accent);
    addButton.onClick = [this] { add(); };
    closeButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    closeButton.onClick = [this] { close(); };
    for (auto* button : { &cancelButton, &addButton, &closeButton })
        addAndMakeVisible (button);
}

FsAddDialog::~FsAddDialog() = default;

void FsAddDialog::setOnAdded (std::function<void()> callback)
{
    onAdded = std::move (callback);
}

//==================================================================================================
bool FsAddDialog::isCurrent() const
{
    // Any counted preset change since open() makes the listed uids and types stale. From then on
    // listedBlock returns null, so nothing can be chosen or added until the dialog is opened
    // again.
    return presets.getPresetChangeCount() == openedPresetCount;
}

// For the owner to call after a preset may have changed. Without it an outdated dialog would stay
// on screen with blank rows and an Add button that does nothing.
void FsAddDialog::closeIfPresetChanged()
{
    if (isVisible() && ! isCurrent())
        close();
}

// Only hides the dialog; the lists and the choice remain until the next open() replaces them.
void FsAddDialog::close()
{
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void FsAddDialog::paintBlockRow (int row, juce::Graphics& g, juce::Rectangle<float> area, bool selected) const
{
    const auto* block = listedBlock (row);
    if (block == nullptr)
        return;
    g.setColour (categoryAccent ((int) block->type().category));
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ area.getX() + 4.0f, area.getCentreY() }));
    g.setColour (selected ? juce::Colours::white : rowText);
    g.setFont (choiceFont());
    g.drawText (blockName (*block), area.withTrimmedLeft (18.0f), juce::Justification::centredLeft, true);
}

void FsAddDialog::paintParamRow (int row, juce::Graphics& g, juce::Rectangle<float> area, bool selected) const
{
    const auto* block = chosenBlock();
    // A row equal to the parameter count is valid, being the last parameter behind the on/off row,
    // hence `>` and not `>=`.
    if (block == nullptr || row < 0 || row > (int) block->type().params.size())
        return;
    if (row == 0)
    {
        g.setColour (colours::amberText);
        g.setFont (choiceFont());
        g.drawText (tr ("Liga / desliga o bloco"), area, juce::Justification::centredLeft, true);
        return;
    }
    g.setColour (selected ? juce::Colours::white : rowText);
    g.setFont ({ 13.0f, selected ? juce::Font::bold : juce::Font::plain });
    g.drawText (tr (block->type().params[(size_t) row - 1].name), area, juce::Justification::centredLeft, true);
}

// Finds the block anew by its uid on each call, so no block pointer is kept. The type must also
// match the one listed: should the uid now belong to another kind of block, the chosen row would
// index the wrong parameters.
rig::Block* FsAddDialog::listedBlock (int row) const
{
    if (! isCurrent() || row < 0 || row >= (int) blockUids.size() || row >= (int) blockTypes.size())
        return nullptr;
    auto* block = rig.findBlock (blockUids[(size_t) row]);
    return block != nullptr && &block->type() == blockTypes[(size_t) row] ? block : nullptr;
}

rig::Block* FsAddDialog::chosenBlock() const
{
    return listedBlock (blockIndex);
}

// Null means either the on/off row or no valid choice. Callers that must tell them apart also test
// paramIndex, as summary() and add() do.
const rig::ParamSpec* FsAddDialog::chosenParam() const
{
    const auto* block = chosenBlock();
    if (block == nullptr || paramIndex < 1 || paramIndex > (int) block->type().params.size())
        return nullptr;
    return &block->type().params[(size_t) paramIndex - 1];
}

// An empty list means no choice or a parameter without labels. buildValueControls rules out a
// missing block first, so it can take empty as the sign to show the sliders.
juce::StringArray FsAddDialog::currentLabels() const
{
    if (chosenBlock() == nullptr || paramIndex < 0)
        return {};
    if (paramIndex == 0)
        return footswitch::valueLabels (nullptr);
    const auto* spec = chosenParam();
    return spec != nullptr ? footswitch::valueLabels (spec) : juce::StringArray();
}

//==================================================================================================
void FsAddDialog::open (int footswitch, int uid, const juce::String& param)
{
    // `fs` counts from 0; the texts show it plus 1.
    fs = juce::jlimit (0, rig::Rig::numFootswitches - 1, footswitch);
    // Must be renewed before anything is selected below, or listedBlock would refuse the rows of
    // the new list.
    openedPresetCount = presets.getPresetChangeCount();
    blockUids.clear();
    blockTypes.clear();
    // The two vectors are filled in step, so a row number indexes both.
    for (const auto* block : rig.allBlocks())
    {
        blockUids.push_back (block->uid());
        blockTypes.push_back (&block->type());
    }
    addButton.setButtonText (tr ("Adicionar ao FS") + " " + juce::String (fs + 1));
    blockList.updateContent();
    const auto found = std::find (blockUids.begin(), blockUids.end(), uid);
    // A uid that is not in the rig falls back to the first block.
    const int row = found != blockUids.end() ? (int) (found - blockUids.begin()) : 0;

    // Cleared so that selectBlock does not take the row for one already chosen and return early,
    // which would leave the values of the previous opening.
    blockIndex = -1;
    paramIndex = -1;
    setVisible (true);
    toFront (true);
    if (blockUids.empty())
    {
        blockList.deselectAllRows();
        paramList.updateContent();
        // With no block this only clears the old controls and returns before its own layout, so
        // the layout and the repaint follow here.
        buildValueControls();
        resized();
        repaint();
        return;
    }
    blockList.selectRow (row, true);
    // Harmless if the list has already reported the selection, since selectBlock ignores the row
    // it holds.
    selectBlock (row);
    if (param.isNotEmpty())
        if (const auto* block = chosenBlock())
            if (const int j = block->type().paramIndex (param); j >= 0)
            {
                paramList.selectRow (j + 1, true);
                selectParam (j + 1);
            }
}

// Choosing the current block again is ignored, which keeps the parameter and the values already
// set.
void FsAddDialog::selectBlock (int row)
{
    if (row < 0 || row >= (int) blockUids.size() || row == blockIndex)
        return;
    // Set before the parameter list is refreshed, because that list takes its row count and its
    // names from the chosen block.
    blockIndex = row;
    paramList.updateContent();
    paramList.selectRow (0, true);
    if (chosenBlock() == nullptr)
        return;
    paramIndex = 0;
    // The usual footswitch: the block is off with the pedal unlit and on with it lit.
    offValue = 0.0f;
    onValue = 1.0f;
    buildValueControls();
}

// Sets both values afresh, even when the same row is chosen again, then rebuilds the controls to
// show them.
void FsAddDialog::selectParam (int row)
{
    const auto* block = chosenBlock();
    if (block == nullptr)
        return;
    const int count = (int) block->type().params.size();
    paramIndex = juce::jlimit (0, count, row);
    if (paramIndex == 0)
    {
        offValue = 0.0f;
        onValue = 1.0f;
    }
    else
    {
        const auto& spec = block->type().params[(size_t) paramIndex - 1];
        // The unlit pedal starts from what the block has now, and the lit one from a proposed
        // change: the opposite for a toggle, the next choice for a list. With three choices and
        // the last one set, (2 + 1) % 3 wraps to the first. A continuous parameter starts with
        // both values equal.
        offValue = block->value (paramIndex - 1);
        if (spec.toggle)
            onValue = offValue > 0.5f ? 0.0f : 1.0f;
        else if (! spec.choices.isEmpty())
            onValue = (float) ((juce::roundToInt (offValue) + 1) % spec.choices.size());
        else
            onValue = offValue;
    }
    buildValueControls();
}

void FsAddDialog::buildValueControls()
{
    // Clearing deletes the buttons, so a button's own click must not lead here; it only stores its
    // value and recolours.
    offChoiceButtons.clear();
    onChoiceButtons.clear();
    offSlider.setVisible (false);
    onSlider.setVisible (false);
    if (chosenBlock() == nullptr)
        return;

    if (const auto labels = currentLabels(); ! labels.isEmpty())
    {
        for (const bool on : { false, true })
            for (int i = 0; i < labels.size(); ++i)
            {
                auto* button = (on ? onChoiceButtons : offChoiceButtons).add (new juce::TextButton (labels[i]));
                // The button's index is the stored value. The side and the index are captured by
                // copy because both loops have ended by the time of a click.
                button->onClick = [this, i, on] {
                    (on ? onValue : offValue) = (float) i;
                    recolourChoices();
                    repaint();
                };
                (on ? onChoices : offChoices).getViewedComponent()->addAndMakeVisible (button);
            }
        recolourChoices();
    }
    else if (const auto* spec = chosenParam())
    {
        for (auto* slider : { &offSlider, &onSlider })
        {
            // The range goes in before the value, which would otherwise be limited to the previous
            // parameter's range.
            slider->setNormalisableRange (footswitch::sliderRange (*spec));
            // Captures a copy of the spec, so the slider's text does not depend on the pointer
            // staying valid.
            slider->textFromValueFunction = [param = *spec] (double v) { return param.format ((float) v); };
            slider->setVisible (true);
        }
        // Set silently: the values come from the members, and a notification would only write them
        // back through onValueChange.
        offSlider.setValue (offValue, juce::dontSendNotification);
        onSlider.setValue (onValue, juce::dontSendNotification);
        // Needed when the new parameter has the same value as the last: the slider sees no change
        // and would keep text in the old format.
        offSlider.updateText();
        onSlider.updateText();
    }
    resized();
    repaint();
}

// Lights the label nearest to the value on each side, so one button is lit wherever there are any,
// even for a value past the last label.
void FsAddDialog::recolourChoices()
{
    for (int i = 0; i < offChoiceButtons.size(); ++i)
        colourChoice (*offChoiceButtons[i], footswitch::nearestLabel (offValue, offChoiceButtons.size()) == i);
    for (int i = 0; i < onChoiceButtons.size(); ++i)
        colourChoice (*onChoiceButtons[i], footswitch::nearestLabel (onValue, onChoiceButtons.size()) == i);
}

// Reads as block › parameter: unlit value → lit value. It is empty without a valid choice, which
// includes a preset changed behind the dialog.
juce::String FsAddDialog::summary() const
{
    const auto* block = chosenBlock();
    if (block == nullptr || paramIndex < 0)
        return {};
    const auto* spec = chosenParam();
    if (paramIndex > 0 && spec == nullptr)
        return {};
    return blockName (*block) + juce::String::fromUTF8 (" \xe2\x80\xba ") + (spec != nullptr ? tr (spec->name) : tr ("Liga / desliga"))
         + ": " + footswitch::valueText (spec, offValue) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + footswitch::valueText (spec, onValue);
}

void FsAddDialog::add()
{
    const auto* block = chosenBlock();
    if (block == nullptr || paramIndex < 0)
        return;
    const auto* spec = chosenParam();
    if (paramIndex > 0 && spec == nullptr)
        return;

    // Works on copies and hands both lists back in a single call. `uids` holds the blocks that
    // simply go on with the pedal; `functions` holds the entries with explicit values.
    auto uids = rig.footswitch (fs).uids;
    auto actions = rig.footswitch (fs).functions;
    const int uid = block->uid();
    // An empty id stands for the block's on/off.
    const juce::String paramId = spec != nullptr ? spec->id : juce::String();
    // Only a new on/off function replaces the plain entry; one for a parameter leaves the block's
    // on/off as it was.
    if (paramId.isEmpty())
        uids.erase (std::remove (uids.begin(), uids.end(), uid), uids.end());
    // Drops an earlier function for the same target, so adding it again replaces its values and
    // does not double it.
    actions.erase (std::remove_if (actions.begin(), actions.end(),
                                   [&] (const rig::FootswitchAction& a) { return a.uid == uid && a.param == paramId; }),
                   actions.end());
    // Off when unlit and on when lit needs no values and goes into the plain list. Reversed (1
    // then 0) or constant (1 and 1, or 0 and 0) on/off is stored with its values, as a parameter
    // is.
    if (paramId.isNotEmpty() || offValue >= 0.5f || onValue <= 0.5f)
        actions.push_back ({ uid, paramId, offValue, onValue });
    else
        uids.push_back (uid);
    footswitches.setFootswitchFunctions (fs, std::move (uids), std::move (actions));

    // Hidden before the callback runs, so the owner finds the dialog already closed.
    close();
    if (onAdded)
        onAdded();
}

//==================================================================================================
void FsAddDialog::mouseUp (const juce::MouseEvent& event)
{
    // Judged by where the mouse is released: a press begun on the panel itself and let go on the
    // backdrop closes the dialog too.
    if (! panelArea.contains (event.getPosition()))
        close();
}

void FsAddDialog::resized()
{
    const int W = getWidth(), H = getHeight();
    // The panel stops growing at a window of 920 x 620 and keeps 20 px free at the sides and 30 px
    // above and below.
    const int pw = juce::jmin (W, 920) - 40, ph = juce::jmin (H, 620) - 60;
    panelArea = { (W - pw) / 2, (H - ph) / 2, pw, ph };
    // paint() works out this same rectangle again for the title and the summary, so the margins
    // must change in both places.
    juce::Rectangle<int> inner (panelArea.getX() + 24, panelArea.getY() + 22, juce::jmax (pw - 48, 0), juce::jmax (ph - 44, 0));
    const auto title = inner.removeFromTop (46);
    closeButton.setBounds (title.withLeft (title.getRight() - 36).withSizeKeepingCentre (36, 36));
    inner.removeFromTop (16);
    const auto buttons = inner.removeFromBottom (40);
    addButton.setBounds (buttons.getRight() - 170, buttons.getY() + (buttons.getHeight() - 38) / 2, 170, 38);
    cancelButton.setBounds (addButton.getX() - 8 - 110, addButton.getY(), 110, 38);
    inner.removeFromBottom (16);

    blockColumn = inner.removeFromLeft (210);
    inner.removeFromLeft (12);
    paramColumn = inner.removeFromLeft (220);
    inner.removeFromLeft (12);
    valueColumn = inner;
    // A list starts 28 px down, 6 px inside the inset that paint() draws from 22 px, and ends 6 px
    // above the column's bottom.
    for (const auto& [list, column] : { std::pair { &blockList, blockColumn }, std::pair { &paramList, paramColumn } })
        list->setBounds (column.getX() + 6, column.getY() + 28, juce::jmax (0, column.getWidth() - 12), juce::jmax (0, column.getHeight() - 34));

    const auto& v = valueColumn;
    // Splits the value column into two areas 8 px apart. At a column height of 398, `a` is 344 and
    // `b` is 168: the first area spans 38 to 206 and the second 214 to 382, also 168 high.
    const int a = juce::jmax (v.getHeight() - 22, 32) - 32, b = juce::jmin (a, a / 2 - 4);
    offArea = { v.getX() + 16, v.getY() + 38, v.getWidth() - 32, b };
    onArea = { v.getX() + 16, v.getY() + b + 46, v.getWidth() - 32, juce::jmax (juce::jmax (v.getHeight() - 22, 32) - b - 40, 0) };

    // Each area scrolls its own buttons below its caption, so a long list of choices never reaches the other.
    offChoices.setBounds (offArea.withTrimmedTop (juce::jmin (offArea.getHeight(), 26)));
    onChoices.setBounds (onArea.withTrimmedTop (juce::jmin (onArea.getHeight(), 26)));
    // Must follow setBounds, since the wrapping depends on the view's size. buildValueControls
    // calls resized() for this step, which gives newly made buttons their bounds.
    flowChoices (offChoices, offChoiceButtons);
    flowChoices (onChoices, onChoiceButtons);
    offSlider.setBounds (offArea.getX(), offArea.getY() + 28, offArea.getWidth(), 36);
    onSlider.setBounds (onArea.getX(), onArea.getY() + 28, onArea.getWidth(), 36);
}

void FsAddDialog::paint (juce::Graphics& g)
{
    g.fillAll (colours::dialogBackdrop);
    skin::dialogPanel (g, panelArea.toFloat());
    const juce::Rectangle<int> inner (panelArea.getX() + 24, panelArea.getY() + 22, juce::jmax (panelArea.getWidth() - 48, 0),
                                      juce::jmax (panelArea.getHeight() - 44, 0));
    dialogTitle (g, inner.withHeight (juce::jmin (46, inner.getHeight())), tr ("Adicionar funcao ao Footswitch") + " " + juce::String (fs + 1),
                 tr ("Escolha o bloco, o que muda e os dois valores"));

    const std::pair<const char*, juce::Rectangle<int>> columns[] = { { "1 \xc2\xb7 BLOCO", blockColumn },
                                                                     { "2 \xc2\xb7 O QUE MUDA", paramColumn },
                                                                     { "3 \xc2\xb7 VALORES", valueColumn } };
    for (const auto& [key, column] : columns)
    {
        // The inset leaves the column's top 22 px free for the caption, which takes the first 16.
        skin::inset (g, column.withTrimmedTop (juce::jmin (22, column.getHeight())).toFloat(), 12.0f);
        g.setColour (caption);
        g.setFont (labelFont (9.0f));
        g.drawText (tr (juce::String::fromUTF8 (key)), column.withHeight (juce::jmin (16, column.getHeight())), juce::Justification::centredLeft, true);
    }

    if (blockUids.empty())
    {
        g.setColour (caption);
        g.setFont ({ 13.0f, juce::Font::bold });
        g.drawFittedText (tr ("Este preset ainda nao tem blocos."),
                          { blockColumn.getX() + 14, blockColumn.getY() + 36, blockColumn.getWidth() - 28, juce::jmax (blockColumn.getHeight() - 22, 28) - 28 },
                          juce::Justification::centred, 3);
        // Without blocks there are no values to caption and nothing to sum up.
        return;
    }
    const juce::Font font (12.5f, juce::Font::bold);
    g.setFont (font);
    g.setColour (caption);
    g.drawText (tr ("Pedal apagado"), offArea.withHeight (juce::jmin (20, offArea.getHeight())), juce::Justification::centredLeft, true);
    g.setColour (colours::amberText);
    g.drawText (tr ("Pedal aceso"), onArea.withHeight (juce::jmin (20, onArea.getHeight())), juce::Justification::centredLeft, true);
    g.setColour (rowText);
    const auto buttons = inner.withTop (juce::jmax (inner.getY(), inner.getBottom() - 40));
    // Leaves 302 px for the buttons: 170 + 8 + 110 = 288, plus a gap of 14. In a narrower panel
    // the width drops to 0, not below.
    g.drawText (summary(), buttons.withWidth (inner.getWidth() - juce::jmin (inner.getWidth(), 302)), juce::Justification::centredLeft, true);
}
} // namespace ui
