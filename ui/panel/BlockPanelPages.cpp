#include "ui/panel/BlockPanel.h"

#include "app/BrevoxProcessor.h"
#include "ui/panel/CardValues.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
const juce::String& dot()
{
    static const juce::String text = juce::String::fromUTF8 (" \xc2\xb7 ");
    return text;
}

juce::NormalisableRange<double> linear (double start, double end) { return { start, end, 0.0, 1.0 }; }
} // namespace

// The pages write the rig's atomics and nothing else: the audio thread takes the new value at its next
// sub-block, with no rebuild and no change message.

void BlockPanel::buildInputCards()
{
    clear();
    regionMode = true;
    heading = "INPUT";
    subheading = tr ("Entrada da guitarra");
    description = "Noise Gate";

    auto& r = rig;
    addSwitchCard ("Noise Gate", r.gateOn.load(), [&r] (bool on) { r.gateOn.exchange (on); });
    addKnobCard ("Threshold", linear (-90.0, 0.0), r.gateThreshold.load(), cardValues::decibels,
                 [&r] (double v) { r.gateThreshold.exchange ((float) v); });
    addKnobCard ("Release", { 5.0, 1000.0, 0.0, cardValues::releaseSkew() }, r.gateRelease.load(), cardValues::milliseconds,
                 [&r] (double v) { r.gateRelease.exchange ((float) v); });
    addKnobCard ("Atenuacao", linear (-90.0, 0.0), r.gateRange.load(), cardValues::decibels,
                 [&r] (double v) { r.gateRange.exchange ((float) v); });
    resized();
}

void BlockPanel::buildOutputCards()
{
    clear();
    regionMode = true;
    heading = "OUTPUT";
    subheading = tr ("Saidas L e R");

    // The choice card translates its items; the texts stay keys here.
    const juce::StringArray routes { "L (esquerda)", "R (direita)", "L + R (mono)", "Mudo" };
    auto& r = rig;
    addChoiceCard ("Saida 1 recebe", routes, r.outRouteL.load(), [&r] (int k) { r.outRouteL.exchange (k); });
    addChoiceCard ("Saida 2 recebe", routes, r.outRouteR.load(), [&r] (int k) { r.outRouteR.exchange (k); });
    addKnobCard ("Balanco L/R", linear (-100.0, 100.0), r.outBalance.load() * 100.0, cardValues::side,
                 [&r] (double v) { r.outBalance.exchange ((float) (v * 0.01)); });
    addKnobCard ("Largura do estereo", linear (0.0, 200.0), r.outWidth.load(), cardValues::width,
                 [&r] (double v) { r.outWidth.exchange ((float) v); });
    addKnobCard ("Nivel", linear (-60.0, 12.0), r.outLevel.load(), cardValues::decibels,
                 [&r] (double v) { r.outLevel.exchange ((float) v); });
    addSwitchCard ("Inverter fase L", r.outInvertL.load(), [&r] (bool on) { r.outInvertL.exchange (on); });
    addSwitchCard ("Inverter fase R", r.outInvertR.load(), [&r] (bool on) { r.outInvertR.exchange (on); });
    addSwitchCard ("Ouvir em mono", r.outMonoListen.load(), [&r] (bool on) { r.outMonoListen.exchange (on); });
    resized();
}

void BlockPanel::showSplit (int path)
{
    clear();
    if (path < 0 || path >= rig::Rig::numPaths)
        return;
    regionPath = path;
    regionMode = true;
    heading = tr ("DIVISOR") + dot() + tr ("CAMINHO") + " " + juce::String (path + 1);
    subheading = tr ("O que vai para cada linha");
    buildMergeCards (path, true);
    resized();
}

void BlockPanel::showMerge (int path)
{
    clear();
    if (path < 0 || path >= rig::Rig::numPaths)
        return;
    regionPath = path;
    regionMode = true;
    heading = "MIXER" + dot() + tr ("CAMINHO") + " " + juce::String (path + 1);
    subheading = tr ("Juncao: volume e posicao de cada linha");
    buildMergeCards (path, false);
    resized();
}

void BlockPanel::buildMergeCards (int path, bool split)
{
    if (path < 0 || path >= rig::Rig::numPaths)
        return;
    auto& m = rig.mix[(size_t) path];
    if (split)
    {
        const int type = m.splitType.load();
        addChoiceCard ("Divisor", { "Normal (A e B)", "Balance", "A/B", "Crossover" }, type,
                       [this, &m, path] (int k) {
                           m.splitType.store (k);
                           // The card of the new type replaces the old one once this list's handler has returned.
                           juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<BlockPanel> (this), path] {
                               if (panel != nullptr)
                                   panel->showSplit (path);
                           });
                       });
        if (type == 1)
            addKnobCard ("Balance", linear (-100.0, 100.0), m.balance.load() * 100.0, cardValues::splitBalance,
                         [&m] (double v) { m.balance.store ((float) (v * 0.01)); });
        else if (type == 2)
            addSwitchCard ("Enviar tudo para B", m.toB.load(), [&m] (bool on) { m.toB.store (on); });
        else if (type == 3)
            addKnobCard ("Frequencia (graves A, agudos B)", { 40.0, 12000.0, 0.0, cardValues::crossoverSkew() }, m.crossover.load(),
                         cardValues::crossover, [&m] (double v) { m.crossover.store ((float) v); });
    }
    else
    {
        addKnobCard ("Nivel A (principal)", linear (-48.0, 12.0), m.levelA.load(), cardValues::decibels,
                     [&m] (double v) { m.levelA.store ((float) v); });
        addKnobCard ("Pan A", linear (-100.0, 100.0), m.panA.load() * 100.0, cardValues::side,
                     [&m] (double v) { m.panA.store ((float) (v * 0.01)); });
        addKnobCard ("Nivel B (paralelo)", linear (-48.0, 12.0), m.levelB.load(), cardValues::decibels,
                     [&m] (double v) { m.levelB.store ((float) v); });
        addKnobCard ("Pan B", linear (-100.0, 100.0), m.panB.load() * 100.0, cardValues::side,
                     [&m] (double v) { m.panB.store ((float) (v * 0.01)); });
        addSwitchCard ("Inverter fase B", m.phaseB.load(), [&m] (bool on) { m.phaseB.store (on); });
        addSwitchCard ("Mudo A", m.muteA.load(), [&m] (bool on) { m.muteA.store (on); });
        addSwitchCard ("Mudo B", m.muteB.load(), [&m] (bool on) { m.muteB.store (on); });
    }
    showRegionSelectors (path);
}
} // namespace ui
