#include "ui/panel/BlockPanel.h"

#include "app/BrevoxProcessor.h"
#include "rig/model/BlockRegistry.h"
#include "ui/panel/CardLayout.h"
#include "ui/look/CategoryStyle.h"
#include "ui/look/Colours.h"
#include "ui/widgets/RevealFolder.h"
#include "ui/widgets/Refreshing.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/StatusTexts.h"
#include "ui/text/Translation.h"

#include <cmath>

namespace ui
{
namespace
{
constexpr int refreshHz = 15;

const juce::String& dot()
{
    static const juce::String text = juce::String::fromUTF8 (" \xc2\xb7 ");
    return text;
}

const juce::String& arrow()
{
    static const juce::String text = juce::String::fromUTF8 (" \xe2\x86\x92 ");
    return text;
}

/** The rig's own reference to a block of its grid, which the panel keeps only weakly. */
std::shared_ptr<rig::Block> sharedOf (const rig::Rig& r, const rig::Block* block)
{
    for (const auto& path : r.slots)
        for (const auto& lane : path)
            for (const auto& slot : lane)
                if (slot.get() == block && block != nullptr)
                    return slot;
    return {};
}

/** The subheading of a block page: the loaded file, else the chosen model, else the type's name. */
juce::String blockSubheading (const rig::Block& block)
{
    if (const auto label = block.getFileLabel(); label.isNotEmpty())
        return label;
    const auto& params = block.type->params;
    if (! params.empty() && params.front().id == "type" && ! params.front().choices.isEmpty())
    {
        const auto& choices = params.front().choices;
        const auto index = juce::jlimit (0L, (long) choices.size() - 1, std::lround (block.value (0)));
        return tr (choices[(int) index]);
    }
    return tr (block.type->name);
}

/** What the file button does to the block's file, or an invitation while the block has none. */
juce::String fileButtonText (const rig::Block& block)
{
    if (block.getLoadedFile() == juce::File())
        return tr ("Carregar arquivo...");
    return block.type->isCapture() ? tr ("Trocar captura") : tr ("Trocar IR");
}

void setOnButtonText (juce::TextButton& button, bool on)
{
    const juce::String text = on ? "ON" : "BYPASS";
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

//======================================================================================================
BlockPanel::BlockPanel (BrevoxProcessor& p) : processor (p), rig (p.rig), footswitches (p.footswitches)
{
    showFolder = [] (const juce::File& folder) { revealFolder (folder); };

    onButton.setClickingTogglesState (true);
    onButton.onClick = [this] { onButtonClicked(); };
    fileButton.setButtonText (tr ("Carregar arquivo..."));
    fileButton.onClick = [this] {
        if (chooseFile && blockUid >= 0)
            chooseFile (blockUid);
    };
    menuButton.setTooltip (tr ("Ajustes do bloco: salvar, carregar, padrao"));
    menuButton.onClick = [this] { showBlockMenu(); };
    for (int n = 1; n <= rig::Rig::numSlots; ++n)
    {
        startSelector.addItem (tr ("Antes da coluna") + " " + juce::String (n), n);
        endSelector.addItem (tr ("Depois da coluna") + " " + juce::String (n), n);
    }
    startSelector.onChange = [this] { regionSelectorChanged(); };
    endSelector.onChange = [this] { regionSelectorChanged(); };

    for (auto* child : std::initializer_list<juce::Component*> { &onButton, &fileButton, &menuButton, &startSelector, &endSelector })
        addChildComponent (child);

    processor.addChangeListener (this);
    startTimerHz (refreshHz);
}

BlockPanel::~BlockPanel()
{
    stopTimer();
    processor.removeChangeListener (this);
    if (rangeEditorBox != nullptr)
        rangeEditorBox->dismiss();
    cards.clear();
}

//======================================================================================================
rig::Block* BlockPanel::liveBlock (const std::weak_ptr<rig::Block>& target, int uid) const
{
    const auto block = target.lock();
    if (block == nullptr)
        return nullptr;
    auto* found = rig.findBlock (uid);
    return found == block.get() ? found : nullptr;
}

rig::Block* BlockPanel::shownBlock() const
{
    return blockUid < 0 ? nullptr : liveBlock (shownBlockRef, blockUid);
}

void BlockPanel::clear()
{
    blockUid = -1;
    shownBlockRef.reset();
    regionPath = -1;
    emptySlotSelected = false;
    regionMode = false;
    while (! cards.empty())
        cards.pop_back();
    for (auto* child : std::initializer_list<juce::Component*> { &onButton, &fileButton, &startSelector, &endSelector, &menuButton })
        child->setVisible (false);
    heading.clear();
    subheading.clear();
    description.clear();
    chips.clear();
    accent = colours::accent;
    repaint();
}

void BlockPanel::showBlock (int uid)
{
    // News from before the player chose another block (a load error of the block left) is no longer the
    // footer's; the first block shown, at start, leaves the news of the start in place.
    if (lastChosenUid >= 0 && uid != lastChosenUid)
        statusSeenAtSelection = processor.status.revision();
    lastChosenUid = uid;
    clear();
    auto* block = rig.findBlock (uid);
    if (block == nullptr)
        return;
    blockUid = uid;
    shownBlockRef = sharedOf (rig, block);
    accent = categoryAccent ((int) block->type->category);

    heading = upper (tr (rig::categoryName (block->type->category)));
    if (const auto cell = rig.cellOf (block); cell.isValid())
        heading << dot() << tr ("CAMINHO") << " " << juce::String (cell.path + 1);
    subheading = tr (block->type->name);
    // A file the block cannot play says why where its name shows, in place of the type's description.
    const auto problem = block->fileProblem();
    description = problem.isNotEmpty() ? problem : tr (block->type->description);

    onButton.setVisible (true);
    onButton.setToggleState (block->on.load(), juce::dontSendNotification);
    setOnButtonText (onButton, block->on.load());
    onButton.setColour (juce::TextButton::buttonOnColourId, accent);
    menuButton.setVisible (true);

    fileButton.setVisible (block->type->fileWildcard.isNotEmpty());
    fileButton.setButtonText (fileButtonText (*block));

    updateChips();
    buildBlockCards (*block);
    resized();
}

//======================================================================================================
void BlockPanel::onButtonClicked()
{
    const bool on = onButton.getToggleState();
    if (auto* block = shownBlock())
    {
        block->on.store (on);
        block->sceneOn[(size_t) juce::jlimit (0, rig::Block::numScenes - 1, block->sceneIndex())].store (on);
    }
    setOnButtonText (onButton, on);
}

void BlockPanel::regionSelectorChanged()
{
    if (regionPath < 0 || regionPath >= rig::Rig::numPaths)
        return;
    rig.split[(size_t) regionPath] = startSelector.getSelectedId() - 1;
    rig.merge[(size_t) regionPath] = endSelector.getSelectedId();
    rig.rebuild();
    showRegionSelectors (regionPath);
}

void BlockPanel::showRegionSelectors (int path)
{
    int start = -1, end = -1;
    rig.getParallelRegion (path, start, end);
    startSelector.setSelectedId (start + 1, juce::dontSendNotification);
    endSelector.setSelectedId (end, juce::dontSendNotification);
    startSelector.setVisible (true);
    endSelector.setVisible (true);
}

//======================================================================================================
void BlockPanel::resized()
{
    const int rowHeight = juce::jmax (juce::jmin (getHeight(), headerHeightMax) - 20, 0);
    int free = juce::jmax (getWidth() - 32, 0);
    int right = getWidth() - 16;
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
    int slots = 0;
    for (const auto& card : cards)
        slots += card->visible ? 1 : 0;
    if (regionPath >= 0)
        slots += 2;
    const auto grid = cardLayout::gridFor (getWidth(), getHeight(), slots);

    int k = 0;
    for (const auto& card : cards)
    {
        if (auto* control = card->control())
            control->setVisible (card->visible);
        if (card->value != nullptr)
            card->value->setVisible (card->visible);
        if (! card->visible)
        {
            card->bounds = {};
            continue;
        }
        card->bounds = cardLayout::slotBounds (grid, k++);
        if (card->knob != nullptr)
        {
            const auto parts = cardLayout::knobParts (card->bounds, grid.compact);
            card->knob->setBounds (parts.knob);
            card->value->setBounds (parts.label);
        }
        else if (card->choice != nullptr)
            card->choice->setBounds (cardLayout::choiceBounds (card->bounds, grid.compact));
        else if (card->toggle != nullptr)
            card->toggle->setBounds (cardLayout::switchBounds (card->bounds, grid.compact));
    }

    startCardBounds = endCardBounds = {};
    if (regionPath >= 0)
    {
        startCardBounds = cardLayout::slotBounds (grid, k);
        endCardBounds = cardLayout::slotBounds (grid, k + 1);
        startSelector.setBounds (cardLayout::startSelectorBounds (startCardBounds));
        endSelector.setBounds (cardLayout::endSelectorBounds (endCardBounds));
    }
}

//======================================================================================================
void BlockPanel::closeStaleEditors()
{
    if (saveDialog != nullptr && liveBlock (saveDialogBlock, saveDialogUid) == nullptr)
        saveDialog.reset();
    if (rangeEditorBox != nullptr && liveBlock (rangeEditorBlock, rangeEditorUid) == nullptr)
        rangeEditorBox->dismiss();
}

void BlockPanel::setRefreshing (bool shouldRefresh)
{
    setTimerRefreshing (*this, shouldRefresh, refreshHz, [this] { timerCallback(); });
}

void BlockPanel::timerCallback()
{
    closeStaleEditors();
    if (blockUid < 0)
        return;
    auto* block = shownBlock();
    if (block == nullptr)
    {
        clear();
        return;
    }

    if (onButton.getToggleState() != block->on.load())
    {
        onButton.setToggleState (block->on.load(), juce::dontSendNotification);
        setOnButtonText (onButton, block->on.load());
    }
    // A file loads in the background, after the page was built.
    if (const auto text = fileButtonText (*block); fileButton.getButtonText() != text)
        fileButton.setButtonText (text);
    if (const auto sub = blockSubheading (*block); sub != subheading)
    {
        subheading = sub;
        repaint (headerArea());
    }
    updateChips();

    // Every card stays shown: the catalogue's parameters carry no per-mode visibility.
    const auto& params = block->type->params;
    for (const auto& card : cards)
    {
        if (card->param < 0 || card->param >= (int) params.size())
            continue;
        const auto& spec = params[(size_t) card->param];
        const float live = block->value (card->param);
        if (card->knob != nullptr)
        {
            if (! card->knob->isMouseButtonDown() && std::abs (card->knob->getValue() - (double) live) > 1e-6)
            {
                card->knob->setValue (live, juce::dontSendNotification);
                card->value->setText (spec.format (live), juce::dontSendNotification);
            }
        }
        else if (card->choice != nullptr)
        {
            if (! card->choice->isPopupActive())
                card->choice->setSelectedId ((int) std::lround (live) + 1, juce::dontSendNotification);
        }
        else if (card->toggle != nullptr && card->toggle->on != (live > 0.5f))
        {
            card->toggle->on = live > 0.5f;
            card->toggle->repaint();
        }
    }
}

void BlockPanel::updateChips()
{
    juce::StringArray next;
    if (auto* block = shownBlock())
    {
        if (const int fs = rig.footswitchOf (block->uid); fs >= 0)
            next.add ("FS " + juce::String (fs + 1));
        for (int pedal = 0; pedal < rig::Rig::numPedals; ++pedal)
            for (const auto& assign : rig.expression[(size_t) pedal])
            {
                if (assign.uid != block->uid)
                    continue;
                const int index = block->type->paramIndex (assign.param);
                const auto name = index >= 0 ? tr (block->type->params[(size_t) index].name) : assign.param;
                next.add ("EXP " + juce::String (pedal + 1) + arrow() + name);
            }
    }
    if (next != chips)
    {
        chips = next;
        repaint (headerArea());
    }
}

//======================================================================================================
juce::String BlockPanel::footerText() const
{
    if (processor.status.text().isEmpty() || processor.status.revision() == statusSeenAtSelection)
        return tr ("Segure um knob para ligar ao pedal de expressao");
    auto lines = juce::StringArray::fromLines (statusText (processor.status));
    lines.removeEmptyStrings();
    return lines.joinIntoString (dot());
}

void BlockPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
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

    if (blockUid < 0 && regionPath < 0 && ! regionMode)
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
        paintCards (g);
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
    const juce::Rectangle<float> bar (16.0f, (headerH - 28.0f) / 2.0f, 4.0f, 28.0f);
    skin::glow (g, bar, 2.0f, accent.withAlpha ((juce::uint8) 0x80), 4.0f);
    g.setColour (accent);
    g.fillRoundedRectangle (bar, 2.0f);

    const int x0 = 32;
    int right = getWidth();
    if (fileButton.isVisible())
        right = fileButton.getX();
    else if (onButton.isVisible())
        right = onButton.getX();
    right -= 12;
    const int avail = right - x0;
    const int half = avail / 2;

    const auto headingFont = labelFont (9.5f);
    const juce::Font subheadingFont ("TV Title", 18.0f, juce::Font::plain);
    const int headingW = headingFont.getStringWidth (heading) + 4;
    const int subheadingW = subheadingFont.getStringWidth (subheading) + 4;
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
        const int dx = x0 + juce::jmin (subheadingW, cw) + 8;
        const int dw = font.getStringWidth (description) + 6;
        if (dx + dw <= right)
        {
            g.setColour (colours::faint);
            g.setFont (font);
            g.drawText (description, dx, 27, dw, 16, juce::Justification::centredLeft, false);
            chipsX = juce::jmax (chipsX, dx + dw);
        }
    }

    if (chips.isEmpty())
        return;
    int rest = right - chipsX;
    const int lead = juce::jmin (rest, 14);
    chipsX += lead;
    rest -= lead;
    const juce::Font chipFont ("TV Mono", 10.5f, juce::Font::bold);
    for (const auto& chip : chips)
    {
        const int width = chipFont.getStringWidth (chip) + 18;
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

void BlockPanel::paintCards (juce::Graphics& g)
{
    const auto title = [&] (const juce::String& text, juce::Rectangle<int> box, juce::Justification justification) {
        g.setColour (colours::dim);
        g.setFont (labelFont (9.5f));
        g.drawText (text, box, justification, true);
    };
    for (const auto& card : cards)
    {
        if (! card->visible || card->bounds.isEmpty())
            continue;
        skin::card (g, card->bounds.toFloat());
        const bool tallKnob = card->knob != nullptr && card->bounds.getHeight() >= 110;
        title (card->title, cardLayout::titleBounds (card->bounds),
               tallKnob ? juce::Justification::centredTop : juce::Justification::topLeft);
        if (card->value != nullptr)
            skin::inset (g, card->value->getBounds().toFloat(), 6.0f);
    }
    if (regionPath >= 0)
    {
        const auto slotTitle = [&] (juce::Rectangle<int> slot, const juce::String& text) {
            skin::card (g, slot.toFloat());
            title (text, { slot.getX() + 12, slot.getY() + 12, juce::jmax (slot.getWidth() - 24, 0),
                           juce::jmin (juce::jmax (slot.getHeight() - 24, 0), 16) },
                   juce::Justification::topLeft);
        };
        slotTitle (startCardBounds, tr ("DIVIDE"));
        slotTitle (endCardBounds, tr ("JUNTA"));
    }
}
} // namespace ui
