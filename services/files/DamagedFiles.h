#pragma once

#include "rig/model/Report.h"

#include <juce_core/juce_core.h>

namespace services
{
/**
    Moves a file the program cannot take in (a settings file, a user default) out of its way: it is renamed to
    "<name>.damaged" beside itself ("<name>.damaged-2" and up when that is taken), never deleted, so the program
    can go on with defaults and the player still has it. Noted for the status line. Returns the new file, or
    an empty one when the rename failed (the file then stays where it was). Any thread.
*/
juce::File setAsideDamaged (const juce::File& file);

/** Keeps text that could not be read (a damaged value inside a settings file) in "<name>.damaged" beside
    `stem`, as `setAsideDamaged` names it, making `stem`'s folder when it is not there yet, and notes it for the
    status line. Returns the file written, or an empty one when it could not be written. */
juce::File keepDamagedText (const juce::File& stem, const juce::String& text);

/** One line per file set aside since the last call, saying where it went ("Arquivo danificado guardado como:"
    and its path); empty when there is none. Cheap when nothing was set aside. Message thread. */
rig::Report takeSetAsideNote();
} // namespace services
