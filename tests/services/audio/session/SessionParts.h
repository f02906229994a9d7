#pragma once

#include "services/audio/session/AudioSession.h"
#include "tests/services/audio/session/SessionHarness.h"

#include <memory>

namespace testing_support
{
/**
    What a test of the session on a sound server holds beside its own rig: a device manager, which the test gives the
    program's device types, the road the session steers, a settings file of the test's own, and the session over them
    once started. The test resets the session and takes its callbacks off the manager before these go.
*/
struct SessionParts
{
    /** Makes the session over the device open now, saving no device state, and starts it. */
    void startSession()
    {
        session = std::make_unique<services::AudioSession> (devices, road, settings, [] {});
        session->start ({});
    }

    juce::AudioDeviceManager devices;
    FakeRoad road;
    juce::TemporaryFile settingsFile { ".settings" };
    juce::PropertiesFile settings { settingsFile.getFile(), {} };
    std::unique_ptr<services::AudioSession> session;
};
} // namespace testing_support
