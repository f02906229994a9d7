#pragma once

#include "services/audio/alsa/AlsaDeviceType.h"
#include "services/audio/session/AudioSession.h"
#include "services/audio/session/FirstStartDevice.h"
#include "services/audio/jack/JackDeviceType.h"
#include "services/settings/SettingKeys.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/FakeDeviceType.h"
#include "tests/services/audio/session/SessionParts.h"

#include <iostream>
#include <memory>

namespace testing_support
{
/**
    A start of the program: after the player confirmed a JACK interface in an earlier one, or the first one in a
    fresh home.
*/
struct ProgramStart : SessionParts
{
    /** After the player confirmed the JACK interface `name`, whose captures and playbacks were `captures` and
        `playbacks` (comma-separated): the holder's saved state names it, the settings hold it as confirmed, and beside
        the program's JACK type a desktop's own route (a stand-in for ALSA's "default") lists a device, which JUCE
        falls back to when the saved one does not open. */
    ProgramStart (const juce::String& name, const juce::String& captures, const juce::String& playbacks)
    {
        namespace keys = services::settingKeys;
        settings.setValue (keys::audioConfirmed, "JACK|" + name + "|" + captures + "|" + playbacks);
        settings.setValue (keys::audioOut, name);
        settings.setValue (keys::audioIn, name);
        settings.setValue (keys::audioRate, 48000.0);
        settings.setValue (keys::audioBuffer, 256);
        settings.setValue (keys::audioInputChannel, 0);
        settings.setValue (keys::audioOutputPair, 0);

        devices.addAudioDeviceType (std::make_unique<FakeDeviceType> (desktop));
        services::JackDeviceType::addTo (devices, "Tarvolen");
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", "JACK");
        state.setAttribute ("audioOutputDeviceName", name);
        state.setAttribute ("audioInputDeviceName", name);
        devices.initialise (2, 2, &state, true);
        startSession();
    }

    /** The first start in a fresh home, as the application makes it: JUCE's holder opens its manager on JUCE's types
        with no channels (ALSA's the current type), then the program's own JACK and ALSA types come, and the device a
        first start opens. */
    ProgramStart()
    {
        devices.initialise (0, 0, nullptr, true);
        devices.closeAudioDevice();
        services::JackDeviceType::addTo (devices, "Tarvolen");
        services::AlsaDeviceType::replaceJucesType (devices);
        services::openStartDevice (devices, 2, 2, nullptr);
        startSession();
    }

    ~ProgramStart()
    {
        session.reset();
        devices.closeAudioDevice();
    }

    /** Whether the session plays the interface `name` (after `search` presses "Procurar de novo" at each second,
        when given) within `ms` from now; reports how long it took. */
    bool joinedWithin (const juce::String& name, int ms, bool search = false)
    {
        const auto since = juce::Time::getMillisecondCounter();
        juce::uint32 searched = since;
        const bool joined = testcat::pumpUntil ([&] {
            if (search && juce::Time::getMillisecondCounter() - searched >= 1000)
            {
                searched = juce::Time::getMillisecondCounter();
                session->searchAgain();
            }
            auto* device = session->runningDevice();
            return device != nullptr && ! session->isLost() && device->getName() == name;
        }, ms);
        std::cerr << "joined the server after " << juce::Time::getMillisecondCounter() - since << " ms\n";
        return joined;
    }

    FakeAudioWorld desktop = [] {
        FakeAudioWorld world;
        world.typeName = "Desktop route";
        world.outputs = { "default" };
        world.inputs = { "default" };
        return world;
    }();
};
} // namespace testing_support
