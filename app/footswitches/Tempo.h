#pragma once

#include "app/processor/SampleClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace tv
{
/**
    The tempo the rig's time-synced blocks follow: the manual tempo, set by tapping or by the saved state, or
    the host's when it reports one and the player lets it lead. The audio thread reads the host's position once
    per buffer and publishes what it found; the views read it to show the tempo and pulse their lamps. Message
    thread unless a function says otherwise.
*/
class Tempo
{
public:
    explicit Tempo (const SampleClock& clock) : clock (clock) {}

    /** One tempo tap at `timeSeconds` on the program's clock (`platform::microsecondsNow`, in seconds), negative for now: two or more taps within
        two seconds of each other set the manual tempo from the mean of the last intervals and make it lead. */
    void tapTempo (double timeSeconds);
    /** Whether the host's tempo leads when it reports one. */
    void setUseHostTempo (bool use) { useHostTempo.store (use); }
    /** The saved tempo settings; the manual tempo is held to 30..300. */
    void restore (double bpm, bool useHost);

    /** Any thread. */
    double getManualBpm() const { return manualBpm.load(); }
    bool usesHostTempo() const { return useHostTempo.load(); }
    /** The tempo of the last buffer, published by the audio thread. */
    double getCurrentBpm() const { return currentBpm.load(); }
    bool isHostTempoAvailable() const { return hostTempoAvailable.load(); }
    /** Where the tempo in use stands, in beats: the host's position when it drives the beat, else counted in
        samples from the last tap, so a lamp pulses in phase with the player's taps. */
    double beatPosition() const;

    /** Audio thread: reads the host's position (none for the standalone application, whose tempo is its own),
        publishes it and returns the tempo for this buffer. Allocates nothing. */
    double readTempo (juce::AudioPlayHead* playHead, bool standalone) noexcept;

private:
    const SampleClock& clock;
    std::vector<double> tapTimes;
    std::atomic<std::int64_t> tapSample { 0 };
    std::atomic<double> manualBpm { 120.0 };
    std::atomic<double> currentBpm { 120.0 };
    /** The host's position in quarter notes, -1 when it reports none. */
    std::atomic<double> hostPpq { -1.0 };
    std::atomic<bool> useHostTempo { true };
    std::atomic<bool> hostTempoAvailable { false };
    std::atomic<bool> hostPlaying { false };
};
} // namespace tv
