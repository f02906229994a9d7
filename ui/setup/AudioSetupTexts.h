#pragma once

#include "services/audio/session/AudioSession.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    The setup screen's lists and composite texts, built from the session and the device as plain values so
    the screen can compare them with what its boxes show and find a chosen entry again by its text. Message
    thread (they translate).
*/
namespace ui::audioSetup
{
/** The output device alone for an interface with its own input, else output + " + " + input + a warning. */
juce::String choiceLabel (const services::InterfaceChoices::Choice& choice);
juce::StringArray choiceLabels (const std::vector<services::InterfaceChoices::Choice>& choices);
/** "Entrada 1", with the channel's own name after " · " unless it only repeats the number. */
juce::StringArray inputLabels (const juce::StringArray& channelNames);
/** "Saidas 1/2", "Saidas 3/4", ... and "Saida n" for a last single channel; a two-channel device notes
    that its headphones get the same signal. */
juce::StringArray outputLabels (int outputChannels);
/** The channel a guitar most likely sits on: the first named for an instrument, else the second of exactly
    two, else the first; -1 without inputs. */
int guitarInputChannel (const juce::StringArray& channelNames);

/** "44,1k" ("44.1k" in English) within 1 Hz of 44100, else the rounded kHz and "k". */
juce::String rateCaption (double rate);
/** What the restart countdown shows of the time left: whole seconds rounded up, 1 once the deadline has
    passed, never more than 10. */
int countdownSeconds (std::int64_t remainingMs);
/** The countdown's target line: "48 kHz · buffer 128". */
juce::String restartTarget (double rate, int buffer);

/** Why the output is silent during a restart, and whether the sound comes back by itself after it. */
juce::String restartExplanation (bool outputCut);
/** The guitar's value line: "-14 dBFS · bom". */
juce::String guitarValueLine (double heldPeakDb, const juce::String& word);
/** The output's value line: "L -12 / R -inf dBFS · bom" in stereo, the louder side alone in mono. */
juce::String outputValueLine (bool mono, double heldLeftDb, double heldRightDb, const juce::String& word);

/** The rate card's subtitle: the restart's mute, and the latency while a device runs ("~9 ms"); no figure
    while none does. */
juce::String rateCardSubtitle (const services::AudioSession& session);
/** The footer's explanation of the output as it is now: while the interface is lost (ringing out on a device that
    still plays, or cut), once it is back awaiting Play, and otherwise how every start and loss begin. */
juce::String footerText (const services::AudioSession& session, bool outputCut);
/** The mute badge's words: "Saida muda" while the output is cut, "Saida ligada" while it is live. */
juce::String muteBadgeText (bool outputCut);

/** Rounded to the nearest integer, halves to even. */
int roundHalfEven (double value);
/** "-inf" at or below -99 dB, else the rounded decibels. */
juce::String dbText (double db);

extern const juce::String separator; // " · "
} // namespace ui::audioSetup
