#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
/** What a capture file models; the values are also the capture block's "captype" choices and are stored. */
enum class NamKind : int
{
    unclassified = 0,
    amp = 1,
    ampWithCab = 2,
    pedal = 3
};

/**
    The kind of gear a .nam capture holds, from the "gear_type" in its metadata, without loading the model.
    Only the first 32 KB are searched; answers are remembered per path and modification time, so listing a
    folder again reads nothing. Never fails: anything unreadable or unknown is `unclassified`.
    Safe to call from several threads at once.
*/
NamKind namKindFromFile (const juce::File& file);
} // namespace rig
