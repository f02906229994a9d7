#pragma once

#include "app/meters/Meters.h"
#include "app/processor/ControlParameters.h"
#include "rig/dsp/TestSound.h"
#include "rig/dsp/Tuner.h"
#include "rig/model/Rig.h"
#include "services/audio/session/AudioSessionRoad.h"
#include "services/plugins/ExternalFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace tv
{
/**
    The audio road: one device buffer's way from the input to the output. The test sound (heard through any
    mute), the input mute, the input gain, the tuner's feed and the meters, the rig, the output gain, the
    external plug-ins, the mono sum, the let-ring watchdog and the mute fade, then the processing load.
    The audio session (through the AudioSessionRoad operations), the setup screen and the tuner's flags steer
    it through atomic flags it reads once per buffer; the gain ramps, the fade, the watchdog's counters and the
    test sound belong to the audio thread once `prepare` has run.
*/
class AudioRoad : public services::AudioSessionRoad
{
public:
    /** A road through `rig` and the plug-in host, with the gains of `controls`, measured by `meters` and muted
        by `tuner`'s flags while it is open; all of them outlive it. */
    AudioRoad (rig::Rig& rig, services::ExternalFx& externalFx, const ControlParameters& controls, Meters& meters,
               const rig::Tuner& tuner);

    /** A new rate and processing chunk: the gains stand at their values, the test sound stops and its render
        buffer holds four chunks. Message thread, audio stopped. */
    void prepare (double sampleRate, int chunk);
    /** The output starts cut and faded out: the standalone application is silent from its first buffer until
        the player confirms the audio interface. Message thread, before any audio. */
    void startCut();
    /** The rig hears channel 0 alone, in both of its channels, whatever else the device delivers: the standalone
        application's one guitar input, chosen on the setup screen. Message thread, before any audio. */
    void hearOneInput() { oneInput = true; }

    /** One device buffer of two or more channels and at least one sample. `monoInput`: only channel 0 carries
        the input (as it always does after `hearOneInput`). `info` is what the rig's blocks are told; `startedMicroseconds` is when the device's callback began
        (`platform::microsecondsNow`), from which the load is counted. Audio thread; allocates, locks and logs nothing. */
    void process (juce::AudioBuffer<float>& buffer, bool monoInput, const rig::ProcessInfo& info,
                  std::int64_t startedMicroseconds) noexcept;

    // Message thread.

    /** The setup screen's confirmation: every mute and the cut lifted, the watchdog disarmed. */
    void confirmSetup();
    /** The setup screen's mute badge: disarms the watchdog and toggles the cut; lifting it also lifts the input
        mute, cutting again leaves the input as it is. */
    void toggleOutputCut();
    bool isOutputCut() const noexcept { return outputCut.load(); }
    bool isMonoOutput() const noexcept { return monoOutput.load(); }
    /** Asks the audio thread to play the test sound from its start. */
    void requestTestSound() { testSoundRequest.exchange (true); }
    /** Whether a request waits for the audio thread to take it. */
    bool isTestSoundRequested() const noexcept { return testSoundRequest.load(); }
    /** Whether the test sound played in the last buffer. */
    bool isTestSoundPlaying() const noexcept { return testSoundPlaying.load(); }

    // What the audio session asks (AudioSessionRoad); the message thread, `interfaceLost` also the device's.

    void interfaceLost (bool letRingOut) override;
    void interfaceBack() override { inputMute.store (false); }
    bool isRingingOut() const override { return letRingArmed.load(); }
    void setTemporaryMute (bool muted) override { temporaryMute.store (muted); }
    bool isTemporarilyMuted() const override { return temporaryMute.load(); }
    void setMonoOutput (bool mono) override { monoOutput.store (mono); }
    int rigLatencySamples() const override;

private:
    friend struct AudioRoadProbe; // the tests follow the audio thread's state and set the flags buffer by buffer

    /** Starts the test sound when the setup screen asked for it; whether it plays in this buffer. */
    bool startRequestedTestSound() noexcept;
    /** Renders the test sound over the input; false when the buffer is too long for it. */
    bool renderTestSound (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void runLetRingWatchdog (int numSamples, float level) noexcept;
    void applyMuteFade (juce::AudioBuffer<float>& buffer, int numSamples, bool testSoundHeard) noexcept;

    rig::Rig& rig;
    services::ExternalFx& externalFx;
    const ControlParameters& controls;
    Meters& meters;
    const rig::Tuner& tuner;
    double sampleRate = 48000.0;
    bool oneInput = false;

    // Set by the audio session and the setup screen, read once per buffer; `outputCut` also by the watchdog.
    std::atomic<bool> outputCut { false };
    std::atomic<bool> inputMute { false };
    std::atomic<bool> temporaryMute { false };
    std::atomic<bool> letRingArmed { false };
    std::atomic<bool> letRingRestart { false };
    std::atomic<bool> monoOutput { false };
    std::atomic<bool> testSoundRequest { false };
    std::atomic<bool> testSoundPlaying { false };

    // The audio thread's own.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> inputGainRamp { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGainRamp { 1.0f };
    float muteFade = 1.0f;
    std::int64_t letRingElapsed = 0, letRingQuiet = 0;
    rig::dsp::TestSound testSound;
    std::vector<float> testSoundBuffer;
};
} // namespace tv
