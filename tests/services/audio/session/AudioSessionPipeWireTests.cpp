// The program's devices on a real PipeWire of the test's own (tests/support/private-pipewire-run.sh, under pw-jack),
// with a fake two-in, two-out interface: a first start takes PipeWire's JACK over ALSA's "default"; through ALSA's
// "default" and through PipeWire's JACK, a restart of the server, before Play or while playing, must neither spin a
// thread nor grow the memory, and the device must be back whole within 10 s; and the chosen input of the interface
// must be heard alone.
#include "services/audio/alsa/AlsaDeviceType.h"
#include "services/audio/session/DeviceSignature.h"
#include "services/audio/session/FirstStartDevice.h"
#include "services/audio/jack/JackDeviceType.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/services/audio/session/SessionParts.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <unistd.h>

#if defined(TARVOLEN_ADDRESS_SANITIZER)
// Freed memory the sanitizer holds back from reuse would count as resident memory the restart grew.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=8";
}
#endif

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;

bool onPrivatePipeWire()
{
    return std::getenv ("PRIVATE_PIPEWIRE") != nullptr;
}

/** Hears what the device plays: the frames, the loudest sample of the first input handed to the callback, and how
    many times a device started. */
struct Listener : juce::AudioIODeviceCallback
{
    std::atomic<std::int64_t> frames { 0 };
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<int> starts { 0 };

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const*, int, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        frames.fetch_add (numSamples);
        if (numInputs < 1 || inputs[0] == nullptr)
            return;
        const auto range = juce::FloatVectorOperations::findMinAndMax (inputs[0], numSamples);
        const float peak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
        float seen = inputPeak.load();
        while (peak > seen && ! inputPeak.compare_exchange_weak (seen, peak)) {}
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override {}
};

/** CPU time of each of this process's threads, in clock ticks, by thread id. */
std::map<int, long> threadTicks()
{
    std::map<int, long> ticks;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        std::ifstream stat (entry.getFile().getChildFile ("stat").getFullPathName().toStdString());
        std::string line;
        std::getline (stat, line);
        // The thread's name, in parentheses, may hold spaces: the fields are counted after it.
        const auto close = line.rfind (')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields (line.substr (close + 2));
        std::string field;
        long user = 0, system = 0;
        for (int index = 3; fields >> field; ++index)
        {
            if (index == 14)
                user = std::atol (field.c_str());
            if (index == 15)
            {
                system = std::atol (field.c_str());
                break;
            }
        }
        ticks[entry.getFile().getFileName().getIntValue()] = user + system;
    }
    return ticks;
}

/** Resident memory of this process in kB. */
long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            status >> value;
            return value;
        }
        status.ignore (1 << 16, '\n');
    }
    return 0;
}

/** The session over one of the program's device types on the private PipeWire: its ALSA type, which opens ALSA's
    "default" (PipeWire, through the test's home), or its JACK type (PipeWire's JACK, under pw-jack). */
struct Route : testing_support::SessionParts
{
    enum class Kind
    {
        alsa,
        jack
    };

    explicit Route (Kind k) : kind (k)
    {
        if (kind == Kind::alsa)
        {
            devices.addAudioDeviceType (std::make_unique<services::AlsaDeviceType> (
                std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA())));
            devices.setCurrentAudioDeviceType (services::AlsaDeviceType::typeName, true);
        }
        else
        {
            devices.getAvailableDeviceTypes();
            services::JackDeviceType::addTo (devices, "Tarvolen");
            devices.setCurrentAudioDeviceType ("JACK", true);
        }
        devices.closeAudioDevice();
        devices.addAudioCallback (&listener);
    }

    ~Route()
    {
        session.reset();
        devices.removeAudioCallback (&listener);
        devices.closeAudioDevice();
    }

    /** The interface a first start opens: ALSA's "default" or the fake card through PipeWire's JACK, with exactly
        `inputChannel` and the first output pair, at 48 kHz. */
    juce::AudioDeviceManager::AudioDeviceSetup defaultSetup (int inputChannel)
    {
        auto* type = devices.getCurrentDeviceTypeObject();
        type->scanForDevices();
        // The card's source can reach the JACK side of a new server a moment after its sink.
        for (int attempt = 0; kind == Kind::jack && attempt < 100 && ! type->getDeviceNames (true).contains (card); ++attempt)
        {
            juce::Thread::sleep (100);
            type->scanForDevices();
        }
        const auto pick = [type] (bool input) {
            const auto names = type->getDeviceNames (input);
            const int index = type->getDefaultDeviceIndex (input);
            return juce::isPositiveAndBelow (index, names.size()) ? names[index] : names[0];
        };
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = pick (false);
        setup.inputDeviceName = pick (true);
        setup.sampleRate = 48000.0;
        setup.bufferSize = 512;
        setup.inputChannels.clear();
        setup.inputChannels.setBit (inputChannel);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, 2, true);
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        return setup;
    }

    /** Whether the device plays: its frames come at the wall clock's pace for half a second. */
    bool playsInTime()
    {
        auto* device = devices.getCurrentAudioDevice();
        const double rate = device != nullptr ? device->getCurrentSampleRate() : 48000.0;
        const auto before = listener.frames.load();
        pumpFor (500);
        const auto played = listener.frames.load() - before;
        return played > rate / 2 / 2 && played < rate / 2 * 3;
    }

    static inline const juce::String card = "Fake Interface Analog Stereo";
    const Kind kind;
    Listener listener;
};

/** What a restart of PipeWire left: whether and when the device was back whole (started again, playing in time,
    the session at peace with it, with the interface's two inputs and, once played, the confirmed interface), the
    busiest thread over any 2 s and how far the resident memory rose above its level at the restart, watched for
    5 s after the return. */
struct AfterRestart
{
    double backAfterSeconds = -1.0;
    double serverBackAfterSeconds = -1.0; // the restart's own time, the fake interface back in the graph
    double busiestThread = 0.0; // share of one core
    juce::String busiestThreadName;
    double memoryGrowthMb = 0.0;
    juce::String atTheEnd; // the device and the session when the watch ended
};

juce::String threadName (int id)
{
    return juce::File ("/proc/self/task/" + juce::String (id) + "/comm").loadFileAsString().trim();
}

AfterRestart restartPipeWire (Route& route, const juce::String& confirmed)
{
    AfterRestart result;
    const long memoryBefore = residentKb();
    const int startsBefore = route.listener.starts.load();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto seconds = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0; };
    // The restart takes its own time, while the program's message loop runs on as a player's would.
    std::atomic<double> serverBack { -1.0 };
    auto restart = std::async (std::launch::async, [&] {
        const int status = std::system (std::getenv ("PRIVATE_PIPEWIRE_RESTART"));
        serverBack = seconds();
        return status;
    });

    const auto backWhole = [&] {
        auto* device = route.session->runningDevice();
        return route.listener.starts.load() > startsBefore && ! route.session->isLost() && device != nullptr
            && device->getInputChannelNames().size() == 2
            && (confirmed.isEmpty() || services::DeviceSignature::of (device).text() == confirmed) && route.playsInTime();
    };
    const double ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    auto ticksBefore = threadTicks();
    auto windowStart = juce::Time::getMillisecondCounterHiRes();
    // Watched until 10 s after the server is back (the restart itself bounded at two minutes), then 5 s past the
    // device's return.
    const auto watching = [&] {
        if (result.backAfterSeconds >= 0.0)
            return seconds() < result.backAfterSeconds + 5.0;
        const double server = serverBack.load();
        return server < 0.0 ? seconds() < 120.0 : seconds() < server + 10.0 + 0.5;
    };
    while (watching())
    {
        if (result.backAfterSeconds < 0.0 && backWhole())
            result.backAfterSeconds = seconds();
        else
            pumpFor (250);

        result.memoryGrowthMb = std::max (result.memoryGrowthMb, (residentKb() - memoryBefore) / 1024.0);
        if (result.memoryGrowthMb > 500.0)
            break; // a runaway: the verdict is clear, and the machine is shared
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (now - windowStart < 2000.0)
            continue;
        const auto ticksNow = threadTicks();
        for (const auto& [id, ticks] : ticksNow)
        {
            const auto before = ticksBefore.find (id);
            const long used = ticks - (before != ticksBefore.end() ? before->second : 0);
            const double share = used / ticksPerSecond / ((now - windowStart) / 1000.0);
            if (share > result.busiestThread)
            {
                result.busiestThread = share;
                result.busiestThreadName = threadName (id);
            }
        }
        ticksBefore = ticksNow;
        windowStart = now;
    }
    EXPECT_EQ (restart.get(), 0) << "the private PipeWire did not restart";
    result.serverBackAfterSeconds = serverBack;
    auto* device = route.devices.getCurrentAudioDevice();
    result.atTheEnd = (device == nullptr ? juce::String ("no device")
                                         : "\"" + device->getName() + "\" with inputs \""
                                               + device->getInputChannelNames().joinIntoString (",") + "\", "
                                               + (device->isPlaying() ? "playing" : "not playing"))
                    + (route.session->isLost() ? ", lost" : "")
                    + ", started " + juce::String (route.listener.starts.load() - startsBefore) + " times";
    return result;
}

class OnPrivatePipeWire : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! onPrivatePipeWire())
            GTEST_SKIP() << "runs on a private PipeWire only (tests/support/private-pipewire-run.sh)";
    }
};

TEST_F (OnPrivatePipeWire, EachRestartSpinsNothingGrowsNothingAndTheDeviceIsBackWholeWithinTenSeconds)
{
    struct Case
    {
        const char* name;
        Route::Kind route;
        bool played;  // the player pressed Play before the restarts
        int restarts; // one after the other, each once the last is back
    };
    const Case cases[] = {
        { "ALSA, playing", Route::Kind::alsa, true, 2 },
        { "ALSA, before Play", Route::Kind::alsa, false, 1 },
        { "JACK, playing", Route::Kind::jack, true, 3 },
        { "JACK, before Play", Route::Kind::jack, false, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Route route (c.route);
        route.startSession();
        ASSERT_EQ (route.devices.setAudioDeviceSetup (route.defaultSetup (0), true), "");
        ASSERT_TRUE (pumpUntil ([&] { return route.playsInTime(); }, 10000)) << "the interface never played";
        if (c.played)
            route.session->acceptCurrentSetup();
        const auto confirmed = c.played ? services::DeviceSignature::of (route.devices.getCurrentAudioDevice()).text()
                                        : juce::String();

        for (int restart = 1; restart <= c.restarts; ++restart)
        {
            SCOPED_TRACE (restart);
            const auto after = restartPipeWire (route, confirmed);
            std::cout << c.name << ", restart " << restart << ": back after " << after.backAfterSeconds
                      << " s (the server after " << after.serverBackAfterSeconds << " s); busiest thread \"" << after.busiestThreadName << "\" at "
                      << juce::roundToInt (after.busiestThread * 100.0) << " % of a core; resident memory up to +"
                      << after.memoryGrowthMb << " MB" << std::endl;
            ASSERT_GE (after.backAfterSeconds, 0.0) << "the device never came back whole: " << after.atTheEnd;
            // The program's part begins where the server's ends: on a loaded machine PipeWire and its session
            // manager alone may take longer than the bound to bring the interface back.
            EXPECT_LE (after.backAfterSeconds, std::max (after.serverBackAfterSeconds, 0.0) + 10.0)
                << "the device came back more than 10 s after the server";
            EXPECT_LE (after.busiestThread, 0.5) << "thread \"" << after.busiestThreadName << "\"";
            EXPECT_LE (after.memoryGrowthMb, 50.0);
        }
    }
}

TEST_F (OnPrivatePipeWire, AFirstStartTakesPipeWiresJackOverAlsasDefaultAndALaterOneItsSavedSetup)
{
    struct Case
    {
        const char* name;
        bool savedOnAlsa;
        const char* expectedType;
    };
    for (const auto& c : { Case { "first start", false, "JACK" }, Case { "saved on ALSA", true, "ALSA" } })
    {
        SCOPED_TRACE (c.name);
        // The types as the program has them: the program's JACK type added, JUCE's ALSA one replaced by the program's.
        juce::AudioDeviceManager devices;
        devices.getAvailableDeviceTypes();
        services::JackDeviceType::addTo (devices, "Tarvolen");
        services::AlsaDeviceType::replaceJucesType (devices);
        juce::StringArray listed;
        for (auto* type : devices.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK" || type->getTypeName() == "ALSA")
                listed.add (type->getTypeName() + ": " + type->getDeviceNames (false).joinIntoString (", "));
        ASSERT_EQ (listed.size(), 2);
        for (const auto& line : listed)
            ASSERT_FALSE (line.endsWith (": ")) << "nothing listed by " << line << " (is the test run under pw-jack?)";

        std::unique_ptr<juce::XmlElement> saved;
        if (c.savedOnAlsa)
        {
            juce::AudioIODeviceType* alsa = nullptr;
            for (auto* type : devices.getAvailableDeviceTypes())
                if (type->getTypeName() == services::AlsaDeviceType::typeName)
                    alsa = type;
            ASSERT_NE (alsa, nullptr);
            const auto names = alsa->getDeviceNames (false);
            saved = std::make_unique<juce::XmlElement> ("DEVICESETUP");
            saved->setAttribute ("deviceType", "ALSA");
            saved->setAttribute ("audioOutputDeviceName", names[std::max (alsa->getDefaultDeviceIndex (false), 0)]);
        }
        devices.initialise (2, 2, saved.get(), true, services::firstStartDevice (devices, saved.get()), nullptr);
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), c.expectedType) << listed.joinIntoString ("; ");
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        if (c.savedOnAlsa)
            EXPECT_TRUE (device->getName().contains ("PipeWire")) << device->getName();
        else
            EXPECT_EQ (device->getName(), "Fake Interface Analog Stereo");
        devices.closeAudioDevice();
    }
}

/** A WAV of `seconds` at 48 kHz: silence on the left channel, a 440 Hz tone at half scale on the right. */
juce::File writeRightOnlyTone (const juce::File& folder, double seconds)
{
    const auto file = folder.getChildFile ("right-only.wav");
    juce::AudioBuffer<float> tone (2, (int) (48000 * seconds));
    tone.clear();
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (1, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}

TEST_F (OnPrivatePipeWire, TheChosenInputOfTheInterfaceIsHeardAloneNeverTheSumOfBoth)
{
    // The fake interface's right input carries a tone, its left input silence.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto tone = writeRightOnlyTone (folder.getFile(), 20.0);

    Route route (Route::Kind::alsa);
    route.startSession();
    services::AudioSessionProbe { *route.session }.apply (route.defaultSetup (0), false);
    ASSERT_TRUE (pumpUntil ([&] { return route.playsInTime(); }, 10000)) << "ALSA's default never played";
    EXPECT_EQ (route.devices.getCurrentAudioDevice()->getInputChannelNames().size(), 2) << "the interface has two inputs";

    struct Case
    {
        const char* name;
        int input;
        bool toneHeard;
    };
    // The right input first: the tone is there to be heard, so the left one's silence is not the feed's.
    for (const auto& c : { Case { "right input", 1, true }, Case { "left input", 0, false } })
    {
        SCOPED_TRACE (c.name);
        route.session->interfaceChoices().chooseInput (c.input);
        EXPECT_EQ (route.devices.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 1);
        ASSERT_TRUE (pumpUntil ([&] { return route.playsInTime(); }, 10000));
        // Played once the capture runs: PipeWire 0.3.65's loopback feeds a capture linked while it already plays
        // only every other time.
        juce::ChildProcess player;
        ASSERT_TRUE (player.start (juce::StringArray { "pw-cat", "--playback", "--target", "fake_interface_feed",
                                                       tone.getFullPathName() },
                                   0));
        route.listener.inputPeak = 0.0f;
        // The tone is awaited (the player's link may come late on a loaded machine); the silence is listened to for
        // two seconds.
        if (c.toneHeard)
            pumpUntil ([&] { return route.listener.inputPeak.load() > 0.2f; }, 10000);
        else
            pumpFor (2000);
        player.kill();
        const float peak = route.listener.inputPeak.load();
        std::cout << c.name << ": peak " << juce::Decibels::gainToDecibels (peak, -200.0f) << " dBFS" << std::endl;
        if (c.toneHeard)
            ASSERT_GT (peak, 0.2f) << "the tone on the right input is not heard";
        else
            EXPECT_LT (peak, 0.001f) << "the right input's tone is heard on the left input";
    }
}
} // namespace
