#pragma once

#include <memory>

namespace rig
{
class Block;
class Rig;
} // namespace rig

namespace ui
{
/**
    Which block of the rig a panel page shows, held by its uid and by a weak reference: uids start again in
    every preset, so a block found under the uid that is not the one shown belongs to another rig and counts as
    gone. The panel, its menus and the editors they open ask it before they read or write a block. Message
    thread.
*/
class ShownBlock
{
public:
    explicit ShownBlock (const rig::Rig& rig);

    /** Shows the rig's block with that uid; null, and nothing shown, when the rig has none. */
    rig::Block* show (int uid);
    /** Shows no block. */
    void forget();

    /** The uid shown; -1 when no block is. */
    int uid() const { return shownUid; }
    /** The weak reference a menu or an editor keeps to tell the block shown from a successor under its uid. */
    std::weak_ptr<rig::Block> reference() const { return shownRef; }
    /** The block shown while it is still the rig's block under its uid; null otherwise. */
    rig::Block* block() const;
    /** The block `target` names while it is still in the rig under `targetUid`; null otherwise. */
    rig::Block* liveBlock (const std::weak_ptr<rig::Block>& target, int targetUid) const;

private:
    const rig::Rig& rig;
    int shownUid = -1;
    std::weak_ptr<rig::Block> shownRef;
};
} // namespace ui
