#include "ui/text/MidiTexts.h"

#include "ui/text/FootswitchTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
/** The kind of message and its number: "CC 20", "Note C3", "PC 4". */
juce::String kindAndNumber (int kind, int number)
{
    if (kind == rig::controlChangeKind)
        return "CC " + juce::String (number);
    if (kind == rig::noteKind)
        return tr ("Nota") + " " + rig::midiNoteName (number);
    if (kind == rig::programChangeKind)
        return "PC " + juce::String (number);
    return {};
}
} // namespace

// The rig hands over bindings and what MIDI control received as data: the texts are put together here, once,
// from the table's words.
juce::String midiActionText (const rig::MidiBinding& binding)
{
    switch (binding.action)
    {
        case rig::footswitchAction:     return "Footswitch " + juce::String (binding.index + 1);
        case rig::sceneAction:          return sceneLabel (binding.index);
        case rig::nextPresetAction:     return tr ("Proximo preset");
        case rig::previousPresetAction: return tr ("Preset anterior");
        case rig::tapTempoAction:       return tr ("Tap tempo");
        case rig::tunerAction:          return tr ("Afinador");
        case rig::expressionAction:     return tr ("Expressao") + " " + juce::String (binding.index + 1);
        case rig::allBlocksOnAction:    return tr ("Ligar todos os blocos");
        case rig::sceneByValueAction:   return tr ("Cena pelo valor (0-7)");
        case rig::stageViewAction:      return tr ("Gig View");
        case rig::footModeAction:       return tr ("Modo dos footswitches");
        default:                        return {};
    }
}

juce::String midiMessageText (const rig::MidiBinding& binding)
{
    auto text = kindAndNumber (binding.kind, binding.number);
    if (binding.kind == rig::controlChangeKind && binding.latch)
        text << " " << tr ("(valor)");
    text << "  " << (binding.channel == 0 ? tr ("canal: todos") : tr ("canal") + " " + juce::String (binding.channel));
    return text;
}

juce::String receivedMidiText (const tv::ReceivedMidi& received)
{
    auto text = kindAndNumber (received.kind, received.number);
    if (received.kind == rig::controlChangeKind)
        text << " = " << received.value;
    return text + "  (" + tr ("canal") + " " + juce::String (received.channel) + ")";
}

juce::String learnedMidiText (const rig::MidiBinding& binding)
{
    return tr ("MIDI aprendido:") + " " + midiActionText (binding) + " = " + midiMessageText (binding);
}
} // namespace ui
