// Files a player's folders can hold that are not what the program wrote: a download, a damaged disk, a
// shared preset. Each must give the usual failure, never a crash (JUCE's parsers recurse) and never a wait.
#include "ProcessorHarness.h"
#include "UserFolderFixture.h"

#include "nam/lstm.h"
#include "nam/stop_question.h"
#include "platform/XdgFolders.h"
#include "rig/model/LoadTexts.h"
#include "services/settings/CaptureKinds.h"
#include "services/files/DamagedFiles.h"
#include "services/settings/MidiMap.h"
#include "services/files/SafeFiles.h"
#include "services/files/UserRoot.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/CompressedResponseBytes.h"
#include "tests/support/Deadline.h"
#include "tests/support/ResponseFileBytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using HostileFiles = testing_support::UserFolderTest;

juce::String nested (const char* open, const char* close, int levels)
{
    return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
}

const juce::String deepJson = nested ("[", "]", 100000);

/** An object of 200,000 keys: JUCE's objects look each new key up among all before it. */
juce::String wideObject (int keys = 200000)
{
    std::string text = "{";
    for (int i = 0; i < keys; ++i)
        text += (i > 0 ? ", \"k" : "\"k") + std::to_string (i) + "\": 0";
    return text + "}";
}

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
    ASSERT_TRUE (p.parts().presets.savePreset (current).isEmpty());
    const auto deep = writePreset ("deep.json", "{\"name\": \"Deep\", \"paths\": " + deepJson + "}");
    const auto wide = writePreset ("wide.json", "{\"name\": \"Wide\", \"paths\": [], \"more\": " + wideObject() + "}");
    const auto fifo = tv::PresetLibrary::presetFolder().getChildFile ("fifo.json");
    makeFifo (fifo);

    for (const auto& file : { deep, wide, fifo })
    {
        SCOPED_TRACE (file.getFileName());
        const testing_support::Deadline deadline ("opening " + file.getFileName().toStdString());
        EXPECT_EQ (p.parts().presets.loadPreset (file).portuguese(), "Nao foi possivel ler o preset.");
        EXPECT_EQ (p.parts().rig.getName(), "Current");
        EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), current);
        // Listing the presets reads their names: no file holds it up, and each shows its file's name.
        EXPECT_EQ (p.parts().presets.presetDisplayName (p.parts().presets.getPresetList().indexOf (file)), file.getFileNameWithoutExtension());
    }
}

TEST_F (HostileFiles, UserDefaultsThatCannotBeReadLeaveNewBlocksAtTheirDefaults)
{
    const auto folder = tv::BlockPresets::blockPresetFolder ("dly_digital");
    const auto userDefault = folder.getChildFile ("_padrao.json");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto* kind : { "100,000 levels", "200,000 keys", "FIFO" })
    {
        SCOPED_TRACE (kind);
        if (juce::String (kind) == "FIFO")
            makeFifo (userDefault);
        else
            userDefault.replaceWithText (juce::String (kind) == "200,000 keys" ? wideObject() : "{\"time\": " + deepJson + "}");

        // The starter rig has a digital delay: the processor's construction applies the default to it.
        const testing_support::Deadline deadline (std::string ("a user default of ") + kind);
        BrevoxProcessor fresh;
        const auto* delay = fresh.parts().rig.blockAt ({ 1, 0, 0 });
        ASSERT_NE (delay, nullptr);
        const int time = delay->type().paramIndex ("time");
        EXPECT_EQ (delay->value (time), delay->type().params[(size_t) time].def);

        // Set aside, so the next start and the next block do not meet it again; the status says where.
        const auto keptAs = folder.getChildFile ("_padrao.json.damaged");
        EXPECT_FALSE (userDefault.exists());
        EXPECT_TRUE (keptAs.exists());
        EXPECT_EQ (services::takeSetAsideNote().portuguese(), "Arquivo danificado guardado como: " + keptAs.getFullPathName());
        keptAs.deleteFile();
    }
}

TEST_F (HostileFiles, AStoredMidiMapThatCannotBeReadIsKeptBesideTheSettingsAndTheMapStartsEmpty)
{
    juce::String tooMany = "[";
    for (int i = 0; i <= services::MidiMap::maxBindings; ++i)
        tooMany << (i > 0 ? "," : "") << "{\"action\":2,\"kind\":0,\"number\":" << (i % 128) << "}";
    tooMany << "]";
    const juce::String cases[] = { deepJson, tooMany, "{\"not\": \"a list\"}" };

    auto& settings = services::appSettings();
    const auto keptAs = settings.getFile().getSiblingFile ("midiMap.json.damaged");
    for (const auto& stored : cases)
    {
        SCOPED_TRACE (stored.substring (0, 20));
        settings.setValue (services::settingKeys::midiMap, stored);
        BrevoxProcessor fresh;
        EXPECT_TRUE (fresh.parts().midiControl.getMidiMap().getBindings().empty());
        EXPECT_FALSE (settings.containsKey (services::settingKeys::midiMap));
        EXPECT_TRUE (keptAs.loadFileAsString() == stored) << "kept whole";

        // Shown by the processor's timer once the start, the saved state among it, is over.
        fresh.timerCallback();
        EXPECT_EQ (fresh.parts().status.text(), "Arquivo danificado guardado como: " + keptAs.getFullPathName());
        keptAs.deleteFile();
    }
}

TEST_F (HostileFiles, SteppingPassesOverPresetsThatCannotBeReadInTheDirectionOfTheStep)
{
    writePresets (4);
    const auto folder = tv::PresetLibrary::presetFolder();
    makeFifo (folder.getChildFile ("p01.json"));
    writePreset ("p02.json", "{\"name\": \"Deep\", \"paths\": " + deepJson + "}");

    ASSERT_TRUE (p.parts().presets.loadPreset (folder.getChildFile ("p00.json")).isEmpty());
    const testing_support::Deadline deadline ("stepping past a FIFO");
    p.parts().presets.stepPreset (1);
    EXPECT_EQ (p.parts().rig.getName(), "P03");
    EXPECT_EQ (p.parts().status.text(), "Preset ilegivel ignorado: p01.json, p02.json");

    p.parts().presets.stepPreset (-1);
    EXPECT_EQ (p.parts().rig.getName(), "P00");
    EXPECT_EQ (p.parts().status.text(), "Preset ilegivel ignorado: p02.json, p01.json");
    p.parts().presets.stepPreset (-1);
    EXPECT_EQ (p.parts().rig.getName(), "P03"); // wrapping round the end
    EXPECT_EQ (p.parts().status.text(), "");
}

/** A saved state in `copyXmlToBinary`'s layout holding any text, XML or not. */
juce::MemoryBlock binaryState (const juce::String& xml)
{
    juce::MemoryBlock raw;
    juce::MemoryOutputStream out (raw, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    out.flush();
    return raw;
}

// The holder writes the state over at exit: one that cannot be read is kept, and the player is told where.
TEST_F (HostileFiles, ASavedStateThatCannotBeReadIsIgnoredAndKeptBesideTheSettings)
{
    // Named, so that a state that was ignored and one that reset the rig to the starter one look different.
    ASSERT_TRUE (p.parts().presets.loadPreset (writePreset ("Named.json", "{\"name\": \"Named\", \"paths\": []}")).isEmpty());

    const auto withRig = [] (const juce::String& rigJson) {
        juce::XmlElement state ("BrevoxState");
        state.setAttribute ("rig", rigJson);
        return state.toString (juce::XmlElement::TextFormat().singleLine());
    };
    const auto deepRig = withRig ("{\"name\": \"Deep\", \"paths\": " + deepJson + "}");
    const auto wideRig = withRig (wideObject (20000));
    const auto deepXml = "<BrevoxState>" + nested ("<a>", "</a>", 100000) + "</BrevoxState>";
    const juce::MemoryBlock notXml ("not a state", 11);
    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        juce::String kept;
    };
    const Case cases[] = {
        { "a rig nested 100,000 deep", binaryState (deepRig), deepRig },
        { "a rig of 20,000 keys", binaryState (wideRig), wideRig },
        { "XML nested 100,000 deep", binaryState (deepXml), deepXml },
        { "no XML at all", notXml, notXml.toBase64Encoding() },
    };
    // As on a first start: the holder's own settings file holds the state, and the program's settings folder,
    // where the state is kept, is not there yet.
    const auto keptAs = services::appSettings().getFile().getSiblingFile ("savedState.xml.damaged");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const testing_support::Deadline deadline (c.name);
        ASSERT_TRUE (keptAs.getParentDirectory().deleteRecursively());
        services::takeSetAsideNote();
        p.setStateInformation (c.state.getData(), (int) c.state.getSize());
        EXPECT_EQ (p.parts().rig.getName(), "Named");
        EXPECT_TRUE (keptAs.loadFileAsString() == c.kept) << "kept whole";
        EXPECT_EQ (services::takeSetAsideNote().portuguese(), "Arquivo danificado guardado como: " + keptAs.getFullPathName());
        keptAs.deleteFile();
    }
}

// A choice of capture kind rewrites the stored kinds: one that cannot be read is kept first, and the player told.
TEST_F (HostileFiles, StoredCaptureKindsThatCannotBeReadAreKeptBesideTheSettings)
{
    const auto objectOf = [] (int files) {
        auto kinds = juce::var (new juce::DynamicObject());
        for (int i = 0; i < files; ++i)
            kinds.getDynamicObject()->setProperty ("/capturas/c" + juce::String (i) + ".nam", 3);
        return juce::JSON::toString (kinds, true);
    };
    const juce::String cases[] = { objectOf (services::captureKinds::maxFiles + 1), "{\"/a.nam\": " + deepJson + "}", "[3]" };

    auto& settings = services::appSettings();
    const auto keptAs = settings.getFile().getSiblingFile ("namKinds.json.damaged");
    for (const auto& stored : cases)
    {
        SCOPED_TRACE (stored.substring (0, 20));
        settings.setValue (services::settingKeys::namKinds, stored);
        services::captureKinds::remember (settings, "/capturas/Plexi.nam", 3);
        EXPECT_TRUE (keptAs.loadFileAsString() == stored) << "kept whole";
        EXPECT_EQ (services::takeSetAsideNote().portuguese(), "Arquivo danificado guardado como: " + keptAs.getFullPathName());
        EXPECT_EQ (settings.getValue (services::settingKeys::namKinds), "{\"/capturas/Plexi.nam\": 3}");
        keptAs.deleteFile();
    }

    // The program's own writes stay readable: with every place taken, the file chosen first gives way.
    settings.setValue (services::settingKeys::namKinds, objectOf (services::captureKinds::maxFiles));
    services::captureKinds::remember (settings, "/capturas/Plexi.nam", 3);
    const auto kinds = services::captureKinds::stored (settings);
    EXPECT_FALSE (keptAs.exists());
    ASSERT_NE (kinds.getDynamicObject(), nullptr);
    EXPECT_EQ (kinds.getDynamicObject()->getProperties().size(), services::captureKinds::maxFiles);
    EXPECT_FALSE (kinds.getDynamicObject()->hasProperty ("/capturas/c0.nam"));
    EXPECT_EQ ((int) kinds["/capturas/Plexi.nam"], 3);
}

// A saved state may name any file as the current preset. "Salvar" writes in place only over a preset of the
// preset folder, or one the player opened or saved since the program started; for any other it asks for a name.
TEST_F (HostileFiles, ASavedStateNeverMakesAFileThatIsNoPresetTheOneSavedOver)
{
    const auto home = juce::File ("~").getChildFile ("HostileFiles-current-preset-" + juce::String (getpid()));
    ASSERT_TRUE (home.createDirectory());
    struct Case
    {
        const char* fileName;
        const char* text;
        bool inPresetFolder;
        bool kept;
        bool savedInPlace;
    };
    const Case cases[] = {
        { "notes.txt", "the set list for Friday", false, false, false },
        { "settings.json", "{\"volume\": 3}", false, false, false },
        { "preset.txt", "{\"name\": \"Text\", \"paths\": []}", false, false, false },
        { "other.json", "{\"paths\": 1, \"volume\": 3}", false, true, false },
        { "Outside.json", "{\"name\": \"Outside\", \"paths\": []}", false, true, false }, // a preset of another folder
        { "Mine.json", "{\"name\": \"Mine\", \"paths\": []}", true, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = (c.inPresetFolder ? tv::PresetLibrary::presetFolder() : home).getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithText (c.text));
        juce::XmlElement state ("BrevoxState");
        state.setAttribute ("rig", "{\"name\": \"Restored\", \"paths\": []}");
        state.setAttribute ("presetFile", file.getFullPathName());
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (state, data);
        p.setStateInformation (data.getData(), (int) data.getSize());

        EXPECT_EQ (p.parts().rig.getName(), "Restored");
        EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), c.kept ? file : juce::File());
        EXPECT_EQ (p.parts().presets.saveInPlace(), c.savedInPlace); // the main view's "Salvar"
        EXPECT_EQ (file.loadFileAsString() == c.text, ! c.savedInPlace);
    }

    // The player opens a preset of another folder: from then on "Salvar" writes it in place.
    const auto outside = home.getChildFile ("Outside.json");
    ASSERT_TRUE (p.parts().presets.loadPreset (outside).isEmpty());
    p.parts().rig.setName ("Edited");
    EXPECT_TRUE (p.parts().presets.saveInPlace());
    EXPECT_EQ (services::readJsonFile (outside)["name"].toString(), "Edited");
    home.deleteRecursively();
}

// "03 Lead" and "03 lead" are two presets on a file system where case matters: every way of stepping reaches each
// preset of the bank in turn, both ways, and the one that plays is the one shown.
TEST_F (HostileFiles, PresetsWhoseNamesDifferOnlyInCaseAreEachReachedBothWays)
{
    const char* names[] = { "01 Alpha", "02 Beta", "03 Lead", "03 lead", "04 Zeta" };
    const juce::String codes[] = { "01A", "01B", "01C", "01D", "01E" }; // the twins are two places of the bank
    for (const auto* name : names)
        writePreset (juce::String (name) + ".json", "{\"name\": \"" + juce::String (name) + "\", \"paths\": []}");
    const auto list = p.parts().presets.getPresetList();
    ASSERT_EQ (list.size(), 5);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ (list[i].getFileNameWithoutExtension(), names[i]) << "listed by name, the capital first";

    struct Case
    {
        const char* name;
        std::function<void (tv::PresetLibrary&, int)> step;
    };
    const Case cases[] = {
        { "the header's and the stage view's arrows", [] (tv::PresetLibrary& presets, int delta) { presets.stepPreset (delta); } },
        { "the stage view's rows", [] (tv::PresetLibrary& presets, int delta) {
             const int count = presets.getPresetList().size();
             presets.selectPresetIndex ((presets.getCurrentPresetIndex() + delta + count) % count);
         } },
    };
    for (const auto& c : cases)
        for (const int delta : { 1, -1 })
        {
            SCOPED_TRACE (juce::String (c.name) + (delta > 0 ? " forwards" : " backwards"));
            ASSERT_TRUE (p.parts().presets.loadPreset (list[0]).isEmpty());
            for (int step = 1; step <= 5; ++step)
            {
                const int expected = ((delta * step) % 5 + 5) % 5;
                c.step (p.parts().presets, delta);
                EXPECT_EQ (p.parts().rig.getName(), names[expected]) << "step " << step;
                EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), expected) << "step " << step;
                EXPECT_EQ (tv::PresetLibrary::presetCode (p.parts().presets.getCurrentPresetIndex()), codes[expected]);
                EXPECT_EQ (p.parts().presets.presetDisplayName (expected), names[expected]);
                for (int other = 0; other < 5; ++other)
                    EXPECT_EQ (p.parts().presets.isCurrentPreset (list[other]), other == expected) << "step " << step << ", preset " << other;
            }
        }
}

// A folder of more presets than a list holds keeps the first by name, whatever order the system lists them in,
// and says it is cut.
TEST_F (HostileFiles, APresetListCutShortKeepsTheFirstByNameAndSaysSo)
{
    const auto folder = tv::PresetLibrary::presetFolder();
    const int count = 2 * tv::PresetLibrary::maxListedPresets;
    for (int i = count - 1; i >= 0; --i)
        ASSERT_TRUE (folder.getChildFile ("p" + juce::String (i).paddedLeft ('0', 5) + ".json").create());
    p.parts().presets.rereadPresetList();

    const auto list = p.parts().presets.getPresetList();
    ASSERT_EQ (list.size(), tv::PresetLibrary::maxListedPresets);
    EXPECT_TRUE (p.parts().presets.isPresetListCut());
    for (int i = 0; i < list.size(); i += 997)
        EXPECT_EQ (list[i].getFileName(), "p" + juce::String (i).paddedLeft ('0', 5) + ".json");
    EXPECT_EQ (list.getLast().getFileName(), "p" + juce::String (list.size() - 1).paddedLeft ('0', 5) + ".json");

    for (int i = list.size(); i < count; ++i)
        folder.getChildFile ("p" + juce::String (i).paddedLeft ('0', 5) + ".json").deleteFile();
    p.parts().presets.rereadPresetList();
    EXPECT_EQ (p.parts().presets.getPresetList().size(), tv::PresetLibrary::maxListedPresets);
    EXPECT_FALSE (p.parts().presets.isPresetListCut()) << "every preset listed";
}

// Where the desktop does not say where the music folder is, its own file says; anything but a small regular file
// there counts as no file.
TEST_F (HostileFiles, TheDesktopsFolderFileIsReadOnlyWhenItIsASmallFile)
{
    const juce::String music (std::getenv ("XDG_MUSIC_DIR"));
    ::unsetenv ("XDG_MUSIC_DIR");
    const auto userDirs = platform::configFolder().getChildFile ("user-dirs.dirs");
    ASSERT_TRUE (userDirs.getParentDirectory().createDirectory());
    const auto home = juce::File ("~").getFullPathName();
    struct Case
    {
        const char* name;
        juce::String expected;
    };
    const Case cases[] = {
        { "regular file", home + "/Musica" },
        { "FIFO", home + "/Music" },
        { "link to an endless device", home + "/Music" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        userDirs.deleteFile();
        if (juce::String (c.name) == "FIFO")
            makeFifo (userDirs);
        else if (juce::String (c.name) == "regular file")
            ASSERT_TRUE (userDirs.replaceWithText ("# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/Musica\"\n"));
        else
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (userDirs, true));
        const testing_support::Deadline deadline (std::string ("the music folder with user-dirs.dirs a ") + c.name);
        EXPECT_EQ (services::desktopMusicFolder().getFullPathName(), c.expected);
    }
    userDirs.deleteFile();
    ::setenv ("XDG_MUSIC_DIR", music.toRawUTF8(), 1);
}
/** A mono 32-bit float WAV at 48 kHz of `frames` samples, each `value`. */
void writeFloatWav (const juce::File& file, float value, int frames)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (juce::uint32) frames * 4;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort (1);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (int i = 0; i < frames; ++i)
        out.writeFloat (value);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Captures whose numbers are at or past the edge of float's range: refused when a weight is not a number, silenced
// with a message on the block when the output overflows; nothing that is not a number reaches the output.
TEST_F (HostileFiles, CapturesThatOverflowAreSilencedAndLeaveNothingBehindThem)
{
    const auto folder = juce::File ("~").getChildFile ("HostileFiles-overflowing-captures");
    ASSERT_TRUE (folder.createDirectory());
    const auto linearNam = [] (const char* weight) {
        return juce::String ("{\"version\": \"0.5.0\", \"architecture\": \"Linear\", \"config\": {\"receptive_field\": 3, "
                             "\"bias\": false}, \"weights\": [") + weight + ", " + weight + ", " + weight + "]}";
    };
    struct Case
    {
        const char* name;
        const char* fileName;
        bool refused;
    };
    const Case cases[] = {
        { "weights beyond float", "beyond.nam", true },
        { "weights at float's edge", "edge.nam", false },
        { "a WAV of 3e38 samples as a linear capture", "edge.wav", false },
    };
    folder.getChildFile ("beyond.nam").replaceWithText (linearNam ("1e308"));
    folder.getChildFile ("edge.nam").replaceWithText (linearNam ("3e38"));
    writeFloatWav (folder.getChildFile ("edge.wav"), 3.0e38f, 64);

    // A loud steady note, and a soft tone: weights at float's edge overflow on the first, and on the second send
    // finite values near float's largest number, which the blocks after the capture overflow on.
    const auto play = [] (testing_support::ProcessorHarness& h, bool soft, int& sample) -> juce::AudioBuffer<float>& {
        if (! soft)
            return h.run (0.5f);
        h.buffer.setSize (2, h.block, false, false, true);
        for (int i = 0; i < h.block; ++i, ++sample)
            for (int channel = 0; channel < 2; ++channel)
                h.buffer.setSample (channel, i, 0.3f * std::sin (0.0288f * (float) sample));
        h.midi.clear();
        h.processor->processBlock (h.buffer, h.midi);
        return h.buffer;
    };
    const auto standard = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam");
    for (const auto& c : cases)
        for (const bool soft : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (soft ? ", a soft tone" : ", a loud note"));
            testing_support::ProcessorHarness h;
            auto* capture = h.blockOfType ("nam");
            ASSERT_NE (capture, nullptr);
            const auto error = capture->loadFile (folder.getChildFile (c.fileName)).portuguese();
            EXPECT_EQ (error.isNotEmpty(), c.refused) << error;
            h.processor->parts().rig.rebuild();

            int sample = 0;
            for (int buffer = 0; buffer < 20; ++buffer)
            {
                const auto& out = play (h, soft, sample);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < h.block; ++i)
                        ASSERT_TRUE (std::isfinite (out.getSample (channel, i))) << "buffer " << buffer << ", sample " << i;
            }
            EXPECT_EQ (capture->fileProblem().portuguese(), c.refused ? juce::String() : juce::String (rig::loadTexts::captureNotFinite));

            // Nothing of it stays in the blocks after it: a real capture is heard in its place.
            ASSERT_EQ (capture->loadFile (standard).portuguese(), "");
            h.processor->parts().rig.rebuild();
            float loudest = 0.0f;
            for (int buffer = 0; buffer < 100; ++buffer)
                loudest = std::max (loudest, play (h, soft, sample).getMagnitude (0, h.block));
            EXPECT_GT (loudest, 1.0e-3f) << "the output stayed silent after the capture";
        }
    folder.deleteRecursively();
}

//==============================================================================
// Response files (impulse responses) that once cost JUCE's readers far more than their size: each is refused, or
// played with its metadata unread, having asked for no more memory than its own samples need, far less than the
// largest response (10 s of stereo at 384 kHz, 31 MB); the block loads a good response afterwards. The last two once held the loading
// thread (re-reading the file into gigabytes; a read that never ends), so they come last.
TEST_F (HostileFiles, ResponseFilesCostNoMoreThanAResponseCan)
{
    namespace bytes = testing_support::responseBytes;
    const auto folder = juce::File ("~").getChildFile ("HostileFiles-responses");
    ASSERT_TRUE (folder.createDirectory());
    namespace compressed = testing_support::compressedBytes;
    const juce::String damaged = "O arquivo de audio esta danificado (cabecalho ou amostras invalidos).";
    const juce::String silent = "O IR e silencioso ou vazio (nada acima de -80 dB).";
    const juce::String encoding = "O IR usa uma codificacao de audio nao suportada.";
    const auto wav16 = [] (const bytes::Bytes& samples) {
        return bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", bytes::waveFormat (1, 1, 48000, 16)), bytes::chunk ("data", samples) }));
    };
    juce::MemoryOutputStream quiet;
    for (int i = 0; i < 4800; ++i)
        quiet.writeShort ((short) (i % 7 - 3)); // 3 of 32,768 at most: -80.8 dB
    const auto halfOf = [] (const juce::MemoryBlock& file) { return juce::MemoryBlock (file.getData(), file.getSize() / 2); };
    struct Case
    {
        const char* name;
        const char* fileName;
        juce::MemoryBlock content;
        juce::String expectedError;
        // None holds more than 64 frames: the reader's own few kB, nothing of what the file declares (gigabytes; or
        // 10 s at 384 kHz, 31 MB, where the length check stops a reader that trusts a size, under any larger bound).
        std::size_t mostBytes = 1 << 20;
    };
    const Case cases[] = {
        { "a WAV whose 512 labels each declare 4 GB, then 1 MB", "labels.wav", bytes::wavWithRereadingLabels (512), "" },
        { "an RF64 of 132 bytes whose first ds64 declares 10 s at 384 kHz", "two sizes.wav", bytes::rf64WithTwoSizes(), damaged },
        { "an RF64 whose ds64 declares -1 bytes of samples, a 4 GB smpl behind", "unknown size.wav", bytes::rf64WithUnknownDataSize(),
          "IR incompleto (arquivo cortado): unknown size.wav" },
        { "an AIFF whose MARK and COMT declare 65,535 entries, then 1 MB", "markers.aiff", bytes::aiffWithMarkerCounts(), "" },
        { "a WAV whose 8,192 labels each declare 4 GB, then 1 MB", "many labels.wav", bytes::wavWithRereadingLabels (8192), "" },
        { "an AIFF of 24,000 bits a sample (12 KB)", "bits.aiff", bytes::aiffOf24000Bits(), encoding },
        { "an AIFF-C in mu-law", "mulaw.aifc",
          bytes::form (true, bytes::joined ({ bytes::chunk ("COMM", bytes::aiffFormat (1, 64, 16, 48000.0, "ulaw"), true),
                                              bytes::chunk ("SSND", bytes::soundData (bytes::ramp16 (1, true)), true) })),
          encoding },
        // Was decoded whole inside JUCE's reader's opening, without a question whether to stop: 76 s for 7.3 MB.
        { "a FLAC whose stream information gives no length", "unknown.flac", compressed::flacDeclaring (48000, 0),
          "O IR nao informa sua duracao no cabecalho." },
        // JUCE cut the count to 32 bits: 0, and the same whole decode.
        { "a FLAC of exactly 2^32 frames", "wrapped.flac", compressed::flacDeclaring (48000, 1ull << 32), "IR longo demais (maximo 10 s)." },
        { "a FLAC that ends before its first frame", "header.flac", compressed::flacWithoutFrames(),
          "IR incompleto (arquivo cortado): header.flac" },
        { "a FLAC with its second half gone", "half.flac", halfOf (compressed::flacWithPicture (48000, 0)),
          "IR incompleto (arquivo cortado): half.flac" },
        { "a WAV of zeros", "zeros.wav", wav16 (bytes::filled (9600, 0)), silent },
        { "a WAV wholly below -80 dB", "quiet.wav", wav16 (quiet.getMemoryBlock()), silent },
        // Was every link parsed in the reader's opening: 13 s and 330 MB kept for 11,300 links.
        { "an Ogg of 3,000 chained links", "chained.ogg", compressed::chainedOgg (3000), "IR em Ogg encadeado (varias faixas) nao e aceito." },
    };
    auto* block = testing_support::blockOfType (p, "ir");
    ASSERT_NE (block, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithData (c.content.getData(), c.content.getSize()));
        const testing_support::Deadline deadline (std::string ("loading ") + c.name, 60.0);
        std::size_t bytesAskedFor = 0;
        juce::String error;
        {
            const testing_support::ScopedAllocationCounter counter;
            error = block->loadFile (file).portuguese();
            bytesAskedFor = counter.bytesAskedFor();
        }
        EXPECT_EQ (error, c.expectedError);
        EXPECT_LE (bytesAskedFor, c.mostBytes) << "bytes asked for";
    }

    const auto good = folder.getChildFile ("good.wav");
    writeFloatWav (good, 0.5f, 64);
    EXPECT_EQ (block->loadFile (good).portuguese(), "");
    EXPECT_EQ (block->getLoadedFile(), good);
    folder.deleteRecursively();
}

// ---- Capture files whose size or work has no bound of their own --------------------------------------------
// Each is refused or plays, or stops at once when it is left; none asks for more than 64 MB beyond its model,
// and the block loads a real capture afterwards. The big files are made here, scaled down where the fault
// shows at any size.

/** A standard capture with `member` (JSON text of "key": value) ahead of its own members. */
juce::String standardCaptureWith (const juce::String& member)
{
    const auto capture = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam").loadFileAsString();
    return "{" + member + ", " + capture.fromFirstOccurrenceOf ("{", false, false);
}

/** An LSTM of `layers` layers of 256 at 48 kHz, every weight 0: its warm-up is half a second of samples of
    millions of products each. */
juce::String deepLstm (int layers)
{
    const auto weights = (long long) nam::lstm::LSTM::weight_count (1, layers, 1, 256);
    std::string text = "{\"version\": \"0.5.0\", \"architecture\": \"LSTM\", \"sample_rate\": 48000, \"config\": {\"num_layers\": "
                       + std::to_string (layers) + ", \"input_size\": 1, \"hidden_size\": 256}, \"weights\": [0";
    text.reserve (text.size() + 2 * (size_t) weights + 2);
    for (long long i = 1; i < weights; ++i)
        text += ",0";
    return text + "]}";
}

/** Keeps what is written to the log while it is alive: the player sees a short sentence for a refused capture,
    the log the engine's own reason. */
class RecordingLogger : public juce::Logger
{
public:
    RecordingLogger() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~RecordingLogger() override { juce::Logger::setCurrentLogger (previous); }

    juce::String text() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return lines;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines << message << "\n";
    }

    juce::Logger* previous;
    mutable std::mutex mutex;
    juce::String lines;
};

TEST_F (HostileFiles, CapturesOfUnboundedSizeOrWorkAreRefusedPlayedOrLeftCheaply)
{
    const auto folder = juce::File ("~").getChildFile ("HostileFiles-unbounded-captures");
    ASSERT_TRUE (folder.createDirectory());
    const juce::String padding = "\"metadata\": {\"loudness\": -18.0, \"junk\": [" + juce::String::repeatedString ("{},", 1500000) + "{}]}";
    const juce::String longNotes = "\"metadata\": {\"notes\": \"" + juce::String::repeatedString ("a", 65 << 20) + "\"}";
    enum class Outcome
    {
        plays,
        refused,
        stopsWhenLeft
    };
    struct Case
    {
        const char* name;
        const char* fileName;
        juce::String text;
        Outcome outcome;
        juce::String message;
        juce::String logged = {}; // the engine's reason, when the player's sentence does not give it; * for any text
    };
    const Case cases[] = {
        // Was 5 GB from 105 MB of it, then a crash: 4.5 MB of it shows the cost per byte.
        { "a standard capture after 1.5 million empty objects of metadata", "padded.nam", standardCaptureWith (padding), Outcome::plays, {} },
        // Was 752 MB from 200 MB of it.
        { "a standard capture after a 65 MB metadata string", "notes.nam", standardCaptureWith (longNotes), Outcome::refused,
          "Nao foi possivel carregar a captura: Arquivo de captura grande demais (maximo 64 MB): notes.nam" },
        // Was minutes of warm-up (57 layers, 30 million multiply-adds a sample): the fewest layers past the limit.
        { "an LSTM of 3 layers of 256", "deeper.nam", deepLstm (3), Outcome::refused,
          juce::String (rig::loadTexts::captureNotLoaded) + rig::loadTexts::captureContent,
          "deeper.nam]: LSTM: weights used every frame (*) is above the limit of 1048576" },
        // Within the limit, yet seconds of warm-up under the sanitizers: it stops when left.
        { "an LSTM of 2 layers of 256", "deep.nam", deepLstm (2), Outcome::stopsWhenLeft, {} },
    };
    const auto standard = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));
        const auto fileBytes = file.getSize();
        testing_support::ProcessorHarness h;
        auto* capture = h.blockOfType ("nam");
        ASSERT_NE (capture, nullptr);
        ASSERT_EQ (capture->loadFile (standard).portuguese(), "");

        // The player steps away once the model's warm-up is under way: the parse asks every 4,096 values of
        // the file, far fewer times than this, and every stage after it asks too.
        int asked = 0;
        const int leftAfter = (int) (fileBytes / 2 / 4096) + 100;
        juce::String error;
        size_t bytesAsked = 0;
        const RecordingLogger log;
        {
            const nam::StopQuestion::InForce left ([&] { return c.outcome == Outcome::stopsWhenLeft && ++asked > leftAfter; });
            const testing_support::Deadline deadline (std::string ("loading ") + c.name);
            const testing_support::ScopedAllocationCounter counter;
            error = capture->loadFile (file).portuguese();
            bytesAsked = counter.bytesAskedFor();
        }
        // A file within the size limit is read, at about its size, even when its model is refused; one past it
        // is not read at all.
        const bool read = fileBytes <= (64 << 20);
        EXPECT_LT ((double) bytesAsked, (double) (64 << 20) + (read ? 3.0 * (double) fileBytes : 0.0))
            << "bytes asked for, for a file of " << fileBytes;
        switch (c.outcome)
        {
            case Outcome::plays:
                EXPECT_EQ (error, "");
                EXPECT_EQ (capture->getLoadedFile(), file);
                break;
            case Outcome::refused:
                EXPECT_EQ (error, c.message);
                EXPECT_TRUE (log.text().matchesWildcard ("*" + c.logged + "*", false)) << log.text();
                EXPECT_EQ (capture->getLoadedFile(), standard);
                break;
            case Outcome::stopsWhenLeft:
                EXPECT_NE (error, "") << "the load went on after it was left";
                EXPECT_GT (asked, leftAfter);
                EXPECT_EQ (capture->getLoadedFile(), standard);
                break;
        }
        EXPECT_EQ (capture->loadFile (standard).portuguese(), "") << "the block loads a real capture afterwards";
        file.deleteFile();
    }
    folder.deleteRecursively();
}
// A capture block naming a WAV reads it with the responses' own reader: what it refuses for a response it refuses
// for a capture, and a FIFO named like one holds nothing up.
TEST_F (HostileFiles, WavCapturesAreReadByTheBoundedReaderOfResponses)
{
    const auto folder = juce::File ("~").getChildFile ("HostileFiles-wav-captures");
    ASSERT_TRUE (folder.createDirectory());
    testing_support::ProcessorHarness h;
    auto& block = *h.blockOfType ("nam");
    const auto writeWav = [&] (const char* name, const juce::AudioBuffer<float>& samples, int bits) {
        const auto file = folder.getChildFile (name);
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, (unsigned) samples.getNumChannels(), bits, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        return file;
    };
    juce::AudioBuffer<float> half (1, 64), silence (1, 64);
    half.clear();
    half.setSample (0, 0, 0.5f);
    silence.clear();
    const auto good = writeWav ("half.wav", half, 32);
    ASSERT_EQ (block.loadFile (good).portuguese(), "") << "a float WAV loads";

    // 2^28 frames declared, the file sparse: a reader that trusts the header reads a gigabyte.
    const auto sparse = folder.getChildFile ("sparse.wav");
    {
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt (36 + (1 << 29));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1);
        header.writeShort (1);
        header.writeInt (48000);
        header.writeInt (96000);
        header.writeShort (2);
        header.writeShort (16);
        header.write ("data", 4);
        header.writeInt (1 << 29);
        ASSERT_TRUE (sparse.replaceWithData (header.getData(), header.getDataSize()));
        ASSERT_EQ (::truncate (sparse.getFullPathName().toRawUTF8(), 44 + (1 << 29)), 0);
    }
    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* name;
        juce::File file;
        juce::String message;
    };
    // Each was read by the engine's own WAV reader: the sparse one cost 2 GB and half a minute, the FIFO held the load
    // thread for ever.
    const Case cases[] = {
        { "a WAV of silence", writeWav ("silent.wav", silence, 24), "Nao foi possivel carregar a captura: O IR e silencioso ou vazio (nada acima de -80 dB)." },
        { "a sparse WAV declaring 512 MB of samples", sparse, "Nao foi possivel carregar a captura: IR longo demais (maximo 10 s)." },
        { "a FIFO named as a WAV", fifo, "Nao foi possivel carregar a captura: Nao e um arquivo comum: " + fifo.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::size_t bytesAskedFor = 0;
        {
            const testing_support::Deadline deadline (std::string ("loading ") + c.name, 60.0);
            const testing_support::ScopedAllocationCounter counter;
            EXPECT_EQ (block.loadFile (c.file).portuguese(), c.message);
            bytesAskedFor = counter.bytesAskedFor();
        }
        EXPECT_LT (bytesAskedFor, (std::size_t) 1 << 20);
        EXPECT_EQ (block.getLoadedFile(), good);
    }
    folder.deleteRecursively();
}
} // namespace
