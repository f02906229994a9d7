/*
 * Steps the file state through requests by hand, with no loading thread. A request takes
 * newRequest for a number and request for the file; setLoaded or loadIfNewest then stands in for
 * the load, and settle with that number ends it.
 */
#include "rig/model/BlockFileState.h"

#include <gtest/gtest.h>

namespace
{
const juce::File fileThatPlays ("/captures/Clean.nam");
const juce::File fileAskedFor ("/captures/Lead.nam");

TEST (BlockFileState, ASaveNamesThePlayersNewestChoiceUntilItPlaysOrFailsOverAnotherFile)
{
    struct Case
    {
        const char* name;
        juce::File loadedBefore;
        bool settled;
        juce::File loadedAfter;
        juce::File saved;
        // Narrower than pending: with Clean.nam loaded and Lead.nam unsettled, a load is pending
        // but the state is not awaiting.
        bool awaiting;
    };
    const Case cases[] = {
        { "first file still loading", {}, false, {}, fileAskedFor, true },
        { "first file failed", {}, true, {}, fileAskedFor, false },
        { "first file in", {}, true, fileAskedFor, fileAskedFor, false },
        { "another file still loading", fileThatPlays, false, fileThatPlays, fileAskedFor, false },
        { "another file failed: the old one plays on", fileThatPlays, true, fileThatPlays, fileThatPlays, false },
        { "another file in", fileThatPlays, true, fileAskedFor, fileAskedFor, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig::BlockFileState files;
        files.setLoaded (c.loadedBefore);
        const int request = files.newRequest();
        files.request (fileAskedFor, true);
        EXPECT_TRUE (files.isPending());
        if (c.settled)
        {
            // A failure is a settled request whose loaded file did not change: saved() then gives
            // Clean.nam if that was loaded, but still Lead.nam if nothing was.
            files.setLoaded (c.loadedAfter);
            files.settle (request);
        }
        EXPECT_EQ (files.saved(), c.saved);
        EXPECT_EQ (files.isAwaiting(), c.awaiting);
        EXPECT_EQ (files.isPending(), ! c.settled);
        // Holds after a failure too, even where saved() has gone back to the older file.
        EXPECT_EQ (files.requested(), fileAskedFor);
    }
}

TEST (BlockFileState, AnOlderRequestNeitherLoadsNorSettles)
{
    rig::BlockFileState files;
    const int first = files.newRequest();
    files.request (fileThatPlays, true);
    const int second = files.newRequest();
    files.request (fileAskedFor, true);

    EXPECT_FALSE (files.isNewest (first));
    EXPECT_TRUE (files.isNewest (second));
    bool ran = false;
    EXPECT_FALSE (files.loadIfNewest (first, [&] { ran = true; }));
    EXPECT_FALSE (ran);
    // Settling a superseded number must change nothing, or the state would stop waiting while the
    // second load still runs.
    files.settle (first);
    EXPECT_TRUE (files.isPending()) << "the newest load is still on its way";
    EXPECT_TRUE (files.isAwaiting());

    EXPECT_TRUE (files.loadIfNewest (second, [&] { ran = true; }));
    EXPECT_TRUE (ran);
    files.settle (second);
    EXPECT_FALSE (files.isPending());
    EXPECT_FALSE (files.isAwaiting());
}
} // namespace
