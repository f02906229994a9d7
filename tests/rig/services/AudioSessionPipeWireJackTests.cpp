// The session on the program's JACK devices through PipeWire's JACK library (the test runs under pw-jack, on a
// private PipeWire of its own: tests/support/private-pipewire-run.sh), with a fake USB card: restarts of the server
// while playing and before Play, a change of the graph's rate, the buffer buttons moving the graph's quantum, and
// the card's sink and source offered as one interface without the sink's monitor.
#include "rig/services/AudioSession.h"
#include "rig/services/JackDeviceType.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/services/SessionHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace
{
using testcat::pumpFor;
using testcat::pumpUntil;
using testing_support::FakeRoad;

const juce::String card = "Fake Interface Analog Stereo";

/** Runs the command line in the environment variable `request` (the private server's restart, stop or start),
    which returns once it is done. */
bool askTheServer (const char* request)
{
    const char* command = std::getenv (request);
    return command != nullptr && std::system (command) == 0;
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

class SessionOnPipeWire : public testing::Test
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
        session = std::make_unique<services::AudioSession> (devices, road, settings, [] {});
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

    /** Milliseconds from now until the session plays the confirmed interface again, after it was seen gone
        (runningDevice null, which the header and the setup screen show); -1 when that took over 10 s. */
    int msUntilBack (juce::uint32 since, bool& seenGone)
    {
        const auto back = [&] {
            if (session->runningDevice() == nullptr)
                seenGone = true;
            return seenGone && session->runningDevice() != nullptr && ! session->isLost();
        };
        if (! pumpUntil (back, 10000 - (int) (juce::Time::getMillisecondCounter() - since)))
            return -1;
        return (int) (juce::Time::getMillisecondCounter() - since);
    }

    juce::AudioDeviceManager devices;
    FakeRoad road;
    Rig rig;
    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), {} };
    std::unique_ptr<services::AudioSession> session;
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
    const int current = session->getCurrentChoice();
    ASSERT_GE (current, 0) << "\"Usar\" shows nothing";
    EXPECT_EQ (session->getChoices()[(size_t) current].outputName, card);
    EXPECT_EQ (session->getChoices()[(size_t) current].inputName, card);
    EXPECT_TRUE (session->getChoices()[(size_t) current].sameDevice);
}

TEST_F (SessionOnPipeWire, ComesBackWithinTenSecondsOfEachRestartWhilePlaying)
{
    session->acceptCurrentSetup(); // Play
    const auto confirmed = services::AudioSession::signatureOf (devices.getCurrentAudioDevice());
    for (int restart = 1; restart <= 5; ++restart)
    {
        SCOPED_TRACE (restart);
        // Each restart 2 s after the last return, the program playing.
        pumpFor (2000);
        const auto since = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (askTheServer ("PRIVATE_PIPEWIRE_RESTART"));
        bool seenGone = false;
        const int ms = msUntilBack (since, seenGone);
        EXPECT_TRUE (seenGone) << "the screen never showed the interface gone";
        ASSERT_GE (ms, 0) << "not back within 10 s";
        std::cerr << "restart " << restart << " while playing: back after " << ms << " ms\n";
        EXPECT_EQ (services::AudioSession::signatureOf (devices.getCurrentAudioDevice()), confirmed);
        EXPECT_TRUE (rig.playsAt (rig.preparedRate.load(), devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples()));
    }
}

TEST_F (SessionOnPipeWire, ComesBackWithinTenSecondsOfARestartBeforePlay)
{
    ASSERT_TRUE (session->isSetupRequested());
    const auto since = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (askTheServer ("PRIVATE_PIPEWIRE_RESTART"));
    bool seenGone = false;
    const int ms = msUntilBack (since, seenGone);
    EXPECT_TRUE (seenGone);
    ASSERT_GE (ms, 0) << "not back within 10 s";
    std::cerr << "restart before Play: back after " << ms << " ms\n";
    EXPECT_EQ (session->runningDevice()->getName(), card);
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
