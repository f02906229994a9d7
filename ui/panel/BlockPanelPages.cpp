/*
 * Fills the shared cards with the controls of the input, output, split and merge pages, and runs
 * the two selectors that set where a parallel path leaves and rejoins the main line. A card reads
 * its setting once when it is built and writes back through its change handler. The split and
 * merge pages also set `path`, which switches the selectors on for layout, paint and their change
 * handler until hide() resets it. layout must run before paint, since the selector slots are drawn
 * at the bounds it stored.
 */
#include "ui/panel/BlockPanelPages.h"

#include "rig/model/Rig.h"
#include "ui/panel/BlockPanelCards.h"
#include "ui/panel/CardValues.h"
#include "ui/look/Skin.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
// An interval of 0 lets the value move without steps, and a skew of 1 spreads it evenly over the
// knob's travel.
juce::NormalisableRange<double> linear (double start, double end) { return { start, end, 0.0, 1.0 }; }
} // namespace

BlockPanelPages::BlockPanelPages (juce::Component& panel, rig::Rig& r, BlockPanelCards& pageCards, std::function<void (int)> showSplitPage)
    : host (panel), rig (r), cards (pageCards), showSplit (std::move (showSplitPage))
{
    // Item IDs are the column numbers from 1, because a combo box uses ID 0 for no selection.
    // showRegionSelectors and regionSelectorChanged convert between them and the rig's positions.
    for (int n = 1; n <= rig::Rig::numSlots; ++n)
    {
        start.addItem (tr ("Antes da coluna") + " " + juce::String (n), n);
        end.addItem (tr ("Depois da coluna") + " " + juce::String (n), n);
    }
    start.onChange = [this] { regionSelectorChanged(); };
    end.onChange = [this] { regionSelectorChanged(); };
    start.setComponentID ("regionStart");
    end.setComponentID ("regionEnd");
    // Added hidden; showRegionSelectors makes them visible on a split or merge page.
    host.addChildComponent (start);
    host.addChildComponent (end);
}

// input() and output() leave `path` alone, so this call is what ends a split or merge page. With
// -1, layout and paint skip the selector slots and a selector change is ignored.
void BlockPanelPages::hide()
{
    path = -1;
    start.setVisible (false);
    end.setVisible (false);
}

// The handlers refer to the rig's settings object itself, not to the local name, so that object
// has to outlive the cards.
BlockPanelPages::Texts BlockPanelPages::input()
{
    auto& r = rig.ioSettings();
    cards.addSwitchCard ("Noise Gate", r.gateOn.get(), [&r] (bool on) { r.gateOn.set (on); });
    cards.addKnobCard ("Threshold", linear (-90.0, 0.0), r.gateThreshold.get(), cardValues::decibels,
                       [&r] (double v) { r.gateThreshold.set (v); });
    // The skew spreads the 5 to 1000 ms range unevenly over the knob, unlike the linear decibel
    // knobs beside it.
    cards.addKnobCard ("Release", { 5.0, 1000.0, 0.0, cardValues::releaseSkew() }, r.gateRelease.get(), cardValues::milliseconds,
                       [&r] (double v) { r.gateRelease.set (v); });
    cards.addKnobCard ("Atenuacao", linear (-90.0, 0.0), r.gateRange.get(), cardValues::decibels,
                       [&r] (double v) { r.gateRange.set (v); });
    return { tr ("ENTRADA"), tr ("Entrada da guitarra"), "Noise Gate" };
}

BlockPanelPages::Texts BlockPanelPages::output()
{
    // The choice card translates its items; the texts stay keys here.
    const juce::StringArray routes { "L (esquerda)", "R (direita)", "L + R (mono)", "Mudo" };
    auto& r = rig.ioSettings();
    // The setting is the index in `routes`: it selects the entry on opening and is stored
    // unchanged on a choice. Reordering the list would change what a stored value means.
    cards.addChoiceCard ("Saida 1 recebe", routes, r.outRouteL.get(), [&r] (int k) { r.outRouteL.set (k); });
    cards.addChoiceCard ("Saida 2 recebe", routes, r.outRouteR.get(), [&r] (int k) { r.outRouteR.set (k); });
    // Balance is stored as -1 to 1 and shown as -100 to 100: 0.25 opens at 25, and turning to 40
    // stores 0.4. The width below is stored in the units it shows, so it is not scaled.
    cards.addKnobCard ("Balanco L/R", linear (-100.0, 100.0), r.outBalance.get() * 100.0, cardValues::side,
                       [&r] (double v) { r.outBalance.set (v * 0.01); });
    cards.addKnobCard ("Largura do estereo", linear (0.0, 200.0), r.outWidth.get(), cardValues::width,
                       [&r] (double v) { r.outWidth.set (v); });
    cards.addKnobCard ("Nivel", linear (-60.0, 12.0), r.outLevel.get(), cardValues::decibels,
                       [&r] (double v) { r.outLevel.set (v); });
    cards.addSwitchCard ("Inverter fase L", r.outInvertL.get(), [&r] (bool on) { r.outInvertL.set (on); });
    cards.addSwitchCard ("Inverter fase R", r.outInvertR.get(), [&r] (bool on) { r.outInvertR.set (on); });
    cards.addSwitchCard ("Ouvir em mono", r.outMonoListen.get(), [&r] (bool on) { r.outMonoListen.set (on); });
    return { tr ("SAIDA"), tr ("Saidas L e R"), {} };
}

// A path out of range gives no texts, and it is refused before a card is added or `path` changes.
// Paths count from 0 but are shown from 1, so path 0 is titled 1.
std::optional<BlockPanelPages::Texts> BlockPanelPages::split (int splitPath)
{
    if (splitPath < 0 || splitPath >= rig::Rig::numPaths)
        return {};
    addMergeCards (splitPath, true);
    return Texts { tr ("DIVISOR") + separatorDot() + tr ("CAMINHO") + " " + juce::String (splitPath + 1), tr ("O que vai para cada linha"), {} };
}

std::optional<BlockPanelPages::Texts> BlockPanelPages::merge (int mergePath)
{
    if (mergePath < 0 || mergePath >= rig::Rig::numPaths)
        return {};
    addMergeCards (mergePath, false);
    return Texts { "MIXER" + separatorDot() + tr ("CAMINHO") + " " + juce::String (mergePath + 1), tr ("Juncao: volume e posicao de cada linha"), {} };
}

// `path` is set first because the selectors and their handler work on it. The mix is held by
// reference in the handlers, so it must stay in place while the cards exist.
void BlockPanelPages::addMergeCards (int regionPath, bool split)
{
    path = regionPath;
    auto& m = rig.pathMix (path);
    if (split)
    {
        // Read once, when the page is built: it decides which extra card follows, so a new type
        // shows its card only after the page is built again. The numbers are places in the list
        // below: 1 adds the balance knob, 2 the A/B switch, 3 the crossover knob, and 0 adds none.
        const int type = m.splitType.get();
        cards.addChoiceCard ("Divisor", { "Normal (A e B)", "Balance", "A/B", "Crossover" }, type, [this, &m, regionPath] (int k) {
            m.splitType.set (k);
            // The card of the new type replaces the old one once this list's handler has returned.
            juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<juce::Component> (&host), this, regionPath] {
                // The posted call can arrive after the panel has gone, so the panel is tested
                // before `this` is used.
                if (panel != nullptr)
                    showSplit (regionPath);
            });
        });
        if (type == 1)
            cards.addKnobCard ("Balance", linear (-100.0, 100.0), m.balance.get() * 100.0, cardValues::splitBalance,
                               [&m] (double v) { m.balance.set (v * 0.01); });
        else if (type == 2)
            cards.addSwitchCard ("Enviar tudo para B", m.toB.get(), [&m] (bool on) { m.toB.set (on); });
        else if (type == 3)
            cards.addKnobCard ("Frequencia (graves A, agudos B)", { 40.0, 12000.0, 0.0, cardValues::crossoverSkew() }, m.crossover.get(),
                               cardValues::crossover, [&m] (double v) { m.crossover.set (v); });
    }
    else
    {
        cards.addKnobCard ("Nivel A (principal)", linear (-48.0, 12.0), m.levelA.get(), cardValues::decibels,
                           [&m] (double v) { m.levelA.set (v); });
        // Pan is stored as -1 to 1 and shown times 100, like the output balance: a stored -0.5
        // opens at -50.
        cards.addKnobCard ("Pan A", linear (-100.0, 100.0), m.panA.get() * 100.0, cardValues::side,
                           [&m] (double v) { m.panA.set (v * 0.01); });
        cards.addKnobCard ("Nivel B (paralelo)", linear (-48.0, 12.0), m.levelB.get(), cardValues::decibels,
                           [&m] (double v) { m.levelB.set (v); });
        cards.addKnobCard ("Pan B", linear (-100.0, 100.0), m.panB.get() * 100.0, cardValues::side,
                           [&m] (double v) { m.panB.set (v * 0.01); });
        cards.addSwitchCard ("Inverter fase B", m.phaseB.get(), [&m] (bool on) { m.phaseB.set (on); });
        cards.addSwitchCard ("Mudo A", m.muteA.get(), [&m] (bool on) { m.muteA.set (on); });
        cards.addSwitchCard ("Mudo B", m.muteB.get(), [&m] (bool on) { m.muteB.set (on); });
    }
    showRegionSelectors (path);
}

//======================================================================================================
void BlockPanelPages::regionSelectorChanged()
{
    if (path < 0 || path >= rig::Rig::numPaths)
        return;
    // The split position counts from 0 and the merge position is passed as its ID: "before column
    // 3" and "after column 5" become 2 and 5. The selectors are then read back from the rig, so
    // they show the region it actually holds.
    rig.setSplitAndMerge (path, start.getSelectedId() - 1, end.getSelectedId());
    showRegionSelectors (path);
}

void BlockPanelPages::showRegionSelectors (int regionPath)
{
    // If the call leaves `first` at -1, the start selector gets ID 0 and shows no selection.
    int first = -1, last = -1;
    rig.getParallelRegion (regionPath, first, last);
    // Set without notification, as a change message would run regionSelectorChanged again, with
    // the end selector still at its old value.
    start.setSelectedId (first + 1, juce::dontSendNotification);
    end.setSelectedId (last, juce::dontSendNotification);
    start.setVisible (true);
    end.setVisible (true);
}

// firstSlot is the first slot after the visible cards, the number BlockPanelCards::layout returns.
// A merge page with its seven cards visible puts the selectors in slots 7 and 8. The stored bounds
// are emptied first, so that none remain from an earlier page.
void BlockPanelPages::layout (const cardLayout::Grid& grid, int firstSlot)
{
    startCardBounds = endCardBounds = {};
    if (path < 0)
        return;
    startCardBounds = cardLayout::slotBounds (grid, firstSlot);
    endCardBounds = cardLayout::slotBounds (grid, firstSlot + 1);
    start.setBounds (cardLayout::startSelectorBounds (startCardBounds));
    end.setBounds (cardLayout::endSelectorBounds (endCardBounds));
}

void BlockPanelPages::paint (juce::Graphics& g) const
{
    if (path < 0)
        return;
    // The title sits 12 pixels in from the slot's edges and is at most 16 high: a slot 100 high
    // gives 16, one 30 high gives 6. The lower limit of 0 keeps an empty or tiny slot from
    // producing a negative size.
    const auto slotTitle = [&] (juce::Rectangle<int> slot, const juce::String& text) {
        skin::card (g, slot.toFloat());
        BlockPanelCards::paintTitle (g, text,
                                     { slot.getX() + 12, slot.getY() + 12, juce::jmax (slot.getWidth() - 24, 0),
                                       juce::jmin (juce::jmax (slot.getHeight() - 24, 0), 16) },
                                     juce::Justification::topLeft);
    };
    slotTitle (startCardBounds, tr ("DIVIDE"));
    slotTitle (endCardBounds, tr ("JUNTA"));
}
} // namespace ui
