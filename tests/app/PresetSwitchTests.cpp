#include "ProcessorHarness.h"
#include "UserFolderFixture.h"
#include "rig/model/FileLoadPool.h"
#include "rig/services/SafeFiles.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int bufferSize = 128;
constexpr float toneLevel = 0.5f; // -6 dBFS

/** Loads between the start of their wait on the slow disk and the end of their work; a plain atomic, which the
    program's exit leaves as it is. */
std::atomic<int> loadsOnTheSlowDisk { 0 };
/** Set as the program exits: the slow disk answers every load that still waits. */
std::atomic<bool> diskAnswersAtExit { false };

/** At exit, after everything made since the program's start has been destroyed: a load still held on the slow
    disk now reads a file while the engine's statics are gone, and this waits for it to end. */
void answerHeldLoadsAtExit()
{
    diskAnswersAtExit = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (loadsOnTheSlowDisk.load() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
// Before main, so before anything a load makes for the life of the program: it runs after all of that is destroyed.
[[maybe_unused]] const int answerAtExitRegistered = std::atexit (answerHeldLoadsAtExit);

/** A disk whose block-file loads start late: `holdMs` after they are asked for, or once released. A load stops
    waiting when it is told to stop (its rig goes, or nobody wants it), as a read from a real disk would end. */
struct SlowDisk
{
    std::atomic<int> holdMs { 0 };
    std::atomic<bool> holdUntilReleased { false };

    /** Starts each load through `start` (the rig's own starter) after the disk's wait. */
    static std::function<bool (std::function<void()>)> starter (std::shared_ptr<SlowDisk> disk,
                                                               std::function<bool (std::function<void()>)> start)
    {
        return [disk, start] (std::function<void()> work) {
            return start ([disk, work = std::move (work)] {
                ++loadsOnTheSlowDisk;
                const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds (disk->holdMs.load());
                while ((disk->holdUntilReleased.load() || std::chrono::steady_clock::now() < due)
                       && ! diskAnswersAtExit.load() && ! rig::FileLoadPool::shouldStop())
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                work();
                --loadsOnTheSlowDisk;
            });
        };
    }
};

/**
    The processor's audio thread at real-time pace with a 220 Hz tone in, buffer by buffer noting the output's
    peak and whether the output was the input at some gain (the dry guitar). A program change set in `program`
    goes in with the next buffer's MIDI.
*/
struct TonePlayer
{
    static constexpr int capacity = 30 * (int) rate / bufferSize;

    explicit TonePlayer (BrevoxProcessor& processor) : p (processor) { audio = std::thread ([this] { play(); }); }

    ~TonePlayer()
    {
        running = false;
        audio.join();
    }

    int played() const { return buffers.load(); }

    /** The highest peak of the buffers [from, to). */
    float peak (int from, int to) const
    {
        float highest = 0.0f;
        for (int b = from; b < std::min (to, capacity); ++b)
            highest = std::max (highest, peaks[(size_t) b]);
        return highest;
    }

    /** The first buffer of [from, to) whose output was the input at some gain, or -1. */
    int firstDry (int from, int to) const
    {
        for (int b = from; b < std::min (to, capacity); ++b)
            if (dry[(size_t) b] != 0)
                return b;
        return -1;
    }

    /** The message loop runs for `ms`; returns the buffer count at the end. */
    int pumpFor (int ms)
    {
        testcat::pumpFor (ms);
        return played();
    }

    /** The message loop runs until `count` more buffers have played, however slowly the audio thread keeps up (a
        sanitized build may not keep real-time pace); returns the buffer count at the end. */
    int pumpBuffers (int count)
    {
        const int until = played() + count;
        testcat::pumpUntil ([this, until] { return played() >= until; }, 60000);
        return played();
    }

    std::atomic<int> program { -1 };

private:
    void play()
    {
        juce::AudioBuffer<float> buffer (2, bufferSize);
        std::vector<float> input ((size_t) bufferSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        auto due = std::chrono::steady_clock::now();
        for (int b = 0; running.load() && b < capacity; ++b)
        {
            for (auto& x : input)
            {
                x = toneLevel * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * 220.0 / rate;
            }
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data(), bufferSize);
            midi.clear();
            if (const int n = program.exchange (-1); n >= 0)
                midi.addEvent (juce::MidiMessage::programChange (1, n), 0);
            p.processBlock (buffer, midi);

            // The output as a multiple of the input, and what is left over once that is taken away.
            double across = 0.0, inputEnergy = 0.0, outputEnergy = 0.0;
            for (int i = 0; i < bufferSize; ++i)
            {
                const double x = input[(size_t) i], y = buffer.getSample (0, i);
                across += x * y;
                inputEnergy += x * x;
                outputEnergy += y * y;
            }
            const double gain = across / inputEnergy;
            const double residual = outputEnergy - gain * across;
            dry[(size_t) b] = outputEnergy > 1.0e-8 && residual < 1.0e-4 * outputEnergy;
            peaks[(size_t) b] = buffer.getMagnitude (0, bufferSize);
            buffers.store (b + 1);

            due += std::chrono::microseconds ((juce::int64) (1.0e6 * bufferSize / rate));
            std::this_thread::sleep_until (due);
        }
    }

    BrevoxProcessor& p;
    std::vector<float> peaks = std::vector<float> ((size_t) capacity);
    std::vector<char> dry = std::vector<char> ((size_t) capacity);
    std::atomic<bool> running { true };
    std::atomic<int> buffers { 0 };
    std::thread audio;
};

/** The process's resident memory now and at its peak since the last `restartPeak`, in MiB. */
struct ResidentMemory
{
    static double now() { return figure ("VmRSS:"); }
    static double peak() { return figure ("VmHWM:"); }
    /** Starts the peak again from now; false where the system cannot. */
    static bool restartPeak()
    {
        std::ofstream clear ("/proc/self/clear_refs");
        clear << "5" << std::flush;
        return clear.good();
    }

private:
    static double figure (const char* name)
    {
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        return status.fromFirstOccurrenceOf (name, false, false).trim().getLargeIntValue() / 1024.0;
    }
};

/** A capture of `taps` weights (a linear model, an impulse response), written as a trainer writes its weights. */
juce::File writeLongCapture (const juce::File& file, int taps)
{
    std::string text = "{\"version\": \"0.5.0\", \"architecture\": \"Linear\", \"config\": {\"receptive_field\": "
                     + std::to_string (taps) + ", \"bias\": false}, \"weights\": [";
    char number[32];
    for (int i = 0; i < taps; ++i)
    {
        const float tap = (i == 0 ? 0.5f : 0.0f) + 1.0e-6f * (float) ((i * 7919LL) % 1000 - 500) / (1.0f + (float) i * 0.001f);
        const int length = std::snprintf (number, sizeof (number), i == 0 ? "%.9g" : ", %.9g", (double) tap);
        text.append (number, (size_t) length);
    }
    text += "]}";
    file.replaceWithData (text.data(), text.size());
    return file;
}

/** Preset "A" and a quieter preset "B", each with its own capture (amplifiers that distort at this level, so that
    their sound is never taken for the tone) and a short room response, in the preset folder. */
struct PresetSwitch : testing_support::UserFolderTest
{
    PresetSwitch()
    {
        p.rig.startThread = SlowDisk::starter (disk, p.rig.startThread);
        const juce::File data (TARVOLEN_TESTDATA);
        const auto response = testing_support::trimmedResponse (data.getChildFile ("ir/room-stereo-48k-24bit.wav"), 0.1,
                                                                scratch.getFile().getChildFile ("room.wav"));
        const auto preset = [&] (const char* name, const char* capture, double levelDb) {
            return "{\"name\": \"" + juce::String (name) + "\", \"output\": {\"level\": " + juce::String (levelDb)
                 + "}, \"paths\": [{\"blocks\": [{\"type\": \"nam\", \"col\": 0, \"file\": \""
                 + data.getChildFile (capture).getFullPathName() + "\"}, {\"type\": \"ir\", \"col\": 1, \"file\": \""
                 + response.getFullPathName() + "\"}]}, {\"blocks\": []}]}";
        };
        files[0] = writePreset ("a.json", preset ("A", "nam/standard-a.nam", 0.0));
        files[1] = writePreset ("b.json", preset ("B", "nam/standard-b.nam", -16.0));
    }

    /** Opens the preset with files that load at once and plays it until it is steady; its steady peak. */
    float steadyPeak (int index)
    {
        EXPECT_EQ (p.presets.loadPreset (files[index]), "");
        EXPECT_TRUE (testcat::pumpUntil ([this] { return ! p.presets.isPresetWaiting(); }));
        const int from = player.pumpBuffers (settleBuffers);
        return player.peak (from, player.pumpBuffers (measureBuffers));
    }

    /** Whether the rig plays `name` with every file in. */
    bool playsWithItsFiles (const char* name) const
    {
        if (p.rig.getName() != name || p.presets.isPresetWaiting())
            return false;
        for (const auto* block : p.rig.allBlocks())
            if (block->getLoadedFile() == juce::File())
                return false;
        return true;
    }

    // The handover, the capture and the 0.1 s response settle within 160 ms; then 100 ms are measured.
    static constexpr int settleBuffers = (int) (0.16 * rate) / bufferSize;
    static constexpr int measureBuffers = (int) (0.1 * rate) / bufferSize;

    juce::TemporaryFile scratch { "tarvolen-preset-switch" };
    std::shared_ptr<SlowDisk> disk = std::make_shared<SlowDisk>();
    juce::File files[2];
    // Prepared before the audio thread starts, as a host does.
    const bool prepared = (p.prepareToPlay (rate, bufferSize), true);
    TonePlayer player { p };
};

float decibels (float gain)
{
    return 20.0f * std::log10 (std::max (gain, 1.0e-9f));
}

// Presets whose files take 150 ms to load, switched one at a time and three in quick succession, by each way a
// player asks for one: while the new files load the old preset plays on, then one fades into the other. No
// buffer is the dry tone, none is more than 1 dB above the louder preset, and each preset is heard at its own
// level once its files are in; the quick steps end on the last preset asked for.
TEST_F (PresetSwitch, EveryWayOfAskingKeepsTheOldPresetUntilTheNewOnePlaysWithNoBurstAndNoDryTone)
{
    const float steady[2] = { steadyPeak (0), steadyPeak (1) };
    ASSERT_GT (decibels (steady[0]) - decibels (steady[1]), 4.0f) << "the two presets must be told apart by level";
    const float limit = std::max (steady[0], steady[1]) * std::pow (10.0f, 1.0f / 20.0f);
    disk->holdMs = 150;

    struct Case
    {
        const char* name;
        std::function<void (PresetSwitch&, int)> ask;
    };
    const Case cases[] = {
        { "open", [] (PresetSwitch& f, int index) { f.p.presets.loadPreset (f.files[index]); } },
        { "arrows", [] (PresetSwitch& f, int) { f.p.presets.stepPreset (1); } },
        { "footswitch in preset mode", [] (PresetSwitch& f, int index) {
             f.p.footswitches.setFootMode (tv::Footswitches::preset);
             f.p.footswitches.pressFootswitch (index);
         } },
        { "MIDI program change", [] (PresetSwitch& f, int index) { f.player.program = index; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (playsWithItsFiles ("B"));
        const int start = player.played();

        c.ask (*this, 0);
        ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("A"); }));
        const int aFrom = player.pumpBuffers (settleBuffers);
        EXPECT_NEAR (decibels (player.peak (aFrom, player.pumpBuffers (measureBuffers))), decibels (steady[0]), 1.0f)
            << "A is heard";

        // B, A and B again, each asked for before the one before it has loaded.
        c.ask (*this, 1);
        player.pumpFor (60);
        c.ask (*this, 0);
        player.pumpFor (30);
        c.ask (*this, 1);
        ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("B"); }));
        const int bFrom = player.pumpBuffers (settleBuffers);
        const int end = player.pumpBuffers (measureBuffers);
        EXPECT_NEAR (decibels (player.peak (bFrom, end)), decibels (steady[1]), 1.0f) << "B is heard";

        EXPECT_LE (player.peak (start, end), limit) << "louder than the louder preset by "
                                                    << decibels (player.peak (start, end) / std::max (steady[0], steady[1])) << " dB";
        EXPECT_EQ (player.firstDry (start, end), -1) << "the tone came out dry " << (player.firstDry (start, end) - start)
                                                     << " buffers after the first request";
    }
}

// Files that do not come in time: after its wait the preset plays with the late blocks silent, never passing the
// tone on, and the status names the late files; once they come in they are heard and the status says so.
TEST_F (PresetSwitch, APresetWhoseFilesAreLateTakesOverAfterItsWaitWithTheLateBlocksSilent)
{
    steadyPeak (0);
    const float steadyB = steadyPeak (1);
    const float steadyA = steadyPeak (0);
    disk->holdUntilReleased = true;

    const int asked = player.played();
    ASSERT_EQ (p.presets.loadPreset (files[1]), "");
    player.pumpFor (tv::PresetPreload::deadlineMs - 500);
    EXPECT_EQ (p.rig.getName(), "A") << "the old preset plays while the new one waits";
    const int stillA = player.played();
    EXPECT_NEAR (decibels (player.peak (stillA - measureBuffers, stillA)), decibels (steadyA), 1.0f);

    ASSERT_TRUE (testcat::pumpUntil ([this] { return ! p.presets.isPresetWaiting(); }, 2000));
    EXPECT_EQ (p.rig.getName(), "B");
    EXPECT_TRUE (p.status.text().contains ("Arquivo ainda carregando: ")) << p.status.text();
    EXPECT_TRUE (p.status.text().contains ("standard-b.nam")) << p.status.text();
    const int silentFrom = player.pumpBuffers (settleBuffers);
    const int silentTo = player.pumpBuffers (measureBuffers);
    EXPECT_EQ (player.peak (silentFrom, silentTo), 0.0f) << "the blocks waiting for their files are silent";

    disk->holdUntilReleased = false;
    ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("B"); }));
    const int heardFrom = player.pumpBuffers (settleBuffers);
    const int end = player.pumpBuffers (measureBuffers);
    EXPECT_NEAR (decibels (player.peak (heardFrom, end)), decibels (steadyB), 1.0f);
    EXPECT_FALSE (p.status.text().contains ("Arquivo ainda carregando: ")) << p.status.text();
    EXPECT_EQ (player.firstDry (asked, end), -1);
}

// A save while a preset waits for its files loses neither preset: into the file of the preset being left it
// writes nothing and says so, and the preset waiting goes on to play; into the waiting preset's own file it
// waits for that preset and saves it once it has taken over.
TEST_F (PresetSwitch, SavingWhileAPresetWaitsWritesNoPresetIntoTheOtherOnesFile)
{
    steadyPeak (1);
    steadyPeak (0);
    disk->holdUntilReleased = true;
    const auto captureIn = [] (const juce::File& file) {
        return rig::readJsonFile (file)["paths"][0]["blocks"][0]["file"].toString();
    };
    const auto captureB = captureIn (files[1]);
    const auto textA = files[0].loadFileAsString();

    ASSERT_EQ (p.presets.loadPreset (files[1]), "");
    ASSERT_TRUE (p.presets.isPresetWaiting());
    EXPECT_EQ (p.presets.savePreset (files[0]), "Nada salvo: o preset esta mudando.");
    EXPECT_TRUE (p.presets.isPresetWaiting()) << "the change goes on";
    EXPECT_EQ (p.rig.getName(), "A");
    EXPECT_EQ (files[0].loadFileAsString(), textA);

    ASSERT_EQ (p.presets.savePreset (files[1]), "");
    EXPECT_TRUE (p.presets.isPresetWaiting()) << "the save waits for the preset";
    disk->holdUntilReleased = false;
    ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("B"); }));
    EXPECT_EQ (p.presets.getCurrentPresetFile(), files[1]);
    EXPECT_EQ (rig::readJsonFile (files[1])["name"].toString(), "B");
    EXPECT_EQ (captureIn (files[1]), captureB);
    EXPECT_EQ (p.status.text(), "Preset salvo: b.json");
    EXPECT_EQ (files[0].loadFileAsString(), textA);
}

// "Salvar" a moment after another preset was asked for, from the preset menu or the header's arrow, while its
// capture still loads: the change goes on, the old preset plays until the new one is in and then the new one is
// heard and shown, saved into its own file; the file of the preset left is not written.
TEST_F (PresetSwitch, SaveDuringAPresetChangeLeavesTheNewPresetPlayingAndSavedIntoItsOwnFile)
{
    const float steadyB = steadyPeak (1);
    const auto captureIn = [] (const juce::File& file) {
        return rig::readJsonFile (file)["paths"][0]["blocks"][0]["file"].toString();
    };
    const auto captureB = captureIn (files[1]);
    struct Case
    {
        const char* name;
        std::function<void (PresetSwitch&)> ask;
    };
    const Case cases[] = {
        { "preset menu", [] (PresetSwitch& f) { f.p.presets.loadPreset (f.files[1]); } },
        { "header arrow", [] (PresetSwitch& f) { f.p.presets.stepPreset (1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        disk->holdUntilReleased = false;
        steadyPeak (0);
        const auto textA = files[0].loadFileAsString();
        disk->holdUntilReleased = true;

        const int asked = player.played();
        c.ask (*this);
        player.pumpFor (150);
        ASSERT_TRUE (p.presets.isPresetWaiting()) << "the save must come during the change";
        EXPECT_TRUE (p.presets.saveInPlace()); // the main view's "Salvar"
        disk->holdUntilReleased = false;

        ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("B"); }));
        EXPECT_EQ (p.presets.getCurrentPresetFile(), files[1]);
        EXPECT_EQ (p.presets.getCurrentPresetIndex(), 1) << "the header and the stage view show B";
        EXPECT_EQ (p.status.text(), "Preset salvo: b.json");
        EXPECT_EQ (rig::readJsonFile (files[1])["name"].toString(), "B");
        EXPECT_EQ (captureIn (files[1]), captureB);
        EXPECT_EQ (files[0].loadFileAsString(), textA) << "the file of the preset left is not written";

        const int from = player.pumpBuffers (settleBuffers);
        const int end = player.pumpBuffers (measureBuffers);
        EXPECT_NEAR (decibels (player.peak (from, end)), decibels (steadyB), 1.0f) << "B is heard";
        EXPECT_EQ (player.firstDry (asked, end), -1);
    }
}
// The program ends while a preset's files wait on the slow disk, and the disk answers as the exit begins: the
// processor stops its loads and waits for them as it goes, so none reads a file while the exit destroys what the
// engine keeps for the life of the program (it crashed there in a tenth of the runs).
TEST_F (PresetSwitch, LoadsHeldWhenTheProgramEndsDoNotRunIntoItsExit)
{
    steadyPeak (1);
    steadyPeak (0);
    disk->holdUntilReleased = true;
    ASSERT_EQ (p.presets.loadPreset (files[1]), "");
    ASSERT_TRUE (p.presets.isPresetWaiting());
    EXPECT_TRUE (testcat::pumpUntil ([] { return loadsOnTheSlowDisk.load() == 2; }));
}
// Twelve quick steps over presets whose capture takes seconds to parse and tens of megabytes to hold while it is
// read: a preset left before its capture is in stops that parse, so at its peak the memory holds about the
// preset that plays and the one asked for (each visit parsed the whole file, every one of them at once, before).
TEST_F (PresetSwitch, QuickStepsOverLongCapturesHoldAboutTwoPresetsAtTheirPeak)
{
    const auto capture = writeLongCapture (scratch.getFile().getChildFile ("long.nam"), 1 << 20);
    const auto longPreset = [&] (const char* name) {
        return "{\"name\": \"" + juce::String (name) + "\", \"paths\": [{\"blocks\": [{\"type\": \"nam\", \"col\": 0, "
               "\"file\": \"" + capture.getFullPathName() + "\"}]}, {\"blocks\": []}]}";
    };
    const juce::File longFiles[] = { writePreset ("c1.json", longPreset ("C1")), writePreset ("c2.json", longPreset ("C2")),
                                     writePreset ("c3.json", longPreset ("C3")) };
    ASSERT_EQ (p.presets.getPresetList().size(), 5);
    ASSERT_TRUE (ResidentMemory::restartPeak()) << "this system cannot start its peak resident memory again";

    const double before = ResidentMemory::now();
    ASSERT_EQ (p.presets.loadPreset (longFiles[0]), "");
    ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("C1"); }, 60000));
    const double onePreset = ResidentMemory::peak() - before;
    ASSERT_GT (onePreset, 30.0) << "the capture is too small to tell one preset from two";

    ASSERT_TRUE (ResidentMemory::restartPeak());
    for (int step = 0; step < 12; ++step)
        p.presets.stepPreset (1); // a, b, c1, c2, c3 from c1: the twelfth step lands on c3
    ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("C3"); }, 120000));
    const double steps = ResidentMemory::peak() - before;
    EXPECT_LE (steps, 2.0 * onePreset) << "one preset took " << onePreset << " MiB at its peak, the steps " << steps;
}
} // namespace
