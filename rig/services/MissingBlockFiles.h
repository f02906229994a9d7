#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
/**
    Points the block files a preset names at files of the same name under `searchRoot` when they are not
    where the preset says. A file is kept when its path is absolute and names an existing file; otherwise
    its bare name (after the last '/' or '\\') is looked for, ignoring case, among the files under the
    folder, but only when the name fits the block type's file wildcard. One walk serves every missing name,
    bounded and kept inside the folder (`walkFiles`). The preset's "file" entries are rewritten in place.
*/
void relinkMissingBlockFiles (const juce::var& preset, const juce::File& searchRoot);
} // namespace rig
