#pragma once

#include "rig/model/Report.h"

/**
    What the player is told while an earlier product's data folder that could not be moved is copied and taken
    over: sentences with the folders inside them, as reports the view translates while the paths stay as they
    are. Any thread.
*/
namespace services::userRootNotes
{
/** While the copy runs: how much of it is done, in percent. */
rig::Report copying (const juce::File& earlier, int percent);

/** The copy is whole: the next start takes it over. */
rig::Report copied (const juce::File& earlier);

/** The copy failed or was stopped; `cause` is the copy's own failure, empty when it has none. */
rig::Report copyFailed (const juce::File& earlier, const rig::Report& cause);

/** A whole copy could not be brought up to date and made the data folder `root` at the start; `cause` is the
    copy's own failure, empty when the copy went well and the folder could not be moved into place. */
rig::Report catchUpFailed (const juce::File& earlier, const juce::File& root, const rig::Report& cause);
} // namespace services::userRootNotes
