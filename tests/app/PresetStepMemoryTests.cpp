// A player steps through presets of captures and responses for an evening: once every preset has been visited, the
// memory the process holds must stay near that figure however many steps follow. Each visit reads a preset into a
// rig of its own, loads its files on that rig's threads and frees the blocks it replaces; whatever a step keeps
// (a staged rig, a played-out snapshot, a heap the allocator never gives back) adds up over the steps.
#include "ResidentMemory.h"
#include "UserFolderFixture.h"

#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
/** The processor's audio thread, as fast as it goes with a pause between buffers: presets hand over, and the blocks
    they leave are freed, only once it has played their fades out. */
struct BusyAudioThread
{
    explicit BusyAudioThread (BrevoxProcessor& processor) : p (processor) { audio = std::thread ([this] { play(); }); }
    ~BusyAudioThread()
    {
        running = false;
        audio.join();
    }

    void play()
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    BrevoxProcessor& p;
    std::atomic<bool> running { true };
    std::thread audio;
};

/** One preset for each capture of the test data, each with that capture and the room's response, played. */
struct PresetStepMemory : testing_support::UserFolderTest
{
    PresetStepMemory()
    {
        const juce::File data (TARVOLEN_TESTDATA);
        const auto response = data.getChildFile ("ir/room-stereo-48k-24bit.wav").getFullPathName();
        for (const juce::String capture : { "feather", "lite", "standard-a", "standard-b", "wide-20", "wide-24" })
            writePreset (capture + ".json",
                         "{\"name\": \"" + capture + "\", \"paths\": [{\"blocks\": [{\"type\": \"nam\", \"col\": 0, \"file\": \""
                             + data.getChildFile ("nam/" + capture + ".nam").getFullPathName()
                             + "\"}, {\"type\": \"ir\", \"col\": 1, \"file\": \"" + response + "\"}]}, {\"blocks\": []}]}");
        p.parts().presets.rereadPresetList();
    }

    /** Steps to the next preset and waits until it plays with its files in. */
    bool step()
    {
        const auto before = p.parts().rig.getName();
        p.parts().presets.stepPreset (1);
        return testcat::pumpUntil ([&] {
            if (p.parts().rig.getName() == before || p.parts().presets.waitingPresetName().isNotEmpty())
                return false;
            for (const auto* block : p.parts().rig.allBlocks())
                if (block->getLoadedFile() == juce::File())
                    return false;
            return true;
        }, 60000);
    }

    const bool prepared = (p.prepareToPlay (48000.0, 128), true);
    BusyAudioThread audio { p };
};

// Twenty rounds of the six presets by default (TARVOLEN_PRESET_STEPS=400 by hand for an evening's worth), read on
// the same preset as the first round ended: the process may grow by no more than 64 MB over 400 steps, an eighth
// of a megabyte a step, and a step that keeps what it read (a capture and a 3 s response, a few MB) fails at once.
TEST_F (PresetStepMemory, ManyStepsHoldAboutWhatTheFirstRoundHeld)
{
#if defined(TARVOLEN_SANITIZER_ALLOCATOR)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory by design";
#endif
    const int presets = p.parts().presets.getPresetList().size();
    ASSERT_EQ (presets, 6);
    for (int i = 0; i < presets; ++i)
        ASSERT_TRUE (step()) << "step " << i << " of the first round never played";
    const double firstRound = testing_support::residentMiB();

    const char* asked = std::getenv ("TARVOLEN_PRESET_STEPS");
    const int rounds = std::max (1, (asked != nullptr ? std::atoi (asked) : 120) / presets);
    const int steps = rounds * presets;
    for (int i = 0; i < steps; ++i)
        ASSERT_TRUE (step()) << "step " << i << " never played";

    const double after = testing_support::residentMiB();
    std::cout << "resident " << firstRound << " MiB after the first round, " << after << " MiB after " << steps
              << " steps more\n";
    EXPECT_LE (after - firstRound, 64.0 * steps / 400.0)
        << "resident " << firstRound << " MiB after the first round, " << after << " MiB after " << steps << " steps more";
}
} // namespace
