#include "ui/text/MidiTexts.h"

#include "ui/text/Translation.h"

namespace ui
{
// The rig names bindings in Portuguese with numbers and channels inside the words, which no table key matches
// whole: the texts are put together here from the table's words.
juce::String midiActionText (const rig::MidiBinding& binding)
{
    if (binding.action == rig::expressionAction)
        return tr ("Expressao") + " " + juce::String (binding.index + 1);
    return trAuto (binding.describeAction());
}

juce::String midiMessageText (const rig::MidiBinding& binding)
{
    juce::String text;
    if (binding.kind == rig::controlChangeKind)
        text << "CC " << binding.number << (binding.latch ? " " + tr ("(valor)") : juce::String());
    else if (binding.kind == rig::noteKind)
        text << tr ("Nota") << " " << rig::midiNoteName (binding.number);
    else if (binding.kind == rig::programChangeKind)
        text << "PC " << binding.number;
    text << "  " << (binding.channel == 0 ? tr ("canal: todos") : tr ("canal") + " " + juce::String (binding.channel));
    return text;
}
} // namespace ui
