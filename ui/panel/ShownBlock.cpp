/*
 * Remembers one block by uid and weak reference, and looks it up in the rig at each request
 * instead of keeping a raw pointer.
 */
#include "ui/panel/ShownBlock.h"

#include "rig/model/Rig.h"

namespace ui
{
ShownBlock::ShownBlock (const rig::Rig& r) : rig (r) {}

rig::Block* ShownBlock::show (int uid)
{
    // Forgetting first means a failed lookup does not leave the previous block shown.
    forget();
    auto* found = rig.findBlock (uid);
    if (found == nullptr)
        return nullptr;
    shownUid = uid;
    shownRef = rig.referenceAt (rig.cellOf (found));
    return found;
}

void ShownBlock::forget()
{
    shownUid = -1;
    shownRef.reset();
}

rig::Block* ShownBlock::block() const
{
    return shownUid < 0 ? nullptr : liveBlock (shownRef, shownUid);
}

rig::Block* ShownBlock::liveBlock (const std::weak_ptr<rig::Block>& target, int targetUid) const
{
    const auto held = target.lock();
    if (held == nullptr)
        return nullptr;
    auto* found = rig.findBlock (targetUid);
    return found == held.get() ? found : nullptr;
}
} // namespace ui
