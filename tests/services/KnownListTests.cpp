#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FixtureSupport.h"

namespace
{
juce::PluginDescription plugin (const char* name, const char* maker, const char* format = "VST3", bool instrument = false)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.pluginFormatName = format;
    d.fileOrIdentifier = juce::String (format) + ":" + maker + "/" + name;
    d.uniqueId = d.fileOrIdentifier.hashCode();
    d.isInstrument = instrument;
    return d;
}

// The offered list for these descriptions, added to the known list in this order.
juce::StringArray offered (std::initializer_list<juce::PluginDescription> known)
{
    services::ExternalFx fx (testing_support::testFolder());
    auto& list = services::InstalledPluginsProbe { fx.installed() }.knownList();
    for (const auto& d : known)
        list.addType (d);
    juce::StringArray rows;
    for (const auto& d : fx.installed().getAvailable())
        rows.add (d.name + " / " + d.manufacturerName + " / " + d.pluginFormatName);
    return rows;
}

TEST (KnownList, WhatThePickerIsOffered)
{
    struct Case
    {
        const char* name;
        std::initializer_list<juce::PluginDescription> known;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "natural order of names", { plugin ("Comp 10", "A"), plugin ("comp 2", "A") }, { "comp 2 / A / VST3", "Comp 10 / A / VST3" } },
        { "one name from two makers, by maker", { plugin ("Echo", "Zeta"), plugin ("Echo", "acme") }, { "Echo / acme / VST3", "Echo / Zeta / VST3" } },
        { "instruments never", { plugin ("Synth", "A", "VST3", true), plugin ("Verb", "A") }, { "Verb / A / VST3" } },
        { "own plug-ins hidden, another maker's shown",
          { plugin ("Tarvolen Amp", "Tarvolen"), plugin ("tarvolen verb", "Osric Delamar"), plugin ("Tarvolen Echo", "Others"),
            plugin ("Amp", "Tarvolen") },
          { "Amp / Tarvolen / VST3", "Tarvolen Echo / Others / VST3" } },
        { "AU found after the VST3", { plugin ("Echo", "Acme", "VST3"), plugin ("echo", "ACME", "AudioUnit") }, { "echo / ACME / AudioUnit" } },
        { "AU found before the VST3", { plugin ("echo", "ACME", "AudioUnit"), plugin ("Echo", "Acme", "VST3") }, { "echo / ACME / AudioUnit" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (offered (c.known), c.expected);
    }
}

TEST (KnownList, Families)
{
    struct Case
    {
        const char* category;
        const char* name;
        const char* family;
    };
    const Case cases[] = {
        { "", "Tape Echo", "Delay" },
        { "", "Vintage Compressor", "Dinamica" },
        { "", "Frequency Shifter", "EQ" },
        { "", "Town Hall Amp", "Reverb" },
        { "", "Spectrum Analyser", "Outros" },
        { "", "Octaver", "Pitch" },
        { "", "Rotary Speaker", "Modulacao" },
        { "Fx|Distortion", "Box", "Saturacao" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::PluginDescription d;
        d.category = c.category;
        d.name = c.name;
        EXPECT_EQ (services::InstalledPlugins::familyOf (d), c.family);
    }
}

TEST (KnownList, NoSavedListMeansNothingOfferedAndNotReady)
{
    services::ExternalFx fx (testing_support::testFolder());
    EXPECT_TRUE (fx.installed().getAvailable().isEmpty());
    EXPECT_FALSE (fx.installed().isListReady());
    EXPECT_TRUE (services::InstalledPluginsProbe { fx.installed() }.knownListLoaded());

    // A list file that does not parse, nests too deep for the parser or is no file at all is no list either,
    // and never holds up the program.
    const auto deep = juce::String::repeatedString ("<PLUGIN>", 100000);
    for (const auto* kind : { "garbled", "deep", "fifo" })
    {
        SCOPED_TRACE (kind);
        const auto folder = testing_support::testFolder (juce::String ("-") + kind);
        folder.getChildFile ("Plugins externos").createDirectory();
        const auto list = folder.getChildFile ("Plugins externos/lista.xml");
        if (juce::String (kind) == "fifo")
            ASSERT_EQ (::mkfifo (list.getFullPathName().toRawUTF8(), 0600), 0);
        else
            list.replaceWithText (juce::String (kind) == "deep" ? "<KNOWNPLUGINS>" + deep : "<KNOWNPLUGINS><PLUGIN name=");
        services::ExternalFx unusable (folder);
        EXPECT_TRUE (unusable.installed().getAvailable().isEmpty());
        EXPECT_FALSE (unusable.installed().isListReady());
        // Kept beside itself, so the next scan writes a new list without losing what this one held.
        EXPECT_FALSE (list.exists());
        EXPECT_TRUE (list.getSiblingFile ("lista.xml.damaged").exists());
    }
}
TEST (KnownList, AHugeListOrMarkerIsReadUpToWhatAMachineHolds)
{
    // JUCE's list checks each addition against all before it: a hostile list of 100,000 entries would take
    // minutes, so what is read stops at 4096 plug-ins; a marker at a few dozen names.
    const auto folder = testing_support::testFolder();
    folder.getChildFile ("Plugins externos").createDirectory();
    std::string list = "<KNOWNPLUGINS>", marker;
    for (int i = 0; i < 100000; ++i)
    {
        const auto name = ("Effect " + juce::String (i).paddedLeft ('0', 6)).toStdString();
        list += "<PLUGIN name=\"" + name + "\" format=\"VST3\" manufacturer=\"Maker\" file=\"/vst3/" + name
              + ".vst3\" uniqueId=\"" + std::to_string (i + 1) + "\" isInstrument=\"0\"/>";
        marker += "/vst3/" + name + ".vst3\n";
    }
    const auto listFile = folder.getChildFile ("Plugins externos/lista.xml");
    listFile.replaceWithText (list + "</KNOWNPLUGINS>");
    const auto listAsWritten = listFile.loadFileAsString();
    const auto markerFile = folder.getChildFile ("Plugins externos/scan-em-andamento.txt");
    markerFile.replaceWithText (marker);
    const auto markerAsWritten = markerFile.loadFileAsString();

    services::ExternalFx fx (folder);
    const auto offered = fx.installed().getAvailable();
    EXPECT_TRUE (fx.installed().isListReady());
    ASSERT_EQ (offered.size(), 4096 - 64) << "the first 64 marker names are kept out";
    EXPECT_EQ (offered.getFirst().name, "Effect 000064");
    EXPECT_EQ (offered.getLast().name, "Effect 004095");
    // The list is kept whole beside itself; what was read of it stands in.
    EXPECT_TRUE (listFile.getSiblingFile ("lista.xml.damaged").loadFileAsString() == listAsWritten);
    EXPECT_EQ (services::ExternalFx (folder).installed().getAvailable().size(), 4096 - 64);

    // JUCE's scanner reads a marker whole and checks each line against all before it: this one is set aside as it
    // was, and the scan finishes.
    fx.setStandalone (true);
    fx.updateEnabled();
    testing_support::scanNow (fx);
    EXPECT_FALSE (fx.installed().isScanning());
    EXPECT_FALSE (markerFile.exists());
    EXPECT_TRUE (markerFile.getSiblingFile (markerFile.getFileName() + ".damaged").loadFileAsString() == markerAsWritten);
}
} // namespace
