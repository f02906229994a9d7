/*
 * Runs the external plug-in host on fake plug-ins, whose state is a single float gain, through
 * loading, audio, preset JSON and crash markers. A plug-in gets into a slot by one of two routes:
 * load takes a description directly, while fromJson creates only what the known list holds, so a
 * test must list a plug-in before a preset can bring it up. The probes reach private state such as
 * the known list and the slots' lock. Tests that reopen a folder need one host to end before the
 * next begins, since the list, the blacklist and the markers pass between them through files.
 */
#include <gtest/gtest.h>

#include "FakePluginFormat.h"
#include "tests/support/Deadline.h"

#include <sys/stat.h>

namespace
{
using testing_support::FakeHost;
using testing_support::fakeDescription;

juce::AudioBuffer<float> stereo (float left, float right, int n = 64)
{
    juce::AudioBuffer<float> buffer (2, n);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, n);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, n);
    return buffer;
}

// The state is the float's own bytes, which the fake plug-in reads back as its level.
juce::MemoryBlock levelState (float level)
{
    return juce::MemoryBlock (&level, sizeof (level));
}

const char* const notFound = "Plugin nao encontrado neste computador. Uma busca pode encontra-lo: toque em Procurar de novo em Escolher plugin.";

juce::var parsed (const juce::String& json)
{
    return juce::JSON::parse (json);
}

// One "externalFx" entry as the host writes it.
juce::var entryFor (const juce::PluginDescription& d, bool bypass, const juce::MemoryBlock& state)
{
    // The returned var takes over the raw pointer by reference count. The order of the calls below
    // matters: a DynamicObject keeps its properties in insertion order, and some tests compare the
    // JSON as text.
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("plugin", d.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    entry->setProperty ("name", d.name);
    entry->setProperty ("maker", d.manufacturerName);
    entry->setProperty ("bypass", bypass);
    entry->setProperty ("state", state.toBase64Encoding());
    return entry;
}

// An omitted slot is a void var, so the array has four elements however few are given.
juce::var fourSlots (juce::var first, juce::var second = {}, juce::var third = {}, juce::var fourth = {})
{
    return juce::Array<juce::var> { first, second, third, fourth };
}

TEST (ExternalFxLoad, FailuresIntoAnEmptySlotLeaveItMissingWithTheText)
{
    struct Case
    {
        const char* name;
        juce::PluginDescription description;
        rig::Report error;
    };
    // The plug-in library's words are shown as they are; the program's own are keys of the translation table.
    const Case cases[] = {
        { "no format of that name", fakeDescription ("stereo", 1, "Nope"), rig::Report::asItIs ("No compatible plug-in format exists for this plug-in") },
        { "the format's own text", fakeDescription ("error", 2), rig::Report::asItIs ("Broken plug-in") },
        { "a format that gives no text", fakeDescription ("silent", 3), rig::Report::of (notFound) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeHost host;
        const auto state = levelState (0.5f);
        // The load is refused, yet the slot remembers the description, the error and the state, so
        // a preset saved afterwards still names the plug-in.
        EXPECT_EQ (host.fx.load (2, c.description, &state), c.error) << c.error.portuguese();
        const auto info = host.fx.info (2);
        EXPECT_FALSE (info.loaded);
        EXPECT_TRUE (info.missing);
        EXPECT_EQ (info.error, c.error) << c.error.portuguese();
        EXPECT_EQ (info.name, c.description.name);
        EXPECT_EQ (info.maker, "Fake Maker");
        EXPECT_EQ (info.format, c.description.pluginFormatName);
        EXPECT_EQ (host.fx.toJson()[2]["state"].toString(), state.toBase64Encoding()) << "kept, so saving loses nothing";
    }
}

TEST (ExternalFxLoad, AFailedReplacementKeepsTheWorkingPlugin)
{
    FakeHost host;
    const auto state = levelState (3.0f);
    ASSERT_TRUE (host.fx.load (0, fakeDescription ("stereo", 1), &state).isEmpty());
    auto* working = host.fx.instanceIn (0);

    // Both ways of failing are tried on an occupied slot: the caller gets the error, but the
    // slot's own info must show no trace of it.
    for (const auto* kind : { "error", "silent" })
    {
        SCOPED_TRACE (kind);
        EXPECT_FALSE (host.fx.load (0, fakeDescription (kind, 2), nullptr).isEmpty());
        EXPECT_EQ (host.fx.instanceIn (0), working);
        const auto info = host.fx.info (0);
        EXPECT_TRUE (info.loaded);
        EXPECT_FALSE (info.missing);
        EXPECT_EQ (info.name, "Fake stereo");
        EXPECT_TRUE (info.error.isEmpty());
    }
    auto buffer = stereo (0.1f, 0.2f);
    host.fx.process (buffer);
    // The level of 3 from the first load still applies: 0.1 becomes 0.3 on the left and 0.2
    // becomes 0.6 on the right.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.3f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 10), 0.6f);
}

TEST (ExternalFxLoad, RefusedSlotsAndHostingOff)
{
    FakeHost host;
    // The nearest values outside the valid slots 0 to 3. Each call has to return without touching
    // a slot.
    for (const int slot : { -1, 4 })
    {
        EXPECT_EQ (host.fx.load (slot, fakeDescription ("stereo", 1), nullptr).portuguese(), "slot");
        host.fx.clear (slot);
        host.fx.openEditor (slot);
        const auto info = host.fx.info (slot);
        EXPECT_FALSE (info.loaded || info.missing || info.bypass);
        EXPECT_TRUE (info.name.isEmpty() && info.error.isEmpty());
    }

    // Built directly and never told that it is standalone, so hosting stays off. The refusal must
    // also leave the slot empty, not marked as missing.
    services::ExternalFx off (testing_support::testFolder());
    services::ExternalFxProbe { off }.formats().addFormat (new testing_support::FakePluginFormat());
    EXPECT_EQ (off.load (0, fakeDescription ("stereo", 1), nullptr), rig::Report::of ("Plugins externos so funcionam no aplicativo."));
    EXPECT_FALSE (off.info (0).loaded || off.info (0).missing);
}

TEST (ExternalFxProcess, NarrowPluginsGetTheMonoSumAndFeedBothChannels)
{
    struct Case
    {
        const char* kind;
        int ins, outs;
        float expected; // for left 0.2, right 0.6
    };
    // For left 0.2 and right 0.6, the mono plug-in gets (0.2 + 0.6) / 2 = 0.4, while "2to1" gets
    // both channels and gives 0.2 - 0.6 = -0.4. The single output is then copied to both sides.
    // The stereo row's 0.0f is not read, because two outputs are compared with the inputs instead.
    const Case cases[] = {
        { "mono", 1, 1, 0.4f },  // (L + R) / 2
        { "2to1", 2, 1, -0.4f }, // L - R
        { "stereo", 2, 2, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        FakeHost host;
        ASSERT_TRUE (host.fx.load (1, fakeDescription (c.kind, 1), nullptr).isEmpty());
        EXPECT_EQ (host.fx.instanceIn (1)->getTotalNumInputChannels(), c.ins);
        EXPECT_EQ (host.fx.instanceIn (1)->getTotalNumOutputChannels(), c.outs);
        auto buffer = stereo (0.2f, 0.6f);
        host.fx.process (buffer);
        const float left = c.outs == 2 ? 0.2f : c.expected;
        const float right = c.outs == 2 ? 0.6f : c.expected;
        // The first and last frames of the 64, so a block processed only in part would show.
        for (const int i : { 0, 63 })
        {
            EXPECT_FLOAT_EQ (buffer.getSample (0, i), left);
            EXPECT_FLOAT_EQ (buffer.getSample (1, i), right);
        }
    }
}

TEST (ExternalFxProcess, BypassedSlotsAreSkippedAndTheLoadIsAveraged)
{
    FakeHost host;
    // Different levels tell the slots apart: 0.1 comes out as 0.2 through the first alone, and
    // would be 0.6 if the bypassed second ran too.
    const auto twice = levelState (2.0f), thrice = levelState (3.0f);
    ASSERT_TRUE (host.fx.load (0, fakeDescription ("stereo", 1), &twice).isEmpty());
    ASSERT_TRUE (host.fx.load (1, fakeDescription ("stereo", 2), &thrice).isEmpty());
    host.fx.setBypass (1, true);
    host.plugin (0)->processed = host.plugin (1)->processed = 0; // loading runs one silent block
    // Spinning for half the buffer's duration puts a floor under the newest load reading.
    host.plugin (0)->spin = std::chrono::microseconds (667);

    // A known starting value makes the average predictable: the new load is 0.9 of the old plus
    // 0.1 of the newest reading, which is processing time over the block's duration.
    services::ExternalFxProbe { host.fx }.pluginLoad() = 0.5f;
    auto buffer = stereo (0.1f, 0.1f);
    const auto started = std::chrono::steady_clock::now();
    host.fx.process (buffer);
    const double outer = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    EXPECT_FLOAT_EQ (buffer.getSample (0, 5), 0.2f);
    EXPECT_EQ (host.plugin (0)->processed, 1);
    EXPECT_EQ (host.plugin (1)->processed, 0);
    // The time measured around the call is at least the time measured inside it, so it bounds the
    // reading from above. A block lasts 64 / 48000 s, about 1333 microseconds. The 667 of spinning
    // make the reading at least 0.5, so the average cannot fall below 0.45 + 0.05 = 0.5.
    const double ceiling = 0.9 * 0.5 + 0.1 * outer * 48000.0 / 64.0;
    EXPECT_GE (host.fx.pluginLoad(), 0.9f * 0.5f + 0.1f * 0.5f - 1e-4f);
    EXPECT_LE (host.fx.pluginLoad(), ceiling + 1e-4);

    // With both slots bypassed the newest reading is 0, so the average falls to 0.9 of itself, and
    // the buffer keeps the 0.2 left by the first pass.
    host.fx.setBypass (0, true);
    const float before = host.fx.pluginLoad();
    host.fx.process (buffer);
    EXPECT_FLOAT_EQ (host.fx.pluginLoad(), 0.9f * before);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 5), 0.2f);
}

TEST (ExternalFxProcess, PassesUntouchedWhenTheSlotsAreBusyOrTheBufferIsTooLong)
{
    FakeHost host (64);
    const auto twice = levelState (2.0f);
    ASSERT_TRUE (host.fx.load (0, fakeDescription ("stereo", 1), &twice).isEmpty());
    // Loading runs a block through the plug-in, so the count is cleared for the final check to
    // cover only the two calls below.
    host.plugin (0)->processed = 0;

    {
        // Held by this very thread: a waiting audio step would never come back.
        const juce::SpinLock::ScopedLockType busy (services::ExternalFxProbe { host.fx }.slotsLock());
        auto buffer = stereo (0.1f, 0.1f);
        host.fx.process (buffer);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.1f);
    }
    // One frame more than the 64 the host was made for; the whole block is passed on, not just its
    // tail.
    auto tooLong = stereo (0.1f, 0.1f, 65);
    host.fx.process (tooLong);
    EXPECT_FLOAT_EQ (tooLong.getSample (0, 0), 0.1f);
    EXPECT_EQ (host.plugin (0)->processed, 0);
}

TEST (ExternalFxJson, EntriesAndAbsence)
{
    FakeHost host;
    // With every slot empty the result is void, not an array of four voids, so a preset need not
    // carry the key at all.
    EXPECT_TRUE (host.fx.toJson().isVoid());

    const auto state = levelState (0.25f);
    ASSERT_TRUE (host.fx.load (2, fakeDescription ("stereo", 7), &state).isEmpty());
    host.fx.setBypass (2, true);
    const auto json = host.fx.toJson();
    ASSERT_TRUE (json.isArray());
    ASSERT_EQ (json.size(), 4);
    EXPECT_TRUE (json[0].isVoid() && json[1].isVoid() && json[3].isVoid());
    EXPECT_EQ (juce::JSON::toString (json[2], true), juce::JSON::toString (entryFor (fakeDescription ("stereo", 7), true, state), true));

    host.fx.clear (2);
    EXPECT_TRUE (host.fx.toJson().isVoid());
    // Clearing also resets the bypass, so the next plug-in in this slot does not start out
    // bypassed.
    EXPECT_FALSE (host.fx.info (2).bypass);
}

TEST (ExternalFxJson, APluginMissingHereIsWrittenBackUnchanged)
{
    FakeHost host;
    auto d = fakeDescription ("stereo", 11);
    d.fileOrIdentifier = "/elsewhere/Echo.vst3";
    d.pluginFormatName = "VST3";
    // The plug-in is never added to the known list, which is enough to make it missing here.
    const auto preset = fourSlots ({}, entryFor (d, true, levelState (0.7f)));
    const auto text = juce::JSON::toString (preset, true);

    host.fx.fromJson (parsed (text));
    const auto info = host.fx.info (1);
    EXPECT_TRUE (info.missing);
    EXPECT_FALSE (info.loaded);
    EXPECT_TRUE (info.bypass);
    EXPECT_EQ (info.name, "Fake stereo");
    EXPECT_EQ (info.maker, "Fake Maker");
    EXPECT_EQ (info.error.portuguese(), notFound);
    // Comparing the text catches a dropped field, a changed value and a changed order, and covers
    // the bypass and the state along with the description.
    EXPECT_EQ (juce::JSON::toString (host.fx.toJson(), true), text);
}

// A preset is outside input: it must not be able to run code the scan never found.
TEST (ExternalFxJson, PresetsLoadOnlyScannedPluginsFromTheirScannedFile)
{
    FakeHost host;
    const auto known = fakeDescription ("stereo", 21);
    host.know (known);
    auto blacklisted = fakeDescription ("mono", 22);
    host.know (blacklisted);
    // The plug-in stays in the list and is blacklisted by its file as well, so being listed is not
    // enough to be loaded.
    services::InstalledPluginsProbe { host.fx.installed() }.knownList().addToBlacklist (blacklisted.fileOrIdentifier);

    // The same plug-in as the listed one, but with a path that only the preset claims.
    auto moved = known;
    moved.fileOrIdentifier = "fake:somewhere-else";
    const auto unknown = fakeDescription ("2to1", 23);
    host.fx.fromJson (fourSlots (entryFor (moved, false, levelState (2.0f)), entryFor (unknown, false, {}),
                                 entryFor (blacklisted, false, {})));

    // One creation, from the listed identifier: the preset's path was ignored, and the unknown and
    // blacklisted plug-ins never reached the format.
    EXPECT_EQ (host.format->created, juce::StringArray { "fake:stereo" });
    EXPECT_TRUE (host.fx.info (0).loaded);
    EXPECT_FLOAT_EQ (host.plugin (0)->level, 2.0f);
    for (const int slot : { 1, 2 })
    {
        EXPECT_TRUE (host.fx.info (slot).missing);
        EXPECT_EQ (host.fx.info (slot).error.portuguese(), notFound);
    }
}

TEST (ExternalFxJson, TheSamePresetKeepsItsInstancesAndAnotherReplacesThem)
{
    FakeHost host;
    const auto a = fakeDescription ("stereo", 31), failing = fakeDescription ("error", 32);
    host.know (a);
    host.know (failing);
    host.fx.fromJson (fourSlots (entryFor (a, false, levelState (2.0f)), entryFor (a, false, {})));
    auto* first = host.fx.instanceIn (0);
    auto* second = host.fx.instanceIn (1);
    ASSERT_NE (first, nullptr);

    // The same plug-ins in the same slots, with a new state and bypass for the first. These are
    // applied to the living instances, so the pointers hold and the creation count stays at 2.
    host.fx.fromJson (fourSlots (entryFor (a, true, levelState (4.0f)), entryFor (a, false, {})));
    EXPECT_EQ (host.fx.instanceIn (0), first);
    EXPECT_EQ (host.fx.instanceIn (1), second);
    EXPECT_FLOAT_EQ (host.plugin (0)->level, 4.0f);
    EXPECT_TRUE (host.fx.info (0).bypass);
    EXPECT_EQ (host.format->creations, 2);

    // A preset that names what cannot load empties the slot; one without the key empties them all.
    host.fx.fromJson (fourSlots (entryFor (failing, false, {})));
    // A preset differs here from load, which keeps a working plug-in when its replacement fails:
    // the old instance goes, and the slot reports the new plug-in as missing.
    EXPECT_TRUE (host.fx.info (0).missing);
    // The failing plug-in is listed, so its creation is attempted and the error is the format's
    // own text, not the one for a plug-in that was not found.
    EXPECT_EQ (host.fx.info (0).error.portuguese(), "Broken plug-in");
    EXPECT_FALSE (host.fx.info (1).loaded || host.fx.info (1).missing);
    host.fx.fromJson ({});
    EXPECT_TRUE (host.fx.toJson().isVoid());
}

TEST (ExternalFxJson, GarbageEntriesNeitherCrashNorLoad)
{
    FakeHost host;
    const auto known = fakeDescription ("stereo", 41);
    host.know (known);
    auto hugeState = entryFor (known, false, {});
    // JUCE writes a block as its size, a dot and the encoded bytes, so this claims four billion
    // bytes and supplies four characters.
    hugeState.getDynamicObject()->setProperty ("state", "4000000000.AAAA");
    host.fx.fromJson (fourSlots (hugeState, parsed (R"({"plugin": "<not xml", "name": "Echo", "maker": "Acme"})"), 7, "text"));

    EXPECT_TRUE (host.fx.info (0).loaded);
    // The plug-in loads without the bad state, and its level stays at 1.
    EXPECT_FLOAT_EQ (host.plugin (0)->level, 1.0f);
    // The description cannot be parsed, so the name and maker shown come from the entry's own
    // fields.
    EXPECT_TRUE (host.fx.info (1).missing);
    EXPECT_EQ (host.fx.info (1).name, "Echo");
    EXPECT_EQ (host.fx.info (1).maker, "Acme");
    // A number in place of an entry counts as an empty slot.
    EXPECT_FALSE (host.fx.info (2).loaded || host.fx.info (2).missing);
    EXPECT_EQ (host.format->creations, 1);
}

TEST (ExternalFxJson, KeptWhileHostingIsOffAndAppliedWhenItComesOn)
{
    const auto folder = testing_support::testFolder();
    services::ExternalFx fx (folder);
    // The format manager owns the format once it is added; the raw pointer is kept only to read
    // its counter while fx lives.
    auto* format = new testing_support::FakePluginFormat();
    services::ExternalFxProbe { fx }.formats().addFormat (format);
    const auto d = fakeDescription ("stereo", 51);
    services::InstalledPluginsProbe { fx.installed() }.knownList().addType (d);

    const auto preset = fourSlots ({}, {}, {}, entryFor (d, false, levelState (2.0f)));
    fx.fromJson (preset);
    // With hosting off the preset is handed back as it came, so saving in that state does not lose
    // the player's plug-ins.
    EXPECT_EQ (juce::JSON::toString (fx.toJson()), juce::JSON::toString (preset));
    EXPECT_EQ (format->creations, 0);

    fx.setStandalone (true);
    fx.updateEnabled();
    EXPECT_TRUE (fx.info (3).loaded);
    // Once applied, the kept copy is dropped, and the slots become the source for later saves.
    EXPECT_TRUE (services::ExternalFxProbe { fx }.keptJson().isVoid());
    EXPECT_EQ (fx.getTimerInterval(), 250);
}

// The creation marker holds a plug-in's identifier only while the plug-in is being created; the scan's own
// marker is the scanner's alone.
TEST (ExternalFxCrashMarker, BracketsEveryCreationInItsOwnFile)
{
    FakeHost host;
    const auto marker = services::InstalledPluginsProbe { host.fx.installed() }.dataFolder().getChildFile ("criacao-em-andamento.txt");
    const auto scanMarker = services::InstalledPluginsProbe { host.fx.installed() }.dataFolder().getChildFile ("scan-em-andamento.txt");
    // Blank lines are dropped, so an emptied marker and an absent one both read as no lines.
    const auto lines = [] (const juce::File& file) {
        juce::StringArray read;
        file.readLines (read);
        read.removeEmptyStrings();
        return read;
    };
    juce::StringArray seen;
    // The marker can only be caught during the creation, so the fake format copies its lines from
    // inside the call.
    host.format->onCreate = [&] (const juce::PluginDescription&) { seen = lines (marker); };

    ASSERT_TRUE (host.fx.load (0, fakeDescription ("stereo", 61), nullptr).isEmpty());
    EXPECT_EQ (seen, juce::StringArray { "fake:stereo" });
    EXPECT_TRUE (lines (marker).isEmpty());
    EXPECT_FALSE (scanMarker.exists());
}

// The creation marker is read as every file of ours is: a FIFO there would hold the message thread for ever, a link
// to an endless device would fill the memory. Such a marker is kept beside itself and the creation goes on.
TEST (ExternalFxCrashMarker, AMarkerThatIsNoFileIsSetAsideAndTheCreationGoesOn)
{
    for (const auto* kind : { "FIFO", "link to an endless device" })
    {
        SCOPED_TRACE (kind);
        FakeHost host (64, testing_support::testFolder (juce::String ("-") + kind));
        const auto marker = services::InstalledPluginsProbe { host.fx.installed() }.dataFolder().getChildFile ("criacao-em-andamento.txt");
        if (juce::String (kind) == "FIFO")
            ASSERT_EQ (::mkfifo (marker.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (marker, true));
        {
            // The inner scope limits the deadline to the creation, leaving the setup and the
            // checks outside it.
            const testing_support::Deadline deadline (std::string ("creating a plug-in beside a marker that is a ") + kind);
            EXPECT_TRUE (host.fx.load (0, fakeDescription ("stereo", 81), nullptr).isEmpty());
        }
        EXPECT_TRUE (host.fx.info (0).loaded);
        // The link is asked about separately because exists() follows links, and one whose target
        // is gone would pass for no file.
        EXPECT_FALSE (marker.exists() || marker.isSymbolicLink()) << "emptied after the creation";
        EXPECT_TRUE (marker.getSiblingFile ("criacao-em-andamento.txt.damaged").exists());
    }
}

// A plug-in whose creation never came back, or whose scan never did, is kept out at the next start; the mark
// counts once, and the player's scan tries the plug-in again, after which it stays in the list.
TEST (ExternalFxCrashMarker, AMarkBlacklistsOnceAndTheNextScanTriesThePluginAgain)
{
    for (const auto* markerName : { "criacao-em-andamento.txt", "scan-em-andamento.txt" })
    {
        SCOPED_TRACE (markerName);
        const auto folder = testing_support::testFolder (juce::String ("-") + markerName);
        const auto crashing = fakeDescription ("stereo", 71), other = fakeDescription ("mono", 72);
        {
            FakeHost before (64, folder);
            before.know (crashing);
            before.know (other);
            const auto& list = services::InstalledPluginsProbe { before.fx.installed() }.knownList();
            // The list is written out by hand, so that the next host on this folder finds both
            // plug-ins in it.
            list.createXml()->writeTo (services::InstalledPluginsProbe { before.fx.installed() }.dataFolder().getChildFile ("lista.xml"));
        }
        // What a creation or a scan that took the program down (or a force-quit during it) leaves behind.
        const auto marker = folder.getChildFile ("Plugins externos").getChildFile (markerName);
        // Written after the first host has gone and before the next starts, as the next one reads
        // the marker left from an earlier run.
        marker.replaceWithText (crashing.fileOrIdentifier);

        {
            FakeHost after (64, folder);
            after.fx.fromJson (fourSlots (entryFor (crashing, false, {}), entryFor (other, false, {})));
            EXPECT_TRUE (after.fx.info (0).missing);
            EXPECT_TRUE (after.fx.info (1).loaded);
            // Only the other plug-in reached the format, so the marked one was kept out before any
            // attempt to create it.
            EXPECT_EQ (after.format->created, juce::StringArray { "fake:mono" });
            const auto offered = after.fx.installed().getAvailable();
            ASSERT_EQ (offered.size(), 1);
            EXPECT_EQ (offered[0].name, "Fake mono");
            EXPECT_FALSE (marker.exists()) << "taken into the list's blacklist";
        }
        {
            FakeHost kept (64, folder);
            // The marker is already gone, so this start can know of the mark only from the saved
            // blacklist.
            EXPECT_EQ (kept.fx.installed().getAvailable().size(), 1) << "still kept out at the start after";
            kept.format->scannable = { crashing, other };
            kept.fx.startScan();
            // The scan advances in the host's timer callback, called here by hand instead of by a
            // message loop. The limit of 1000 turns a scan that never ends into a failed check
            // below, not a hang.
            for (int tick = 0; tick < 1000 && kept.fx.installed().isScanning(); ++tick)
                kept.fx.timerCallback();
            EXPECT_EQ (kept.fx.installed().getAvailable().size(), 2) << "the scan tried it again";
            EXPECT_TRUE (services::InstalledPluginsProbe { kept.fx.installed() }.knownList().getBlacklistedFiles().isEmpty());
            EXPECT_TRUE (kept.fx.load (0, crashing, nullptr).isEmpty());
        }
        // A fresh host knows only what the files hold, and the preset route requires a listed
        // plug-in that is not blacklisted, so loading here shows that the scan's result was saved.
        FakeHost restarted (64, folder);
        restarted.fx.fromJson (fourSlots (entryFor (crashing, false, {})));
        EXPECT_TRUE (restarted.fx.info (0).loaded) << "a plug-in that loaded is not kept out by the old mark";
    }
}
} // namespace
