#include "ProcessorHarness.h"
#include "rig/model/RigRuntime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
using testing_support::ProcessorHarness;
using testing_support::assignControls;

/** Spins until `done` holds; false once a minute has gone by without it, so that a wait on the audio thread
    fails with its message instead of hanging until the suite's timeout, however slowly a loaded machine runs. */
bool spinUntil (const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/** Stops and joins an audio thread when the test leaves, whether by its end or by a failed assertion. */
struct StopsWhenLeft
{
    std::atomic<bool>& running;
    std::thread& thread;
    ~StopsWhenLeft()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
};

// The message thread edits and rebuilds the rig while the audio thread runs; ThreadSanitizer watches.
TEST (ProcessorAudioThread, MessageThreadRebuildsWhileAudioRuns)
{
    ProcessorHarness h (128);
    assignControls (h);
    std::atomic<bool> running { true };
    std::atomic<int> buffers { 0 };
    std::atomic<int> nonFinite { 0 };
    // The range of the latest buffer, published after it is finished.
    std::atomic<float> lowest { 0.0f }, highest { 0.0f };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        auto* snapshot = h.processor->parts().parameters.getRawParameterValue ("snapshot");
        auto* footswitch = h.processor->parts().parameters.getRawParameterValue ("fs1");
        auto* pedal = h.processor->parts().parameters.getRawParameterValue ("exp1");
        for (int b = 0; running.load(); ++b)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f, 128);
            if (b % 7 == 0)
                *snapshot = (float) (b % 6);
            if (b % 5 == 0)
                *footswitch = (b / 5) % 2 == 0 ? 0.0f : 1.0f;
            *pedal = (float) (b % 10) / 10.0f;
            h.processor->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        nonFinite.fetch_add (1);
            const auto range = buffer.findMinMax (0, 0, 128).getUnionWith (buffer.findMinMax (1, 0, 128));
            lowest.store (range.getStart());
            highest.store (range.getEnd());
            buffers.fetch_add (1);
        }
    });
    const StopsWhenLeft stops { running, audio };

    auto& r = h.processor->parts().rig;
    const char* types[] = { "comp_fet", "dly_tape", "eq_10", "rev_room" };
    for (int i = 0; i < 200; ++i)
    {
        r.addBlock ({ 0, i % 2, 2 + i % 4 }, types[i % 4]);
        if (i % 3 == 0)
            r.removeBlock ({ 0, (i + 1) % 2, 2 + (i + 1) % 4 });
        if (i % 5 == 0)
            r.assignFootswitch (1 + i % 3, r.allBlocks().back()->uid());
        r.ioSettings().gateThreshold.set ((float) (-70 + i % 30));
        r.ioSettings().outWidth.set ((float) (i % 200));
        if (i % 20 == 0)
            h.processor->parts().presets.restore (h.processor->parts().presets.presetJson(), {});
        if (i % 50 == 0)
            h.processor->parts().presets.buildStarterRig();
    }
    ASSERT_TRUE (spinUntil ([&] { return buffers.load() >= 50; })) << "the audio thread played " << buffers.load() << " buffers";

    // An empty rig with every setting at its start value: the input comes out unchanged once it plays. A preset
    // change of the loop may still be handing over, however far behind a loaded machine leaves the audio thread:
    // the empty rig then plays once the old sound has faded out, and whole once it has faded in.
    r.clear ("end");
    ASSERT_TRUE (spinUntil ([&] { return r.querySnapshot ([] (const rig::RigRuntime& playing) { return playing.blocks().empty(); }); }))
        << "the empty rig never played";
    const int fadedIn = buffers.load() + (int) std::ceil (rig::RigSection::handoverFadeSeconds * ProcessorHarness::rate / 128.0) + 1;
    ASSERT_TRUE (spinUntil ([&] { return buffers.load() > fadedIn; })) << "the audio thread stopped";
    EXPECT_NEAR (lowest.load(), 0.1f, 1e-6f);
    EXPECT_NEAR (highest.load(), 0.1f, 1e-6f);
    running = false;
    audio.join();
    EXPECT_EQ (nonFinite.load(), 0);
}

/**
    A processor whose audio thread plays buffer after buffer until the fixture ends. After each buffer it looks at the
    drive the rig played ("od_wanderer") and counts the buffers in which a drive other than `previous` played
    anything but scene A's state: off with drive 1.5.
*/
struct PlayingProcessor
{
    ProcessorHarness h { 128 };
    std::atomic<bool> running { true };
    std::atomic<int> buffers { 0 };
    std::atomic<rig::Block*> previous { nullptr };
    std::atomic<rig::Block*> played { nullptr };
    std::atomic<int> otherScene { 0 };
    std::thread audio { [this] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            h.processor->processBlock (buffer, midi);
            watchTheDrive();
            buffers.fetch_add (1);
        }
    } };

    ~PlayingProcessor()
    {
        running = false;
        audio.join();
    }

    /** Returns once the audio thread has started and finished a few more buffers; false when it stopped. */
    [[nodiscard]] bool letBuffersPass()
    {
        const int until = buffers.load() + 3;
        return spinUntil ([this, until] { return buffers.load() >= until; });
    }

private:
    void watchTheDrive()
    {
        h.processor->parts().rig.querySnapshot ([this] (const rig::RigRuntime& playing) {
            for (auto* block : playing.blocks())
            {
                if (block->type().id != "od_wanderer")
                    continue;
                played = block;
                const auto* before = previous.load();
                if (before != nullptr && block != before
                    && (block->isOn() || block->value (block->type().paramIndex ("drive1")) != 1.5f))
                    otherScene.fetch_add (1);
            }
        });
    }
};

// A drive that is off with drive 1.5 in scene A and on with drive 5 in scene B, saved in scene A. Opened again
// from scene B, 300 times while the audio thread runs, it must come up in A every time: the rig's scene, the
// "snapshot" parameter and the block's values and on state all A's, and no buffer may play the reopened drive in
// B, however the audio thread's buffers fall between reading the preset and naming its scene.
TEST (ProcessorAudioThread, ReopenedPresetPlaysAndShowsItsSavedScene)
{
    struct Reopen
    {
        const char* name;
        std::function<void (BrevoxProcessor&)> save, reopen;
    };
    juce::MemoryBlock state;
    const auto presetFile = juce::File::createTempFile (".json");
    const Reopen reopens[] = {
        { "preset file", [&] (BrevoxProcessor& p) { ASSERT_TRUE (p.parts().presets.savePreset (presetFile).isEmpty()); },
          [&] (BrevoxProcessor& p) { p.parts().presets.loadPreset (presetFile); } },
        { "saved state", [&] (BrevoxProcessor& p) { p.getStateInformation (state); },
          [&] (BrevoxProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); } },
    };
    for (const auto& c : reopens)
    {
        SCOPED_TRACE (c.name);
        PlayingProcessor play;
        auto& processor = *play.h.processor;
        play.h.emptyRig();
        auto* drive = processor.parts().rig.addBlock ({ 0, 0, 0 }, "od_wanderer");
        const int driveIndex = drive->type().paramIndex ("drive1");
        ASSERT_GE (driveIndex, 0);
        drive->setSceneValue (0, driveIndex, 1.5f);
        drive->setSceneOn (0, false);
        drive->setSceneValue (1, driveIndex, 5.0f);
        drive->setSceneOn (1, true);
        processor.parts().controls.selectScene (1);
        ASSERT_TRUE (play.letBuffersPass());
        processor.parts().controls.selectScene (0);
        ASSERT_TRUE (play.letBuffersPass());
        c.save (processor);

        int wrong = 0;
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            // The drive that plays now is the one the reopen replaces; it may play B.
            auto* current = play.h.blockOfType ("od_wanderer");
            ASSERT_TRUE (spinUntil ([&] { return play.played.load() == current; })) << "the drive never played";
            play.previous = current;
            processor.parts().controls.selectScene (1);
            ASSERT_TRUE (spinUntil ([&] { return processor.parts().rig.currentScene() == 1; })) << "scene B never played";
            c.reopen (processor);
            ASSERT_TRUE (play.letBuffersPass());

            auto* reopened = play.h.blockOfType ("od_wanderer");
            ASSERT_NE (reopened, nullptr);
            const bool inSceneA = processor.parts().rig.currentScene() == 0 && processor.parts().controls.rawScene() == 0.0f
                               && reopened->value (driveIndex) == 1.5f && ! reopened->isOn();
            if (! inSceneA)
                ++wrong;
        }
        EXPECT_EQ (wrong, 0);
        EXPECT_EQ (play.otherScene.load(), 0) << "buffers that played the reopened drive in scene B";
    }
    presetFile.deleteFile();
}
} // namespace
