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
juce::NormalisableRange<double> linear (double start, double end) { return { start, end, 0.0, 1.0 }; }
} // namespace

BlockPanelPages::BlockPanelPages (juce::Component& panel, rig::Rig& r, BlockPanelCards& pageCards, std::function<void (int)> showSplitPage)
    : host (panel), rig (r), cards (pageCards), showSplit (std::move (showSplitPage))
{
    for (int n = 1; n <= rig::Rig::numSlots; ++n)
    {
        start.addItem (tr ("Antes da coluna") + " " + juce::String (n), n);
        end.addItem (tr ("Depois da coluna") + " " + juce::String (n), n);
    }
    start.onChange = [this] { regionSelectorChanged(); };
    end.onChange = [this] { regionSelectorChanged(); };
    host.addChildComponent (start);
    host.addChildComponent (end);
}

void BlockPanelPages::hide()
{
    path = -1;
    start.setVisible (false);
    end.setVisible (false);
}

BlockPanelPages::Texts BlockPanelPages::input()
{
    auto& r = rig;
    cards.addSwitchCard ("Noise Gate", r.gateOn.load(), [&r] (bool on) { r.gateOn.exchange (on); });
    cards.addKnobCard ("Threshold", linear (-90.0, 0.0), r.gateThreshold.load(), cardValues::decibels,
                       [&r] (double v) { r.gateThreshold.exchange ((float) v); });
    cards.addKnobCard ("Release", { 5.0, 1000.0, 0.0, cardValues::releaseSkew() }, r.gateRelease.load(), cardValues::milliseconds,
                       [&r] (double v) { r.gateRelease.exchange ((float) v); });
    cards.addKnobCard ("Atenuacao", linear (-90.0, 0.0), r.gateRange.load(), cardValues::decibels,
                       [&r] (double v) { r.gateRange.exchange ((float) v); });
    return { "INPUT", tr ("Entrada da guitarra"), "Noise Gate" };
}

BlockPanelPages::Texts BlockPanelPages::output()
{
    // The choice card translates its items; the texts stay keys here.
    const juce::StringArray routes { "L (esquerda)", "R (direita)", "L + R (mono)", "Mudo" };
    auto& r = rig;
    cards.addChoiceCard ("Saida 1 recebe", routes, r.outRouteL.load(), [&r] (int k) { r.outRouteL.exchange (k); });
    cards.addChoiceCard ("Saida 2 recebe", routes, r.outRouteR.load(), [&r] (int k) { r.outRouteR.exchange (k); });
    cards.addKnobCard ("Balanco L/R", linear (-100.0, 100.0), r.outBalance.load() * 100.0, cardValues::side,
                       [&r] (double v) { r.outBalance.exchange ((float) (v * 0.01)); });
    cards.addKnobCard ("Largura do estereo", linear (0.0, 200.0), r.outWidth.load(), cardValues::width,
                       [&r] (double v) { r.outWidth.exchange ((float) v); });
    cards.addKnobCard ("Nivel", linear (-60.0, 12.0), r.outLevel.load(), cardValues::decibels,
                       [&r] (double v) { r.outLevel.exchange ((float) v); });
    cards.addSwitchCard ("Inverter fase L", r.outInvertL.load(), [&r] (bool on) { r.outInvertL.exchange (on); });
    cards.addSwitchCard ("Inverter fase R", r.outInvertR.load(), [&r] (bool on) { r.outInvertR.exchange (on); });
    cards.addSwitchCard ("Ouvir em mono", r.outMonoListen.load(), [&r] (bool on) { r.outMonoListen.exchange (on); });
    return { "OUTPUT", tr ("Saidas L e R"), {} };
}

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

void BlockPanelPages::addMergeCards (int regionPath, bool split)
{
    path = regionPath;
    auto& m = rig.mix[(size_t) path];
    if (split)
    {
        const int type = m.splitType.load();
        cards.addChoiceCard ("Divisor", { "Normal (A e B)", "Balance", "A/B", "Crossover" }, type, [this, &m, regionPath] (int k) {
            m.splitType.store (k);
            // The card of the new type replaces the old one once this list's handler has returned.
            juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<juce::Component> (&host), this, regionPath] {
                if (panel != nullptr)
                    showSplit (regionPath);
            });
        });
        if (type == 1)
            cards.addKnobCard ("Balance", linear (-100.0, 100.0), m.balance.load() * 100.0, cardValues::splitBalance,
                               [&m] (double v) { m.balance.store ((float) (v * 0.01)); });
        else if (type == 2)
            cards.addSwitchCard ("Enviar tudo para B", m.toB.load(), [&m] (bool on) { m.toB.store (on); });
        else if (type == 3)
            cards.addKnobCard ("Frequencia (graves A, agudos B)", { 40.0, 12000.0, 0.0, cardValues::crossoverSkew() }, m.crossover.load(),
                               cardValues::crossover, [&m] (double v) { m.crossover.store ((float) v); });
    }
    else
    {
        cards.addKnobCard ("Nivel A (principal)", linear (-48.0, 12.0), m.levelA.load(), cardValues::decibels,
                           [&m] (double v) { m.levelA.store ((float) v); });
        cards.addKnobCard ("Pan A", linear (-100.0, 100.0), m.panA.load() * 100.0, cardValues::side,
                           [&m] (double v) { m.panA.store ((float) (v * 0.01)); });
        cards.addKnobCard ("Nivel B (paralelo)", linear (-48.0, 12.0), m.levelB.load(), cardValues::decibels,
                           [&m] (double v) { m.levelB.store ((float) v); });
        cards.addKnobCard ("Pan B", linear (-100.0, 100.0), m.panB.load() * 100.0, cardValues::side,
                           [&m] (double v) { m.panB.store ((float) (v * 0.01)); });
        cards.addSwitchCard ("Inverter fase B", m.phaseB.load(), [&m] (bool on) { m.phaseB.store (on); });
        cards.addSwitchCard ("Mudo A", m.muteA.load(), [&m] (bool on) { m.muteA.store (on); });
        cards.addSwitchCard ("Mudo B", m.muteB.load(), [&m] (bool on) { m.muteB.store (on); });
    }
    showRegionSelectors (path);
}

//======================================================================================================
void BlockPanelPages::regionSelectorChanged()
{
    if (path < 0 || path >= rig::Rig::numPaths)
        return;
    rig.setSplitAndMerge (path, start.getSelectedId() - 1, end.getSelectedId());
    showRegionSelectors (path);
}

void BlockPanelPages::showRegionSelectors (int regionPath)
{
    int first = -1, last = -1;
    rig.getParallelRegion (regionPath, first, last);
    start.setSelectedId (first + 1, juce::dontSendNotification);
    end.setSelectedId (last, juce::dontSendNotification);
    start.setVisible (true);
    end.setVisible (true);
}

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
