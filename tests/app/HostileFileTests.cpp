// Files a player's folders can hold that are not what the program wrote: a download, a damaged disk, a
// shared preset. Each must give the usual failure, never a crash (JUCE's parsers recurse) and never a wait.
#include "UserFolderFixture.h"

#include "rig/services/DamagedFiles.h"
#include "rig/services/MidiMap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace
{
using HostileFiles = testing_support::UserFolderTest;

juce::String nested (const char* open, const char* close, int levels)
{
    return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
}

const juce::String deepJson = nested ("[", "]", 100000);

/** Puts a FIFO (no writer will ever come) where the program expects a file. */
void makeFifo (const juce::File& file)
{
    file.deleteFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << std::strerror (errno);
}

TEST_F (HostileFiles, PresetsNestedTooDeepOrThatAreNoFilesFailAsUnreadable)
{
    const auto current = tv::PresetLibrary::presetFolder().getChildFile ("Current.json");
    ASSERT_EQ (p.presets.savePreset (current), "");
    const auto deep = writePreset ("deep.json", "{\"name\": \"Deep\", \"paths\": " + deepJson + "}");
    const auto fifo = tv::PresetLibrary::presetFolder().getChildFile ("fifo.json");
    makeFifo (fifo);

    for (const auto& file : { deep, fifo })
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_EQ (p.presets.loadPreset (file), "Nao foi possivel ler o preset.");
        EXPECT_EQ (p.rig.name, "Current");
        EXPECT_EQ (p.presets.getCurrentPresetFile(), current);
    }
    // Listing the presets reads their names: neither file holds it up.
    EXPECT_EQ (p.presets.presetDisplayName (p.presets.getPresetList().indexOf (fifo)), "fifo");
}

TEST_F (HostileFiles, UserDefaultsThatCannotBeReadLeaveNewBlocksAtTheirDefaults)
{
    const auto folder = tv::BlockPresets::blockPresetFolder ("dly_digital");
    const auto userDefault = folder.getChildFile ("_padrao.json");
    ASSERT_TRUE (folder.createDirectory());
    for (const bool asFifo : { false, true })
    {
        SCOPED_TRACE (asFifo ? "FIFO" : "100,000 levels");
        if (asFifo)
            makeFifo (userDefault);
        else
            userDefault.replaceWithText ("{\"time\": " + deepJson + "}");

        // The starter rig has a digital delay: the processor's construction applies the default to it.
        BrevoxProcessor fresh;
        const auto* delay = fresh.rig.slots[1][0][0].get();
        ASSERT_NE (delay, nullptr);
        const int time = delay->type->paramIndex ("time");
        EXPECT_EQ (delay->value (time), delay->type->params[(size_t) time].def);

        // Set aside, so the next start and the next block do not meet it again; the status says where.
        const auto keptAs = folder.getChildFile ("_padrao.json.damaged");
        EXPECT_FALSE (userDefault.exists());
        EXPECT_TRUE (keptAs.exists());
        EXPECT_EQ (rig::takeSetAsideNote(), "Arquivo danificado guardado como: " + keptAs.getFullPathName());
        keptAs.deleteFile();
    }
}

TEST_F (HostileFiles, AStoredMidiMapThatCannotBeReadIsKeptBesideTheSettingsAndTheMapStartsEmpty)
{
    juce::String tooMany = "[";
    for (int i = 0; i <= rig::MidiMap::maxBindings; ++i)
        tooMany << (i > 0 ? "," : "") << "{\"action\":2,\"kind\":0,\"number\":" << (i % 128) << "}";
    tooMany << "]";
    const juce::String cases[] = { deepJson, tooMany, "{\"not\": \"a list\"}" };

    auto& settings = rig::appSettings();
    const auto keptAs = settings.getFile().getSiblingFile ("midiMap.json.damaged");
    for (const auto& stored : cases)
    {
        SCOPED_TRACE (stored.substring (0, 20));
        settings.setValue (rig::settingKeys::midiMap, stored);
        BrevoxProcessor fresh;
        EXPECT_TRUE (fresh.midiControl.getMidiMap().bindings.empty());
        EXPECT_FALSE (settings.containsKey (rig::settingKeys::midiMap));
        EXPECT_TRUE (keptAs.loadFileAsString() == stored) << "kept whole";

        // Shown by the processor's timer once the start, the saved state among it, is over.
        fresh.timerCallback();
        EXPECT_EQ (fresh.status.text(), "Arquivo danificado guardado como: " + keptAs.getFullPathName());
        keptAs.deleteFile();
    }
}

TEST_F (HostileFiles, SteppingPassesOverPresetsThatCannotBeReadInTheDirectionOfTheStep)
{
    writePresets (4);
    const auto folder = tv::PresetLibrary::presetFolder();
    makeFifo (folder.getChildFile ("p01.json"));
    writePreset ("p02.json", "{\"name\": \"Deep\", \"paths\": " + deepJson + "}");

    ASSERT_EQ (p.presets.loadPreset (folder.getChildFile ("p00.json")), "");
    p.presets.stepPreset (1);
    EXPECT_EQ (p.rig.name, "P03");
    EXPECT_EQ (p.status.text(), "Preset ilegivel ignorado: p01.json, p02.json");

    p.presets.stepPreset (-1);
    EXPECT_EQ (p.rig.name, "P00");
    EXPECT_EQ (p.status.text(), "Preset ilegivel ignorado: p02.json, p01.json");
    p.presets.stepPreset (-1);
    EXPECT_EQ (p.rig.name, "P03"); // wrapping round the end
    EXPECT_EQ (p.status.text(), "");
}

TEST_F (HostileFiles, AMidiMapOrASavedStateNestedTooDeepIsIgnored)
{
    EXPECT_TRUE (rig::MidiMap::parseBindings (deepJson).empty());

    juce::XmlElement state ("BrevoxState");
    state.setAttribute ("rig", "{\"name\": \"Deep\", \"paths\": " + deepJson + "}");
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (state, data);
    p.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (p.rig.name, "Novo preset");

    const auto deepXml = "<BrevoxState>" + nested ("<a>", "</a>", 100000) + "</BrevoxState>";
    juce::MemoryBlock raw;
    juce::MemoryOutputStream out (raw, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) deepXml.getNumBytesAsUTF8());
    out << deepXml;
    out.writeByte (0);
    out.flush();
    p.setStateInformation (raw.getData(), (int) raw.getSize());
    EXPECT_EQ (p.rig.name, "Novo preset");
}
} // namespace
