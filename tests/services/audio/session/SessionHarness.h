#pragma once

#include "services/audio/session/AudioSession.h"
#include "services/settings/SettingKeys.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/FakeDeviceType.h"

#include <atomic>
#include <functional>
#include <memory>

namespace testing_support
{
/** The setup screen's confirmation, the one step that lifts the cut: the session's Play, and the road's every
    mute and the cut lifted. */
template <typename Road>
void confirmOnSetupScreen (services::AudioSession& session, Road& road)
{
    session.acceptCurrentSetup();
    road.confirmSetup();
}

/** The road the session steers, with its flags in view, as the standalone program starts it: output cut. Its
    steps are the audio road's own. */
struct FakeRoad : services::AudioSessionRoad
{
    std::atomic<bool> outputCut { true }, inputMute { false }, temporaryMute { false }, letRingArmed { false },
        letRingRestart { false }, monoOutput { false };
    struct
    {
        std::atomic<int> latency { 0 };
    } rig;

    void interfaceLost (bool letRingOut) override
    {
        inputMute = true;
        if (letRingOut && ! outputCut)
        {
            letRingRestart = true;
            letRingArmed = true;
        }
        else
        {
            letRingArmed = false;
            outputCut = true;
        }
    }
    void interfaceBack() override { inputMute = false; }
    bool isRingingOut() const override { return letRingArmed; }
    void setTemporaryMute (bool muted) override { temporaryMute = muted; }
    bool isTemporarilyMuted() const override { return temporaryMute; }
    void setMonoOutput (bool mono) override { monoOutput = mono; }
    int rigLatencySamples() const override { return rig.latency; }

    /** The setup screen's confirmation: every mute and the cut lifted, the watchdog disarmed. */
    void confirmSetup()
    {
        for (auto* flag : { &temporaryMute, &letRingArmed, &inputMute, &outputCut })
            flag->store (false);
    }
};

/** A device manager on the fake type, a settings file of the test's own and a session over them. */
struct SessionHarness
{
    using TypeMaker = std::function<std::unique_ptr<FakeDeviceType> (FakeAudioWorld&)>;

    /** On the fake type, or on a type of its kind that `makeType` builds over the harness's world. */
    explicit SessionHarness (FakeAudioWorld w = {}, const TypeMaker& makeType = {}) : world (std::move (w))
    {
        auto fake = makeType ? makeType (world) : std::make_unique<FakeDeviceType> (world);
        type = fake.get();
        devices.addAudioDeviceType (std::move (fake));
        devices.setCurrentAudioDeviceType (world.typeName, true);
    }

    ~SessionHarness()
    {
        session.reset();
        devices.closeAudioDevice();
    }

    /** Opens a device as the holder does at start, from its saved state naming `name` at 48 kHz; JUCE falls back to the
        type's default device when that one fails to open. */
    void openSaved (const juce::String& name)
    {
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", world.typeName);
        state.setAttribute ("audioOutputDeviceName", name);
        state.setAttribute ("audioInputDeviceName", name);
        state.setAttribute ("audioDeviceRate", 48000.0);
        devices.initialise (2, 2, &state, true);
    }

    void startSession()
    {
        session = std::make_unique<services::AudioSession> (devices, road, settings,
                                                       [this] { ++deviceStateSaves; });
        session->start ({});
        session->setOnChange ([this] { ++notifications; });
    }

    /** A session made before the start device opens, as the application makes it: it awaits its `start`. */
    void makeSessionOpeningLater()
    {
        session = std::make_unique<services::AudioSession> (devices, road, settings, [this] { ++deviceStateSaves; });
        session->setOnChange ([this] { ++notifications; });
    }

    /** A setup for one interface: exactly the given input channel and output pair. */
    juce::AudioDeviceManager::AudioDeviceSetup setupFor (const juce::String& name, int inputChannel = 0, int outputPair = 0,
                                                         double rate = 48000.0, int buffer = 128)
    {
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = setup.inputDeviceName = name;
        setup.sampleRate = rate;
        setup.bufferSize = buffer;
        setup.inputChannels.clear();
        setup.inputChannels.setBit (inputChannel);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (2 * outputPair, 2, true);
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        return setup;
    }

    void confirmOnSetupScreen() { testing_support::confirmOnSetupScreen (*session, road); }

    void unplug (const juce::String& name)
    {
        world.outputs.removeString (name);
        world.inputs.removeString (name);
        type->listChanged();
    }

    void plugIn (const juce::String& name)
    {
        world.outputs.add (name);
        world.inputs.add (name);
        type->listChanged();
    }

    /** What a sound server's shutdown does: the device closes under the manager, which keeps it as the current
        device under its name, and the type says nothing until it is scanned again. */
    void serverStops (const juce::String& name)
    {
        world.outputs.removeString (name);
        world.inputs.removeString (name);
        if (auto* device = devices.getCurrentAudioDevice())
            device->close();
    }

    /** The server is back: listed at the type's next scan, with no word to the manager. */
    void serverStarts (const juce::String& name)
    {
        world.outputs.add (name);
        world.inputs.add (name);
    }

    juce::String currentName()
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    juce::String signatureOf (const juce::String& name)
    {
        return world.typeName + "|" + name + "|In 1,In 2|Out 1,Out 2,Out 3,Out 4";
    }

    FakeAudioWorld world;
    FakeDeviceType* type = nullptr;
    juce::AudioDeviceManager devices;
    FakeRoad road;
    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), {} };
    std::unique_ptr<services::AudioSession> session;
    int notifications = 0;
    int deviceStateSaves = 0;
};
} // namespace testing_support
