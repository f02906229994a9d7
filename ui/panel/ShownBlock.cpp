#include "ui/panel/ShownBlock.h"

#include "rig/model/Rig.h"

namespace ui
{
namespace
{
/** The rig's own reference to a block of its grid, which a page keeps only weakly. */
std::shared_ptr<rig::Block> sharedOf (const rig::Rig& r, const rig::Block* block)
{
    for (const auto& path : r.slots)
        for (const auto& lane : path)
            for (const auto& slot : lane)
                if (slot.get() == block && block != nullptr)
                    return slot;
    return {};
}
} // namespace

ShownBlock::ShownBlock (const rig::Rig& r) : rig (r) {}

rig::Block* ShownBlock::show (int uid)
{
    forget();
    auto* found = rig.findBlock (uid);
    if (found == nullptr)
        return nullptr;
    shownUid = uid;
    shownRef = sharedOf (rig, found);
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
