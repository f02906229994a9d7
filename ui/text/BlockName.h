#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
class Block;
} // namespace rig

namespace ui
{
/** The block's name as every screen shows it (`rig::Block::displayName`) in the interface language; a file's
    name is the player's own and stays as it is. Message thread. */
juce::String blockName (const rig::Block& block);
/** What stands in for a name while the files behind it load: "carregando...", translated. */
juce::String loadingName();
} // namespace ui
