/*
 * Turns a chosen page into the painted header, cards and footer. Each page change starts with
 * `clear`, which empties the old page; a block or rig page then fills the header texts and the
 * cards, and `resized` places them. While a block is shown, `timerCallback` compares it with what
 * the panel displays and updates what differs, without notifications, so that following a value
 * does not write it back. News takes its own path: the status line's change message repaints the
 * footer when its text would differ from the one last painted.
 */
#include "ui/panel/BlockPanel.h"

#include "app/processor/StatusLine.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/Rig.h"
#include "ui/panel/CardLayout.h"
#include "ui/look/CategoryStyle.h"
#include "ui/look/Colours.h"
#include "ui/widgets/Refreshing.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/BlockName.h"
#include "ui/text/StatusTexts.h"
#include "ui/text/Translation.h"

#include <cmath>

namespace ui
{
namespace
{
// Ticks a second, so a change made elsewhere shows within about 67 ms. The constructor and
// `setRefreshing` share it, so a restart keeps the same rate.
constexpr int refreshHz = 15;
/** Room below which the line beside the block's name is left out rather than cut to a word or two. */
constexpr int minimumDescriptionWidth = 120;

// Built once, on the first call. It goes through `fromUTF8` because the bytes lie outside ASCII,
// which a juce::String made from a plain literal does not accept.
const juce::String& arrow()
{
    static const juce::String text = juce::String::fromUTF8 (" \xe2\x86\x92 ");
    return text;
}

/** What the file button does to the block's file, or an invitation while the block has none. */
juce::String fileButtonText (const rig::Block& block)
{
    if (block.getLoadedFile() == juce::File())
        return tr ("Carregar arquivo...");
    // With a file loaded there are two wordings: one for capture types, and the impulse response
    // one for the rest.
    return block.type().isCapture() ? tr ("Trocar captura") : tr ("Trocar IR");
}

/** The line beside the block's name: why its file cannot play, else which file picked over it was not loaded and
    why, else the type's description. */
juce::String descriptionOf (const rig::Block& block)
{
    for (const auto& told : { block.fileProblem(), block.failedPick() })
        if (! told.isEmpty())
            return reportText (told);
    return tr (block.type().description);
}

void setOnButtonText (juce::TextButton& button, bool on)
{
    const juce::String text = on ? "ON" : "BYPASS";
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

//======================================================================================================
BlockPanel::BlockPanel (const PanelParts& parts)
    : cards (*this, parts.settings, { [this] { return shownBlock(); }, [this] (int param) { menus.showExpressionMenu (param); } }),
      menus (shown, { *this, menuButton, [this] (int param) { return cards.boundsOf (param); }, [this] { clear(); },
                      [this] (int uid) { showBlock (uid); } },
             parts),
      pages (*this, parts.rig, cards, [this] (int path) { showSplit (path); }),
      rig (parts.rig),
      status (parts.status),
      shown (parts.rig)
{
    onButton.setComponentID ("key.on");
    fileButton.setComponentID ("key.file");
    menuButton.setComponentID ("key.menu");
    // JUCE flips the toggle state before it calls `onClick`, so `onButtonClicked` reads the new
    // state and must not invert it again.
    onButton.setClickingTogglesState (true);
    onButton.onClick = [this] { onButtonClicked(); };
    fileButton.setButtonText (tr ("Carregar arquivo..."));
    // The uid is read at the click, not when the handler is set, so one handler serves whichever
    // block is shown then. Without a chooser or a block the click does nothing.
    fileButton.onClick = [this] {
        if (chooseFile && shown.uid() >= 0)
            chooseFile (shown.uid());
    };
    menuButton.setTooltip (tr ("Ajustes do bloco: salvar, carregar, padrao"));
    menuButton.onClick = [this] { menus.showBlockMenu(); };

    // Added hidden: the keys belong to a block page, where `showBlock` makes them visible, and
    // `clear` hides them again.
    for (auto* child : std::initializer_list<juce::Component*> { &onButton, &fileButton, &menuButton })
        addChildComponent (child);

    status.addListener (this);
    startTimerHz (refreshHz);
}

BlockPanel::~BlockPanel()
{
    // Both sources of callbacks are cut here, while the cards, menus and pages they use still
    // exist; the members are destroyed after this body.
    stopTimer();
    status.removeListener (this);
}

void BlockPanel::setChooseFile (std::function<void (int uid)> choose)
{
    chooseFile = std::move (choose);
}

//======================================================================================================
void BlockPanel::clear()
{
    // The three kinds of page state, the shown block, the empty-slot flag and `regionMode`, are
    // reset together. `paint` chooses between the hint and a page from them, so one left over
    // would show the wrong kind.
    shown.forget();
    emptySlotSelected = false;
    regionMode = false;
    cards.clear();
    pages.hide();
    for (auto* child : std::initializer_list<juce::Component*> { &onButton, &fileButton, &menuButton })
        child->setVisible (false);
    header = {};
    chips.clear();
    accent = colours::accent;
    repaint();
}

void BlockPanel::startOver()
{
    // The order of these two lines is free, as `clear` leaves `lastChosenUid` alone. With -1
    // there, the next `showBlock` does not mark the current news as old.
    clear();
    lastChosenUid = -1;
}

void BlockPanel::showBlock (int uid)
{
    // News from before the player chose another block (a load error of the block left) is no longer the
    // footer's; the first block shown, at start or in another preset, leaves the news of the start or of the
    // preset in place.
    if (lastChosenUid >= 0 && uid != lastChosenUid)
        statusSeenAtSelection = status.revision();
    // Stored after the comparison and before the lookup, so a uid without a block counts as a
    // choice too. Example: block 3, the input page, then block 3 again keeps the news; going on to
    // block 5 retires it.
    lastChosenUid = uid;
    clear();
    // On null the panel stays the empty page that `clear` has just left.
    auto* block = shown.show (uid);
    if (block == nullptr)
        return;
    accent = categoryAccent ((int) block->type().category);

    auto& heading = header.heading;
    heading = upper (tr (rig::categoryName (block->type().category)));
    // Paths count from 0 in the rig and from 1 on screen, so path 0 reads "CAMINHO 1". A block
    // without a valid cell gets its category alone.
    if (const auto cell = rig.cellOf (block); cell.isValid())
        heading << separatorDot() << tr ("CAMINHO") << " " << juce::String (cell.path + 1);
    header.subheading = blockName (*block);
    // A file the block cannot play says why where its name shows, in place of the type's description.
    header.description = descriptionOf (*block);

    onButton.setVisible (true);
    // Without a notification, since a click message would run `onButtonClicked` and write the
    // state just read back into the scene.
    onButton.setToggleState (block->isOn(), juce::dontSendNotification);
    setOnButtonText (onButton, block->isOn());
    onButton.setColour (juce::TextButton::buttonOnColourId, accent);
    menuButton.setVisible (true);

    // A type without a file wildcard takes no file, so its key stays hidden and `resized` gives it
    // no room.
    fileButton.setVisible (block->type().fileWildcard.isNotEmpty());
    fileButton.setButtonText (fileButtonText (*block));

    updateChips();
    // The cards must exist before `resized` runs, because the grid is sized by how many there are.
    // The call is made by hand since the panel's own size has not changed.
    cards.addBlockCards (*block);
    resized();
}

void BlockPanel::showEmptySlotHint()
{
    clear();
    // Set after `clear`, which resets it. The repaint that `clear` asked for happens later and so
    // already sees the flag.
    emptySlotSelected = true;
}

void BlockPanel::buildInputCards()
{
    clear();
    showRigPage (pages.input());
}

void BlockPanel::buildOutputCards()
{
    clear();
    showRigPage (pages.output());
}

void BlockPanel::showSplit (int path)
{
    clear();
    // When there are no texts for the path, the panel is left on the empty page.
    if (const auto texts = pages.split (path))
        showRigPage (*texts);
}

void BlockPanel::showMerge (int path)
{
    clear();
    if (const auto texts = pages.merge (path))
        showRigPage (*texts);
}

void BlockPanel::showRigPage (const BlockPanelPages::Texts& texts)
{
    // No block is shown on these pages, so this flag is what keeps `paint` from drawing the
    // selection hint over them. The accent stays the default one set by `clear`.
    regionMode = true;
    header = texts;
    resized();
}

//======================================================================================================
void BlockPanel::onButtonClicked()
{
    const bool on = onButton.getToggleState();
    // The block may be gone by the time of the click; then nothing is written and just the label
    // follows the key.
    if (auto* block = shownBlock())
        block->setOnInScene (on);
    setOnButtonText (onButton, on);
}

//======================================================================================================
void BlockPanel::resized()
{
    // The keys keep 10 px above and below within the header: 58 px of header gives 38 px keys, and
    // a very low panel gives 0 rather than a negative height.
    const int rowHeight = juce::jmax (juce::jmin (getHeight(), headerHeightMax) - 20, 0);
    int free = juce::jmax (getWidth() - 32, 0);
    int right = getWidth() - 16;
    // Places from right to left, taking gap and width out of what is free, so that keys shrink to
    // nothing instead of overlapping. At width 400, `free` starts at 368 and `right` at 384: the
    // menu key lands at x 344, the on key at 272 and the file key at 134, leaving 118.
    const auto place = [&] (juce::Component& c, int gapBefore, int wanted) {
        const int gap = juce::jmin (free, gapBefore);
        right -= gap;
        free -= gap;
        const int width = juce::jmin (free, wanted);
        right -= width;
        free -= width;
        c.setBounds (right, 10, width, rowHeight);
    };
    place (menuButton, 0, 40);
    place (onButton, 8, 64);
    if (fileButton.isVisible())
        place (fileButton, 8, 130);
    layoutCards();
}

void BlockPanel::layoutCards()
{
    // Cards and page slots share one grid, so it is sized for their sum. `cards.layout` returns
    // how many slots it filled, and the page continues from that slot.
    const auto grid = cardLayout::gridFor (getWidth(), getHeight(), cards.visibleCount() + pages.slotsTaken());
    pages.layout (grid, cards.layout (grid));
}

//======================================================================================================
void BlockPanel::setRefreshing (bool shouldRefresh)
{
    setTimerRefreshing (*this, shouldRefresh, refreshHz, [this] { timerCallback(); });
}

void BlockPanel::timerCallback()
{
    // Runs before the early returns, so editors left over from another block are closed even on a
    // tick that finds no block shown.
    menus.closeStaleEditors();
    if (shown.uid() < 0)
        return;
    auto* block = shownBlock();
    if (block == nullptr)
    {
        clear();
        return;
    }

    // Catches a block switched somewhere other than this key. The key is touched on a difference
    // alone, and silently, so the block is not written in return.
    if (onButton.getToggleState() != block->isOn())
    {
        onButton.setToggleState (block->isOn(), juce::dontSendNotification);
        setOnButtonText (onButton, block->isOn());
    }
    // A file loads in the background, after the page was built.
    if (const auto text = fileButtonText (*block); fileButton.getButtonText() != text)
        fileButton.setButtonText (text);
    // A capture is silenced, or plays again, on the audio thread after the page was built.
    if (const auto sub = blockName (*block), description = descriptionOf (*block);
        sub != header.subheading || description != header.description)
    {
        header.subheading = sub;
        header.description = description;
        repaint (headerArea());
    }
    updateChips();

    cards.follow (*block);
}

void BlockPanel::updateChips()
{
    // Builds the whole list afresh: the footswitch first, then the pedals in order, one chip per
    // assignment. Numbers are shown from 1, so footswitch 0 reads "FS 1".
    juce::StringArray next;
    if (auto* block = shownBlock())
    {
        if (const int fs = rig.footswitchOf (block->uid()); fs >= 0)
            next.add ("FS " + juce::String (fs + 1));
        for (int pedal = 0; pedal < rig::Rig::numPedals; ++pedal)
            for (const auto& assign : rig.expressionAssigns (pedal))
            {
                if (assign.uid != block->uid())
                    continue;
                // An assignment whose parameter this type does not have gives a negative index;
                // its raw id is shown then, instead of indexing `params` out of range.
                const int index = block->type().paramIndex (assign.param);
                const auto name = index >= 0 ? tr (block->type().params[(size_t) index].name) : assign.param;
                next.add ("EXP " + juce::String (pedal + 1) + arrow() + name);
            }
    }
    // This runs on each tick of a block page, so comparing first spares the header 15 repaints a
    // second.
    if (next != chips)
    {
        chips = next;
        repaint (headerArea());
    }
}

//======================================================================================================
juce::String BlockPanel::footerText() const
{
    // The hint stands in while there is no news or the news dates from before the choice. If
    // revision 7 was current when another block was chosen, the footer shows the hint until the
    // revision changes.
    if (status.text().isEmpty() || status.revision() == statusSeenAtSelection)
        return tr ("Segure um knob para ligar ao pedal de expressao");
    // The footer draws a single line, so a report of several lines is joined with separator dots;
    // dropping empty lines first avoids two dots in a row.
    auto lines = juce::StringArray::fromLines (statusText (status));
    lines.removeEmptyStrings();
    return lines.joinIntoString (separatorDot());
}

void BlockPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // `shownFooter` holds the text of the last paint, so a status message that leaves the footer
    // as it was costs no repaint.
    if (footerText() != shownFooter)
        repaint (footerArea());
}

juce::Rectangle<int> BlockPanel::headerArea() const
{
    return { 0, 0, getWidth(), juce::jmin (getHeight(), headerHeightMax) };
}

juce::Rectangle<int> BlockPanel::footerArea() const
{
    const int h = juce::jmin (getHeight(), 26);
    return { 16, getHeight() - h, juce::jmax (getWidth() - 32, 0), h };
}

void BlockPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours::background);
    const int headerH = juce::jmin (getHeight(), headerHeightMax);
    skin::panel (g, juce::Rectangle<int> (0, 0, getWidth(), headerH).toFloat(), 0.0f);
    g.setColour (colours::hairline);
    g.fillRect (0, headerH - 1, getWidth(), 1);

    // The hint needs all three conditions: rig pages show no block either, and are told apart by
    // the region path or `regionMode`.
    if (shown.uid() < 0 && pages.regionPath() < 0 && ! regionMode)
    {
        g.setColour (colours::panelNote);
        g.setFont (juce::Font (13.0f));
        const auto hint = emptySlotSelected
                              ? tr ("Posicao vazia selecionada: escolha um bloco na Biblioteca a esquerda (ou duplo clique na posicao).")
                              : tr ("Selecione um bloco na cadeia de sinal para editar. Arraste para mover, duplo clique liga/desliga, toque e segure (ou botao direito) para mais opcoes.");
        g.drawFittedText (hint, { 40, headerHeightMax, juce::jmax (getWidth() - 80, 0), juce::jmax (getHeight() - headerHeightMax, 0) },
                          juce::Justification::centred, 3);
    }
    else
    {
        paintHeader (g);
        cards.paint (g);
        pages.paint (g);
    }

    // The footer also carries what the processor reports (saved, failed, rig warnings): otherwise a failed
    // block-preset save would look done.
    shownFooter = footerText();
    g.setColour (colours::panelNote);
    g.setFont (juce::Font (11.0f));
    g.drawText (shownFooter, footerArea(), juce::Justification::centredLeft, true);
}

void BlockPanel::paintHeader (juce::Graphics& g)
{
    const float headerH = (float) juce::jmin (getHeight(), headerHeightMax);
    // Centred in the header's height: with 58 px, the 28 px bar starts at y 15.
    const juce::Rectangle<float> bar (16.0f, (headerH - 28.0f) / 2.0f, 4.0f, 28.0f);
    skin::glow (g, bar, 2.0f, accent.withAlpha ((juce::uint8) 0x80), 4.0f);
    g.setColour (accent);
    g.fillRoundedRectangle (bar, 2.0f);

    const int x0 = 32;
    // The texts end 12 px before the leftmost visible key. The file key lies left of the on key,
    // so it is tested first; with neither shown, the panel's edge is the limit.
    int right = getWidth();
    if (fileButton.isVisible())
        right = fileButton.getX();
    else if (onButton.isVisible())
        right = onButton.getX();
    right -= 12;
    const int avail = right - x0;
    const int half = avail / 2;
    const auto& [heading, subheading, description] = header;

    const auto headingFont = labelFont (9.5f);
    const juce::Font subheadingFont ("TV Title", 18.0f, juce::Font::plain);
    const int headingW = headingFont.getStringWidth (heading) + 4;
    const int subheadingW = subheadingFont.getStringWidth (subheading) + 4;
    // The column takes the wider of the two texts, each capped at half the room. With 300 px free,
    // a heading of 90 and a name of 200 give 150, and the name is cut with an ellipsis.
    const int cw = juce::jmin (juce::jmax (juce::jmin (headingW, half), juce::jmin (subheadingW, half)), avail);

    g.setColour (colours::dim);
    g.setFont (headingFont);
    g.drawText (heading, x0, 10, cw, 14, juce::Justification::topLeft, true);
    g.setColour (colours::text);
    g.setFont (subheadingFont);
    g.drawText (subheading, x0, 24, cw, 24, juce::Justification::topLeft, true);

    int chipsX = x0 + cw;
    if (description.isNotEmpty())
    {
        const juce::Font font (11.5f);
        // Starts after the name itself, not after the column, because it shares the name's row; a
        // longer heading above does not push it away.
        const int dx = x0 + juce::jmin (subheadingW, cw) + 8;
        // Cut where it meets the keys rather than left out: a file that was not loaded is named at its start.
        const int whole = font.getStringWidth (description) + 6;
        // Drawn if it fits whole or at least 120 px remain. A text of 200 px is cut to 150 when
        // that is the room and left out at 90, while one of 60 px is still drawn there.
        const int dw = juce::jmin (whole, right - dx);
        if (dw == whole || dw >= minimumDescriptionWidth)
        {
            g.setColour (colours::faint);
            g.setFont (font);
            g.drawText (description, dx, 27, dw, 16, juce::Justification::centredLeft, true);
            // The heading can reach further right than a short description, so the chips start
            // after whichever ends last.
            chipsX = juce::jmax (chipsX, dx + dw);
        }
    }

    if (chips.isEmpty())
        return;
    // With no room left, `lead` takes up the whole remainder and `rest` becomes 0, so the loop
    // below stops at its first chip.
    int rest = right - chipsX;
    const int lead = juce::jmin (rest, 14);
    chipsX += lead;
    rest -= lead;
    const juce::Font chipFont ("TV Mono", 10.5f, juce::Font::bold);
    for (const auto& chip : chips)
    {
        const int width = chipFont.getStringWidth (chip) + 18;
        // Stops at the first chip that does not fit, so the row stays an unbroken start of the
        // list. With 100 px, a chip of 60 leaves 32 after the gap, and a following one of 50 ends
        // the row.
        if (width > rest)
            break;
        const juce::Rectangle<int> box (chipsX, ((int) headerH - 24) / 2, width, 24);
        skin::inset (g, box.toFloat(), 7.0f);
        g.setColour (colours::text);
        g.setFont (chipFont);
        g.drawText (chip, box, juce::Justification::centred, true);
        chipsX += width;
        rest -= width;
        const int gap = juce::jmin (rest, 8);
        chipsX += gap;
        rest -= gap;
    }
}

} // namespace ui
