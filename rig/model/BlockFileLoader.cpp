#include "rig/model/Rig.h"

#include <juce_events/juce_events.h>

namespace rig
{
void Rig::loadBlockFile (Block* block, const juce::File& file)
{
    std::shared_ptr<Block> held;
    for (const auto& path : slots)
        for (const auto& lane : path)
            for (const auto& occupant : lane)
                if (occupant != nullptr && occupant.get() == block)
                    held = occupant;
    if (held == nullptr)
        return;

    // Only the newest request of a block counts: if the player picks A and then B, B must win even when A
    // would finish last. Loads of one block run one at a time, and a superseded one is dropped.
    const int request = ++held->fileRequest;
    held->setRequestedFile (file);

    auto completion = [rig = this, token = std::weak_ptr<bool> (alive), weakBlock = std::weak_ptr<Block> (held),
                       request] (const juce::String& text) {
        if (token.expired())
            return;
        if (const auto loaded = weakBlock.lock(); loaded != nullptr && loaded->fileRequest.load() != request)
            return;
        rig->rebuild();
        if (rig->onStatus)
            rig->onStatus (text);
    };

    auto work = [held, file, request, completion]() mutable {
        bool current = false;
        juce::String text;
        {
            const std::lock_guard<std::mutex> oneAtATime (held->fileLoadMutex);
            current = held->fileRequest.load() == request;
            if (current)
                text = held->loadFile (file);
        }
        // Dropped when there is no message loop any more; the rig may be gone too, which the token tells.
        if (current)
            juce::MessageManager::callAsync ([completion, text] { completion (text); });
        held.reset();
    };

    if (! startThread (std::move (work)) && onStatus)
        onStatus ("Nao foi possivel iniciar o carregamento do arquivo.");
}
} // namespace rig
