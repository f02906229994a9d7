#pragma once

#include "app/processor/StatusLine.h"
#include "rig/model/Rig.h"

namespace tv
{
/**
    Block presets: one block's knob settings kept in a file per name, one folder per block type, and the
    player's default for a type, "_padrao.json", which new blocks and the reset start from. Message thread.
*/
class BlockPresets
{
public:
    /** A type's block presets as a menu offers them. */
    struct Listing
    {
        juce::Array<juce::File> files; // by name, numbers by value, ignoring case; the default left out
        bool cut = false;               // the folder held more than `maxListed`, or more entries than are read
    };

    /** Enough for a menu the player can still read. */
    static constexpr int maxListed = 100;

    BlockPresets (rig::Rig& rig, StatusLine& status);

    /** The user folder's folder of block presets of that type. */
    static juce::File blockPresetFolder (const juce::String& typeId);
    /** The first `maxListed` presets of the type by name; a flooded folder is read only so far. */
    static Listing listBlockPresets (const juce::String& typeId);
    /** The rig's block-created callback: the player's default for the block's type, in all six scenes. */
    static void applyUserDefault (rig::Block& block);

    /** Empty on success, else the failure, which also goes to the status. */
    StatusText saveBlockPreset (int blockUid, const juce::String& name);
    /** Makes the block's settings the default of its type, and says so in the status. */
    void saveAsUserDefault (int blockUid);
    /** Empty on success (or when there is no such block), else the failure, which also goes to the status. */
    StatusText loadBlockPreset (int blockUid, const juce::File& file);
    /** The player's default of the block's type, or the factory values when `factory` or when there is none. */
    void resetBlockToDefault (int blockUid, bool factory);

private:
    rig::Rig& rig;
    StatusLine& status;
};
} // namespace tv
