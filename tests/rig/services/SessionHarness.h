#pragma once

#include "rig/services/AudioSession.h"
#include "rig/services/SettingKeys.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/services/FakeDeviceType.h"

#include <atomic>
#include <functional>
#include <memory>

namespace testing_support
{
/** The setup screen's confirmation, the one step that lifts the cut: the session's Play, and every mute and
    the cut of the flags it sets lifted. */
inline void confirmOnSetupScreen (rig::AudioSession& session, const rig::AudioSession::ProcessorLink& flags)
{
    session.acceptCurrentSetup();
    for (auto* flag : { &flags.temporaryMute, &flags.letRingArmed, &flags.inputMute, &flags.outputCut })
        flag->store (false);
}

/** The processor members the session reaches, as the standalone processor starts them: output cut. */
struct FakeProcessor
{
    std::atomic<bool> outputCut { true }, inputMute { false }, temporaryMute { false }, letRingArmed { false },
        letRingRestart { false }, monoOutput { false };
    struct
    {
        std::atomic<int> latency { 0 };
    } rig;

    rig::AudioSession::ProcessorLink link()
    {
        return { outputCut, inputMute, temporaryMute, letRingArmed, letRingRestart, monoOutput,
                 [this] { return rig.latency.load(); } };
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

    /** Opens a device as the holder does at start, from its saved state naming `name`; JUCE falls back to the
        type's default device when that one fails to open. */
    void openSaved (const juce::String& name)
    {
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", world.typeName);
        state.setAttribute ("audioOutputDeviceName", name);
        state.setAttribute ("audioInputDeviceName", name);
        devices.initialise (2, 2, &state, true);
    }

    void startSession()
    {
        session = std::make_unique<rig::AudioSession> (devices, processor.link(), settings,
                                                       [this] { ++deviceStateSaves; });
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

    void confirmOnSetupScreen() { testing_support::confirmOnSetupScreen (*session, processor.link()); }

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
    FakeProcessor processor;
    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), [] {
                                       juce::PropertiesFile::Options o;
                                       o.storageFormat = juce::PropertiesFile::storeAsXML;
                                       return o;
                                   }() };
    std::unique_ptr<rig::AudioSession> session;
    int notifications = 0;
    int deviceStateSaves = 0;
};
} // namespace testing_support
