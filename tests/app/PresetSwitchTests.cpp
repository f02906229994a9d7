#include "ProcessorHarness.h"
#include "UserFolderFixture.h"
#include "nam/stop_question.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/LoadTexts.h"
#include "services/files/SafeFiles.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/RigProbe.h"

#include <gtest/gtest.h>

#ifdef TARVOLEN_ADDRESS_SANITIZER
 #include <sanitizer/allocator_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int bufferSize = 128;
constexpr float toneLevel = 0.5f; // -6 dBFS

float decibels (float gain)
{
    return 20.0f * std::log10 (std::max (gain, 1.0e-9f));
}

/** A block whose load the exit test leaves waiting on the slow disk, held to the very end of the program: defined
    before the exit's handler below is registered, so it is destroyed after that handler has run. */
std::shared_ptr<rig::Block> blockKeptToTheExit;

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

/** A disk whose block-file loads start once it is released. It numbers the loads asked for, so that a test can
    wait for a request to have reached it and let one load through while another waits. A load stops waiting when
    it is told to stop (its rig goes, or nobody wants it), as a read from a real disk would end. */
struct SlowDisk
{
    std::atomic<bool> holdUntilReleased { false };
    std::atomic<int> asked { 0 };
    /** When the latest load was let through to its work (`juce::Time::getMillisecondCounterHiRes`), on the load's
        own thread: before anything of its work, so before its end can be reported and acted on, however late a
        loaded machine runs the threads that hear of it. */
    std::atomic<double> lastLetThroughMs { 0.0 };
    /** When the message thread had handled the latest load's report, and besides every message posted while it
        took that report in: whatever the report set going at once has been done by then, however slowly a loaded
        machine runs the loop (a message posted as the load returns comes after its report, and that one posts
        the stamp). */
    std::atomic<double> lastEndAnsweredMs { 0.0 };

    /** Lets the load numbered `ticket` (counted from 0 in the order asked) through while the others are held. */
    void release (int ticket)
    {
        const std::scoped_lock lock (mutex);
        released.push_back (ticket);
    }

    /** Starts each load through `start` (the rig's own starter) after the disk's wait. */
    static std::function<bool (std::function<void()>)> starter (std::shared_ptr<SlowDisk> disk,
                                                               std::function<bool (std::function<void()>)> start)
    {
        return [disk, start] (std::function<void()> work) {
            const int ticket = disk->asked++;
            return start ([disk, ticket, work = std::move (work)] {
                ++loadsOnTheSlowDisk;
                while (disk->holds (ticket) && ! diskAnswersAtExit.load() && ! nam::StopQuestion::inForce().stopRequested())
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                disk->lastLetThroughMs = juce::Time::getMillisecondCounterHiRes();
                work();
                if (! diskAnswersAtExit.load())
                    juce::MessageManager::callAsync ([disk] {
                        juce::MessageManager::callAsync ([disk] { disk->lastEndAnsweredMs = juce::Time::getMillisecondCounterHiRes(); });
                    });
                --loadsOnTheSlowDisk;
            });
        };
    }

private:
    bool holds (int ticket)
    {
        const std::scoped_lock lock (mutex);
        return holdUntilReleased.load() && std::find (released.begin(), released.end(), ticket) == released.end();
    }

    std::mutex mutex;
    std::vector<int> released;
};

/**
    The processor's audio thread at real-time pace with a 220 Hz tone in, buffer by buffer noting the output's
    peak, its largest step between neighbouring samples and whether the output was the input at some gain (the dry
    guitar). A program change set in `program` goes in with the next buffer's MIDI.
*/
struct TonePlayer
{
    // Ten minutes of audio, far beyond what this file plays however slowly it runs; a wait past the end fails.
    static constexpr int capacity = 600 * (int) rate / bufferSize;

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

    /** The largest step between neighbouring samples of the buffers [from, to), the step into each buffer included. */
    float largestStep (int from, int to) const
    {
        float largest = 0.0f;
        for (int b = from; b < std::min (to, capacity); ++b)
            largest = std::max (largest, steps[(size_t) b]);
        return largest;
    }

    /** How far, in dB, the peak of any two neighbouring buffers of [from, to) strays from `level`: two buffers always
        hold a whole period of the tone, so each pair shows the level that plays then. */
    float largestStrayDb (int from, int to, float level) const
    {
        float stray = 0.0f;
        for (int b = from; b + 1 < std::min (to, capacity); ++b)
            stray = std::max (stray, std::abs (decibels (std::max (peaks[(size_t) b], peaks[(size_t) b + 1])) - decibels (level)));
        return stray;
    }

    /** The milliseconds of the buffers [from, to) whose peak is below `level`. */
    double millisecondsBelow (int from, int to, float level) const
    {
        int quiet = 0;
        for (int b = from; b < std::min (to, capacity); ++b)
            quiet += peaks[(size_t) b] < level ? 1 : 0;
        return 1000.0 * quiet * bufferSize / rate;
    }

    /** The first buffer of [from, to) whose peak is below `level`, or -1. */
    int firstBelow (int from, int to, float level) const
    {
        for (int b = from; b < std::min (to, capacity); ++b)
            if (peaks[(size_t) b] < level)
                return b;
        return -1;
    }

    /** The first buffer of [from, to) that is exact zeros, or -1. */
    int firstSilent (int from, int to) const
    {
        for (int b = from; b < std::min (to, capacity); ++b)
            if (peaks[(size_t) b] == 0.0f)
                return b;
        return -1;
    }

    /** The first buffer that started at or after `ms` (`juce::Time::getMillisecondCounterHiRes`); the next to play
        when none has yet. */
    int firstStartedAfter (double ms) const
    {
        const int count = played();
        for (int b = 0; b < count; ++b)
            if (startedMs[(size_t) b] >= ms)
                return b;
        return count;
    }

    /** The first buffer of [from, to) whose output was the input at some gain, or -1. */
    int firstDry (int from, int to) const
    {
        for (int b = from; b < std::min (to, capacity); ++b)
            if (dry[(size_t) b] != 0)
                return b;
        return -1;
    }

    /** The output's samples of the buffers [from, to), while the player's record of the last 30 s holds them. */
    std::vector<float> samples (int from, int to) const
    {
        if (played() - from > recentBuffers || to > played())
        {
            ADD_FAILURE() << "buffers " << from << " to " << to << " are not in the record of the last " << recentBuffers;
            return {};
        }
        std::vector<float> out;
        for (int b = from; b < to; ++b)
            for (int i = 0; i < bufferSize; ++i)
                out.push_back (recent[((size_t) b * bufferSize + (size_t) i) % recent.size()]);
        return out;
    }

    /** The message loop runs until `count` more buffers have played, however slowly the audio thread keeps up (a
        sanitized build may not keep real-time pace); returns the buffer count at the end. */
    int pumpBuffers (int count)
    {
        const int until = played() + count;
        if (until > capacity)
            ADD_FAILURE() << "the player's record ends at buffer " << capacity;
        else if (! testcat::pumpUntil ([this, until] { return played() >= until; }, 120000))
            ADD_FAILURE() << "the audio thread played " << played() << " of " << until << " buffers in two minutes";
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
            startedMs[(size_t) b] = juce::Time::getMillisecondCounterHiRes();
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
            for (int i = 0; i < bufferSize; ++i)
                recent[((size_t) b * bufferSize + (size_t) i) % recent.size()] = buffer.getSample (0, i);
            float step = 0.0f;
            for (int i = 0; i < bufferSize; ++i)
            {
                const float y = buffer.getSample (0, i);
                step = std::max (step, std::abs (y - last));
                last = y;
            }
            steps[(size_t) b] = step;
            buffers.store (b + 1);

            due += std::chrono::microseconds ((juce::int64) (1.0e6 * bufferSize / rate));
            std::this_thread::sleep_until (due);
        }
    }

    BrevoxProcessor& p;
    std::vector<float> peaks = std::vector<float> ((size_t) capacity);
    std::vector<float> steps = std::vector<float> ((size_t) capacity);
    std::vector<char> dry = std::vector<char> ((size_t) capacity);
    std::vector<double> startedMs = std::vector<double> ((size_t) capacity);
    static constexpr int recentBuffers = 30 * (int) rate / bufferSize;
    std::vector<float> recent = std::vector<float> ((size_t) recentBuffers * bufferSize);
    float last = 0.0f;
    std::atomic<bool> running { true };
    std::atomic<int> buffers { 0 };
    std::thread audio;
};

/** The memory the process holds now and at its peak since the last `restartPeak`, in MiB: its resident memory,
    which the system counts. Under AddressSanitizer, whose quarantine keeps freed memory resident for a while (the
    parses a step abandons would count as held), the heap's live bytes instead, sampled every millisecond. */
struct HeldMemory
{
#ifdef TARVOLEN_ADDRESS_SANITIZER
    HeldMemory() : sampler ([this] { sample(); }) {}
    ~HeldMemory()
    {
        running = false;
        sampler.join();
    }
    double now() const { return mebibytes (__sanitizer_get_current_allocated_bytes()); }
    double peak() const { return mebibytes (highest.load()); }
    bool restartPeak()
    {
        highest = __sanitizer_get_current_allocated_bytes();
        return true;
    }

private:
    static double mebibytes (size_t bytes) { return (double) bytes / (1024.0 * 1024.0); }
    void sample()
    {
        while (running.load())
        {
            const size_t live = __sanitizer_get_current_allocated_bytes();
            size_t seen = highest.load();
            while (live > seen && ! highest.compare_exchange_weak (seen, live))
                continue;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }
    std::atomic<size_t> highest { 0 };
    std::atomic<bool> running { true };
    std::thread sampler;
#else
    double now() const { return figure ("VmRSS:"); }
    double peak() const { return figure ("VmHWM:"); }
    /** Starts the peak again from now; false where the system cannot. */
    bool restartPeak()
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
#endif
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
        rig::RigProbe { p.parts().rig }.startThread() = SlowDisk::starter (disk, p.parts().rig.threadStarter());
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

    /** Opens the preset with files that load at once and plays it until it is steady; its steady peak. Its largest
        step between neighbouring samples goes to `steadyStep`. */
    float steadyPeak (int index)
    {
        EXPECT_TRUE (p.parts().presets.loadPreset (files[index]).isEmpty());
        EXPECT_TRUE (testcat::pumpUntil ([this] { return p.parts().presets.waitingPresetName().isEmpty(); }, waitMs));
        const int from = player.pumpBuffers (settleBuffers);
        const int to = player.pumpBuffers (measureBuffers);
        steadyStep[index] = player.largestStep (from, to);
        return player.peak (from, to);
    }

    /** Asks with the disk held until every load of the preset asked for has reached it: however late a request
        comes through, a later one then always finds the earlier still loading. */
    void askWhileTheDiskIsHeld (const std::function<void()>& ask)
    {
        const int before = disk->asked.load();
        ask();
        EXPECT_TRUE (testcat::pumpUntil ([&] { return disk->asked.load() >= before + 2; }, waitMs))
            << "the preset's two files were never asked for";
    }

    /** Whether the rig plays `name` with every file in. */
    bool playsWithItsFiles (const char* name)
    {
        if (p.parts().rig.getName() != name || p.parts().presets.waitingPresetName().isNotEmpty())
            return false;
        for (const auto* block : p.parts().rig.allBlocks())
            if (block->getLoadedFile() == juce::File())
                return false;
        return true;
    }

    /** The old preset, at `level` until its fade, fades out over 10 ms to the handover's silent sample, the first
        of `heard`: by half or more in the tone's period before it, by nothing in the period before the fade. A fade
        that adds too little to the tone's own steps to show in them, a few ms or less, fails the first; one too
        long, the second. */
    static void expectTheOldPresetFadedOverTenMilliseconds (const std::vector<float>& heard, float level)
    {
        const auto peakOf = [&heard] (size_t from, size_t to) {
            float peak = 0.0f;
            for (size_t i = from; i < to; ++i)
                peak = std::max (peak, std::abs (heard[i]));
            return peak;
        };
        const auto fade = (size_t) (0.010 * rate), period = (size_t) std::ceil (rate / 220.0);
        const auto silent = (size_t) std::distance (heard.begin(), std::find (heard.begin(), heard.end(), 0.0f));
        ASSERT_LT (silent, heard.size()) << "no silent sample: the presets were exchanged without a fade";
        ASSERT_GE (silent, fade + period) << "silent too soon after the request";
        EXPECT_LE (peakOf (silent - period, silent), 0.5f * level) << "still loud in the last period before the silent sample";
        EXPECT_GE (peakOf (silent - fade - period, silent - fade), 0.85f * level) << "fading already 10 ms before the silent sample";
    }

    // The handover, the capture and the 0.1 s response settle within 160 ms; then 100 ms are measured.
    static constexpr int settleBuffers = (int) (0.16 * rate) / bufferSize;
    static constexpr int measureBuffers = (int) (0.1 * rate) / bufferSize;
    // Buffers played with the new files held back: long enough to hear a preset that took over without them.
    static constexpr int heldBuffers = (int) (0.06 * rate) / bufferSize;
    // A wait for what the message thread or a loader does, long enough for a sanitized run on two busy cores.
    static constexpr int waitMs = 60000;

    float steadyStep[2] {};

    juce::TemporaryFile scratch { "tarvolen-preset-switch" };
    std::shared_ptr<SlowDisk> disk = std::make_shared<SlowDisk>();
    juce::File files[2];
    // Prepared before the audio thread starts, as a host does.
    const bool prepared = (p.prepareToPlay (rate, bufferSize), true);
    TonePlayer player { p };
};

// Presets whose files load once the test lets them, switched one at a time and three in quick succession, by
// each way a player asks for one: while the new files load the old preset plays on at its level, then one fades
// into the other. The output dips more than 20 dB for no more than 30 ms at each switch and steps from sample to
// sample no more than the presets themselves do (a cut would step by up to the whole tone); no buffer is the dry
// tone, none is more than 1.5 dB above the louder preset's steady level, and each preset is heard at its own level
// once its files are in; the quick steps end on the last preset asked for.
TEST_F (PresetSwitch, EveryWayOfAskingKeepsTheOldPresetUntilTheNewOnePlaysWithNoBurstAndNoDryTone)
{
    const float steady[2] = { steadyPeak (0), steadyPeak (1) };
    ASSERT_GT (decibels (steady[0]) - decibels (steady[1]), 4.0f) << "the two presets must be told apart by level";
    // The tone starting afresh through the louder preset's capture and room overshoots that preset's steady level as
    // the 0.1 s room fills, 55 to 100 ms after the handover: by 0.6 to 1.0 dB over 48 switches, the input rising with
    // the fade. Both presets heard at once is caught by the silent sample between them, a jump by the step limit.
    const float limit = std::max (steady[0], steady[1]) * std::pow (10.0f, 1.5f / 20.0f);
    const float dipLevel = std::min (steady[0], steady[1]) * 0.1f;
    // A fade adds to the tone's own steps at most its slope times the level, a 480th of the level a sample at
    // 48 kHz; half as much again covers where the samples fall on the tone and a capture starting afresh. A cut
    // steps by the tone's level at the sample where it falls, tens of times more.
    const float fadeSlope = (float) (1.0 / (0.010 * rate)); // the handover fades over 10 ms
    const float stepLimit = 1.5f * std::max (steadyStep[0], steadyStep[1]) + fadeSlope * std::max (steady[0], steady[1]);

    struct Case
    {
        const char* name;
        std::function<void (PresetSwitch&, int)> ask;
    };
    const Case cases[] = {
        { "open", [] (PresetSwitch& f, int index) { f.p.parts().presets.loadPreset (f.files[index]); } },
        { "arrows", [] (PresetSwitch& f, int) { f.p.parts().presets.stepPreset (1); } },
        { "footswitch in preset mode", [] (PresetSwitch& f, int index) {
             f.p.parts().footswitches.setFootMode (tv::Footswitches::preset);
             f.p.parts().footswitches.pressFootswitch (index);
         } },
        { "MIDI program change", [] (PresetSwitch& f, int index) { f.player.program = index; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (playsWithItsFiles ("B"));
        // One switch: the old preset plays on at its level until the new files are let in, then the handover.
        const auto switchTo = [&] (int last, const std::vector<int>& asks) {
            disk->holdUntilReleased = true;
            const int asked = player.played();
            for (const int index : asks)
                askWhileTheDiskIsHeld ([&] { c.ask (*this, index); });
            const int released = player.pumpBuffers (heldBuffers);
            EXPECT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty()) << "the preset took over before its files were in";
            disk->holdUntilReleased = false;
            EXPECT_LE (player.largestStrayDb (asked, released, steady[1 - last]), 1.0f) << "the old preset while the new one loads";

            const char* const name = last == 0 ? "A" : "B";
            EXPECT_TRUE (testcat::pumpUntil ([&] { return playsWithItsFiles (name); }, waitMs)) << name << " never took over";
            const int from = player.pumpBuffers (settleBuffers);
            const int end = player.pumpBuffers (measureBuffers);
            EXPECT_NEAR (decibels (player.peak (from, end)), decibels (steady[last]), 1.0f) << name << " is heard";
            EXPECT_LE (player.millisecondsBelow (asked, end, dipLevel), 30.0) << "the output more than 20 dB down";
            EXPECT_LE (player.largestStep (asked, end), stepLimit) << "a step " << player.largestStep (asked, end) / stepLimit
                                                                   << " times the largest the presets make";
            expectTheOldPresetFadedOverTenMilliseconds (player.samples (asked, end), steady[1 - last]);
        };
        const int start = player.played();
        switchTo (0, { 0 });
        switchTo (1, { 1, 0, 1 }); // B, A and B again, each asked for before the one before it has loaded
        const int end = player.played();

        EXPECT_LE (player.peak (start, end), limit) << "louder than the louder preset by "
                                                    << decibels (player.peak (start, end) / std::max (steady[0], steady[1])) << " dB";
        EXPECT_EQ (player.firstDry (start, end), -1) << "the tone came out dry " << (player.firstDry (start, end) - start)
                                                     << " buffers after the first request";
    }
}

// Files that take seconds to load, the capture 3 s and, in the second row, the response 10 s: the old preset plays
// on at its level, not one buffer of it silent, until the last of the new preset's files has ended its load, and
// the preset waiting is named for the header all along; after a while the status names the files still loading.
// Then the new preset takes over within one fade of the last file's end and is heard at its level.
TEST_F (PresetSwitch, FilesThatTakeSecondsKeepTheOldPresetPlayingUntilTheLastOfThemHasEnded)
{
    const float steadyB = steadyPeak (1);
    const float steadyA = steadyPeak (0);
    // The handover's fade is 10 ms; the fade may start in the buffer after the one that read the request.
    const int fadeBuffers = (int) std::ceil (0.010 * rate / bufferSize) + 1;
    const auto milliseconds = [] (int buffers) { return 1000.0 * buffers * bufferSize / rate; };
    const auto buffersOf = [] (double seconds) { return (int) std::lround (seconds * rate / bufferSize); };

    struct Case
    {
        const char* name;
        double captureSeconds, responseSeconds;
    };
    // The disk holds each file for its time, counted in the buffers the old preset plays meanwhile: however slowly
    // a loaded machine runs, the preset waiting is heard for that long.
    const Case cases[] = { { "a capture of 3 s", 3.0, 0.0 }, { "a capture of 3 s and a response of 10 s", 3.0, 10.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (playsWithItsFiles ("A"));
        disk->holdUntilReleased = true;
        const int capture = disk->asked.load(), response = capture + 1; // the reader asks for them in the path's order
        const int asked = player.played();
        askWhileTheDiskIsHeld ([&] { p.parts().presets.loadPreset (files[1]); });

        struct Release
        {
            double seconds;
            int ticket;
            const char* file;
        };
        std::vector<Release> releases { { c.captureSeconds, capture, "standard-b.nam" }, { c.responseSeconds, response, "room.wav" } };
        std::sort (releases.begin(), releases.end(), [] (const Release& x, const Release& y) { return x.seconds < y.seconds; });
        std::vector<const char*> released;
        for (const auto& release : releases)
        {
            if (release.seconds > 0.0)
            {
                player.pumpBuffers (asked + buffersOf (release.seconds) - player.played());
                EXPECT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty()) << "the preset took over before " << release.file << " was in";
                EXPECT_EQ (p.parts().rig.getName(), "A");
                EXPECT_EQ (p.parts().presets.waitingPresetName(), "B") << "what the header shows as loading";
                const auto text = p.parts().status.text();
                EXPECT_TRUE (text.startsWith ("Arquivo ainda carregando: ") && text.contains (release.file)) << text;
                for (const auto* in : released)
                    EXPECT_FALSE (text.contains (in)) << text;
            }
            disk->release (release.ticket);
            released.push_back (release.file);
        }
        ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("B"); }, waitMs)) << "B never took over";
        EXPECT_EQ (p.parts().presets.waitingPresetName(), "");
        const int from = player.pumpBuffers (settleBuffers);
        const int end = player.pumpBuffers (measureBuffers);
        disk->holdUntilReleased = false;

        // A plays on at least until the disk let the last file through: nothing can follow that file's end before
        // its load has even run. The takeover is counted from the buffer after the last file's report had been
        // answered: a preset that follows its last file at once has asked for it by then, while a wait of its own
        // would come later.
        const int lastLetThrough = player.firstStartedAfter (disk->lastLetThroughMs.load());
        const int answered = player.firstStartedAfter (disk->lastEndAnsweredMs.load());
        EXPECT_LE (player.largestStrayDb (asked, lastLetThrough, steadyA), 1.0f) << "the old preset while the new one loads";
        const int takeover = player.firstBelow (asked, end, steadyA * 0.5f);
        ASSERT_GE (takeover, 0) << "A was never left";
        EXPECT_GE (takeover, lastLetThrough) << "A was left " << milliseconds (lastLetThrough - takeover)
                                             << " ms before B's last file was let through to its load";
        EXPECT_LE (takeover - answered, fadeBuffers) << "B took over " << milliseconds (takeover - answered)
                                                     << " ms after its last file was in and told";
        EXPECT_EQ (player.firstSilent (asked, end), -1) << "a buffer of exact zeros "
                                                        << milliseconds (player.firstSilent (asked, end) - asked) << " ms after the request";
        EXPECT_NEAR (decibels (player.peak (from, end)), decibels (steadyB), 1.0f) << "B is heard";
        EXPECT_FALSE (p.parts().status.text().contains ("Arquivo ainda carregando: ")) << p.parts().status.text();
        steadyPeak (0);
    }
}

// A file of the new preset that fails to load, late: the old preset plays on until then, the failure is told,
// and the new preset takes over with its block as the failure leaves it (no file, passing its input on).
TEST_F (PresetSwitch, AFileThatFailsLateIsToldAndThePresetThenTakesOver)
{
    const auto broken = scratch.getFile().getChildFile ("broken.nam");
    ASSERT_TRUE (broken.replaceWithText ("{\"version\": \"0.5.0\", \"architecture\": "));
    auto preset = services::readJsonFile (files[1]);
    preset["paths"][0]["blocks"][0].getDynamicObject()->setProperty ("file", broken.getFullPathName());
    preset.getDynamicObject()->setProperty ("name", "C");
    const auto fileC = writePreset ("c.json", juce::JSON::toString (preset));
    const float steadyA = steadyPeak (0);

    disk->holdUntilReleased = true;
    const int asked = player.played();
    askWhileTheDiskIsHeld ([&] { p.parts().presets.loadPreset (fileC); });
    player.pumpBuffers (heldBuffers);
    ASSERT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty());
    disk->holdUntilReleased = false;
    ASSERT_TRUE (testcat::pumpUntil ([this] { return p.parts().presets.waitingPresetName().isEmpty(); }, waitMs));
    const int lastLetThrough = player.firstStartedAfter (disk->lastLetThroughMs.load());

    EXPECT_EQ (p.parts().rig.getName(), "C");
    EXPECT_TRUE (p.parts().status.text().contains ("Nao foi possivel carregar a captura: ")) << p.parts().status.text();
    const auto* capture = p.parts().rig.blockAt ({ 0, 0, 0 });
    ASSERT_NE (capture, nullptr);
    EXPECT_EQ (capture->getLoadedFile(), juce::File());
    EXPECT_FALSE (capture->isAwaitingFile()) << "the failed block waits for nothing";
    EXPECT_LE (player.largestStrayDb (asked, lastLetThrough, steadyA), 1.0f) << "the old preset while the new one loads";
    const int end = player.pumpBuffers (settleBuffers);
    EXPECT_EQ (player.firstSilent (asked, end), -1);
}

// A load that cannot even start ends at once, while the preset is still being read: the preset must wait for its
// other files all the same, rather than take over on that first end with the rest still loading.
TEST_F (PresetSwitch, AFileThatCannotStartLoadingLeavesThePresetWaitingForItsOtherFiles)
{
    steadyPeak (0);
    auto& starter = rig::RigProbe { p.parts().rig }.startThread();
    starter = [slowDisk = starter, refused = std::make_shared<bool> (false)] (std::function<void()> work) {
        // The preset's first load (its capture) is refused; the next (its response) waits on the held disk.
        if (! std::exchange (*refused, true))
            return false;
        return slowDisk (std::move (work));
    };

    disk->holdUntilReleased = true;
    const int before = disk->asked.load();
    ASSERT_TRUE (p.parts().presets.loadPreset (files[1]).isEmpty());
    // Posted after whatever the refusal posted, so handled after it too.
    bool caughtUp = false;
    juce::MessageManager::callAsync ([&caughtUp] { caughtUp = true; });
    ASSERT_TRUE (testcat::pumpUntil ([&] { return caughtUp && disk->asked.load() > before; }, waitMs));
    EXPECT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty()) << "the response is still loading";
    EXPECT_EQ (p.parts().rig.getName(), "A");

    disk->holdUntilReleased = false;
    ASSERT_TRUE (testcat::pumpUntil ([this] { return p.parts().presets.waitingPresetName().isEmpty(); }, waitMs));
    EXPECT_EQ (p.parts().rig.getName(), "B");
    EXPECT_TRUE (p.parts().status.text().contains (rig::loadTexts::threadNotStarted)) << p.parts().status.text();
    const auto* response = p.parts().rig.blockAt ({ 0, 0, 1 });
    ASSERT_NE (response, nullptr);
    EXPECT_NE (response->getLoadedFile(), juce::File());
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
        return services::readJsonFile (file)["paths"][0]["blocks"][0]["file"].toString();
    };
    const auto captureB = captureIn (files[1]);
    const auto textA = files[0].loadFileAsString();

    ASSERT_TRUE (p.parts().presets.loadPreset (files[1]).isEmpty());
    ASSERT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty());
    EXPECT_EQ (p.parts().presets.savePreset (files[0]).portuguese(), "Nada salvo: o preset esta mudando.");
    EXPECT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty()) << "the change goes on";
    EXPECT_EQ (p.parts().rig.getName(), "A");
    EXPECT_EQ (files[0].loadFileAsString(), textA);

    ASSERT_TRUE (p.parts().presets.savePreset (files[1]).isEmpty());
    EXPECT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty()) << "the save waits for the preset";
    disk->holdUntilReleased = false;
    ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("B"); }, waitMs));
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), files[1]);
    EXPECT_EQ (services::readJsonFile (files[1])["name"].toString(), "B");
    EXPECT_EQ (captureIn (files[1]), captureB);
    EXPECT_EQ (p.parts().status.text(), "Preset salvo: b.json");
    EXPECT_EQ (files[0].loadFileAsString(), textA);
}

// "Salvar" a moment after another preset was asked for, from the preset menu or the header's arrow, while its
// capture still loads: the change goes on, the old preset plays until the new one is in and then the new one is
// heard and shown, saved into its own file; the file of the preset left is not written.
TEST_F (PresetSwitch, SaveDuringAPresetChangeLeavesTheNewPresetPlayingAndSavedIntoItsOwnFile)
{
    const float steadyB = steadyPeak (1);
    const auto captureIn = [] (const juce::File& file) {
        return services::readJsonFile (file)["paths"][0]["blocks"][0]["file"].toString();
    };
    const auto captureB = captureIn (files[1]);
    struct Case
    {
        const char* name;
        std::function<void (PresetSwitch&)> ask;
    };
    const Case cases[] = {
        { "preset menu", [] (PresetSwitch& f) { f.p.parts().presets.loadPreset (f.files[1]); } },
        { "header arrow", [] (PresetSwitch& f) { f.p.parts().presets.stepPreset (1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        disk->holdUntilReleased = false;
        steadyPeak (0);
        const auto textA = files[0].loadFileAsString();
        disk->holdUntilReleased = true;

        const int asked = player.played();
        askWhileTheDiskIsHeld ([&] { c.ask (*this); });
        player.pumpBuffers ((int) (0.15 * rate) / bufferSize); // the player's moment before pressing "Salvar"
        ASSERT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty()) << "the save must come during the change";
        EXPECT_TRUE (p.parts().presets.saveInPlace()); // the main view's "Salvar"
        disk->holdUntilReleased = false;

        ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("B"); }, waitMs));
        EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), files[1]);
        EXPECT_EQ (p.parts().presets.getCurrentPresetIndex(), 1) << "the header and the stage view show B";
        EXPECT_EQ (p.parts().status.text(), "Preset salvo: b.json");
        EXPECT_EQ (services::readJsonFile (files[1])["name"].toString(), "B");
        EXPECT_EQ (captureIn (files[1]), captureB);
        EXPECT_EQ (files[0].loadFileAsString(), textA) << "the file of the preset left is not written";

        const int from = player.pumpBuffers (settleBuffers);
        const int end = player.pumpBuffers (measureBuffers);
        EXPECT_NEAR (decibels (player.peak (from, end)), decibels (steadyB), 1.0f) << "B is heard";
        EXPECT_EQ (player.firstDry (asked, end), -1);
    }
}

// The program ends while loads wait on the slow disk, and the disk answers as the exit begins: the processor
// stops its loads and waits for them as it goes, so none reads a file while the exit destroys what the engine keeps
// for the life of the program (it crashed there in a tenth of the runs). Beside a preset's capture, which its rig's
// end leaves with nobody wanting it, one load is for a block the test itself still holds: only the closing of the
// rig's loads can end that one.
TEST_F (PresetSwitch, LoadsHeldWhenTheProgramEndsDoNotRunIntoItsExit)
{
    steadyPeak (1);
    steadyPeak (0);
    disk->holdUntilReleased = true;
    // First, so that it takes one of the rig's load threads; the preset's capture takes the other.
    blockKeptToTheExit = rig::BlockRegistry::find (rig::captureTypeId)->create();
    auto* kept = p.parts().rig.placeBlock ({ 1, 0, 0 }, blockKeptToTheExit);
    ASSERT_NE (kept, nullptr);
    p.parts().rig.loadBlockFile (kept, juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam"));
    ASSERT_TRUE (p.parts().presets.loadPreset (files[1]).isEmpty());
    ASSERT_TRUE (p.parts().presets.waitingPresetName().isNotEmpty());
    EXPECT_TRUE (testcat::pumpUntil ([] { return loadsOnTheSlowDisk.load() >= 2; }, waitMs));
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
    ASSERT_EQ (p.parts().presets.getPresetList().size(), 5);
    HeldMemory memory;
    ASSERT_TRUE (memory.restartPeak()) << "this system cannot start its peak resident memory again";

    const double before = memory.now();
    ASSERT_TRUE (p.parts().presets.loadPreset (longFiles[0]).isEmpty());
    ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("C1"); }, 60000));
    const double onePreset = memory.peak() - before;
    ASSERT_GT (onePreset, 30.0) << "the capture is too small to tell one preset from two";

    ASSERT_TRUE (memory.restartPeak());
    for (int step = 0; step < 12; ++step)
        p.parts().presets.stepPreset (1); // a, b, c1, c2, c3 from c1: the twelfth step lands on c3
    ASSERT_TRUE (testcat::pumpUntil ([this] { return playsWithItsFiles ("C3"); }, 120000));
    const double steps = memory.peak() - before;
    // The preset that plays holds its capture while the one asked for loads: two presets, each no more than one
    // preset's peak. Two parses at once beside them would be three; the half preset between leaves room for what the
    // allocator's per-thread arenas keep on a loaded machine (63.4 MiB seen against two presets' 62.6).
    EXPECT_LE (steps, 2.5 * onePreset) << "one preset took " << onePreset << " MiB at its peak, the steps " << steps;
}
} // namespace
