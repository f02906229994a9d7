// The host with a real VST3 effect: scanned from ~/.vst3, loaded, run, saved and restored, its editor shown.
#include <gtest/gtest.h>

#include "FixtureSupport.h"
#include "rig/model/RigSection.h"
#include "tests/app/ProcessorHarness.h"

#include <cmath>
#include <cstdlib>

namespace
{
using testing_support::FixtureHost;
using testing_support::gainOf;
using testing_support::offeredFixture;
using testing_support::scanNow;

TEST (FixtureScan, FindsTheEffectAndWritesTheList)
{
    // Taken once and handed to both hosts: testFolder empties the folder on each call, so a second
    // call would delete the list the first host wrote.
    const auto folder = testing_support::testFolder();
    {
        FixtureHost host (64, folder);
        EXPECT_FALSE (host.fx.installed().isListReady());
        host.fx.startScan();
        EXPECT_TRUE (host.fx.installed().isScanning());
        EXPECT_EQ (host.fx.installed().scanProgress(), "Procurando plugins...");
        EXPECT_EQ (host.fx.getTimerInterval(), 20);
        // Ticks the timer callback by hand until the scan ends, so the test needs no running
        // message loop.
        scanNow (host.fx);

        EXPECT_FALSE (host.fx.installed().isScanning());
        EXPECT_TRUE (host.fx.installed().isListReady());
        EXPECT_EQ (host.fx.getTimerInterval(), 250);
        const auto offered = host.fx.installed().getAvailable();
        EXPECT_EQ (host.fx.installed().scanProgress(), juce::String (offered.size()) + " plugins");
        const auto fixture = offeredFixture (host.fx);
        EXPECT_EQ (fixture.pluginFormatName, "VST3");
        EXPECT_EQ (fixture.manufacturerName, "Fixture Works");
        EXPECT_FALSE (fixture.isInstrument);
    }
    EXPECT_TRUE (folder.getChildFile ("Plugins externos/lista.xml").existsAsFile());
    // The test does not scan with this host; the fixture has to come from the list saved in the
    // folder.
    FixtureHost restarted (64, folder);
    EXPECT_EQ (offeredFixture (restarted.fx).name, "HostFixtureGain");
    EXPECT_TRUE (restarted.fx.installed().isListReady());
}

// The known list sits in the user folder, where a copied preset pack may bring its own, naming a bundle it brought
// too: only a plug-in inside the folders the scan covers is ever created, whatever the list names.
TEST (FixtureScan, APluginOutsideTheScannedFoldersIsNeverCreated)
{
    const auto folder = testing_support::testFolder();
    juce::PluginDescription scanned;
    {
        FixtureHost host (64, folder);
        scanNow (host.fx);
        scanned = offeredFixture (host.fx);
        ASSERT_EQ (scanned.name, "HostFixtureGain");
    }
    const juce::File installed (scanned.fileOrIdentifier);
    // A complete copy of the bundle, so that a refusal below is due to where it lies and not to a
    // file that is absent.
    const auto brought = folder.getChildFile ("Presets/Pack/" + installed.getFileName());
    ASSERT_TRUE (installed.copyDirectoryTo (brought));

    struct Case
    {
        const char* name;
        juce::String file;
        bool created;
    };
    // The first case is the control: the same description pointing at the scanned bundle. With the
    // home at /h, the third path reads /h/.vst3/../ followed by the copy's place under /h, so it
    // begins like a path inside the scanned folder yet names the copy outside it.
    const Case cases[] = {
        { "installed in ~/.vst3", installed.getFullPathName(), true },
        { "brought with the presets", brought.getFullPathName(), false },
        { "out of ~/.vst3 through \"..\"", installed.getParentDirectory().getFullPathName() + "/../" + brought.getRelativePathFrom (juce::File ("~")), false },
        { "a relative path", brought.getRelativePathFrom (juce::File::getCurrentWorkingDirectory()), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto named = scanned;
        named.fileOrIdentifier = c.file;
        juce::KnownPluginList packList;
        packList.addType (named);
        // Overwrites the list of the previous case, and does so before the host is built, so that
        // this list is already in place for it.
        ASSERT_TRUE (packList.createXml()->writeTo (folder.getChildFile ("Plugins externos/lista.xml")));

        FixtureHost host (64, folder);
        // The juce::var made from it below holds a counted reference, so the object is freed with
        // the array.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("plugin", named.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        entry->setProperty ("name", named.name);
        entry->setProperty ("maker", named.manufacturerName);
        // One array element per slot, with void for the three empty ones.
        host.fx.fromJson (juce::Array<juce::var> { juce::var (entry), {}, {}, {} });
        EXPECT_EQ (host.fx.info (0).loaded, c.created);
        if (! c.created)
        {
            EXPECT_EQ (host.fx.info (0).error.portuguese(), "Plugin fora das pastas de plugins do sistema: nao foi carregado.");
        }
    }
}

TEST (FixtureScan, AnAudioUnitOfTheSamePluginIsOfferedInsteadOfItsVst3)
{
    testing_support::installFixture();
    // This platform has no Audio Unit format; a stand-in of that name makes the scan list the registry.
    const auto registry = [] (std::uint32_t type) {
        std::vector<platform::AudioComponentRecord> found;
        // Answers for this one type only; for others the scan gets an empty list.
        if (services::fourCharCode (type) != "aufx")
            return found;
        platform::AudioComponentRecord unit;
        unit.described = true;
        unit.type = type;
        unit.subtype = 0x46786731;      // Fxg1
        unit.manufacturer = 0x4678776b; // Fxwk
        unit.name = "Fixture Works: HostFixtureGain";
        found.push_back (unit);
        auto version3 = unit;
        version3.flags = 4;
        version3.name = "Fixture Works: Newer";
        // Has the same type and codes as the first record but other flags. The single offered
        // entry below shows that it adds none of its own.
        found.push_back (version3);
        return found;
    };
    services::ExternalFx fx (testing_support::testFolder ("-au"), registry);
    services::ExternalFxProbe probe { fx };
    probe.formats().addFormat (new testing_support::FakePluginFormat ("AudioUnit"));
    probe.formats().addFormat (new juce::VST3PluginFormat());
    fx.setStandalone (true);
    fx.updateEnabled();
    scanNow (fx);

    const auto offered = fx.installed().getAvailable();
    ASSERT_EQ (offered.size(), 1);
    EXPECT_EQ (offered[0].pluginFormatName, "AudioUnit");
    EXPECT_EQ (offered[0].fileOrIdentifier, "AudioUnit:Effects/aufx,Fxg1,Fxwk");
    EXPECT_EQ (fx.installed().scanProgress(), "1 plugins");

    // No format here can load it: the slot shows what was asked for, labelled AU.
    EXPECT_EQ (fx.load (0, offered[0], nullptr).portuguese(), "No compatible plug-in format exists for this plug-in");
    EXPECT_EQ (fx.info (0).format, "AU");
}

TEST (FixturePlugin, RunsWithItsGainAndDelay)
{
    FixtureHost host;
    ASSERT_TRUE (host.loadFixture (0, 2.0f).isEmpty());
    const auto info = host.fx.info (0);
    EXPECT_TRUE (info.loaded);
    EXPECT_EQ (info.name, "HostFixtureGain");
    EXPECT_EQ (info.maker, "Fixture Works");
    EXPECT_EQ (info.format, "VST3");

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // The fixture delays by one sample and multiplies by its gain of 2: 0.25 at index 0 comes out
    // as 0.5 at index 1, and -0.5 at index 10 as -1.0 at index 11. The channels get different
    // impulses, so swapped channels would show.
    buffer.setSample (0, 0, 0.25f);
    buffer.setSample (1, 10, -0.5f);
    host.fx.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 1), 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 10), 0.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 11), -1.0f);

    // A parameter set through the host reaches the plug-in's processing.
    testing_support::setGain (*host.fx.instanceIn (0), 3.0f);
    // Processing works in place, so the buffer still holds the last output.
    buffer.clear();
    buffer.setSample (0, 0, 0.25f);
    host.fx.process (buffer);
    // setGain passes 3 / 4 = 0.75 as the normalised value; the output is 0.25 * 3 = 0.75, again
    // one sample late.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 1), 0.75f);
}

TEST (FixtureInProcessor, SurvivesPresetsAndARestart)
{
    const auto enableHosting = [] (BrevoxProcessor& p) {
        p.parts().externalFx.setStandalone (true);
        p.parts().externalFx.updateEnabled();
    };
    testing_support::installFixture();
    testing_support::ProcessorHarness first (64);
    first.emptyRig();
    auto& fx = first.processor->parts().externalFx;
    enableHosting (*first.processor);
    scanNow (fx);
    const auto fixture = offeredFixture (fx);
    ASSERT_TRUE (fx.load (0, fixture, nullptr).isEmpty());
    ASSERT_TRUE (fx.load (2, fixture, nullptr).isEmpty());
    testing_support::setGain (*fx.instanceIn (0), 2.0f);
    testing_support::setGain (*fx.instanceIn (2), 3.0f);
    fx.setBypass (2, true);

    const auto preset = first.processor->parts().presets.presetJson();
    // The preset keeps a place for each slot, with void for an empty one, so an element's index is
    // its slot number.
    ASSERT_EQ (preset["externalFx"].size(), 4);
    EXPECT_TRUE (preset["externalFx"][1].isVoid());
    // Comparing the pointers shows that restoring a preset with the same plug-in keeps the running
    // instance instead of creating a new one.
    auto* kept = fx.instanceIn (0);
    first.processor->parts().presets.restore (preset, {});
    EXPECT_EQ (fx.instanceIn (0), kept);

    juce::MemoryBlock saved;
    first.processor->getStateInformation (saved);

    testing_support::ProcessorHarness second (64);
    second.emptyRig();
    enableHosting (*second.processor);
    second.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    auto& restored = second.processor->parts().externalFx;
    ASSERT_TRUE (restored.info (0).loaded);
    ASSERT_TRUE (restored.info (2).loaded);
    EXPECT_FLOAT_EQ (gainOf (*restored.instanceIn (0)), 2.0f);
    EXPECT_FLOAT_EQ (gainOf (*restored.instanceIn (2)), 3.0f);
    EXPECT_FALSE (restored.info (0).bypass);
    EXPECT_TRUE (restored.info (2).bypass);
    // An empty slot must come back empty, not as a plug-in that could not be found.
    EXPECT_FALSE (restored.info (1).loaded || restored.info (1).missing);

    // The restored preset takes over from the one the harness played with a fade out and a fade in: both pass,
    // and a buffer more, before the level is read.
    const double handoverSamples = 2.0 * rig::RigSection::handoverFadeSeconds * testing_support::ProcessorHarness::rate;
    // Rounds the two fades up to whole 64-sample buffers and adds two: if they took 1000 samples,
    // 1000 / 64 = 15.6 would give 16, and 18 buffers would run.
    const int handoverBuffers = (int) std::ceil (handoverSamples / 64.0) + 2;
    for (int i = 0; i < handoverBuffers; ++i)
        second.run (0.25f);
    const auto& out = second.run (0.25f);
    // 0.25 times slot 0's gain of 2 is 0.5; were slot 2 not bypassed, its gain of 3 would make it
    // 1.5. The input is constant, so the one-sample delay does not show.
    EXPECT_NEAR (out.getSample (0, 10), 0.5f, 1e-6f);
    EXPECT_NEAR (out.getSample (1, 10), 0.5f, 1e-6f);
}

TEST (FixtureEditor, ShownHiddenOnCloseAndDeletedByTheNextTick)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "editor windows need a display (run under xvfb-run)";
    // Set before the editor is opened, since Xlib's default error handler ends the process.
    testing_support::ignoreXErrors();
    FixtureHost host;
    ASSERT_TRUE (host.loadFixture (1, 1.0f).isEmpty());
    host.fx.openEditor (1);
    services::ExternalFxProbe probe { host.fx };
    auto* window = probe.editorWindow (1);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "HostFixtureGain - Fixture Works");
    EXPECT_NE (window->getContentComponent(), nullptr);

    host.fx.openEditor (1);
    EXPECT_EQ (probe.editorWindow (1), window);

    // A replacement that cannot be created leaves the plug-in and its window as they were.
    auto elsewhere = offeredFixture (host.fx);
    elsewhere.pluginFormatName = "Elsewhere";
    EXPECT_FALSE (host.fx.load (1, elsewhere, nullptr).isEmpty());
    EXPECT_EQ (probe.editorWindow (1), window);
    EXPECT_TRUE (host.fx.info (1).loaded);

    // Closing only hides the window, which is still inside its own method at this point; the next
    // timer tick deletes it. The test calls that tick itself. `window` dangles afterwards, so
    // later checks fetch the pointer again through the probe.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (probe.editorWindow (1), window);
    EXPECT_EQ (host.fx.getTimerInterval(), 250);
    host.fx.timerCallback();
    EXPECT_EQ (probe.editorWindow (1), nullptr);

    host.fx.openEditor (1);
    ASSERT_NE (probe.editorWindow (1), nullptr);
    EXPECT_TRUE (probe.editorWindow (1)->isVisible());
    // Clearing the slot removes the window at once, without waiting for a tick: a JUCE editor must
    // not outlive its processor.
    host.fx.clear (1);
    EXPECT_EQ (probe.editorWindow (1), nullptr);
}
} // namespace
