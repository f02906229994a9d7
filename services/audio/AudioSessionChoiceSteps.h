#pragma once

#include "services/audio/AudioSession.h"

namespace services
{
/** What the interface choices ask of the session: its own steps, under its mutes and confirmation rules. A class
    nested in the session, for its private steps; only the session's own file includes it. */
class AudioSession::ChoiceSteps final : public InterfaceChoices::Opener
{
public:
    explicit ChoiceSteps (AudioSession& owner) : session (owner) {}

    void apply (juce::AudioDeviceManager::AudioDeviceSetup setup, bool withMute) override { session.apply (setup, withMute); }
    void switchType (const juce::String& typeName) override
    {
        session.busy.store (true);
        session.deviceManager.setCurrentAudioDeviceType (typeName, false);
        session.busy.store (false);
    }
    void reopenQuietly (const juce::AudioDeviceManager::AudioDeviceSetup& setup) override { session.reopen (setup, false); }
    void tell (SetupNotice what) override { session.tell (what); }
    juce::AudioIODevice* runningDevice() const override { return session.runningDevice(); }

private:
    AudioSession& session;
};
} // namespace services
