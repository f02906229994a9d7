#pragma once

#include "rig/model/Block.h"
#include "rig/model/LoadMarks.h"

#include <functional>
#include <memory>

namespace rig
{
/** What a block-file load is given of the rig that asks for it. */
struct BlockFileLoadHost
{
    /** Starts a background thread; false when it cannot. */
    const std::function<bool (std::function<void()>)>& startThread;
    /** The rig's liveness token: a load that ends after the rig has gone reports nothing. */
    std::weak_ptr<bool> alive;
    /** On the message thread once the newest load has ended: what went wrong, empty on success. */
    std::function<void (const Report&)> finished;
    /** At once, when no thread could start. */
    std::function<void (const Report&)> refused;
    /** Where each load is marked while it reads its file; none: unmarked. */
    std::shared_ptr<LoadMarks> marks;
};

/**
    Loads a file into a block of the rig's grid on a background thread; the message thread then hears how it
    went. Loads of one block run one after the other and only the newest request's result counts; when it fails
    after an older request got in, the report names the file that plays now. Message thread.
*/
void startBlockFileLoad (std::shared_ptr<Block> held, const juce::File& file, const BlockFileLoadHost& host);

/**
    Finishes on a background thread what the block's last `prepare` left (`Block::finishPreparation`), as a file load
    arrives: the message thread then hears how it went through `host.finished`, unless the work stopped because
    nobody holds the block any more or the loads are closing. When no thread can start, the work is done here and
    now. Message thread.
*/
void startBlockPreparation (std::shared_ptr<Block> held, const BlockFileLoadHost& host);
} // namespace rig
