#pragma once

#include "services/audio/session/AudioSession.h"
#include "services/audio/session/DeviceSignature.h"
#include "platform/MonotonicClock.h"

#include <cstdint>

namespace services
{
/** Reaches the session's clock-driven state, which the tests cannot wait for in real time: its tick, the time of
    the last reconnection, the countdown's deadline, a dropout sample taken now; and the loss, set without a
    device going away. Opens setups as the player's choice without the screen's lists. Reads whether the player is
    choosing and whether the confirmed device is still listed. */
struct AudioSessionProbe
{
    AudioSession& session;

    void setLost (bool lost)
    {
        if (lost != session.isLost())
            session.enter (lost ? AudioSession::State::lost : AudioSession::State::matching);
    }

    /** The session's tick, now rather than at its timer's next. */
    void tick() { session.timerCallback(); }
    /** The evaluation a device's start or error asked for, now when it still waits. */
    void evaluatePending() { session.handleUpdateNowIfNeeded(); }
    /** Opens `setup` as the player's choice, as the setup screen's choices do (AudioSession::apply). */
    void apply (const juce::AudioDeviceManager::AudioDeviceSetup& setup, bool withMute) { session.apply (setup, withMute); }
    /** Makes the current device the confirmed one, as Play does, without Play's other steps. */
    void confirmCurrent() { session.confirmCurrent(); }
    /** Looks for a lost interface now, as the tick does. */
    void tryReconnect() { session.tryReconnect(); }
    /** The session as the device manager's audio callback. */
    juce::AudioIODeviceCallback& audioCallback() { return session; }

    /** Lets the next reconnection run at once. */
    void forgetLastReconnect() { session.lastReconnectMs = 0; }
    /** Moves the last reconnection `ms` into the past. */
    void ageLastReconnect (std::uint32_t ms) { session.lastReconnectMs -= ms; }

    std::uint32_t countdownDeadline() const { return session.rateBufferCountdown.deadline; }
    void setCountdownDeadline (std::uint32_t at) { session.rateBufferCountdown.deadline = at; }
    /** A countdown as requestRateAndBuffer starts it, without the mute and the reopening it asks for. */
    void showCountdown (double rate, int bufferSize, std::uint32_t deadline)
    {
        auto& countdown = session.rateBufferCountdown;
        countdown.rate = rate;
        countdown.buffer = bufferSize;
        countdown.deadline = deadline;
        countdown.active = true;
    }
    /** Ends a countdown without its tick: the mute it holds stays. */
    void dropCountdown() { session.rateBufferCountdown.active = false; }

    /** Whether the session has evaluated the device open now: a change of device or channels is seen at its
        next tick or notification, whenever that comes. */
    bool hasSeenTheCurrentDevice() const
    {
        return session.lastSeenSignature == DeviceSignature::of (session.deviceManager.getCurrentAudioDevice());
    }

    /** Whether the application holds its own settings dialog up. */
    bool isPlayerChoosing() const { return session.playerChoosing.load(); }
    /** Whether the confirmed device's name is still listed by the device type that separates inputs and outputs. */
    bool confirmedStillPlugged() const { return session.confirmedStillPlugged(); }

    /** Takes a dropout sample of the running device now, whenever the last one was taken. */
    void sampleDropouts() { session.figures.sample (platform::millisecondsNow()); }
};
} // namespace services
