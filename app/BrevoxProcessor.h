#pragma once

#include "app/InputGate.h"
#include "app/MidiMap.h"
#include "app/OutputStage.h"
#include "app/Tuner.h"
#include "rig/model/Rig.h"
#include "rig/services/ExternalFx.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** One incoming MIDI message handed from the audio thread to the message thread. */
struct QueuedMidi
{
    std::uint8_t bytes[4] {};
    int size = 0;
    double time = 0.0; // seconds since the processor was created, counted in processed samples
};

/**
    The application's one audio processor: it owns the rig, the external plug-in host, the MIDI map, the
    tuner feed and the parameter tree, and runs the audio road. Members are public: the views, the audio
    session and the processor's own operations read and write them directly. Atomic members are shared
    with the audio thread; the rest belong to the message thread or, once prepared, to the audio thread.
*/
class BrevoxProcessor : public juce::AudioProcessor,
                        public juce::ChangeBroadcaster
{
public:
    enum FootMode : int { stomp = 0, scene = 1, preset = 2 };

    static constexpr int midiQueueSize = 512;
    static constexpr int numFootswitches = rig::Rig::numFootswitches;

    BrevoxProcessor();
    ~BrevoxProcessor() override;

    const juce::String getName() const override { return "Tarvolen"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 10.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Replaces the rig with "Novo preset": capture and cabinet on path 0, delay and hall on path 1. */
    void buildStarterRig();
    /** The rig as preset JSON with the footswitch states, as preset files and the saved state hold it. */
    juce::var presetJson() const;
    /** Applies a parsed preset object: finds moved block files in the user folder, rebuilds the rig, restores
        the footswitch states and the scene, and shows the warnings. Message thread. */
    void applyRigJson (const juce::var& preset);

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    /** The gain parameters' text: one decimal place, then " dB". */
    static juce::String gainText (float valueDb, int maximumLength);

    //==================================================================================================
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<bool> gigViewOpen { false };
    std::atomic<bool> temporaryMute { false };
    rig::Tuner tuner;
    rig::MidiMap midiMap;
    rig::Rig rig;
    rig::ExternalFx externalFx;
    struct PendingFootswitchAssign
    {
        int row = -1;
        int uid = -1;
        juce::String param;
    } pendingFootswitchAssign;
    juce::File currentPresetFile;
    juce::String statusText;
    int presetChangeCount = 0;

    // Raw parameter values, read by the audio thread without locking.
    std::atomic<float>* inGainParam = nullptr;
    std::atomic<float>* outGainParam = nullptr;
    std::atomic<float>* snapshotParam = nullptr;
    std::array<std::atomic<float>*, numFootswitches> footswitchParams {};
    std::array<std::atomic<float>*, rig::Rig::numPedals> pedalParams {};

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> inputGainRamp { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGainRamp { 1.0f };
    float muteFade = 1.0f;
    std::atomic<float> processLoad { 0.0f };
    std::atomic<float> rawInputPeak { 0.0f }, inputPeak { 0.0f }, outputPeakL { 0.0f }, outputPeakR { 0.0f };
    std::atomic<bool> outputCut { false };
    std::atomic<bool> inputMute { false };
    std::atomic<bool> letRingArmed { false };
    std::atomic<bool> letRingRestart { false };
    std::atomic<bool> monoOutput { false };
    std::atomic<bool> testSoundRequest { false };
    std::atomic<bool> testSoundPlaying { false };
    std::int64_t letRingElapsed = 0, letRingQuiet = 0;
    std::vector<float> testSoundBuffer;
    std::atomic<int> footMode { stomp };
    double sampleRate = 48000.0;
    std::atomic<double> manualBpm { 120.0 };
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<double> hostPpq { -1.0 };
    std::atomic<bool> useHostTempo { true };
    std::atomic<bool> hostTempoAvailable { false };
    std::atomic<bool> hostPlaying { false };
    std::atomic<std::int64_t> samplesProcessed { 0 };
    juce::AbstractFifo midiFifo { midiQueueSize };
    std::array<QueuedMidi, midiQueueSize> midiQueue {};

private:
    /** The processor's stages around the rig's two paths, on the rig's own settings and state. */
    struct RigStages : rig::Rig::ChunkStages
    {
        explicit RigStages (rig::Rig& r) : owner (r) {}
        void beforePaths (juce::AudioBuffer<float>& chunk, int numSamples) override;
        void afterPaths (juce::AudioBuffer<float>& chunk, int numSamples) override;
        rig::Rig& owner;
    };

    void captureMidi (juce::MidiBuffer& midi, std::int64_t samplesBefore) noexcept;
    void readSettings();
    void applyMuteFade (juce::AudioBuffer<float>& buffer, int numSamples, bool testSoundHeard) noexcept;
    void runLetRingWatchdog (int numSamples, float level) noexcept;
    rig::ProcessInfo readTempo() noexcept;

    RigStages stages { rig };

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrevoxProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxProcessor)
};
