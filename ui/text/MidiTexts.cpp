/*
 * Puts MIDI bindings and received messages into words. One helper names the kind and number for
 * both bindings and received messages, each caller adds the channel in its own form, and the
 * learned text joins the action and message texts. Words pass through `tr` on each call, so a text
 * already built keeps its old language after a change and has to be asked for again.
 */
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
    // An unknown kind gives an empty text, to which the callers still append the channel.
    if (kind == services::controlChangeKind)
        return "CC " + juce::String (number);
    if (kind == services::noteKind)
        return tr ("Nota") + " " + services::midiNoteName (number);
    if (kind == services::programChangeKind)
        return "PC " + juce::String (number);
    return {};
}
} // namespace

// The rig hands over bindings and what MIDI control received as data: the texts are put together here, once,
// from the table's words.
juce::String midiActionText (const services::MidiBinding& binding)
{
    switch (binding.action)
    {
        // Indices count from zero and are shown from one: index 0 reads "Footswitch 1".
        case services::footswitchAction:     return "Footswitch " + juce::String (binding.index + 1);
        // The index is passed on as stored, without the + 1 used for footswitches and expression.
        case services::sceneAction:          return sceneLabel (binding.index);
        case services::nextPresetAction:     return tr ("Proximo preset");
        case services::previousPresetAction: return tr ("Preset anterior");
        case services::tapTempoAction:       return tr ("Tap tempo");
        case services::tunerAction:          return tr ("Afinador");
        case services::expressionAction:     return tr ("Expressao") + " " + juce::String (binding.index + 1);
        case services::allBlocksOnAction:    return tr ("Ligar todos os blocos");
        case services::sceneByValueAction:   return tr ("Cena pelo valor (0-7)");
        case services::stageViewAction:      return tr ("Gig View");
        case services::footModeAction:       return tr ("Modo dos footswitches");
        default:                        return {};
    }
}

juce::String midiMessageText (const services::MidiBinding& binding)
{
    auto text = kindAndNumber (binding.kind, binding.number);
    // The mark is added only for a control change with `latch` set; `latch` on another kind
    // changes nothing in the text.
    if (binding.kind == services::controlChangeKind && binding.latch)
        text << " " << tr ("(valor)");
    // Channel 0 stands for all channels. A channel number is joined on after `tr`, because the
    // table matches whole texts only and "canal 2" would have to be a key of its own.
    text << "  " << (binding.channel == 0 ? tr ("canal: todos") : tr ("canal") + " " + juce::String (binding.channel));
    return text;
}

juce::String receivedMidiText (const tv::ReceivedMidi& received)
{
    auto text = kindAndNumber (received.kind, received.number);
    // Only a control change shows its value: number 64 at 127 on channel 1 reads "CC 64 = 127
    // (canal 1)" in Portuguese.
    if (received.kind == services::controlChangeKind)
        text << " = " << received.value;
    return text + "  (" + tr ("canal") + " " + juce::String (received.channel) + ")";
}

juce::String learnedMidiText (const services::MidiBinding& binding)
{
    return tr ("MIDI aprendido:") + " " + midiActionText (binding) + " = " + midiMessageText (binding);
}
} // namespace ui
