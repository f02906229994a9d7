/*
 * Runs the standalone program's holder, processor and audio session together in a test, without a
 * window. The constructor writes a device setup, lets the holder start, adds the JACK type,
 * reloads that setup and only then starts the session on the resulting device. Tests use
 * TARVOLEN_REQUIRE_JACK first, since it leaves the test body when no client can be opened.
 */
#pragma once

#include "app/BrevoxProcessor.h"
#include "app/TarvolenApp.h"
#include "services/audio/jack/JackDeviceType.h"
#include "tests/app/JackTestClient.h"
#include "tests/services/audio/session/SessionHarness.h"

#include <gtest/gtest.h>

namespace testing_support
{
/** A JACK test client, or null after failing the test (when test.sh started a server) or skipping it. */
#define TARVOLEN_REQUIRE_JACK(client)                                                                         \
    auto client = testing_support::JackTestClient::open();                                                    \
    if (client == nullptr)                                                                                     \
    {                                                                                                         \
        if (testing_support::jackServerExpected())                                                            \
            FAIL() << "no JACK server, though scripts/test.sh started one";                                   \
        GTEST_SKIP() << "no JACK server running (start: jackd -d dummy -r 48000 -p 128)";                    \
    }

/** JUCE's standalone holder without a window, on JACK's "system" device through the program's JACK type put in as
    the application does, with the session of the application. */
struct StandaloneHarness
{
    StandaloneHarness()
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "system");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 128);
        holderSettings.setValue ("audioSetup", &setup);
        holder = std::make_unique<juce::StandalonePluginHolder> (&holderSettings, false, juce::String(), nullptr,
                                                                 juce::Array<juce::StandalonePluginHolder::PluginInOuts> { juce::StandalonePluginHolder::PluginInOuts { 0, 0 } },
                                                                 false);
        // Whatever device the holder opened while being constructed is closed before the device
        // types change.
        holder->deviceManager.closeAudioDevice();
        services::JackDeviceType::addTo (holder->deviceManager, "Tarvolen");
        // The holder was built with an entry of 0 inputs and 0 outputs. With it gone, the reload
        // below takes the channel counts from the processor's main buses.
        holder->channelConfiguration.clear();
        holder->reloadAudioDeviceState (true, {}, nullptr);
        // While this value is true the holder passes silence to the processor in place of the
        // input.
        holder->getMuteInputValue().setValue (false);
        session = std::make_unique<services::AudioSession> (holder->deviceManager, processor().parts().road,
                                                       settings, [this] { holder->saveAudioDeviceState(); });
        session->start ({});
    }

    ~StandaloneHarness()
    {
        // The session was given the holder's device manager and the processor's road, and its save
        // callback calls the holder, so it goes first.
        session.reset();
        holder.reset();
    }

    // Throws std::bad_cast if the holder's processor is of another type.
    BrevoxProcessor& processor() { return dynamic_cast<BrevoxProcessor&> (*holder->processor); }

    juce::PropertySet holderSettings;
    juce::TemporaryFile settingsFile { ".settings" };
    // Declared after the temporary file whose path it takes, so it is also destroyed before that
    // file is deleted.
    juce::PropertiesFile settings { settingsFile.getFile(), juce::PropertiesFile::Options() };
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<services::AudioSession> session;
};
} // namespace testing_support
