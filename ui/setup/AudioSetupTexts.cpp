/*
 * Turns plain figures and the audio session's state into the setup screen's translated strings.
 * Whole numbers go through roundHalfEven and decibels through dbText, which the verdicts use as
 * well, so a figure reads the same in a meter line and in a verdict. The functions keep no state
 * and only read the session, so a text follows a change only when its function is called again.
 */
#include "ui/setup/AudioSetupTexts.h"

#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <algorithm>
#include <cmath>

namespace ui::audioSetup
{
// A middle dot between spaces, written as UTF-8 bytes. It is built during static initialisation,
// so static initialisers in other files must not count on it being ready.
const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");

// The type belongs to the output and stands before the input: output "A" of type "JACK" with input
// "B" of another device reads "A (JACK) + B (nao recomendado)".
juce::String choiceLabel (const services::InterfaceChoices::Choice& choice)
{
    // Another type's interface (a JACK server beside ALSA) says whose it is: names may repeat across types.
    const auto name = choice.otherType.isEmpty() ? choice.outputName : choice.outputName + " (" + choice.otherType + ")";
    if (choice.sameDevice)
        return name;
    return name + " + " + choice.inputName + " (" + tr ("nao recomendado") + ")";
}

juce::StringArray choiceLabels (const std::vector<services::InterfaceChoices::Choice>& choices)
{
    juce::StringArray labels;
    for (const auto& choice : choices)
        labels.add (choiceLabel (choice));
    return labels;
}

juce::StringArray inputLabels (const juce::StringArray& channelNames)
{
    juce::StringArray labels;
    for (int i = 0; i < channelNames.size(); ++i)
    {
        const juce::String number (i + 1);
        auto label = tr ("Entrada") + " " + number;
        const auto name = channelNames[i].trim();
        // Channel 1 named "Input 1", "input 1" or "1" stays "Entrada 1", while a name with another
        // number, such as "Input 2", is kept because it tells something new.
        if (name.isNotEmpty() && ! name.equalsIgnoreCase ("Input " + number) && name != number)
            label << separator << name;
        labels.add (label);
    }
    return labels;
}

juce::StringArray outputLabels (int outputChannels)
{
    juce::StringArray labels;
    for (int first = 0; first < outputChannels; first += 2)
    {
        // Five channels give 1/2, 3/4 and then a single 5, since at `first` = 4 there is no sixth
        // to pair with. No channels give an empty list.
        auto label = first + 1 < outputChannels
                         ? tr ("Saidas") + " " + juce::String (first + 1) + "/" + juce::String (first + 2)
                         : tr ("Saida") + " " + juce::String (first + 1);
        if (outputChannels == 2)
            label << " (" << tr ("fones recebem o mesmo sinal") << ")";
        labels.add (label);
    }
    return labels;
}

int guitarInputChannel (const juce::StringArray& channelNames)
{
    if (channelNames.isEmpty())
        return -1;
    // Channel order outranks word order: with "Hi-Z" on the first channel and "Inst" on the
    // second, the first wins although "inst" is tried earlier.
    for (int i = 0; i < channelNames.size(); ++i)
        for (const char* word : { "inst", "guitar", "hi-z" })
            if (channelNames[i].containsIgnoreCase (word))
                return i;
    return channelNames.size() == 2 ? 1 : 0;
}

juce::String rateCaption (double rate)
{
    // Handled apart because rounding to whole kHz would show 44100 as "44k". Other rates do lose
    // their fraction: 88200 reads "88k".
    if (std::abs (rate - 44100.0) <= 1.0)
        return currentLanguage() == Language::english ? "44.1k" : "44,1k";
    return juce::String (roundHalfEven (rate / 1000.0)) + "k";
}

int countdownSeconds (std::int64_t remainingMs)
{
    if (remainingMs <= 0)
        return 1;
    // Adding 999 before the integer division rounds up: 9001 ms gives 10, 9000 gives 9 and 1 gives
    // 1.
    return (int) std::min<std::int64_t> (10, (remainingMs + 999) / 1000);
}

juce::String restartTarget (double rate, int buffer)
{
    // Relies on the caption holding a single "k", its unit: "44,1k" becomes "44,1 kHz".
    return rateCaption (rate).replace ("k", " kHz") + separator + tr ("buffer") + " " + juce::String (buffer);
}

juce::String restartExplanation (bool outputCut)
{
    return tr ("A saida fica muda enquanto o app aplica a nova taxa ou buffer.") + " "
         + tr (outputCut ? "Depois continua muda ate voce apertar Play." : "O som volta sozinho ao final.");
}

juce::String guitarValueLine (double heldPeakDb, const juce::String& word)
{
    return dbText (heldPeakDb) + " dBFS" + separator + word;
}

juce::String outputValueLine (bool mono, double heldLeftDb, double heldRightDb, const juce::String& word)
{
    const auto values = mono ? dbText (std::max (heldLeftDb, heldRightDb))
                             : "L " + dbText (heldLeftDb) + " / R " + dbText (heldRightDb);
    return values + " dBFS" + separator + word;
}

juce::String rateCardSubtitle (const services::AudioSession& session)
{
    auto text = tr ("Muda o audio por 10 s");
    if (session.runningDevice() != nullptr)
        text << separator << tr ("Latencia estimada") << " ~" << juce::String (roundHalfEven (session.deviceFigures().latencyMs()))
             << " ms";
    return text;
}

juce::String footerText (const services::AudioSession& session, bool outputCut)
{
    // An interface not yet found at the start has not fallen.
    if (session.isLost() && ! session.isLooking())
        return tr (outputCut ? "A interface caiu: a saida esta muda. O app procura a interface sozinho; quando ela voltar, toque em Play."
                             : "A interface caiu: a entrada esta muda e os efeitos terminam de soar; depois a saida fica muda ate voce tocar em Play.");
    // The first state that matches wins, so a loss or a return hides a pending notice. A returned
    // interface whose output is already live falls through to the notices and the general text.
    if (session.isBackAwaitingPlay() && outputCut)
        return tr ("A interface voltou. A saida continua muda ate voce tocar em Play.");
    if (session.getNotice() == services::AudioSession::Notice::bufferRefused)
        return tr ("O servidor de audio recusou o buffer pedido e manteve o seu.");
    if (session.getNotice() == services::AudioSession::Notice::inputNotOnInterface)
        return tr ("A entrada escolhida nao existe nesta interface: usando a primeira.");
    return tr ("Ao abrir o app (ou se a interface desconectar) a saida comeca muda. Vindo da tela principal o som "
               "continua; o botao Saida muda no topo (amarelo = ligado) silencia a saida a qualquer momento.");
}

juce::String muteBadgeText (bool outputCut)
{
    return tr (outputCut ? "Saida muda" : "Saida ligada");
}

int roundHalfEven (double value)
{
    const double lower = std::floor (value);
    const double fraction = value - lower;
    // An exact half goes up only from an odd lower integer: 2.5 gives 2 and 3.5 gives 4. It holds
    // below zero too, where floor makes -3 of -2.5 and the step up gives -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (lower, 2.0) != 0.0))
        return (int) lower + 1;
    return (int) lower;
}

juce::String dbText (double db)
{
    // The limit is tested before rounding, so -98.7 still reads "-99" while -99.0 reads "-inf".
    return db <= -99.0 ? juce::String ("-inf") : juce::String (roundHalfEven (db));
}
} // namespace ui::audioSetup
