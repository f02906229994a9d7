// The session on the program's ALSA route through PipeWire's ALSA layer (ALSA's "default" sent to a private PipeWire
// of the test's own through its home's ~/.asoundrc: tests/support/private-pipewire-run.sh), heard from inside the
// graph by a client of the test's own through PipeWire's JACK library (the test runs under pw-jack): the route
// leaves no more holes in the output than a trivial ALSA client beside it (aplay through the same layer), rides a
// cycle it is late for, and counts each hole it leaves as the setup screen's dropout; the latency it shows is the
// one measured between the interface's input and output at each quantum; it plays at the graph's rate whatever rate
// it was asked for; and "Usar" offers it while a JACK server answers.
#include "services/audio/alsa/AlsaDeviceType.h"
#include "services/audio/jack/JackDeviceType.h"
#include "services/audio/session/AudioSession.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/GraphListener.h"
#include "tests/services/audio/session/SessionHarness.h"
#include "tests/services/audio/session/SessionParts.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::GraphListener;

const juce::String cardSink = "Fake Interface Analog Stereo";

/** Forces the graph's `setting` ("quantum" or "rate") to `value`, or leaves it to the server with 0. */
bool force (const char* setting, int value)
{
    const auto command = "pw-metadata -n settings 0 clock.force-" + juce::String (setting) + " " + juce::String (value) + " > /dev/null";
    return std::system (command.toRawUTF8()) == 0;
}

bool setQuantum (int quantum)
{
    return force ("quantum", quantum);
}

/** The rig: a tone that never crosses zero, so that every exact zero reaching the interface is a hole, or the guitar
    input passed straight to both outputs; either made late once by `lateByUs`, as a thread held back on a loaded
    machine. */
struct Rig : juce::AudioIODeviceCallback
{
    enum class Plays
    {
        tone,
        input
    };

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int samples, const juce::AudioIODeviceCallbackContext&) override
    {
        if (const int us = lateByUs.exchange (0); us > 0)
            std::this_thread::sleep_for (std::chrono::microseconds (us));
        for (int i = 0; i < samples; ++i)
        {
            float value = 0.0f;
            if (plays.load() == Plays::tone)
            {
                value = 0.25f + 0.1f * std::sin (phase);
                phase = std::fmod (phase + 0.05f, 6.2831853f);
            }
            else if (numInputs > 0)
            {
                value = inputs[0][i];
            }
            for (int c = 0; c < numOutputs; ++c)
                outputs[c][i] = value;
        }
        buffers.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        preparedBuffer.store (device->getCurrentBufferSizeSamples());
        preparedRate.store (device->getCurrentSampleRate());
    }
    void audioDeviceStopped() override {}

    std::atomic<Plays> plays { Plays::tone };
    std::atomic<int> lateByUs { 0 }, buffers { 0 }, preparedBuffer { 0 };
    std::atomic<double> preparedRate { 0.0 };
    float phase = 0.0f;
};

/** A WAV of `seconds` at 48 kHz of the same kind of tone, for the trivial client. */
juce::File writeTone (const juce::File& folder, double seconds)
{
    const auto file = folder.getChildFile ("tone.wav");
    juce::AudioBuffer<float> tone (2, (int) (48000 * seconds));
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.25f + 0.1f * (float) std::sin (0.0576 * i));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}

/** The program's types as the program has them: JUCE's, the program's JACK type added (PipeWire's JACK, under
    pw-jack), and JUCE's ALSA type replaced by the program's, on ALSA's "default" (PipeWire's ALSA layer). */
class AlsaRouteOnPipeWire : public testing::Test, protected testing_support::SessionParts
{
protected:
    void SetUp() override
    {
        if (std::getenv ("PRIVATE_PIPEWIRE") == nullptr)
            GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh --pw-jack)";
        devices.getAvailableDeviceTypes();
        services::JackDeviceType::addTo (devices, "Tarvolen");
        services::AlsaDeviceType::replaceJucesType (devices);
    }

    void TearDown() override
    {
        stopPlaying();
        setQuantum (0);
        force ("rate", 0);
    }

    void stopPlaying()
    {
        session.reset();
        devices.removeAudioCallback (&rig);
        devices.closeAudioDevice();
    }

    /** ALSA's "default" at `rate` with its first input and outputs, asked for `bufferSize` a cycle, confirmed as
        with Play, and the rig playing. */
    void playOnAlsasDefault (int bufferSize, double rate = 48000.0)
    {
        devices.setCurrentAudioDeviceType (services::AlsaDeviceType::typeName, true);
        auto* type = devices.getCurrentDeviceTypeObject();
        type->scanForDevices();
        const auto names = type->getDeviceNames (false);
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = names[std::max (type->getDefaultDeviceIndex (false), 0)];
        setup.inputDeviceName = type->getDeviceNames (true)[std::max (type->getDefaultDeviceIndex (true), 0)];
        setup.sampleRate = rate;
        setup.bufferSize = bufferSize;
        setup.inputChannels.clear();
        setup.inputChannels.setBit (0);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, 2, true);
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");
        devices.addAudioCallback (&rig);
        startSession();
        ASSERT_TRUE (pumpUntil ([&] { return session->runningDevice() != nullptr && rig.buffers.load() > 10; }, 10000))
            << "ALSA's default never played";
        testing_support::confirmOnSetupScreen (*session, road);
    }

    /** Waits until the device runs a cycle of the graph's `quantum` and the rig was prepared for it. */
    bool followsQuantum (int quantum)
    {
        return pumpUntil ([&] {
            auto* device = session->runningDevice();
            return device != nullptr && device->getCurrentBufferSizeSamples() == quantum && rig.preparedBuffer.load() == quantum;
        }, 10000);
    }

    Rig rig;
};

/** What drives the private PipeWire's graph (tests/support/private-pipewire.sh): the interface's own sink, as a card
    drives a desktop's graph, or a node of its own that the interface's sink and source follow. */
struct GraphDriver
{
    const char* kind;  // as private-pipewire.sh names it
    const char* name;  // as the test's name shows it
    // A sink that follows plays what reaches it within the cycle, where a driving one (a card) plays it a cycle on:
    // the route's delays, which cannot tell the two apart, count that cycle.
    bool sinkDrives;
};

void PrintTo (const GraphDriver& driver, std::ostream* out)
{
    *out << driver.kind;
}

// Not the test tone's source (private-pipewire.sh's "test-source"): PipeWire 0.3.65's audiotestsrc, driving, runs out
// of buffers at the first cycle its graph finishes late and stops its clock for good, aplay and arecord alone beside
// it as well, until a node joins the graph again; every client then stalls, and the route rightly takes it for lost.
const GraphDriver graphDrivers[] = {
    { "card", "card", true },
    { "null-sink", "nullSink", false },
};

/** The same, on a graph driven by each of the drivers. */
class AlsaRouteOnPipeWireDrivenBy : public AlsaRouteOnPipeWire, public testing::WithParamInterface<GraphDriver>
{
protected:
    void SetUp() override
    {
        AlsaRouteOnPipeWire::SetUp();
        if (IsSkipped() || std::string (GetParam().kind) == "card")
            return;
        const auto* request = std::getenv ("PRIVATE_PIPEWIRE_DRIVEN_BY");
        ASSERT_NE (request, nullptr) << "the private PipeWire takes no driver";
        ASSERT_EQ (std::system ((std::string (request) + " " + GetParam().kind).c_str()), 0)
            << "the private PipeWire did not come back driven by " << GetParam().kind;
    }
};

INSTANTIATE_TEST_SUITE_P (Graph, AlsaRouteOnPipeWireDrivenBy, testing::ValuesIn (graphDrivers),
                          [] (const testing::TestParamInfo<GraphDriver>& info) { return std::string (info.param.name); });

// At a 256 quantum beside aplay playing through the same layer: at most one hole more than aplay in a quiet stretch; a
// cycle the program is late for by 60 % of a cycle leaves none; and whatever holes cycles late by three leave, the
// route counts, for the setup screen, every hole the recording shows, within one.
TEST_P (AlsaRouteOnPipeWireDrivenBy, LeavesNoMoreHolesThanATrivialClientRidesALateCycleAndCountsEachHole)
{
    // Opened at another cycle than the graph's, which the device follows.
    ASSERT_TRUE (setQuantum (256));
    ASSERT_NO_FATAL_FAILURE (playOnAlsasDefault (128));
    ASSERT_TRUE (followsQuantum (256)) << "the device never ran the graph's cycle";

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    juce::ChildProcess aplay;
    // aplay keeps what the route keeps queued at 256, its cycle and a cycle's margin: with its own half-second buffer
    // it rode every late wake-up a busy machine gives, and a clean aplay said nothing of a route as short as the
    // program's.
    ASSERT_TRUE (aplay.start (juce::StringArray { "aplay", "-q", "-D", "default", "--period-size=256", "--buffer-size=512",
                                                  writeTone (folder.getFile(), 60.0).getFullPathName() }, 0))
        << "aplay is missing (scripts/install-deps.sh installs alsa-utils)";
    GraphListener probe { juce::StringArray() };
    const auto program = probe.findOutputPort ("^PipeWire ALSA \\[tarvolen.*Playback:output_FL$");
    const auto trivial = probe.findOutputPort ("^PipeWire ALSA \\[aplay\\].*Playback:output_FL$");
    ASSERT_TRUE (program.isNotEmpty() && trivial.isNotEmpty()) << "the ALSA streams are not in the graph";
    GraphListener listener (juce::StringArray { program, trivial });
    ASSERT_TRUE (listener.isListening());
    ASSERT_TRUE (pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 5000));
    pumpFor (1000);

    // A machine busy with other work can starve the sound server itself, for the program and aplay alike: a stretch
    // in which aplay too was left with holes tells nothing of the route, and is tried again, up to four times. One in
    // which the server kept time for aplay and the route failed is the route's fault, and is not tried again.
    const double cycleUs = 1.0e6 * 256 / 48000.0;
    struct Stretch
    {
        int programHoles = 0, trivialHoles = 0, trivialHolesInAll = 0, afterShortLates = 0, recorded = 0, counted = 0;
        bool holds() const { return programHoles <= trivialHoles + 1 && afterShortLates == programHoles && std::abs (counted - recorded) <= 1; }
    };
    // Counted as the device counts them, the figure the setup screen samples once a second: the screen shows those of
    // the last minute, which the holes of a stretch tried a minute before leave while a later stretch is measured.
    const auto deviceCount = [&] {
        auto* device = session->runningDevice();
        return device == nullptr ? -1 : device->getXRunCount();
    };
    const auto playStretch = [&] {
        Stretch stretch;
        const int countedBefore = deviceCount();
        listener.forgetHoles();
        constexpr int quietMs = 10000;
        pumpFor (quietMs);
        stretch.programHoles = listener.holes (0);
        stretch.trivialHoles = listener.holes (1);
        std::cout << "at 256 for " << quietMs / 1000 << " s: the ALSA route " << stretch.programHoles << " holes ("
                  << listener.zeroFrames (0) / 48 << " ms, " << deviceCount() - countedBefore
                  << " of them its own underruns), aplay beside it " << stretch.trivialHoles << " holes ("
                  << listener.zeroFrames (1) / 48 << " ms)" << std::endl;
        for (const double cycles : { 0.6, 0.6, 0.6 })
        {
            rig.lateByUs.store ((int) (cycles * cycleUs));
            pumpUntil ([&] { return rig.lateByUs.load() == 0; }, 2000);
            pumpFor (300);
        }
        stretch.afterShortLates = listener.holes (0);
        for (int late = 0; late < 2; ++late)
        {
            rig.lateByUs.store ((int) (3 * cycleUs));
            pumpUntil ([&] { return rig.lateByUs.load() == 0; }, 2000);
            pumpFor (500);
        }
        pumpFor (1500);
        stretch.recorded = listener.holes (0);
        stretch.trivialHolesInAll = listener.holes (1);
        stretch.counted = deviceCount() - countedBefore;
        return stretch;
    };
    Stretch stretch;
    for (int attempt = 0; attempt < 4; ++attempt)
        if ((stretch = playStretch()).holds() || stretch.trivialHolesInAll == 0)
            break;
    if (! stretch.holds() && stretch.trivialHolesInAll > 0)
        GTEST_SKIP() << "the sound server left aplay " << stretch.trivialHolesInAll
                     << " holes in the last stretch too: the machine is too busy to measure the route beside it";
    // One hole more than aplay's in ten seconds: on a loaded machine the route, which reads the capture and writes
    // the playback on one thread, still underruns about once where aplay, writing only, does not.
    EXPECT_LE (stretch.programHoles, stretch.trivialHoles + 1);
    EXPECT_EQ (stretch.afterShortLates, stretch.programHoles) << "a cycle late by 60 % of a cycle left a hole";
    // Two holes a moment apart can sound as one in the recording.
    EXPECT_NEAR (stretch.counted, stretch.recorded, 1) << "the route's count, which the setup screen shows, against the recording's";
    aplay.kill();
}

// Through quantum changes both ways (64 -> 1024 -> 64 -> 256, three times) beside aplay through the same layer: after
// each, the device runs the graph's cycle, the rig prepared for it, without the interface being taken for lost; and
// from the change to 1.5 s after the device followed it, the route is silent no more than 1.5 s longer than aplay (a
// few hundred milliseconds in an optimised build, up to a second under the sanitizers), where a stream left at the
// old cycle's period for seconds, or for good, is silent for most of it (PipeWire's ALSA layer carries only a few of
// a PCM's periods a cycle: aplay at a 64 period loses two thirds of a 1024 cycle). The route is heard where
// the interface's sink takes it, and aplay where it plays into the interface's feed: a stream opened again at the
// new cycle is a new node in the graph, which the sink takes as the player hears it. Holes are printed beside
// aplay's for the record: each change opens the stream again (a new node, some 100 to 300 ms of silence), and at a
// 64 cycle the route, with 2.7 ms queued ahead, underruns on a loaded machine where aplay, 85 ms ahead, does not.
TEST_P (AlsaRouteOnPipeWireDrivenBy, FollowsQuantumChangesBothWaysWithinASecondOrSoOfSilence)
{
    ASSERT_TRUE (setQuantum (64));
    ASSERT_NO_FATAL_FAILURE (playOnAlsasDefault (64));
    ASSERT_TRUE (followsQuantum (64)) << "the device never ran the graph's cycle";
    auto* const device = session->runningDevice();

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    juce::ChildProcess aplay;
    // aplay with a period that carries the longest cycle and a buffer that holds it four times rides every change: its
    // holes are the server's.
    ASSERT_TRUE (aplay.start (juce::StringArray { "env", "PIPEWIRE_NODE=fake_interface_feed", "aplay", "-q", "-D", "default",
                                                  "--period-size=1024", "--buffer-size=4096",
                                                  writeTone (folder.getFile(), 120.0).getFullPathName() }, 0))
        << "aplay is missing (scripts/install-deps.sh installs alsa-utils)";
    GraphListener listener (juce::StringArray { cardSink + ":monitor_FL", "Fake Interface feed:monitor_FL" });
    ASSERT_TRUE (listener.isListening());
    ASSERT_TRUE (pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 5000));
    pumpFor (500);

    const auto silenceMs = [&] (size_t port) { return (double) (listener.zeroFrames (port) + listener.silentNow (port)) / 48.0; };
    const auto stretch = [&] {
        return juce::String (listener.holes (0)) + " holes (" + juce::String (silenceMs (0), 1) + " ms), aplay "
               + juce::String (listener.holes (1)) + " (" + juce::String (silenceMs (1), 1) + " ms)";
    };
    const auto listenAgain = [&] {
        listener.forgetHoles();
        return pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 2000);
    };
    int from = 64;
    for (int round = 0; round < 3; ++round)
        for (const int quantum : { 1024, 64, 256, 64 })
        {
            if (quantum == from)
                continue;
            SCOPED_TRACE (juce::String (from) + " -> " + juce::String (quantum));
            ASSERT_TRUE (listenAgain());
            const auto changed = juce::Time::getMillisecondCounter();
            ASSERT_TRUE (setQuantum (quantum));
            ASSERT_TRUE (followsQuantum (quantum)) << "the device kept a cycle of " << device->getCurrentBufferSizeSamples();
            const auto followedMs = juce::Time::getMillisecondCounter() - changed;
            pumpFor (1500);
            ASSERT_TRUE (pumpUntil ([&] { return listener.silentNow (0) == 0; }, 2000)) << "the route went silent";
            std::cout << from << " -> " << quantum << ": followed in " << followedMs << " ms; then 1.5 s on, "
                      << stretch() << std::endl;
            EXPECT_EQ (session->runningDevice(), device) << "the interface was taken for lost";
            EXPECT_FALSE (road.inputMute.load()) << "the interface was taken for lost";
            EXPECT_LE (silenceMs (0) - silenceMs (1), 1500.0);
            from = quantum;
        }
    aplay.kill();
}

// Asked for a rate the graph does not run (44.1 kHz on the server's own 48 kHz graph, 48 kHz on one forced to 44.1 kHz),
// which the server would convert, the route plays at the graph's rate and cycle, the rig prepared for both, as it
// opens (a first start's or a setup's rate) and whatever "Usar" chose. (A rate twice the graph's shows its cycles as
// whole cycles of twice the frames, as a graph at that rate would: the route cannot tell it.)
TEST_P (AlsaRouteOnPipeWireDrivenBy, RunsAtTheGraphsRateWhateverRateItWasAskedFor)
{
    struct Case
    {
        int graphRate; // forced, or 0 for the server's own 48 kHz
        double asked;
    };
    for (const auto& c : { Case { 0, 44100.0 }, Case { 44100, 48000.0 } })
    {
        SCOPED_TRACE ("asked " + juce::String (c.asked) + " on a graph at " + juce::String (c.graphRate));
        ASSERT_TRUE (setQuantum (256));
        ASSERT_TRUE (force ("rate", c.graphRate));
        ASSERT_NO_FATAL_FAILURE (playOnAlsasDefault (512, c.asked));
        const double expected = c.graphRate > 0 ? c.graphRate : 48000.0;
        EXPECT_TRUE (pumpUntil ([&] {
            auto* device = session->runningDevice();
            return device != nullptr && device->getCurrentSampleRate() == expected && rig.preparedRate.load() == expected
                   && device->getCurrentBufferSizeSamples() == 256 && rig.preparedBuffer.load() == 256;
        }, 10000)) << "the route plays at " << rig.preparedRate.load() << " Hz, " << rig.preparedBuffer.load() << " a cycle";
        stopPlaying();
        rig.preparedRate.store (0.0);
    }
}

// A click played into the fake interface's input, heard as it goes in and where the interface's sink takes the
// program's output: the delay between the two is the route's latency, which the setup screen shows within 2 ms,
// whatever the graph's quantum, which the device follows. Cycles the program was late for by more than its margin,
// as a loaded machine makes it, leave holes but not a latency grown by them: it stays within three of the graph's
// cycles and the few milliseconds of margin a short cycle keeps.
TEST_P (AlsaRouteOnPipeWireDrivenBy, ShowsTheLatencyMeasuredBetweenTheInterfacesInputAndOutputAtEachQuantum)
{
    ASSERT_TRUE (setQuantum (256));
    ASSERT_NO_FATAL_FAILURE (playOnAlsasDefault (256));
    rig.plays.store (Rig::Plays::input);

    for (const int quantum : { 64, 256, 1024 })
    {
        SCOPED_TRACE (quantum);
        ASSERT_TRUE (setQuantum (quantum));
        const bool follows = followsQuantum (quantum);
        auto* device = session->runningDevice();
        ASSERT_TRUE (follows) << (device == nullptr ? "no device runs"
                                                    : "the device kept a cycle of " + juce::String (device->getCurrentBufferSizeSamples()));
        // Listened to at the feed, not at the interface's source: PipeWire 0.3.65 stops feeding an ALSA capture
        // whose source another client listens to at a 64 quantum.
        GraphListener listener (juce::StringArray { "Fake Interface feed:monitor_FL", cardSink + ":monitor_FL" }, "Fake Interface feed:playback_FL");
        ASSERT_TRUE (listener.isListening());
        const double cycleMs = 1000.0 * quantum / 48000.0;
        for (int late = 0; late < 3; ++late)
        {
            rig.lateByUs.store ((int) (4000 * cycleMs));
            pumpUntil ([&] { return rig.lateByUs.load() == 0; }, 2000);
            pumpFor (200);
        }
        pumpFor (500);
        listener.restartClicks();
        // Each click against the latency shown as it was heard: a late cycle on a loaded machine can move both.
        int agreeing = 0, withinDue = 0, heard = 0;
        juce::String pairs;
        const double dueMs = 3 * cycleMs + 4.0;
        const double followingSinkMs = GetParam().sinkDrives ? 0.0 : cycleMs;
        // Three that agree are looked for among up to twelve clicks: a loaded machine's late cycles move the latency
        // for a moment, while a latency shown wrongly agrees with none. The first four clicks come after the route
        // had half a second to shed what the late cycles left it: three of them at least are within its due (a
        // route that keeps it until an underrun happens to trim it is not, for several clicks).
        constexpr int firstClicks = 4;
        for (auto end = juce::Time::getMillisecondCounter() + 15000;
             heard < 12 && (agreeing < 3 || heard < firstClicks) && juce::Time::getMillisecondCounter() < end;)
        {
            pumpFor (20);
            const auto delays = listener.clickDelays (0, 1);
            if ((int) delays.size() <= heard)
                continue;
            heard = (int) delays.size();
            const double measuredMs = delays.back() / 48.0, shownMs = session->deviceFigures().latencyMs();
            agreeing += std::abs (shownMs - (measuredMs + followingSinkMs)) <= 2.0 ? 1 : 0;
            withinDue += heard <= firstClicks && measuredMs <= dueMs ? 1 : 0;
            pairs << juce::String (measuredMs, 2) << " ms measured, " << juce::String (shownMs, 2) << " ms shown; ";
        }
        std::cout << "quantum " << quantum << ": " << pairs << std::endl;
        ASSERT_GE (heard, firstClicks) << "no clicks heard";
        EXPECT_GE (agreeing, 3) << pairs;
        EXPECT_GE (withinDue, firstClicks - 1) << "the latency grew past " << dueMs
                                               << " ms after cycles the program was late for: " << pairs;
    }
}

// While PipeWire's JACK answers and plays, "Usar" offers ALSA's route too, and choosing it plays there at the graph's
// rate and cycle, which the JACK side ran at (not at the first rate the route lists, which the server would convert,
// with holes), with the guitar on the first input.
TEST_F (AlsaRouteOnPipeWire, UsarOffersTheAlsaRouteWhileAJackServerAnswers)
{
    devices.setCurrentAudioDeviceType ("JACK", true);
    devices.initialise (2, 2, nullptr, true);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "PipeWire's JACK did not answer";
    const double graphRate = devices.getCurrentAudioDevice()->getCurrentSampleRate();
    const int graphCycle = devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples();
    ASSERT_NE (graphRate, 44100.0) << "the graph runs at the rate the route lists first: the test tells nothing";
    devices.addAudioCallback (&rig);
    startSession();
    ASSERT_TRUE (pumpUntil ([&] { return session->runningDevice() != nullptr; }, 10000));

    const auto& choices = session->interfaceChoices().list();
    const auto alsa = std::find_if (choices.begin(), choices.end(), [] (const services::InterfaceChoices::Choice& c) {
        return c.otherType == services::AlsaDeviceType::typeName;
    });
    ASSERT_NE (alsa, choices.end()) << "no ALSA entry beside the JACK server's";
    EXPECT_EQ (session->interfaceChoices().list()[(size_t) session->interfaceChoices().current()].otherType, "") << "the current choice is JACK's";
    session->interfaceChoices().choose ((int) (alsa - choices.begin()), [] (const juce::StringArray&) { return 0; });
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), services::AlsaDeviceType::typeName);
    const int before = rig.buffers.load();
    EXPECT_TRUE (pumpUntil ([&] { return session->runningDevice() != nullptr && rig.buffers.load() > before + 10; }, 10000))
        << "the ALSA route never played";
    ASSERT_NE (session->runningDevice(), nullptr);
    EXPECT_EQ (session->runningDevice()->getCurrentSampleRate(), graphRate);
    EXPECT_EQ (session->runningDevice()->getActiveInputChannels(), juce::BigInteger (1)) << "the guitar input is not the first";
    EXPECT_TRUE (pumpUntil ([&] { return session->runningDevice() != nullptr && session->runningDevice()->getCurrentBufferSizeSamples() == graphCycle; }, 5000))
        << "the route does not run the graph's cycle of " << graphCycle;
}
} // namespace
