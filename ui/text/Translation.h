#pragma once

#include <juce_core/juce_core.h>

/**
    The interface's texts are written in the code as Portuguese without accents; these functions give them in
    the current interface language when they are shown. Message thread.
*/
namespace ui
{
/** The text in the current language when it is a key of the translation table (compared whole and exactly),
    else the text itself. */
juce::String tr (const juce::String& text);

/**
    Like `tr`, for names stored by players (a preset's, a scene's, a footswitch's): each line of a text with
    line feeds; a text ending in " +" and digits (its front translated, the number kept). Anything else comes
    back unchanged, so a name that reads like a message is never taken apart; messages travel as reports and
    are said by `reportText`. Texts of any length are safe: the rules run in loops.
*/
juce::String trAuto (const juce::String& text);

/** The text in capitals: a to z and the accented Latin-1 letters à to þ (not ÷); everything else, ß and ÿ
    among it, stays as it is. */
juce::String upper (const juce::String& text);

/** " · ", the dot that joins the parts of one line of text. */
const juce::String& separatorDot();
} // namespace ui
