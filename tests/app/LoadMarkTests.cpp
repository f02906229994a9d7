// A file whose load killed the program (a decoder that crashed on it) must not kill every start after it: each
// load is marked beside the settings while it reads its file, and a start that finds the mark of a program that
// died leaves that file unloaded, says so, and lets the player load it by hand.
#include "ProcessorHarness.h"
#include "UserFolderFixture.h"

#include "rig/model/BlockRegistry.h"
#include "rig/model/LoadMarks.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using LoadMarks = testing_support::UserFolderTest;

juce::File settingsFolder()
{
    return services::appSettings().getFile().getParentDirectory();
}

/** The marks on disk: each mark's text by its file's name. */
std::map<juce::String, juce::String> marksOnDisk()
{
    std::map<juce::String, juce::String> marks;
    for (const auto& file : settingsFolder().findChildFiles (juce::File::findFiles, false, "carregando-*"))
        marks[file.getFileName()] = file.loadFileAsString();
    return marks;
}

/** A process id no program holds any more: a child that has ended and been reaped. */
int endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return (int) child;
}

/** A response block that only notes the marks on disk while it loads, then ends well or not as asked. */
class MarkWatchingBlock : public rig::Block
{
public:
    MarkWatchingBlock() : rig::Block (*rig::BlockRegistry::find ("ir")) {}
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, int, const rig::ProcessInfo&) override {}
    rig::Report loadFile (const juce::File& file) override
    {
        marksWhileLoading = marksOnDisk();
        return file.getFileName().contains ("fail") ? rig::Report::of ("Falha") : rig::Report();
    }

    std::map<juce::String, juce::String> marksWhileLoading;
};

/** The saved state of a rig whose response block names `response`. */
juce::MemoryBlock stateNaming (const juce::File& response)
{
    const auto rigJson = R"({"name": "Restored", "paths": [{"blocks": [{"type": "ir", "col": 0, "file": )"
                         + juce::JSON::toString (response.getFullPathName()) + "}]}]}";
    juce::XmlElement state ("BrevoxState");
    state.setAttribute ("rig", rigJson);
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (state, data);
    return data;
}

rig::Block* responseBlock (BrevoxProcessor& processor)
{
    return processor.parts().rig.blockAt ({ 0, 0, 0 });
}

bool presetWaits (BrevoxProcessor& processor)
{
    return processor.parts().presets.waitingPresetName().isNotEmpty();
}

TEST_F (LoadMarks, ALoadIsMarkedBesideTheSettingsWhileItReadsItsFileAndUnmarkedWhenItEnds)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("LoadMarks-marked");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto* name : { "room.wav", "fail.wav" })
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile (name);
        auto block = std::make_shared<MarkWatchingBlock>();
        auto& rig = p.parts().rig;
        ASSERT_NE (rig.placeBlock ({ 0, 1, 7 }, block), nullptr);
        rig.loadBlockFile (block.get(), file);
        ASSERT_TRUE (testcat::pumpUntil ([&] { return ! block->isFileLoadPending(); }, 30000));

        ASSERT_EQ (block->marksWhileLoading.size(), 1u);
        EXPECT_TRUE (block->marksWhileLoading.begin()->second.contains (file.getFullPathName()));
        EXPECT_TRUE (marksOnDisk().empty()) << "ended, well or not: unmarked";
        rig.removeBlock ({ 0, 1, 7 });
    }
    folder.deleteRecursively();
}

// The program died in a load, at a start restoring the file or at a preset change to it: the mark that load left is
// what the next start finds.
TEST_F (LoadMarks, AFileThatWasLoadingWhenTheProgramDiedIsSetAsideForTheNextStartAndLoadsByHand)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("LoadMarks-crash");
    ASSERT_TRUE (folder.createDirectory());
    const auto response = testing_support::trimmedResponse (testing_support::roomResponse(), 0.2, folder.getChildFile ("room.wav"));
    const auto told = response.getFullPathName() + " estava sendo carregado quando o Tarvolen fechou inesperadamente; nao foi carregado de novo";

    // What the dying program's load left on disk, under the name of a process that no longer runs.
    auto dying = std::make_shared<MarkWatchingBlock>();
    ASSERT_NE (p.parts().rig.placeBlock ({ 1, 1, 7 }, dying), nullptr);
    p.parts().rig.loadBlockFile (dying.get(), response);
    ASSERT_TRUE (testcat::pumpUntil ([&] { return ! dying->isFileLoadPending(); }, 30000));
    ASSERT_EQ (dying->marksWhileLoading.size(), 1u);
    const auto leftBehind = dying->marksWhileLoading.begin()->second;

    struct Case
    {
        const char* name;
        bool diedInTheLoad; // else the mark is a program's that still runs, whose loads are no crash
        bool restoredAtStart; // else a preset stepped to names the file
    };
    const Case cases[] = {
        { "died, the file restored at start", true, true },
        { "died, the file in a preset stepped to", true, false },
        { "still running, the file restored at start", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto mark = settingsFolder().getChildFile ("carregando-" + juce::String (c.diedInTheLoad ? endedProcess() : 1) + "-1.txt");
        ASSERT_TRUE (mark.replaceWithText (leftBehind));

        BrevoxProcessor next;
        EXPECT_EQ (mark.exists(), ! c.diedInTheLoad) << "a dead program's mark is read once, by the start that found it";
        const auto state = stateNaming (response);
        if (c.restoredAtStart)
            next.setStateInformation (state.getData(), (int) state.getSize());
        else
            ASSERT_TRUE (next.parts().presets.loadPreset (writePreset ("Crash.json", juce::AudioProcessor::getXmlFromBinary (
                state.getData(), (int) state.getSize())->getStringAttribute ("rig"))).isEmpty());
        ASSERT_TRUE (testcat::pumpUntil ([&] { return ! presetWaits (next); }, 30000));

        auto* block = responseBlock (next);
        ASSERT_NE (block, nullptr);
        if (! c.diedInTheLoad)
        {
            EXPECT_EQ (block->getLoadedFile(), response);
            EXPECT_TRUE (next.parts().status.text().isEmpty());
            mark.deleteFile();
            continue;
        }
        EXPECT_EQ (block->getLoadedFile(), juce::File()) << "not loaded again";
        EXPECT_EQ (next.parts().status.text(), told);
        EXPECT_EQ (block->fileProblem().portuguese(), told);
        // Nothing the player chose is lost: the state saved now still names the file.
        juce::MemoryBlock saved;
        next.getStateInformation (saved);
        EXPECT_TRUE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())
                         ->getStringAttribute ("rig").contains (juce::JSON::toString (response.getFullPathName())));

        next.parts().rig.loadBlockFile (block, response);
        ASSERT_TRUE (testcat::pumpUntil ([&] { return block->getLoadedFile() == response; }, 30000)) << "loaded by hand";
        EXPECT_TRUE (block->fileProblem().isEmpty());
    }
    p.parts().rig.removeBlock ({ 1, 1, 7 });
    folder.deleteRecursively();
}
} // namespace
