// A player's session, compressed: blocks added, replaced, moved and removed, knobs, scenes, footswitches,
// capture and response loads (some of them broken), presets saved and reopened, the saved state restored and
// re-prepares at other rates and buffer sizes, all while an audio thread plays at real-time pace. It runs for
// TARVOLEN_SOAK_SECONDS (a short stretch in the suite; an hour by hand) from the seed TARVOLEN_SOAK_SEED, and
// prints its figures.

#include "PacedAudioThread.h"

#include "app/presets/PresetLibrary.h"
#include "rig/model/BlockRegistry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <vector>

namespace
{
using testing_support::PacedAudioThread;

int environmentNumber (const char* name, int fallback)
{
    const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
    return text.isNotEmpty() ? text.getIntValue() : fallback;
}

/** The process's resident memory in kB, from /proc. */
long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

void letMessagesRun (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** What the player does, one random act at a time, and what went wrong when a preset came back. */
class PlayerSession
{
public:
    PlayerSession (BrevoxProcessor& processorToPlay, PacedAudioThread& audioThread, const juce::File& scratch,
                   unsigned seed)
        : processor (processorToPlay), audio (audioThread), random (seed)
    {
        const juce::File testdata (TARVOLEN_TESTDATA);
        for (auto name : { "feather", "lite", "standard-a", "standard-b" })
            captures.push_back (testdata.getChildFile ("nam").getChildFile (name).withFileExtension ("nam"));
        responses.push_back (testdata.getChildFile ("ir/room-stereo-48k-24bit.wav"));

        // Files that exist and fail: a preset keeps naming them, and they fail again when it is opened.
        const auto broken = scratch.getChildFile ("broken");
        broken.createDirectory();
        captures.push_back (broken.getChildFile ("cut short.nam"));
        captures.back().replaceWithText ("{\"version\": \"0.5.0\", \"architecture\": \"WaveNet\", \"con");
        responses.push_back (broken.getChildFile ("not a wave.wav"));
        responses.back().replaceWithText ("RIFF");

        for (const auto& type : rig::BlockRegistry::all())
            typeIds.add (type.id);
        presetFolder = tv::PresetLibrary::presetFolder();
        presetFolder.createDirectory();
    }

    void act()
    {
        switch (pick ({ 8, 4, 4, 4, 20, 6, 6, 4, 6, 5, 3, 1 }))
        {
            case 0: addBlock(); break;
            case 1: replaceBlock(); break;
            case 2: moveBlock(); break;
            case 3: removeBlock(); break;
            case 4: turnKnob(); break;
            case 5: changeScene(); break;
            case 6: pressFootswitch(); break;
            case 7: assignFootswitch(); break;
            case 8: loadFile(); break;
            case 9: savePreset(); break;
            case 10: reopenPreset(); break;
            default: reprepare(); break;
        }
        letMessagesRun (between (5, 120));
    }

    /** Reopens every preset saved and compares it once more, after the loads have had time to end. */
    void reopenEverySavedPreset()
    {
        for (const auto& [file, bytes] : saved)
            reopen (file, 1500);
    }

    std::map<juce::String, int> acts;
    int reopened = 0;
    juce::StringArray differences;

private:
    int between (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    float fraction() { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); }

    int pick (std::initializer_list<double> weights)
    {
        return std::discrete_distribution<int> (weights) (random);
    }

    rig::Cell anyCell() { return { between (0, 1), between (0, 1), between (0, 7) }; }

    rig::Rig& theRig() { return processor.parts().rig; }

    bool isEmpty (rig::Cell cell)
    {
        for (auto* block : theRig().allBlocks())
            if (theRig().cellOf (block) == cell)
                return false;
        return true;
    }

    rig::Block* anyBlock()
    {
        const auto blocks = theRig().allBlocks();
        return blocks.empty() ? nullptr : blocks[(size_t) between (0, (int) blocks.size() - 1)];
    }

    void count (const char* act) { ++acts[act]; }

    void addBlock()
    {
        const auto cell = anyCell();
        if (! isEmpty (cell))
            return;
        theRig().addBlock (cell, typeIds[between (0, typeIds.size() - 1)]);
        theRig().rebuild();
        count ("block added");
    }

    void replaceBlock()
    {
        if (auto* block = anyBlock())
        {
            theRig().replaceBlock (theRig().cellOf (block), typeIds[between (0, typeIds.size() - 1)]);
            theRig().rebuild();
            count ("block replaced");
        }
    }

    void moveBlock()
    {
        if (auto* block = anyBlock())
        {
            theRig().exchangeCells (theRig().cellOf (block), anyCell());
            count ("block moved");
        }
    }

    void removeBlock()
    {
        // A rig emptied by chance would play nothing worth checking: keep a few blocks in it.
        if (theRig().allBlocks().size() <= 3)
            return;
        if (auto* block = anyBlock())
        {
            theRig().removeBlock (theRig().cellOf (block));
            theRig().rebuild();
            count ("block removed");
        }
    }

    void turnKnob()
    {
        auto* block = anyBlock();
        if (block == nullptr || block->type().params.empty())
            return;
        const int index = between (0, (int) block->type().params.size() - 1);
        const auto& spec = block->type().params[(size_t) index];
        block->setLiveAndSceneValue (index, spec.min + fraction() * (spec.max - spec.min));
        count ("knob turned");
    }

    void changeScene()
    {
        processor.parts().footswitches.selectScene (between (0, rig::Block::numScenes - 1));
        count ("scene changed");
    }

    void pressFootswitch()
    {
        // Mostly stomp switches; now and then a scene or preset row, as a player switching foot modes would.
        const auto mode = (tv::Footswitches::FootMode) pick ({ 8, 1, 1 });
        processor.parts().footswitches.setFootMode (mode);
        const int row = between (0, 11);
        processor.parts().footswitches.pressFootswitch (row);
        letMessagesRun (between (0, 40));
        processor.parts().footswitches.releaseFootswitch (row);
        processor.parts().footswitches.setFootMode (tv::Footswitches::stomp);
        count ("footswitch pressed");
    }

    void assignFootswitch()
    {
        if (auto* block = anyBlock())
        {
            theRig().assignFootswitch (between (0, 7), block->uid());
            theRig().rebuild();
            count ("footswitch assigned");
        }
    }

    void loadFile()
    {
        const bool capture = between (0, 1) == 0;
        const auto typeId = capture ? rig::captureTypeId : juce::String ("ir");
        const auto& files = capture ? captures : responses;
        rig::Block* target = nullptr;
        for (auto* block : theRig().allBlocks())
            if (block->type().id == typeId)
                target = block;
        if (target == nullptr)
        {
            const auto cell = anyCell();
            if (! isEmpty (cell))
                return;
            target = theRig().addBlock (cell, typeId);
            theRig().rebuild();
        }
        if (target != nullptr)
        {
            theRig().loadBlockFile (target, files[(size_t) between (0, (int) files.size() - 1)]);
            count (capture ? "capture loaded" : "response loaded");
        }
    }

    void savePreset()
    {
        const auto file = presetFolder.getChildFile ("Soak " + juce::String (between (1, 6)) + ".json");
        // Saving over the preset being left while another takes over is refused, and the file stays as it was.
        if (const auto error = saveOnceInPlace (file); error.isNotEmpty() && error != "Nada salvo: o preset esta mudando.")
            differences.add ("save failed: " + error);
        saved[file.getFullPathName()] = bytesOf (file);
        count ("preset saved");
    }

    void reopenPreset()
    {
        if (saved.empty())
            return;
        auto entry = saved.begin();
        std::advance (entry, between (0, (int) saved.size() - 1));
        // Saved again at once or a little later: the files it names may still be loading either way.
        reopen (entry->first, between (0, 300));
        count ("preset reopened");

        // The host's way back: the saved state, restored as at start-up, must give the same state again.
        juce::MemoryBlock state, again;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        letMessagesRun (between (0, 100));
        processor.getStateInformation (again);
        if (again != state)
            differences.add ("restored state differs");
    }

    void reopen (const juce::String& path, int millisecondsBeforeSaving)
    {
        const juce::File file (path);
        if (const auto error = processor.parts().presets.loadPreset (file).portuguese(); error.isNotEmpty())
            differences.add ("open failed: " + error);
        letMessagesRun (millisecondsBeforeSaving);
        const int scene = theRig().currentScene();
        if ((int) std::lround (processor.parts().controls.rawScene()) != scene)
            differences.add (file.getFileName() + ": the scene parameter and the rig disagree");
        if (const auto error = saveOnceInPlace (file); error.isNotEmpty())
            differences.add (file.getFileName() + ": " + error);
        const auto bytes = bytesOf (file);
        if (bytes != saved[path])
            differences.add (file.getFileName() + " came back different:\n" + bytes.toString());
        saved[path] = bytes;
        ++reopened;
    }

    /** Saves into `file`; a save asked for while a preset change goes on is written once that preset has taken
        over, which this waits for. */
    juce::String saveOnceInPlace (const juce::File& file)
    {
        auto& presets = processor.parts().presets;
        if (const auto error = presets.savePreset (file).portuguese(); error.isNotEmpty())
            return error;
        for (int waited = 0; presets.waitingPresetName().isNotEmpty(); waited += 10)
        {
            if (waited > 120000)
                return "the preset change never ended";
            letMessagesRun (10);
        }
        return {};
    }

    void reprepare()
    {
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        const int sizes[] = { 32, 64, 128, 256, 512, 1024 };
        audio.reprepare (rates[between (0, 2)], sizes[between (0, 5)]);
        count ("re-prepared");
    }

    BrevoxProcessor& processor;
    PacedAudioThread& audio;
    std::mt19937 random;
    std::vector<juce::File> captures, responses;
    juce::StringArray typeIds;
    juce::File presetFolder;
    std::map<juce::String, juce::MemoryBlock> saved;
};

TEST (PlayerSoak, EveryReopenedPresetIsWhatWasSavedAndTheAudioStaysClean)
{
    const int seconds = environmentNumber ("TARVOLEN_SOAK_SECONDS", 20);
    const auto seed = (unsigned) environmentNumber ("TARVOLEN_SOAK_SEED", 1);
    testcat::TempFolder scratch ("soak");

    BrevoxProcessor processor;
    PacedAudioThread audio (processor, 48000.0, 64);
    PlayerSession player (processor, audio, scratch.folder, seed);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds (seconds);
    // Memory is read once the session is under way (every cache filled, every engine met once), then compared
    // with the end.
    const auto settled = start + std::chrono::seconds (seconds / 5);
    long settledMemory = -1, highestMemory = 0;
    // Resident memory at every tenth of the run, to tell a trend from a rig that is larger at one moment.
    std::vector<long> memoryByTenth;
    while (Clock::now() < end)
    {
        player.act();
        const auto now = Clock::now();
        if (settledMemory < 0 && now >= settled)
            settledMemory = residentKilobytes();
        if (settledMemory >= 0)
            highestMemory = std::max (highestMemory, residentKilobytes());
        if (now >= start + (end - start) * (int) (memoryByTenth.size() + 1) / 10)
            memoryByTenth.push_back (residentKilobytes() / 1024);
    }
    player.reopenEverySavedPreset();
    const auto figures = audio.figures();
    const long endMemory = residentKilobytes();

    std::cout << "soak: " << seconds << " s, seed " << seed << ", " << figures.buffers << " buffers ("
              << figures.late << " late), " << player.reopened << " presets reopened\n";
    for (const auto& [act, times] : player.acts)
        std::cout << "  " << act << ": " << times << "\n";
    std::cout << "  resident memory: " << settledMemory / 1024 << " MB after the first fifth, highest "
              << highestMemory / 1024 << " MB, " << endMemory / 1024 << " MB at the end\n  by tenths (MB):";
    for (const auto megabytes : memoryByTenth)
        std::cout << " " << megabytes;
    std::cout << "\n";

    EXPECT_TRUE (player.differences.isEmpty()) << player.differences.joinIntoString ("\n");
    EXPECT_EQ (figures.nonFiniteBuffers, 0);
    EXPECT_EQ (figures.heapCalls, 0u);
    EXPECT_GT (player.reopened, 0);
    // Flat memory: a long session may not grow by more than a loaded capture or two over its last four fifths.
    if (seconds >= 600)
    {
        EXPECT_LT (endMemory - settledMemory, 64 * 1024);
    }
}
} // namespace
