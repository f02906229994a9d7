// A file whose load killed the program (a decoder that crashed on it) must not kill every start after it: each
// load is marked beside the settings while it reads its file, and a start that finds the mark of a program that
// died leaves that file unloaded, says so, and lets the player load it by hand.
#include "ProcessorHarness.h"
#include "UserFolderFixture.h"

#include "rig/model/BlockRegistry.h"
#include "rig/model/LoadMarks.h"
#include "rig/model/RunningProcess.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using LoadMarks = testing_support::UserFolderTest;

juce::File settingsFolder()
{
    return services::appSettings().getFile().getParentDirectory();
}

/** The marks on disk in `folder`: each mark's text by its file's name. */
std::map<juce::String, juce::String> marksOnDisk (const juce::File& folder = settingsFolder())
{
    std::map<juce::String, juce::String> marks;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "carregando-*"))
        marks[file.getFileName()] = file.loadFileAsString();
    return marks;
}

/** A child that has ended: its id and start, read while it waited for its end to be taken. It is left a zombie
    (which `kill (pid, 0)` still finds) until `reap`. */
struct EndedChild
{
    EndedChild()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit (0);
        siginfo_t ended {};
        ::waitid (P_PID, (id_t) child, &ended, WEXITED | WNOWAIT);
        process = rig::RunningProcess::of ((int) child);
    }
    ~EndedChild() { reap(); }
    void reap()
    {
        if (! reaped)
            ::waitpid ((pid_t) process.pid, nullptr, 0);
        reaped = true;
    }

    rig::RunningProcess process;
    bool reaped = false;
};

/** A response block that only notes the marks on disk in `watched` while it loads its file, or reads it again at a
    new rate, then ends well or not as asked; a file named "stuck" holds its load until `release`. */
class MarkWatchingBlock : public rig::Block
{
public:
    explicit MarkWatchingBlock (const juce::File& folder = settingsFolder())
        : rig::Block (*rig::BlockRegistry::find ("ir")), watched (folder)
    {
    }
    void prepare (double sampleRate, int) override
    {
        // A capture built for another rate is built again on the load threads, from its file.
        rateChanged = preparedRate != 0.0 && sampleRate != preparedRate && getLoadedFile() != juce::File();
        preparedRate = sampleRate;
    }
    bool preparationLeft() const override { return rateChanged; }
    rig::Report finishPreparation() override
    {
        marksWhileReReading = marksOnDisk (watched);
        rateChanged = false;
        return {};
    }
    void process (juce::AudioBuffer<float>&, int, const rig::ProcessInfo&) override {}
    rig::Report loadFile (const juce::File& file) override
    {
        marksWhileLoading = marksOnDisk (watched);
        loading = true;
        while (file.getFileName().contains ("stuck") && ! released)
            juce::Thread::sleep (1);
        setLoadedFile (file);
        return file.getFileName().contains ("fail") ? rig::Report::of ("Falha") : rig::Report();
    }
    void release() { released = true; }

    const juce::File watched;
    std::map<juce::String, juce::String> marksWhileLoading;
    std::map<juce::String, juce::String> marksWhileReReading;
    std::atomic<bool> loading { false };
    std::atomic<bool> rateChanged { false };

private:
    double preparedRate = 0.0;
    std::atomic<bool> released { false };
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

    enum class Owner
    {
        ended,
        zombie, // ended, its end not yet taken by its parent, as just after a kill -9
        idTakenByAnother, // its id now another program's, started at another time
        stillRunning, // whose loads are no crash
    };
    struct Case
    {
        const char* name;
        Owner owner;
        bool restoredAtStart; // else a preset stepped to names the file
    };
    const Case cases[] = {
        { "died, the file restored at start", Owner::ended, true },
        { "died, the file in a preset stepped to", Owner::ended, false },
        { "died, left a zombie", Owner::zombie, true },
        { "died, its id another program's", Owner::idTakenByAnother, true },
        { "still running, the file restored at start", Owner::stillRunning, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EndedChild child;
        if (c.owner == Owner::ended)
            child.reap();
        if (c.owner == Owner::zombie)
            ASSERT_EQ (::kill ((pid_t) child.process.pid, 0), 0) << "the zombie is found by its id";
        const auto owner = c.owner == Owner::stillRunning  ? rig::RunningProcess::of ((int) ::getpid())
                           : c.owner == Owner::idTakenByAnother ? rig::RunningProcess { 1, rig::RunningProcess::of (1).startTicks + 1 }
                                                              : child.process;
        ASSERT_NE (owner.startTicks, 0);
        const bool diedInTheLoad = c.owner != Owner::stillRunning;
        const auto mark = settingsFolder().getChildFile ("carregando-" + juce::String (owner.pid) + "-" + juce::String (owner.startTicks) + "-999.txt");
        ASSERT_TRUE (mark.replaceWithText (leftBehind));

        BrevoxProcessor next;
        EXPECT_EQ (mark.exists(), ! diedInTheLoad) << "a dead program's mark is read once, by the start that found it";
        const auto state = stateNaming (response);
        if (c.restoredAtStart)
            next.setStateInformation (state.getData(), (int) state.getSize());
        else
            ASSERT_TRUE (next.parts().presets.loadPreset (writePreset ("Crash.json", juce::AudioProcessor::getXmlFromBinary (
                state.getData(), (int) state.getSize())->getStringAttribute ("rig"))).isEmpty());
        ASSERT_TRUE (testcat::pumpUntil ([&] { return ! presetWaits (next); }, 30000));

        auto* block = responseBlock (next);
        ASSERT_NE (block, nullptr);
        if (! diedInTheLoad)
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
// A capture made for another rate is read again on the load threads when the rate or buffer changes: a decoder that
// dies in that re-read must be found by the next start as in any other load.
TEST_F (LoadMarks, AReReadAtANewRateIsMarkedWhileItRuns)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("LoadMarks-rate/room.wav");
    auto block = std::make_shared<MarkWatchingBlock>();
    auto& rig = p.parts().rig;
    p.prepareToPlay (48000.0, 256);
    ASSERT_NE (rig.placeBlock ({ 0, 1, 7 }, block), nullptr);
    rig.loadBlockFile (block.get(), file);
    ASSERT_TRUE (testcat::pumpUntil ([&] { return ! block->isFileLoadPending(); }, 30000));

    p.prepareToPlay (96000.0, 256);
    ASSERT_TRUE (testcat::pumpUntil ([&] { return ! block->rateChanged; }, 30000)) << "read again at the new rate";
    ASSERT_EQ (block->marksWhileReReading.size(), 1u);
    EXPECT_TRUE (block->marksWhileReReading.begin()->second.contains (file.getFullPathName()));
    EXPECT_TRUE (testcat::pumpUntil ([] { return marksOnDisk().empty(); }, 30000)) << "unmarked once read";
    rig.removeBlock ({ 0, 1, 7 });
}

// A quit does not wait for a load stage that runs on past its bound: that load is abandoned, not crashed in, and the
// next start must load its file as any other. Two are left running: the one that ends first must not write again
// the mark naming the other.
TEST_F (LoadMarks, AQuitRemovesTheMarkOfTheLoadsItLeavesRunning)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("LoadMarks-quit");
    auto& rig = p.parts().rig;
    std::vector<std::shared_ptr<MarkWatchingBlock>> blocks;
    for (int i = 0; i < 2; ++i)
    {
        blocks.push_back (std::make_shared<MarkWatchingBlock>());
        ASSERT_NE (rig.placeBlock ({ 0, 1, 6 + i }, blocks.back()), nullptr);
        rig.loadBlockFile (blocks.back().get(), folder.getChildFile ("stuck-" + juce::String (i) + ".wav"));
    }
    ASSERT_TRUE (testcat::pumpUntil ([&] { return blocks[0]->loading && blocks[1]->loading; }, 30000)) << "both load at once";
    ASSERT_EQ (marksOnDisk().size(), 1u) << "marked while they run";

    EXPECT_FALSE (rig.closeLoads (50)) << "the loads hold on past the quit's bound";
    EXPECT_TRUE (marksOnDisk().empty()) << "the quit took their mark away";
    for (const auto& block : blocks)
    {
        block->release();
        ASSERT_TRUE (testcat::pumpUntil ([&] { return ! block->isFileLoadPending(); }, 30000));
        EXPECT_TRUE (marksOnDisk().empty()) << "a load that ended after the quit wrote a mark again";
    }
    for (int i = 0; i < 2; ++i)
        rig.removeBlock ({ 0, 1, 6 + i });
}

/** Whether this process has a mount table of its own (the test command's private namespace), where a test may mount
    over a folder of its own without reaching the machine's. */
bool ownMountTable()
{
    const auto mine = juce::File ("/proc/self/ns/mnt").getLinkedTarget();
    return ::geteuid() == 0 && mine != juce::File ("/proc/1/ns/mnt").getLinkedTarget();
}

/** How a folder takes no new file. */
enum class Unwritable
{
    sizeLimit, // a file size limit of a few bytes, which holds for root too: a write cut short and then refused
    fullFileSystem, // a 16 KB file system filled up, which refuses the whole write
    readOnly,
};

/** `folder` made to take no new file for as long as it lives, as asked where this process can: a file system
    mounted over it on a mount table of its own as root, or the folder's mode, which holds for anyone but root. */
class UnwritableFolder
{
public:
    UnwritableFolder (const juce::File& where, Unwritable how) : folder (where)
    {
        const auto path = folder.getFullPathName().toRawUTF8();
        if (how == Unwritable::sizeLimit)
            limit = std::make_unique<testing_support::FileSizeLimit> (8);
        else if (ownMountTable())
        {
            const bool full = how == Unwritable::fullFileSystem;
            mounted = ::mount ("tmpfs", path, "tmpfs", full ? 0 : MS_RDONLY, "size=16k") == 0;
            if (mounted && full)
            {
                juce::FileOutputStream filler (folder.getChildFile ("filler"));
                const juce::MemoryBlock page (4096, true);
                for (int i = 0; i < 16 && filler.write (page.getData(), page.getSize()); ++i)
                    filler.flush();
            }
        }
        else if (how == Unwritable::readOnly && ::geteuid() != 0)
            modeChanged = ::chmod (path, 0555) == 0;
    }

    ~UnwritableFolder()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        if (modeChanged)
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    /** Whether the folder could be made unwritable here. */
    bool made() const { return mounted || limit != nullptr || modeChanged; }

private:
    const juce::File folder;
    bool mounted = false;
    bool modeChanged = false;
    std::unique_ptr<testing_support::FileSizeLimit> limit;
};

struct UnwritableSettings : testing_support::UserFolderTest, ::testing::WithParamInterface<Unwritable>
{
};

// A settings folder that takes no mark guards no load: no mark, whole or cut short, stands there, the loads go on as
// ever, and the player hears of it once.
TEST_P (UnwritableSettings, LetTheLoadsRunWithNoMarkAndSaySoOnce)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile ("LoadMarks-unwritable-" + juce::String ((int) ::getpid()) + "-" + juce::String ((int) GetParam()));
    ASSERT_TRUE (folder.createDirectory());
    auto& rig = p.parts().rig;
    {
        const UnwritableFolder unwritable (folder, GetParam());
        if (! unwritable.made())
        {
            folder.deleteRecursively();
            GTEST_SKIP() << "only a mount table of this test's own, as root, or a user other than root makes such a folder here";
        }
        rig.setLoadMarks (std::make_shared<rig::LoadMarks> (folder));
        const auto notice = "Nao foi possivel gravar na pasta de configuracoes (" + folder.getFullPathName() + ")";
        int shown = 0;
        int lastRevision = p.parts().status.revision();
        const auto countShown = [&] {
            if (const int revision = p.parts().status.revision(); revision != lastRevision)
            {
                lastRevision = revision;
                shown += p.parts().status.text().startsWith (notice) ? 1 : 0;
            }
        };
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE (round == 0 ? "the first sixteen loads" : "sixteen loads more");
            std::vector<std::shared_ptr<MarkWatchingBlock>> blocks;
            for (int i = 0; i < 16; ++i)
            {
                blocks.push_back (std::make_shared<MarkWatchingBlock> (folder));
                ASSERT_NE (rig.placeBlock ({ i / 8, 1, i % 8 }, blocks.back()), nullptr);
                rig.loadBlockFile (blocks.back().get(), folder.getChildFile ("response-" + juce::String (i) + ".wav"));
            }
            ASSERT_TRUE (testcat::pumpUntil ([&] {
                countShown();
                return std::none_of (blocks.begin(), blocks.end(), [] (const auto& b) { return b->isFileLoadPending(); });
            }, 30000));
            testcat::pumpUntil ([&] { countShown(); return false; }, 300);
            for (const auto& block : blocks)
            {
                EXPECT_TRUE (block->loading.load()) << "loaded as ever";
                EXPECT_TRUE (block->marksWhileLoading.empty()) << "no mark in place, whole or cut short";
            }
            EXPECT_TRUE (marksOnDisk (folder).empty());
            EXPECT_EQ (shown, 1) << "told once, and then no more";
            EXPECT_TRUE (p.parts().status.text().startsWith (notice)) << "the loads that went well leave it standing";
            for (int i = 0; i < 16; ++i)
                rig.removeBlock ({ i / 8, 1, i % 8 });
        }
    }
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*carregando*").isEmpty()) << "no file of a mark left";
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (LoadMarks, UnwritableSettings,
                          ::testing::Values (Unwritable::sizeLimit, Unwritable::fullFileSystem, Unwritable::readOnly),
                          [] (const auto& info) {
                              switch (info.param)
                              {
                                  case Unwritable::sizeLimit: return "FullByAFileSizeLimit";
                                  case Unwritable::fullFileSystem: return "FullFileSystem";
                                  case Unwritable::readOnly: return "ReadOnly";
                              }
                              return "";
                          });
} // namespace
