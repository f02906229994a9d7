/*
 * Gives the names shown for blocks, using `tr` only when the block has no file label.
 */
#include "ui/text/BlockName.h"

#include "rig/model/Block.h"
#include "ui/text/Translation.h"

namespace ui
{
juce::String blockName (const rig::Block& block)
{
    const auto name = block.displayName();
    return block.getFileLabel().isNotEmpty() ? name : tr (name);
}

juce::String loadingName()
{
    return tr ("carregando") + "...";
}
} // namespace ui
