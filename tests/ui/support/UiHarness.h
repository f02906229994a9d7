#pragma once

#include "app/BrevoxProcessor.h"
#include "services/settings/AppSettings.h"
#include "services/audio/session/AudioSession.h"
#include "tests/services/audio/session/FakeDeviceType.h"

#include <memory>

namespace testing_support
{
/** The processor and, as in the standalone application, the audio session lent to the views (`host`), on a
    first run: the fake device type chosen with no interface open, the output cut, nothing confirmed. */
struct SessionWithProcessor
{
    /** Started at once, or (`startNow` false) made and left to the test to start, as the application draws its window
        between the two. */
    explicit SessionWithProcessor (bool startNow = true)
    {
        if (startNow)
            session.start ({});
    }
    ~SessionWithProcessor() { devices.closeAudioDevice(); }

    /** What the application lends the editor and its views: this session, and no holder's dialog. */
    tv::EditorHost host() { return { &session, {} }; }

    /** Opens an interface of the fake type at that rate and buffer size. */
    void open (const juce::String& name, double rate = 48000.0, int buffer = 128)
    {
        if (devices.getCurrentAudioDevice() == nullptr)
            devices.initialise (2, 2, nullptr, false);
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = setup.inputDeviceName = name;
        setup.sampleRate = rate;
        setup.bufferSize = buffer;
        devices.setAudioDeviceSetup (setup, true);
    }

    /** Takes an interface away (or brings it back) as a real device type reports it. */
    void unplug (const juce::String& name)
    {
        world.outputs.removeString (name);
        world.inputs.removeString (name);
        type->listChanged();
    }
    void plugIn (const juce::String& name, bool withInput = true)
    {
        world.outputs.add (name);
        if (withInput)
            world.inputs.add (name);
        type->listChanged();
    }

    FakeAudioWorld world;
    FakeDeviceType* type = nullptr;
    juce::AudioDeviceManager devices;
    BrevoxProcessor processor;
    const bool firstRun = prepareFirstRun();
    services::AudioSession session { devices, processor.parts().road, services::appSettings(), [] {} };

private:
    bool prepareFirstRun()
    {
        auto fake = std::make_unique<FakeDeviceType> (world);
        type = fake.get();
        devices.addAudioDeviceType (std::move (fake));
        devices.setCurrentAudioDeviceType (world.typeName, true);
        devices.closeAudioDevice(); // choosing the type opened its default interface
        processor.parts().road.startCut();
        // An earlier test of the same process may have confirmed an interface.
        services::appSettings().removeValue (services::settingKeys::audioConfirmed);
        return true;
    }
};
} // namespace testing_support
