#include "rig/model/BlockFileLoader.h"

#include "nam/stop_question.h"
#include "rig/model/LoadTexts.h"

#include <juce_events/juce_events.h>

namespace rig
{
void startBlockFileLoad (std::shared_ptr<Block> held, const juce::File& file, const BlockFileLoadHost& host)
{
    // Only the newest request of a block counts: if the player picks A and then B, B must win even when A
    // would finish last. Loads of one block run one at a time, and a superseded one is dropped.
    const int request = held->newFileRequest();
    held->setRequestedFile (file);
    const auto playingAtRequest = held->getLoadedFile();

    auto completion = [finished = host.finished, token = host.alive, weakBlock = std::weak_ptr<Block> (held),
                       request] (const Report& report) {
        if (token.expired())
            return;
        if (const auto loaded = weakBlock.lock(); loaded != nullptr && ! loaded->isNewestFileRequest (request))
            return;
        finished (report);
    };

    auto work = [held, file, request, playingAtRequest, completion, marks = host.marks]() mutable {
        // Once this load alone holds the block, the preset or the cell it was for has been left: the parse gives
        // up at its next stage and lets its memory go, instead of finishing a file nobody will hear.
        const nam::StopQuestion::InForce abandoned ([&held] { return held.use_count() == 1; });
        Report report;
        const bool current = held->loadIfNewest (request, [&] {
            if (nam::StopQuestion::inForce().stopRequested())
                return;
            const int takenBefore = held->filesTaken();
            {
                // A decoder that kills the program here leaves the mark for the next start to find.
                const LoadMarks::Scoped marked (marks.get(), file);
                report = held->loadFile (file);
            }
            // A file that went in may bring news (a capture played uncalibrated); one that did not is named with
            // why, since the block may go on playing another file under its own name.
            const bool took = held->filesTaken() != takenBefore;
            if (! took && ! report.isEmpty())
                report = Report::filled (loadTexts::fileNotLoaded, { Report::asItIs (file.getFileName()), report });
            // A load stopped because the program ends, or because its block is gone, failed for no file's fault.
            held->settleFileRequest (request, took || nam::StopQuestion::inForce().stopRequested() ? Report() : report);
            // An older request that was already loading got in meanwhile, and its own report was dropped:
            // the player must not take the failure to mean that the file from before still plays.
            if (const auto playing = held->getLoadedFile();
                ! report.isEmpty() && playing != playingAtRequest && playing != juce::File())
                report = report.followedBy (Report::of (loadTexts::nowPlaying, playing.getFileName()));
        });
        // Dropped when there is no message loop any more; the rig may be gone too, which the token tells. A load
        // that stopped has nothing to tell, and nobody to tell it to.
        if (current && ! nam::StopQuestion::inForce().stopRequested())
            juce::MessageManager::callAsync ([completion, report] { completion (report); });
        held.reset();
    };

    if (! host.startThread (std::move (work)))
    {
        // Nothing will load: the block must not wait for the file in silence.
        held->settleFileRequest (request);
        host.refused (Report::of (loadTexts::threadNotStarted));
    }
}

void startBlockPreparation (std::shared_ptr<Block> held, const BlockFileLoadHost& host)
{
    auto completion = [finished = host.finished, token = host.alive] (const Report& report) {
        if (! token.expired())
            finished (report);
    };
    auto work = [held, completion, marks = host.marks]() mutable {
        const nam::StopQuestion::InForce abandoned ([&held] { return held.use_count() == 1; });
        // Finishing may read the block's file again, which may have been replaced since it loaded.
        const LoadMarks::Scoped marked (marks.get(), held->getLoadedFile());
        const auto report = held->finishPreparation();
        if (! nam::StopQuestion::inForce().stopRequested())
            juce::MessageManager::callAsync ([completion, report] { completion (report); });
        held.reset();
    };
    if (! host.startThread (std::move (work)))
    {
        // The block must not stay silent for want of a thread: the work is slow, but sound.
        completion (held->finishPreparation());
    }
}
} // namespace rig
