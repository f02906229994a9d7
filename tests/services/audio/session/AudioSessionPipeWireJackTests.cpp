// The session on the program's JACK devices through PipeWire's JACK library (the test runs under pw-jack, on a
// private PipeWire of its own: tests/support/private-pipewire-run.sh), with a fake USB card: a change of the graph's
// rate, the buffer buttons moving the graph's quantum, and the card's sink and source offered as one interface
// without the sink's monitor, the card unplugged and plugged back in, and the holes the graph leaves in the output
// when the program is late, each counted. Restarts of the server are AudioSessionPipeWireTests.cpp's table, on both
// routes; a server started after the program, AudioSessionLateServerTests.cpp's.
#include "services/audio/session/AudioSession.h"
#include "services/audio/session/DeviceSignature.h"
#include "services/audio/jack/JackClientKeeper.h"
#include "services/audio/jack/JackDeviceType.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/jack/JackDeviceProbe.h"
#include "tests/services/audio/session/SessionHarness.h"
#include "tests/services/audio/session/SessionParts.h"
#include "tests/support/PatientJackClient.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;

const juce::String card = "Fake Interface Analog Stereo";

/** The fake card's cable, as a knocked USB cable works it: unplugged, the card's sink and source nodes go; plugged
    back in, they come back under the same names (the source, a loopback fed by "fake_interface_feed", from a
    process of the test's own), and their JACK ports with them, unlinked. */
class FakeInterfaceCable
{
public:
    ~FakeInterfaceCable() { loopback.kill(); }

    bool unplug()
    {
        const bool destroyed = std::system ("pw-cli destroy alsa_input.usb-Fake_Interface-00.analog-stereo > /dev/null"
                                            " && pw-cli destroy alsa_output.usb-Fake_Interface-00.analog-stereo > /dev/null") == 0;
        loopback.kill();
        return destroyed;
    }

    bool plugIn()
    {
        return std::system ("pw-cli create-node adapter '{ factory.name = support.null-audio-sink"
                            " node.name = \"alsa_output.usb-Fake_Interface-00.analog-stereo\""
                            " node.description = \"Fake Interface Analog Stereo\" media.class = Audio/Sink"
                            " audio.position = [ FL FR ] object.linger = true }' > /dev/null") == 0
            && loopback.start (juce::StringArray { "pw-loopback", "-m", "[ FL FR ]",
                                                   "--capture-props=node.name=fake_interface_feed media.class=Audio/Sink",
                                                   "--playback-props=node.name=alsa_input.usb-Fake_Interface-00.analog-stereo"
                                                   " node.description=\"Fake Interface Analog Stereo\" media.class=Audio/Source"
                                                   " node.always-process=true" }, 0);
    }

private:
    juce::ChildProcess loopback;
};

/** The ports the program's port `portName` is connected to, as the server lists them. */
juce::StringArray connectionsOf (const juce::String& portName)
{
    juce::StringArray names;
    auto* client = services::JackClientKeeper::instance().reader ("Tarvolen");
    if (auto* port = client != nullptr ? client->library().jack_port_by_name (client->handle(), portName.toRawUTF8()) : nullptr)
        if (const char** ports = jack_port_get_all_connections (client->handle(), port))
        {
            for (auto** other = ports; *other != nullptr; ++other)
                names.add (*other);
            client->library().jack_free (ports);
        }
    return names;
}

bool setGraph (const char* key, int value)
{
    const auto command = juce::String ("pw-metadata -n settings 0 ") + key + " " + juce::String (value) + " > /dev/null";
    return std::system (command.toRawUTF8()) == 0;
}

/** What the rig sees of the device: the figures it was last prepared at, and the buffers that reach it. */
struct Rig : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int samples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], samples);
        if (samples != preparedBuffer.load())
            mismatched.store (true);
        ++buffers;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        preparedRate.store (device->getCurrentSampleRate());
        preparedBuffer.store (device->getCurrentBufferSizeSamples());
    }
    void audioDeviceStopped() override {}

    /** Whether buffers arrive at the figures the rig was prepared at `rate` and `size`. */
    bool playsAt (double rate, int size)
    {
        const int before = buffers.load();
        mismatched.store (false);
        return preparedRate.load() == rate && preparedBuffer.load() == size
            && pumpUntil ([&] { return buffers.load() > before + 4; }, 2000) && ! mismatched.load();
    }

    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> preparedBuffer { 0 }, buffers { 0 };
    std::atomic<bool> mismatched { false };
};

/** A rig that plays a tone that never crosses zero, so that every exact zero reaching the interface is a hole,
    and that can be made late once: its next buffer takes `lateByUs` more, as a thread held back on a loaded machine. */
struct LateTone : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int samples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (const int us = lateByUs.exchange (0); us > 0)
            std::this_thread::sleep_for (std::chrono::microseconds (us));
        for (int i = 0; i < samples; ++i)
        {
            const float value = 0.25f + 0.1f * std::sin (phase);
            phase = std::fmod (phase + 0.05f, 6.2831853f);
            for (int c = 0; c < numOutputs; ++c)
                outputs[c][i] = value;
        }
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> lateByUs { 0 };
    float phase = 0.0f;
};

/** What the interface plays, as a recorder of the test's own hears it on the sink's monitor: the runs of exact zeros
    from the first sound on, each a hole in the output. Runs apart by less than two cycles of sound are one hole, as
    the player hears them: a graph that goes on after a stall can play the late cycle between two runs of zeros. */
class OutputRecorder
{
public:
    explicit OutputRecorder (const juce::String& source)
        : owned (testsupport::openJackClientPatiently ("tarvolen-hole-recorder"))
    {
        if (client == nullptr)
            return;
        port = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        if (port == nullptr || jack_activate (client) != 0)
            return;
        // A new client's ports may not be connectable at once on PipeWire.
        for (int attempt = 0; attempt < 100 && ! connected; ++attempt, juce::Thread::sleep (50))
            connected = jack_connect (client, source.toRawUTF8(), jack_port_name (port)) == 0;
    }

    bool isRecording() const { return connected; }
    bool heardTheTone() const { return heard.load(); }
    int holes() const { return holeCount.load(); }

private:
    static int process (jack_nframes_t frames, void* self)
    {
        auto& recorder = *static_cast<OutputRecorder*> (self);
        const auto* in = static_cast<const float*> (jack_port_get_buffer (recorder.port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            if (in[i] != 0.0f)
            {
                if (recorder.zeros > 0 && recorder.soundBeforeZeros >= 2 * frames)
                    ++recorder.holeCount;
                if (recorder.zeros > 0)
                    recorder.sound = 0;
                recorder.zeros = 0;
                ++recorder.sound;
                recorder.heard.store (true);
            }
            else if (recorder.heard.load())
            {
                if (recorder.zeros++ == 0)
                    recorder.soundBeforeZeros = recorder.sound;
            }
        }
        return 0;
    }

    const testsupport::ScopedJackClient owned;
    jack_client_t* const client = owned.get();
    jack_port_t* port = nullptr;
    bool connected = false;
    std::atomic<bool> heard { false };
    std::atomic<int> holeCount { 0 };
    // The recorder's thread only: the run of zeros going on, the sound since the last one, and the sound before it.
    jack_nframes_t zeros = 0, sound = 0, soundBeforeZeros = 0;
};

class SessionOnPipeWire : public testing::Test, protected testing_support::SessionParts
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("PRIVATE_PIPEWIRE", {}).isEmpty())
            GTEST_SKIP() << "runs only on a private PipeWire (private-pipewire-run.sh --pw-jack)";
        devices.getAvailableDeviceTypes();
        services::JackDeviceType::addTo (devices, "Tarvolen");
        devices.setCurrentAudioDeviceType ("JACK", true);
        // The card's source can reach the JACK side of a new server a moment after its sink.
        auto* type = devices.getCurrentDeviceTypeObject();
        for (int attempt = 0; attempt < 100 && ! type->getDeviceNames (true).contains (card); ++attempt)
        {
            juce::Thread::sleep (100);
            type->scanForDevices();
        }
        devices.initialise (2, 2, nullptr, true);
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
        devices.addAudioCallback (&rig);
        startSession();
        ASSERT_TRUE (pumpUntil ([&] { return session->runningDevice() != nullptr; }, 10000));
    }

    void TearDown() override
    {
        session.reset();
        devices.removeAudioCallback (&rig);
        devices.closeAudioDevice();
        setGraph ("clock.force-rate", 0);
        setGraph ("clock.force-quantum", 0);
    }

    Rig rig;
};

TEST_F (SessionOnPipeWire, OffersTheCardsSinkAndSourceAsOneInterfaceWithoutTheMonitor)
{
    auto* type = devices.getCurrentDeviceTypeObject();
    EXPECT_TRUE (type->getDeviceNames (true).contains (card));
    EXPECT_TRUE (type->getDeviceNames (false).contains (card));
    auto* device = session->runningDevice();
    EXPECT_EQ (device->getName(), card) << "a card with both sides is the default";
    EXPECT_EQ (device->getInputChannelNames().joinIntoString (","), "capture_FL,capture_FR");
    EXPECT_EQ (device->getOutputChannelNames().joinIntoString (","), "playback_FL,playback_FR");
    for (const auto& name : type->getDeviceNames (true))
    {
        std::unique_ptr<juce::AudioIODevice> other (type->createDevice ({}, name));
        ASSERT_NE (other, nullptr);
        for (const auto& input : other->getInputChannelNames())
            EXPECT_FALSE (input.startsWith ("monitor_")) << name << ": " << input;
    }
    const int current = session->interfaceChoices().current();
    ASSERT_GE (current, 0) << "\"Usar\" shows nothing";
    EXPECT_EQ (session->interfaceChoices().list()[(size_t) current].outputName, card);
    EXPECT_EQ (session->interfaceChoices().list()[(size_t) current].inputName, card);
    EXPECT_TRUE (session->interfaceChoices().list()[(size_t) current].sameDevice);
}

TEST_F (SessionOnPipeWire, FindsTheCardAgainEachTimeItIsPluggedBackIn)
{
    testing_support::confirmOnSetupScreen (*session, road); // Play
    const auto confirmed = services::DeviceSignature::of (devices.getCurrentAudioDevice()).text();
    FakeInterfaceCable cable;
    for (int replug = 1; replug <= 3; ++replug)
    {
        SCOPED_TRACE (replug);
        pumpFor (2000);
        auto* device = devices.getCurrentAudioDevice();
        ASSERT_TRUE (device != nullptr && device->isOpen());
        ASSERT_TRUE (cable.unplug());
        // The server tells the device of its interface's ports going: the card's going is seen within 0.5 s of the
        // nodes' going, as a player who pulls the cable hears it.
        const auto unplugged = juce::Time::getMillisecondCounter();
        // A device the session has let go was seen gone first.
        const bool seen = pumpUntil ([&] { return devices.getCurrentAudioDevice() != device || services::isDeviceGone (device); }, 3000);
        const auto seenAfter = (int) (juce::Time::getMillisecondCounter() - unplugged);
        std::cerr << "unplugged " << replug << ": seen after " << seenAfter << " ms\n";
        ASSERT_TRUE (seen) << "the card's going never seen";
        EXPECT_LE (seenAfter, 500) << "the card's going seen late";
        ASSERT_TRUE (pumpUntil ([&] { return session->isLost(); }, 3000)) << "the session never told of the card's going";
        EXPECT_EQ (session->runningDevice(), nullptr) << "its figures still shown";
        EXPECT_FALSE (session->isServerAway()) << "the server runs: the cable is what the player mends";
        EXPECT_TRUE (road.inputMute);
        EXPECT_FALSE (pumpUntil ([&] { return ! session->isLost(); }, 3000)) << "back while unplugged";

        const auto since = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (cable.plugIn());
        const bool back = pumpUntil ([&] {
            return session->runningDevice() != nullptr && ! session->isLost()
                && connectionsOf ("Tarvolen:out_1").contains (card + ":playback_FL")
                && connectionsOf ("Tarvolen:out_2").contains (card + ":playback_FR")
                && connectionsOf ("Tarvolen:in_1").joinIntoString (",").endsWith (":capture_FL");
        }, 10000);
        std::cerr << "plugged in " << replug << ": back after " << juce::Time::getMillisecondCounter() - since << " ms\n";
        ASSERT_TRUE (back) << "not back and connected within 10 s: out_1 -> " << connectionsOf ("Tarvolen:out_1").joinIntoString (", ")
                           << "; in_1 <- " << connectionsOf ("Tarvolen:in_1").joinIntoString (", ");
        EXPECT_EQ (services::DeviceSignature::of (devices.getCurrentAudioDevice()).text(), confirmed);
        EXPECT_FALSE (road.inputMute);
        EXPECT_TRUE (road.outputCut) << "the output waits for Play";
        EXPECT_TRUE (rig.playsAt (rig.preparedRate.load(), devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples()));
        testing_support::confirmOnSetupScreen (*session, road);
    }
}

// A client whose cycles stop while its server's go on (PipeWire's JACK layer leaves one so for good, now and then,
// when a new buffer size reaches it within its first cycles, and no new activation brings it back) is not waited
// for as a held server's would be: within a few seconds the device is lost, a new client takes the old one's place,
// the old one is closed, and the new one's cycles play again. Stood in for by the client deactivated behind the
// program's back: the graph runs on without it.
TEST_F (SessionOnPipeWire, AClientLeftBehindByTheRunningGraphIsReplacedAndPlaysAgain)
{
    session->acceptCurrentSetup(); // Play
    auto* device = dynamic_cast<services::JackDevice*> (session->runningDevice());
    ASSERT_NE (device, nullptr);
    const auto confirmed = services::DeviceSignature::of (device).text();
    auto* leftBehind = services::JackDeviceProbe { *device }.client().handle();
    ASSERT_TRUE (rig.playsAt (48000, device->getCurrentBufferSizeSamples()));
    // The left-behind client is told by a port of the test's own on the server, which lists it as long as that
    // client is open: its handle's address is no mark, the allocator hands it to the next client opened.
    auto* mark = jack_port_register (leftBehind, "left_behind", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ASSERT_NE (mark, nullptr);
    const juce::String markName = jack_port_name (mark);
    ASSERT_EQ (jack_deactivate (leftBehind), 0);
    const auto since = juce::Time::getMillisecondCounter();
    const auto replaced = [&] {
        device = dynamic_cast<services::JackDevice*> (session->runningDevice());
        if (session->isLost() || device == nullptr || ! services::JackDeviceProbe { *device }.hasClient())
            return false;
        const auto& client = services::JackDeviceProbe { *device }.client();
        return client.isLive() && jack_port_by_name (client.handle(), markName.toRawUTF8()) == nullptr;
    };
    // The device is lost and found again within one look of the session's, once the client counts as left behind.
    ASSERT_TRUE (pumpUntil (replaced, 5000)) << "the client left behind was waited for, or kept open";
    std::cerr << "a new client after " << juce::Time::getMillisecondCounter() - since << " ms\n";
    EXPECT_EQ (services::DeviceSignature::of (device).text(), confirmed);
    EXPECT_TRUE (rig.playsAt (48000, device->getCurrentBufferSizeSamples())) << "the new client plays nothing";
}

TEST_F (SessionOnPipeWire, FollowsTheGraphsRateWithinThreeSeconds)
{
    session->acceptCurrentSetup();
    const int size = devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples();
    for (const int rate : { 44100, 48000 })
    {
        SCOPED_TRACE (rate);
        const auto since = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (setGraph ("clock.force-rate", rate));
        EXPECT_TRUE (pumpUntil ([&] { return rig.preparedRate.load() == rate; }, 3000)) << "not followed within 3 s";
        std::cerr << "rate " << rate << " followed after " << juce::Time::getMillisecondCounter() - since << " ms\n";
        auto* device = session->runningDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getCurrentSampleRate(), rate);
        EXPECT_TRUE (rig.playsAt (rate, device->getCurrentBufferSizeSamples())) << size;
    }
}

TEST_F (SessionOnPipeWire, TheBufferButtonsMoveTheGraphsQuantum)
{
    session->acceptCurrentSetup();
    for (const int size : { 256, 64, 128 })
    {
        SCOPED_TRACE (size);
        session->requestRateAndBuffer (devices.getCurrentAudioDevice()->getCurrentSampleRate(), size);
        ASSERT_TRUE (pumpUntil ([&] { return rig.preparedBuffer.load() == size; }, 5000));
        EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), size);
        EXPECT_EQ (session->getNotice(), services::AudioSession::Notice::none);
        EXPECT_TRUE (rig.playsAt (rig.preparedRate.load(), size));
    }
}
} // namespace

// A program held back on a loaded machine misses cycles that PipeWire's graph runs on without it, and reports no xrun
// for them: the interface plays zeros meanwhile. Every such hole a recording of the output shows is counted in the
// setup screen's dropouts of the last minute, within one.
TEST_F (SessionOnPipeWire, EveryHoleTheGraphLeftInTheOutputIsCounted)
{
    session->acceptCurrentSetup();
    LateTone tone;
    devices.removeAudioCallback (&rig);
    devices.addAudioCallback (&tone);
    auto* device = session->runningDevice();
    ASSERT_NE (device, nullptr);
    const OutputRecorder recorder (card + ":monitor_FL");
    ASSERT_TRUE (recorder.isRecording());
    ASSERT_TRUE (pumpUntil ([&] { return recorder.heardTheTone(); }, 5000));
    pumpFor (1500);

    // A loaded machine leaves holes of its own now and then, which the recorder, missing cycles itself, may not hear
    // as the program does: the holes are compared over a stretch that starts after a quiet window of 2.5 s in which
    // neither saw one (the screen's count is sampled once a second, hence the window's last second).
    int recordedAtStart = 0, countedAtStart = 0;
    bool quiet = false;
    for (int window = 0; window < 4 && ! quiet; ++window)
    {
        recordedAtStart = recorder.holes();
        countedAtStart = session->deviceFigures().dropoutsInLastMinute();
        pumpFor (2500);
        quiet = recorder.holes() == recordedAtStart && session->deviceFigures().dropoutsInLastMinute() == countedAtStart;
        if (! quiet)
            std::cerr << "spontaneous holes in a quiet window: recorded " << recorder.holes() - recordedAtStart
                      << ", counted " << session->deviceFigures().dropoutsInLastMinute() - countedAtStart << "\n";
    }
    ASSERT_TRUE (quiet) << "no quiet window of 2.5 s in four: the machine leaves holes of its own";

    const double cycleUs = 1.0e6 * device->getCurrentBufferSizeSamples() / device->getCurrentSampleRate();
    // Late by four cycles, the graph runs cycles without the program; by one and a half, the program runs the next
    // cycle at once, and only the late end of the one before shows the hole.
    for (const double cycles : { 4.0, 1.5, 1.5 })
    {
        tone.lateByUs.store ((int) (cycles * cycleUs));
        ASSERT_TRUE (pumpUntil ([&] { return tone.lateByUs.load() == 0; }, 2000));
        pumpFor (300);
    }
    pumpFor (1500);
    devices.removeAudioCallback (&tone);
    const auto recorded = [&] { return recorder.holes() - recordedAtStart; };
    const auto counted = [&] { return session->deviceFigures().dropoutsInLastMinute() - countedAtStart; };
    // The screen's count is sampled once a second: a hole of the last moments reaches it at the next sample.
    pumpUntil ([&] { return counted() >= recorded(); }, 3000);
    pumpFor (1100);
    std::cerr << "holes recorded: " << recorded() << ", counted: " << counted() << "\n";
    EXPECT_GE (recorded(), 1) << "the late buffers left no hole to count";
    EXPECT_GE (counted(), recorded()) << "each hole the output shows is a dropout";
    // A loaded machine may still leave a hole of its own in the stretch, which the recorder, itself a client of the
    // graph missing cycles now and then, may not hear as the program does: one more is allowed, never one fewer.
    EXPECT_LE (counted(), recorded() + 1) << "a dropout counted twice, or counted where the output shows none";
}
