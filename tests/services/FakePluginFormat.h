#pragma once

#include "tests/services/ExternalFxProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace testing_support
{
/**
    An effect whose shape is chosen by its identifier: "fake:stereo" scales both channels by its level,
    "fake:mono" (one in, one out) scales its one channel, "fake:2to1" outputs left minus right. Its state is
    its level. It can spin for a set time, to give the host's load figure something to measure.
*/
class FakePlugin : public juce::AudioPluginInstance
{
public:
    explicit FakePlugin (const juce::PluginDescription& d) : juce::AudioPluginInstance (busesFor (d)), description (d) {}

    static BusesProperties busesFor (const juce::PluginDescription& d)
    {
        const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
        if (d.fileOrIdentifier == "fake:mono")
            return BusesProperties().withInput ("In", mono, true).withOutput ("Out", mono, true);
        if (d.fileOrIdentifier == "fake:2to1")
            return BusesProperties().withInput ("In", stereo, true).withOutput ("Out", mono, true);
        return BusesProperties().withInput ("In", stereo, true).withOutput ("Out", stereo, true);
    }

    // Only the layout it was built with.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto own = busesFor (description);
        return layouts.getMainInputChannelSet() == own.inputLayouts[0].defaultLayout
            && layouts.getMainOutputChannelSet() == own.outputLayouts[0].defaultLayout;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }
    const juce::String getName() const override { return description.name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioPluginInstance::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++processed;
        const auto until = std::chrono::steady_clock::now() + spin;
        while (std::chrono::steady_clock::now() < until) {}
        const int n = buffer.getNumSamples();
        if (description.fileOrIdentifier == "fake:2to1")
            buffer.addFrom (0, 0, buffer, 1, 0, n, -1.0f);
        buffer.applyGain (0, 0, n, level);
        if (getTotalNumOutputChannels() > 1)
            buffer.applyGain (1, 0, n, level);
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override { dest.replaceAll (&level, sizeof (level)); }
    void setStateInformation (const void* data, int size) override
    {
        if (size == (int) sizeof (level))
            std::memcpy (&level, data, sizeof (level));
    }

    juce::PluginDescription description;
    float level = 1.0f;
    int processed = 0;
    std::chrono::microseconds spin { 0 };
};

/**
    A plug-in format that makes `FakePlugin`s synchronously. "fake:error" fails with its own text,
    "fake:silent" fails without one. Every creation is counted, and `onCreate` sees it happen. A scan finds
    the descriptions of `scannable`.
*/
class FakePluginFormat : public juce::AudioPluginFormat
{
public:
    explicit FakePluginFormat (juce::String formatName = "Fake") : name (std::move (formatName)) {}

    juce::String getName() const override { return name; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& found, const juce::String& id) override
    {
        for (const auto& d : scannable)
            if (d.fileOrIdentifier == id)
                found.add (new juce::PluginDescription (d));
    }
    bool fileMightContainThisPluginType (const juce::String& id) override { return id.startsWith ("fake:"); }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override
    {
        juce::StringArray ids;
        for (const auto& d : scannable)
            ids.add (d.fileOrIdentifier);
        return ids;
    }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    void createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback) override
    {
        ++creations;
        created.add (d.fileOrIdentifier);
        if (onCreate)
            onCreate (d);
        if (d.fileOrIdentifier == "fake:error")
            callback (nullptr, "Broken plug-in");
        else if (d.fileOrIdentifier == "fake:silent")
            callback (nullptr, {});
        else
            callback (std::make_unique<FakePlugin> (d), {});
    }

    juce::String name;
    int creations = 0;
    juce::StringArray created;
    std::function<void (const juce::PluginDescription&)> onCreate;
    juce::Array<juce::PluginDescription> scannable;
};

/** A description the fake format understands; `kind` is the part after "fake:". */
inline juce::PluginDescription fakeDescription (const juce::String& kind, int uid, const juce::String& format = "Fake")
{
    juce::PluginDescription d;
    d.name = "Fake " + kind;
    d.descriptiveName = d.name;
    d.manufacturerName = "Fake Maker";
    d.pluginFormatName = format;
    d.fileOrIdentifier = "fake:" + kind;
    d.uniqueId = uid;
    d.deprecatedUid = uid + 1000;
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    return d;
}

/** A fresh folder of its own for one test (and `suffix`), inside the process's temporary home. */
inline juce::File testFolder (const juce::String& suffix = {})
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto folder = juce::File ("~").getChildFile (juce::String (test->test_suite_name()) + "-" + test->name() + suffix);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** A host with hosting on, the fake format registered (and no other), prepared at 48 kHz. */
struct FakeHost
{
    explicit FakeHost (int blockSize = 64, juce::File folder = testFolder()) : fx (folder)
    {
        services::ExternalFxProbe { fx }.formats().addFormat (format = new FakePluginFormat());
        fx.setStandalone (true);
        fx.updateEnabled();
        fx.prepare (48000.0, blockSize);
    }

    /** Puts a description on the known list, as a scan would have. */
    void know (const juce::PluginDescription& d)
    {
        services::InstalledPluginsProbe { fx.installed() }.knownList().addType (d);
    }

    FakePlugin* plugin (int slot) { return dynamic_cast<FakePlugin*> (fx.instanceIn (slot)); }

    services::ExternalFx fx;
    FakePluginFormat* format = nullptr;
};
} // namespace testing_support
