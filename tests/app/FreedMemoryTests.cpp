// A large capture costs its load several times the capture's own size in pieces freed on the load thread, into that
// thread's heap, where glibc keeps them for the thread's next allocations. Once the block that held the capture goes,
// that memory must go back to the system within seconds, not stay resident for the program's life.
#include "ResidentMemory.h"
#include "UserFolderFixture.h"

#include "rig/model/BlockRegistry.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
/** A Linear capture of `taps` full-precision weights: about 20 bytes of text a tap. */
juce::File linearCapture (const juce::File& file, int taps)
{
    std::ofstream out (file.getFullPathName().toStdString());
    out << R"({"version": "0.5.4", "architecture": "Linear", "config": {"receptive_field": )" << taps
        << R"(, "bias": false}, "weights": [)";
    juce::Random random (3);
    char number[40];
    for (int i = 0; i < taps; ++i)
    {
        std::snprintf (number, sizeof number, "%s%.17g", i > 0 ? ", " : "", (random.nextDouble() - 0.5) * 1e-3 / (1.0 + i));
        out << number;
    }
    out << "]}";
    return file;
}

using FreedMemory = testing_support::UserFolderTest;

TEST_F (FreedMemory, ALargeCapturesLoadIsGivenBackWithinSecondsOfItsBlocksGoing)
{
#if defined(TARVOLEN_SANITIZER_ALLOCATOR)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory by design";
#endif
    const testcat::TempFolder folder ("freed-memory");
    const auto file = linearCapture (folder.folder.getChildFile ("linear-1M.nam"), 1'000'000);
    auto& rig = p.parts().rig;
    p.prepareToPlay (48000.0, 128);
    const rig::Cell cell { 0, 0, 0 };
    const double before = testing_support::residentMiB();
    auto* block = rig.placeBlock (cell, rig::BlockRegistry::find ("nam")->create());
    ASSERT_NE (block, nullptr);
    rig.loadBlockFile (block, file);
    ASSERT_TRUE (testcat::pumpUntil ([&] { return ! block->isFileLoadPending(); }, 30000));
    ASSERT_EQ (block->getLoadedFile(), file) << block->fileProblem().portuguese();
    ASSERT_GT (testing_support::residentMiB() - before, 20.0) << "the load cost too little to tell memory given back";

    rig.removeBlock (cell);
    constexpr double aFewMiB = 6.0;
    double after = testing_support::residentMiB();
    testcat::pumpUntil ([&] { return (after = testing_support::residentMiB()) - before <= aFewMiB; }, 5000);
    EXPECT_LE (after - before, aFewMiB) << "resident " << before << " MiB before the load, " << after
                                         << " MiB 5 s after its block went";
}
} // namespace
