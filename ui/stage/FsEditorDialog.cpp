/*
 * Lets the user edit everything one footswitch does, with each change written at once through the
 * footswitches. refresh() reads the rig into a list of rows and makes new buttons for them,
 * resized() places them, and the scrolled content paints the rows behind them. An edit changes a
 * row and calls commit(), which writes the whole list back and refreshes again, so the rows follow
 * what was stored. Each write first checks isCurrent(), so a dialog left open over another preset
 * changes nothing. open() must run first, as it picks the footswitch and records the preset count
 * that check compares.
 */
#include "ui/stage/FsEditorDialog.h"

#include "app/footswitches/Footswitches.h"
#include "ui/look/CategoryStyle.h"
#include "ui/widgets/ChoiceButton.h"
#include "ui/look/Colours.h"
#include "ui/stage/FootswitchFunctions.h"
#include "ui/text/BlockName.h"
#include "ui/widgets/PickList.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
// A row is 54 high and the next one starts 62 below it, which leaves a gap of 8. The height of the
// panel and the place of the add button follow from the same step.
constexpr int rowHeight = 54, rowStep = 62, addHeight = 48;
const juce::Colour caption { colours::dim };

/** The columns of a function row (and of the list header above the rows). */
struct RowColumns
{
    // Cuts the columns from the right, so the label takes whatever width is left. A row 700 wide
    // has 672 inside its margins; less 30, 10, 150, 34 and 150, the label gets 298.
    explicit RowColumns (juce::Rectangle<int> r)
    {
        auto inner = r.reduced (14, 0);
        remove = inner.removeFromRight (30).withSizeKeepingCentre (30, 30);
        inner.removeFromRight (10);
        // Leaves 10 above and below, so a row of 54 gets buttons 34 high. The list header is at
        // most 18 high, which gives 0 here, so paint() sets the height of those boxes itself.
        const auto buttonRow = [&r] (juce::Rectangle<int> column) {
            return column.withY (r.getY() + 10).withHeight (juce::jmax (r.getHeight() - 20, 0));
        };
        on = buttonRow (inner.removeFromRight (150));
        arrow = inner.removeFromRight (34);
        off = buttonRow (inner.removeFromRight (150));
        label = inner;
    }

    juce::Rectangle<int> label, off, arrow, on, remove;
};
} // namespace

//==================================================================================================
/** The scrolled part of the list: the rows and, under them, the add button. */
class FsEditorDialog::RowsContent : public juce::Component
{
public:
    explicit RowsContent (FsEditorDialog& d) : dialog (d) {}

    // Rows are painted here and not in the dialog's own paint(), because their areas are in this
    // component's coordinates and must move with the scrolling.
    void paint (juce::Graphics& g) override
    {
        for (int i = 0; i < (int) dialog.rowAreas.size(); ++i)
            dialog.paintRow (g, i);
    }

private:
    FsEditorDialog& dialog;
};

//==================================================================================================
FsEditorDialog::FsEditorDialog (tv::Footswitches& f, const rig::Rig& r, const tv::PresetLibrary& p)
    : footswitches (f), rig (r), presets (p)
{
    nameEditor.setFont ({ 14.0f, juce::Font::bold });
    nameEditor.setIndents (12, 0);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setInputRestrictions (32);
    // Runs on each change of the text, so the name is stored while it is typed, without a refresh.
    nameEditor.onTextChange = [this] {
        if (isCurrent())
            footswitches.setFootswitchName (fs, nameEditor.getText());
    };

    toggleButton.setButtonText (upper (tr ("Alterna")));
    holdButton.setButtonText (upper (tr ("So segurando")));
    addButton.setButtonText ("+  " + tr ("Adicionar funcao (ligar/desligar um bloco ou mudar um parametro)"));
    clearButton.setButtonText (tr ("Limpar pedal"));
    doneButton.setButtonText (tr ("Pronto"));
    doneButton.setColour (juce::TextButton::buttonColourId, colours::accent);
    closeButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));

    toggleButton.onClick = [this] {
        if (! isCurrent())
            return;
        footswitches.setMomentary (fs, false);
        refresh();
    };
    holdButton.onClick = [this] {
        if (! isCurrent())
            return;
        footswitches.setMomentary (fs, true);
        refresh();
    };
    addButton.onClick = [this] {
        if (onAddFunction && isCurrent())
            onAddFunction (fs);
    };
    clearButton.onClick = [this] {
        if (! isCurrent())
            return;
        footswitches.clearFootswitch (fs);
        refresh();
    };
    doneButton.onClick = [this] { close(); };
    closeButton.onClick = [this] { close(); };

    nameEditor.setComponentID ("name");
    toggleButton.setComponentID ("toggle");
    holdButton.setComponentID ("hold");
    addButton.setComponentID ("add");
    clearButton.setComponentID ("clear");
    doneButton.setComponentID ("done");
    closeButton.setComponentID ("close");
    rowsView.setComponentID ("rows");
    // The viewport owns the content and deletes it, as the true below tells it to; the dialog must
    // not delete it as well.
    content = new RowsContent (*this);
    rowsView.setViewedComponent (content, true);
    rowsView.setScrollBarsShown (true, false);
    rowsView.setScrollBarThickness (8);
    // The add button is a child of the content, not of the dialog, so it scrolls along under the
    // last row.
    content->addAndMakeVisible (addButton);

    for (juce::Component* child : std::initializer_list<juce::Component*> { &nameEditor, &toggleButton, &holdButton, &rowsView,
                                                                           &clearButton, &doneButton, &closeButton })
        addAndMakeVisible (child);
}

FsEditorDialog::~FsEditorDialog() = default;

void FsEditorDialog::setOnAddFunction (std::function<void (int fs)> callback)
{
    onAddFunction = std::move (callback);
}

//==================================================================================================
bool FsEditorDialog::isCurrent() const
{
    // The count must still be the one open() recorded. The range check comes with it because
    // callers go on to index the rig's footswitches with fs.
    return presets.getPresetChangeCount() == openedPresetCount && fs >= 0 && fs < rig::Rig::numFootswitches;
}

void FsEditorDialog::closeIfPresetChanged()
{
    if (isVisible() && presets.getPresetChangeCount() != openedPresetCount)
        close();
}

// Only hides the dialog. The rows stay as they were until the next open() reads them again.
void FsEditorDialog::close()
{
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void FsEditorDialog::open (int footswitch)
{
    // A number outside the range is clamped to the nearest footswitch, so -1 opens the first one.
    fs = juce::jlimit (0, rig::Rig::numFootswitches - 1, footswitch);
    // Must come before refresh(), which lists no rows while the recorded count differs from the
    // current one.
    openedPresetCount = presets.getPresetChangeCount();
    // Sent without notification, otherwise filling the field would count as typing and write the
    // name back.
    nameEditor.setText (rig.footswitch (fs).name, juce::dontSendNotification);
    refresh();
    setVisible (true);
    toFront (true);
}

// Finds the row's block again on each use instead of keeping a pointer. Types are compared by
// address, so a block that now has the same uid but another type counts as gone and gives nullptr.
const rig::Block* FsEditorDialog::blockOf (const Row& row) const
{
    const auto* block = rig.findBlock (row.uid);
    return block != nullptr && &block->type() == row.type ? block : nullptr;
}

// Rebuilds the rows, the mode colours and the row buttons from the rig. It deletes the old
// buttons, so no pointer to a row button may be kept across a call.
void FsEditorDialog::refresh()
{
    rows.clear();
    if (isCurrent())
    {
        const auto typeOf = [this] (int uid) -> const rig::BlockType* {
            const auto* block = rig.findBlock (uid);
            return block != nullptr ? &block->type() : nullptr;
        };
        const auto& row = rig.footswitch (fs);
        // A plain block entry becomes a row with no parameter, off at 0 and on at 1. commit()
        // recognises that same shape and turns it back into a plain entry.
        for (const int uid : row.uids)
            rows.push_back ({ uid, {}, 0.0f, 1.0f, typeOf (uid) });
        for (const auto& action : row.functions)
            rows.push_back ({ action.uid, action.param, action.off, action.on, typeOf (action.uid) });
        // Rows whose block is not in the rig are left out. As commit() writes just the listed
        // rows, the next edit also removes those functions from the footswitch.
        rows.erase (std::remove_if (rows.begin(), rows.end(), [] (const Row& row) { return row.type == nullptr; }), rows.end());
    }

    nameEditor.setTextToShowWhenEmpty (footswitches.hasAssignment (fs) ? footswitchBlockName (footswitches, fs) : tr ("Nome no pedal"),
                                       colours::placeholder);
    // isCurrent() is tested first, so the rig is not indexed with a footswitch number out of
    // range.
    const bool held = isCurrent() && rig.footswitch (fs).momentary;
    colourChoice (toggleButton, ! held);
    colourChoice (holdButton, held);

    offButtons.clear();
    onButtons.clear();
    removeButtons.clear();
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        auto* off = offButtons.add (new juce::TextButton (valueText (rows[(size_t) i], false)));
        auto* on = onButtons.add (new juce::TextButton (valueText (rows[(size_t) i], true)));
        auto* remove = removeButtons.add (new juce::TextButton (juce::String::fromUTF8 ("\xe2\x9c\x95")));
        colourChoice (*off, false);
        colourChoice (*on, true);
        off->setComponentID ("off." + juce::String (i));
        on->setComponentID ("on." + juce::String (i));
        remove->setComponentID ("remove." + juce::String (i));
        // The captured index stays right because the buttons are made anew whenever the rows
        // change.
        off->onClick = [this, i, off] { editValue (i, false, *off); };
        on->onClick = [this, i, on] { editValue (i, true, *on); };
        remove->onClick = [this, i] { removeRow (i); };
        for (auto* button : { off, on, remove })
            content->addAndMakeVisible (button);
    }
    // Called directly because the dialog's own size has not changed, so JUCE would not call it.
    // The panel height, the row areas and the bounds of the new buttons all depend on the number
    // of rows.
    resized();
    repaint();
}

// Gives an empty text when the block is gone or its type lacks the parameter. A row without a
// parameter is formatted with a null spec, as an on state.
juce::String FsEditorDialog::valueText (const Row& row, bool on) const
{
    const auto* block = blockOf (row);
    if (block == nullptr)
        return {};
    const float v = on ? row.on : row.off;
    if (row.param.isEmpty())
        return footswitch::valueText (nullptr, v);
    const auto* spec = footswitch::findParam (*block, row.param);
    return spec != nullptr ? footswitch::valueText (spec, v) : juce::String();
}

// The call can come late, from a slider or menu opened earlier, when another row may stand at this
// index. The uid, parameter and type must therefore match the copy taken at opening. The values
// are not compared, since they change with every step of a slider drag.
void FsEditorDialog::setRowValue (int index, const Row& expected, bool on, float value)
{
    if (! isCurrent() || index < 0 || index >= (int) rows.size())
        return;
    auto& row = rows[(size_t) index];
    if (row.uid != expected.uid || row.param != expected.param || row.type != expected.type || blockOf (row) == nullptr)
        return;
    (on ? row.on : row.off) = value;
    commit();
}

// Picks the editor by the kind of parameter: a slider for a continuous one, a menu for one with
// choices, and a direct flip for the rest.
void FsEditorDialog::editValue (int index, bool on, juce::Component& anchor)
{
    if (! isCurrent() || index < 0 || index >= (int) rows.size())
        return;
    // A copy, not a reference: refresh() replaces the rows while the slider or menu is still open,
    // and the callbacks need the row as it was.
    const auto row = rows[(size_t) index];
    const auto* block = blockOf (row);
    if (block == nullptr)
        return;
    const float target = on ? row.on : row.off;
    const auto* spec = row.param.isEmpty() ? nullptr : footswitch::findParam (*block, row.param);
    // The slider box and the menu return at once and may outlive the dialog, so their callbacks
    // check this pointer before they use it.
    juce::Component::SafePointer<FsEditorDialog> safe (this);

    if (spec != nullptr && ! spec->toggle && spec->choices.isEmpty())
    {
        auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 90, 26);
        slider->setSize (320, 40);
        slider->setNormalisableRange (footswitch::sliderRange (*spec));
        slider->setValue (target, juce::dontSendNotification);
        // Holds its own copy of the spec, so the text does not depend on the block staying in the
        // rig.
        slider->textFromValueFunction = [spec = *spec] (double v) { return spec.format ((float) v); };
        // The value was set before the text function, so the text has to be made again here.
        slider->updateText();
        // The slider is moved away below, but this pointer stays good in the callback, because the
        // callback belongs to the slider itself.
        auto* s = slider.get();
        slider->onValueChange = [safe, index, row, on, s] {
            if (safe != nullptr)
                safe->setRowValue (index, row, on, (float) s->getValue());
        };
        // Passes the screen position of the button and not the button, because the first change of
        // the slider rebuilds the buttons and deletes this one.
        juce::CallOutBox::launchAsynchronously (std::move (slider), anchor.getScreenBounds(), nullptr);
        return;
    }
    if (spec != nullptr && ! spec->toggle)
    {
        juce::PopupMenu menu;
        // A choice is stored as its index in a float. Menu ids are one higher, because a result of
        // 0 means the menu was dismissed: the third choice has index 2 and id 3, and is written as
        // 2.0.
        const int chosen = juce::roundToInt (target);
        for (int j = 0; j < spec->choices.size(); ++j)
            menu.addItem (j + 1, tr (spec->choices[j]), true, chosen == j);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor), [safe, index, row, on] (int result) {
            if (safe != nullptr && result > 0)
                safe->setRowValue (index, row, on, (float) (result - 1));
        });
        return;
    }
    // An on state, a switch, or a parameter the block's type no longer has: the value flips.
    setRowValue (index, row, on, target > 0.5f ? 0.0f : 1.0f);
}

// Takes the row out of the list and lets commit() write the rest; removing the last one writes two
// empty lists.
void FsEditorDialog::removeRow (int index)
{
    if (! isCurrent() || index < 0 || index >= (int) rows.size())
        return;
    rows.erase (rows.begin() + index);
    commit();
}

// Splits the rows into plain block entries and functions with values, replaces all functions of
// the footswitch with them and reads the result back. A row can move in the list after an edit,
// since refresh() puts plain entries first.
void FsEditorDialog::commit()
{
    if (! isCurrent())
        return;
    std::vector<int> uids;
    std::vector<rig::FootswitchAction> actions;
    for (const auto& row : rows)
    {
        // Only a row without a parameter that is off at 0 and on at 1 is plain. If its off value
        // is flipped to 1 it becomes a function with the values 1 and 1, and flipping it back
        // makes it plain again. Plain rows of the same block are written once.
        const bool plain = row.param.isEmpty() && row.off < 0.5f && row.on > 0.5f;
        if (! plain)
            actions.push_back ({ row.uid, row.param, row.off, row.on });
        else if (std::find (uids.begin(), uids.end(), row.uid) == uids.end())
            uids.push_back (row.uid);
    }
    footswitches.setFootswitchFunctions (fs, std::move (uids), std::move (actions));
    refresh();
}

//==================================================================================================
void FsEditorDialog::mouseUp (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    // Each swatch takes clicks up to 4 pixels outside its edge. With swatches 20 wide and 25 apart
    // these areas overlap slightly, and the lower index wins.
    for (size_t k = 0; k < swatchAreas.size(); ++k)
        if (swatchAreas[k].expanded (4).contains (p))
        {
            if (isCurrent())
            {
                footswitches.setFootswitchColour (fs, swatches[k]);
            }
            repaint();
            return;
        }
    // A click on the dark surround closes the dialog, while one on a bare part of the panel does
    // nothing.
    if (! panelArea.contains (p))
        close();
}

void FsEditorDialog::resized()
{
    const int W = getWidth(), H = getHeight();
    // An empty list still gets the height of one row.
    const int n = juce::jmax (1, (int) rows.size());
    // The 306 is all that is not a row: 44 of margins, 46 title, 14, 62 settings, 16, 14, 40 for
    // the bottom buttons, 22 list header and 48 add button. Three rows need 186 + 306 = 492; in a
    // window 800 high that fits under the limit of 740, and past the limit the list scrolls.
    const int pw = juce::jmin (W, 820) - 40, ph = juce::jmin (H - 60, rowStep * n + 306);
    panelArea = { (W - pw) / 2, (H - ph) / 2, pw, ph };

    juce::Rectangle<int> inner (panelArea.getX() + 24, panelArea.getY() + 22, juce::jmax (pw - 48, 0), juce::jmax (ph - 44, 0));
    const auto title = inner.removeFromTop (46);
    closeButton.setBounds (title.withLeft (title.getRight() - 36).withSizeKeepingCentre (36, 36));
    inner.removeFromTop (14);
    auto settings = inner.removeFromTop (62);
    // Keeps 20 free above the three boxes for the captions, which paint() draws 20 above each box.
    settings.removeFromTop (juce::jmin (20, settings.getHeight()));
    colourArea = settings.removeFromRight (170);
    settings.removeFromRight (12);
    modeArea = settings.removeFromRight (250);
    settings.removeFromRight (12);
    nameArea = settings;
    nameEditor.setBounds (nameArea);
    inner.removeFromTop (16);

    const auto buttons = inner.removeFromBottom (40);
    doneButton.setBounds (buttons.getRight() - 110, buttons.getY() + (buttons.getHeight() - 38) / 2, 110, 38);
    clearButton.setBounds (doneButton.getX() - 8 - 130, doneButton.getY(), 130, 38);
    listArea = inner.withTrimmedBottom (juce::jmin (14, inner.getHeight()));

    auto modes = modeArea.reduced (4);
    toggleButton.setBounds (modes.removeFromLeft (modes.getWidth() / 2).reduced (1, 0));
    holdButton.setBounds (modes.reduced (1, 0));

    // At the full width of 170 this is 150, so the first swatch starts 12 from the left and the
    // others follow in steps of 25.
    const int s = juce::jmax (colourArea.getWidth() - 20, 0);
    for (int k = 0; k < (int) swatchAreas.size(); ++k)
        swatchAreas[(size_t) k] = { colourArea.getX() + s / 12 + k * (s / 6), colourArea.getY() + colourArea.getHeight() / 2 - 10, 20, 20 };

    // The rows scroll under the list header, so any number of them can be reached.
    rowsView.setBounds (listArea.withTrimmedTop (juce::jmin (22, listArea.getHeight())));
    const int contentHeight = (int) rows.size() * rowStep + addHeight;
    // Makes room for the scroll bar only when the content is taller than the view, so that the bar
    // does not cover the right end of the rows.
    const int width = rowsView.getWidth() - (contentHeight > rowsView.getHeight() ? rowsView.getScrollBarThickness() : 0);
    content->setSize (juce::jmax (width, 0), contentHeight);
    // The loop expects one button of each kind per row, so refresh() must have made them before it
    // calls this.
    rowAreas.clear();
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        rowAreas.push_back ({ 0, i * rowStep, content->getWidth(), rowHeight });
        const RowColumns columns (rowAreas.back());
        offButtons[i]->setBounds (columns.off);
        onButtons[i]->setBounds (columns.on);
        removeButtons[i]->setBounds (columns.remove);
    }
    addButton.setBounds (0, (int) rows.size() * rowStep, content->getWidth(), addHeight);
}

//==================================================================================================
void FsEditorDialog::paint (juce::Graphics& g)
{
    g.fillAll (colours::dialogBackdrop);
    const auto panel = panelArea.toFloat();
    skin::dialogPanel (g, panel);

    const juce::Rectangle<int> inner (panelArea.getX() + 24, panelArea.getY() + 22, juce::jmax (panelArea.getWidth() - 48, 0),
                                      juce::jmax (panelArea.getHeight() - 44, 0));
    dialogTitle (g, inner.withHeight (juce::jmin (46, inner.getHeight())), tr ("Footswitch") + " " + juce::String (fs + 1),
                 tr ("O que este pedal faz") + separatorDot() + tr ("tudo muda junto a cada toque"));

    g.setFont (labelFont (9.0f));
    g.setColour (caption);
    const std::pair<const char*, juce::Rectangle<int>> captions[] = { { "Nome no pedal", nameArea }, { "Ao pisar", modeArea }, { "Cor", colourArea } };
    for (const auto& [key, box] : captions)
        g.drawText (upper (tr (key)), box.getX(), box.getY() - 20, box.getWidth(), 16, juce::Justification::centredLeft, true);
    skin::inset (g, modeArea.toFloat(), 10.0f);
    skin::inset (g, colourArea.toFloat(), 10.0f);

    // The swatch whose value equals the stored colour gets the white ring below; a dialog that is
    // no longer current compares with 0.
    const auto current = isCurrent() ? rig.footswitch (fs).colour : 0u;
    for (size_t k = 0; k < swatchAreas.size(); ++k)
    {
        const auto square = swatchAreas[k].toFloat();
        if (k == 0)
        {
            g.setColour (caption);
            g.drawEllipse (square.reduced (1.0f), 1.2f);
            g.setFont (labelFont (7.5f));
            g.drawText ("A", square, juce::Justification::centred, false);
        }
        else
        {
            g.setColour (juce::Colour (swatches[k]));
            g.fillEllipse (square);
        }
        if (swatches[k] == current)
        {
            g.setColour (juce::Colours::white);
            g.drawEllipse (square.expanded (2.5f), 2.0f);
        }
    }

    // Uses the same columns as the rows. The off and on boxes come out with no height at 18, so
    // the two texts below get their top and height set again.
    const RowColumns header (listArea.withHeight (juce::jmin (18, listArea.getHeight())));
    g.setFont (labelFont (9.0f));
    g.setColour (caption);
    g.drawText (upper (tr ("Funcao")), header.label, juce::Justification::centredLeft, true);
    g.drawText (upper (tr ("Pedal apagado")), header.off.withY (listArea.getY()).withHeight (header.label.getHeight()), juce::Justification::centred, true);
    g.setColour (colours::amberText);
    g.drawText (upper (tr ("Pedal aceso")), header.on.withY (listArea.getY()).withHeight (header.label.getHeight()), juce::Justification::centred, true);

    const auto buttons = inner.withTop (juce::jmax (inner.getY(), inner.getBottom() - 40));
    // Keeps the note clear of the two buttons at the right: 110 + 8 + 130, and 14 of space, make
    // 262. An inner width of 732 leaves 470 for the text.
    const int noteWidth = inner.getWidth() - juce::jmin (inner.getWidth(), 262);
    g.setColour (colours::caption);
    g.setFont ({ 11.0f, juce::Font::bold });
    g.drawFittedText (tr ("Salvo no preset. Ao trocar de preset o pedal volta ao estado salvo.") + "\n" + tr ("Tambem funciona pela pedaleira MIDI")
                          + " (FS " + juce::String (fs + 1) + ").",
                      buttons.withWidth (noteWidth), juce::Justification::centredLeft, 2);
}

void FsEditorDialog::paintRow (juce::Graphics& g, int index) const
{
    // Checks both lists, because the row areas are filled later than the rows and may be fewer.
    if (index < 0 || index >= (int) rows.size() || index >= (int) rowAreas.size())
        return;
    const auto r = rowAreas[(size_t) index];
    skin::inset (g, r.toFloat(), 12.0f);
    const auto& row = rows[(size_t) index];
    const auto* block = blockOf (row);
    if (block == nullptr)
        return;
    skin::led (g, { (float) r.getX() + 18.0f, (float) r.getY() + (float) r.getHeight() / 2.0f }, 9.0f,
               categoryAccent ((int) block->type().category), true);

    const RowColumns columns (r);
    // Starts 32 in, not at the label column's 14, to leave room for the light, and ends 10 before
    // the off button. The name and the arrow are then cut from its left, and the parameter gets
    // the rest.
    auto label = juce::Rectangle<int> (r.getX() + 32, r.getY(), juce::jmax (0, columns.off.getX() - 10 - (r.getX() + 32)), r.getHeight());
    const juce::Font name (13.5f, juce::Font::bold);
    const auto blockText = blockName (*block);
    g.setColour (colours::text);
    g.setFont (name);
    g.drawText (blockText, label.removeFromLeft ((int) name.getStringWidthFloat (blockText) + 8), juce::Justification::centredLeft, true);
    g.setColour (colours::hint);
    g.drawText (juce::String::fromUTF8 ("\xe2\x80\xba"), label.removeFromLeft (14), juce::Justification::centredLeft, true);
    // A null spec is labelled as on/off. That covers an empty parameter and one the block's type
    // lacks, the same cases in which editValue() flips the value.
    const auto* spec = row.param.isEmpty() ? nullptr : footswitch::findParam (*block, row.param);
    g.setColour (colours::rowText);
    g.setFont ({ 13.5f, juce::Font::plain });
    g.drawText (spec != nullptr ? tr (spec->name) : tr ("Liga / desliga"), label, juce::Justification::centredLeft, true);

    g.setColour (colours::hint);
    g.setFont ({ 15.0f, juce::Font::bold });
    g.drawText (juce::String::fromUTF8 ("\xe2\x86\x92"), columns.arrow.withY (r.getY() + 10).withHeight (juce::jmax (r.getHeight() - 20, 0)),
                juce::Justification::centred, false);
}
} // namespace ui
