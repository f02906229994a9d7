#include "rig/model/BlockFileLoader.h"

#include "rig/model/LoadTexts.h"

#include <juce_events/juce_events.h>

namespace rig
{
void startBlockFileLoad (Rig& rig, Block* block, const juce::File& file)
{
    std::shared_ptr<Block> held;
    for (const auto& path : rig.slots)
        for (const auto& lane : path)
            for (const auto& occupant : lane)
                if (occupant != nullptr && occupant.get() == block)
                    held = occupant;
    if (held == nullptr)
        return;

    // Only the newest request of a block counts: if the player picks A and then B, B must win even when A
    // would finish last. Loads of one block run one at a time, and a superseded one is dropped.
    const int request = held->newFileRequest();
    held->setRequestedFile (file);
    const auto playingAtRequest = held->getLoadedFile();

    auto completion = [rig = &rig, token = std::weak_ptr<bool> (rig.alive), weakBlock = std::weak_ptr<Block> (held),
                       request] (const juce::String& text) {
        if (token.expired())
            return;
        if (const auto loaded = weakBlock.lock(); loaded != nullptr && ! loaded->isNewestFileRequest (request))
            return;
        rig->rebuild();
        if (rig->onStatus)
            rig->onStatus (text);
    };

    auto work = [held, file, request, playingAtRequest, completion]() mutable {
        juce::String text;
        const bool current = held->loadIfNewest (request, [&] {
            text = held->loadFile (file);
            held->settleFileRequest (request);
            // An older request that was already loading got in meanwhile, and its own report was dropped:
            // the player must not take the failure to mean that the file from before still plays.
            if (const auto playing = held->getLoadedFile();
                text.isNotEmpty() && playing != playingAtRequest && playing != juce::File())
                text << "\n" << loadTexts::nowPlaying << playing.getFileName();
        });
        // Dropped when there is no message loop any more; the rig may be gone too, which the token tells.
        if (current)
            juce::MessageManager::callAsync ([completion, text] { completion (text); });
        held.reset();
    };

    if (! rig.startThread (std::move (work)) && rig.onStatus)
        rig.onStatus (loadTexts::threadNotStarted);
}
} // namespace rig
