#include "tests/rig/model/BusyRig.h"
#include "tests/rig/model/PlayingSnapshot.h"
#include "tests/rig/model/RigHarness.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST (RigAudioThread, SectionAllocatesNothing)
{
    testcat::RigHarness h (256);
    testcat::buildBusyRig (h.rig);

    for (int snapshot = 0; snapshot < 3; ++snapshot)
    {
        h.rig.rebuild(); // the message thread's work; every new snapshot is run armed from its first buffer
        testing_support::ScopedAllocationCounter counter;
        for (int step = 0; step < 300; ++step)
        {
            testcat::moveControls (h.rig, h.controls, step + snapshot * 300);
            if (step % 17 == 0)
                for (auto* block : testcat::playingSnapshot (h.rig).blocks())
                    block->setLiveOn (! block->isOn()); // crossfades in both directions
            const int n = 1 + (step * 37) % 700; // chunked past the block size
            h.run (n, 0.25f, -0.25f);
        }
        EXPECT_EQ (counter.count(), 0u) << "snapshot " << snapshot;
    }
}
