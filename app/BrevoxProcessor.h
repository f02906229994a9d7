#pragma once

#include "app/EditorHost.h"
#include "app/footswitches/Footswitches.h"
#include "app/footswitches/Tempo.h"
#include "app/midi/MidiControl.h"
#include "app/presets/BlockPresets.h"
#include "app/presets/PresetLibrary.h"
#include "app/processor/ControlParameters.h"
#include "app/processor/SampleClock.h"
#include "app/processor/StatusLine.h"
#include "rig/dsp/TestSound.h"
#include "rig/dsp/Tuner.h"
#include "rig/model/Rig.h"
#include "rig/services/AppSettings.h"
#include "rig/services/ExternalFx.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

/**
    The application's one audio processor: it owns the rig, the external plug-in host, the preset library,
    the footswitches with the tempo, MIDI control, the tuner, the test sound and the parameter tree, and runs the
    audio road; its 5 ms timer hands the queued MIDI to MIDI control and turns the audio road's peaks into meter
    readings. Members are public: the views, the audio session and the processor's own operations read and write
    them directly. Atomic members are shared with the audio thread; the rest belong to the message thread or,
    once prepared, to the audio thread.
*/
class BrevoxProcessor : public juce::AudioProcessor,
                        public juce::ChangeBroadcaster,
                        public juce::Timer
{
public:
    /** The meters, in the order of `meterLevel`, `meterHold` and `meterHoldTime`. */
    enum Meter : int { rawInputMeter = 0, inputMeter = 1, outputLeftMeter = 2, outputRightMeter = 3, numMeters = 4 };
    static constexpr int historySlots = 10;

    /** A processor on a settings file: the MIDI map, the foot mode, the tuner and the mono output are read from
        it here and written back to it on change. The application hands it its own settings file. */
    explicit BrevoxProcessor (juce::PropertiesFile& settings = rig::appSettings());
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
    /** A new editor from the application's editor factory, lent `editorHost`; JUCE's generic editor when no
        factory is installed. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;
    /** What the application lends the editors it asks for: set by the application object while its audio
        session lives, empty otherwise. Message thread. */
    tv::EditorHost editorHost;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** Every tick drains the MIDI queue; every sixth one updates the meters. Message thread. */
    void timerCallback() override;

    /** One meter update from the peaks the audio road left since the last one. Message thread. */
    void updateMeters();
    /** The same at millisecond-counter time `now`. */
    void updateMeters (juce::uint32 now);

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    /** The gain parameters' text: one decimal place, then " dB". */
    static juce::String gainText (float valueDb, int maximumLength);

    //==================================================================================================
    juce::PropertiesFile& settings;
    juce::AudioProcessorValueTreeState parameters;
    tv::ControlParameters controls { parameters };
    tv::StatusLine status { *this };
    std::atomic<bool> temporaryMute { false };
    rig::Tuner tuner;
    rig::Rig rig;
    rig::ExternalFx externalFx;
    tv::PresetLibrary presets { rig, externalFx, controls, status };
    tv::BlockPresets blockPresets { rig, status };
    tv::SampleClock clock;
    tv::Tempo tempo { clock };
    tv::Footswitches footswitches { settings, rig, controls, presets, tempo, status };
    tv::MidiControl midiControl { settings, footswitches, presets, controls, rig, tuner, clock, status };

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
    rig::dsp::TestSound testSound;
    std::vector<float> testSoundBuffer;

    // Meter readings in dBFS (floor -100), written and read on the message thread only.
    std::array<float, numMeters> meterLevel { -100.0f, -100.0f, -100.0f, -100.0f };
    std::array<float, numMeters> meterHold { -100.0f, -100.0f, -100.0f, -100.0f };
    float outputPeakMax10s = -100.0f;
    bool inputClip = false, outputClip = false;
    int meterTick = 0;
    std::array<juce::uint32, numMeters> meterHoldTime {};
    juce::uint32 inputClipUntil = 0, outputClipUntil = 0;
    std::array<float, historySlots> outputHistory { -100.0f, -100.0f, -100.0f, -100.0f, -100.0f,
                                                    -100.0f, -100.0f, -100.0f, -100.0f, -100.0f };
    int historyIndex = 0;
    juce::uint32 historySlotTime = 0;

private:
    void readSettings();
    void applyMuteFade (juce::AudioBuffer<float>& buffer, int numSamples, bool testSoundHeard) noexcept;
    void runLetRingWatchdog (int numSamples, float level) noexcept;

    /** Starts the test sound when the setup screen asked for it; whether it plays in this buffer. */
    bool startRequestedTestSound() noexcept;
    /** Renders the test sound over the input; false when the buffer is too long for it. */
    bool renderTestSound (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void feedTuner (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrevoxProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxProcessor)
};
