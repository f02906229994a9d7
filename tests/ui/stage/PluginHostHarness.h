#pragma once

#include "services/files/UserRoot.h"
#include "tests/services/FixtureSupport.h"
#include "tests/ui/stage/GigViewHarness.h"
#include "ui/stage/GigViewStrip.h"

namespace testing_support
{
/**
    The stage view over a processor whose plug-in host runs as in the application, prepared at 48 kHz, with an
    empty known list of its own: the test's fake format (see FakePluginFormat.h) and VST3, so the real fixture
    can be scanned from the test home's ~/.vst3.
*/
struct PluginHostTest : GigViewTest
{
    PluginHostTest()
    {
        // Another test of this process may have saved a list.
        services::userRoot().getChildFile ("Plugins externos").deleteRecursively();
        auto& formats = services::ExternalFxProbe { host }.formats();
        formats.addFormat (fake = new FakePluginFormat());
        formats.addFormat (new juce::VST3PluginFormat());
        host.updateEnabled();
        host.prepare (48000.0, 64);
    }

    ~PluginHostTest() override
    {
        for (int slot = 0; slot < services::ExternalFx::numSlots; ++slot)
            host.clear (slot);
    }

    /** Puts a description on the known list, as a scan would have. */
    void know (const juce::PluginDescription& d)
    {
        services::InstalledPluginsProbe { host.installed() }.knownList().addType (d);
    }

    /** A fake plug-in by `name` and `maker`, loadable by the fake format. */
    static juce::PluginDescription plugin (const juce::String& name, const juce::String& maker, int uid)
    {
        auto d = fakeDescription ("stereo", uid);
        d.name = d.descriptiveName = name;
        d.manufacturerName = maker;
        return d;
    }

    /** Puts on the known list a VST3 "Broken" whose library is empty, so loading it fails. */
    void knowBrokenPlugin()
    {
        const auto broken = juce::File ("~").getChildFile ("broken-plugins/Broken.vst3");
        broken.getChildFile ("Contents/x86_64-linux").createDirectory();
        broken.getChildFile ("Contents/x86_64-linux/Broken.so").replaceWithText ({});
        juce::PluginDescription d;
        d.name = "Broken";
        d.manufacturerName = "Nobody";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = broken.getFullPathName();
        know (d);
    }

    /** Loads a fake plug-in into a slot; the load's report. */
    rig::Report loadFake (int slot, const juce::String& name, int uid)
    {
        return host.load (slot, plugin (name, "Fake Maker", uid), nullptr);
    }

    /** Scans the test home's ~/.vst3 with the fixture installed in it. */
    void scanFixture()
    {
        installFixture();
        scanNow (host);
    }

    ui::strip::Areas areas()
    {
        return stripAreas();
    }

    Picture paintStrip()
    {
        return { view->getWidth(), view->getHeight(), [this] (juce::Graphics& g) { ui::strip::paint (g, areas(), p.parts().meters, p.parts().externalFx); } };
    }

    services::ExternalFx& host = p.parts().externalFx;
    FakePluginFormat* fake = nullptr;
};
} // namespace testing_support
