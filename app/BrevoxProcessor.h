#pragma once

#include "app/EditorFactory.h"
#include "app/EditorHost.h"
#include "app/footswitches/Footswitches.h"
#include "app/footswitches/Tempo.h"
#include "app/midi/MidiControl.h"
#include "app/meters/Meters.h"
#include "app/presets/BlockPresets.h"
#include "app/presets/PresetLibrary.h"
#include "app/processor/ControlParameters.h"
#include "app/processor/ProcessorParts.h"
#include "app/processor/SampleClock.h"
#include "app/processor/StatusLine.h"
#include "app/processor/TimerPace.h"
#include "app/road/AudioRoad.h"
#include "platform/TickTimer.h"
#include "rig/dsp/Tuner.h"
#include "rig/model/Rig.h"
#include "services/settings/AppSettings.h"
#include "services/plugins/ExternalFx.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

/**
    The application's one audio processor: it owns the rig, the external plug-in host, the preset library,
    the footswitches with the tempo, MIDI control, the tuner, the meters, the audio road and the parameter
    tree; each device buffer goes down the audio road, and its timer (every 5 ms while MIDI comes in, every 30 ms
    at rest: TimerPace.h) shows the two notes of the start (files
    set aside, an earlier data folder's background copy) and the notice of a settings folder that takes no load mark
    on the status line, hands the queued MIDI to MIDI control,
    ticks the meters and frees the rig's played-out snapshot. The views and the application reach the parts
    through `parts`. Its members are those parts, the editor factory and what the application lends the editor
    (message thread); each part says which thread may call it.
*/
class BrevoxProcessor : public juce::AudioProcessor,
                        public juce::ChangeBroadcaster,
                        public platform::TickTimer
{
public:
    /** A processor on a settings file: the MIDI map, the foot mode, the tuner and the mono output are read from
        it here and written back to it on change. The application hands it its own settings file. */
    explicit BrevoxProcessor (juce::PropertiesFile& settings = services::appSettings());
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
    /** A new editor from the editor factory, lent `editorHost`; an empty stand-in without a factory.
        Message thread. */
    juce::AudioProcessorEditor* createEditor() override;
    /** How the editors are built from now on: the application hands over the one it was given. Message thread. */
    void setEditorFactory (tv::EditorFactory factory) { editorFactory = std::move (factory); }
    /** What the application lends the editors it asks for: set by the application object while its audio
        session lives, emptied before the session goes. Message thread. */
    void setEditorHost (tv::EditorHost host) { editorHost = std::move (host); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override;
    /** Restores a saved state. One that cannot be read, whole or its rig, is kept beside the settings file as
        "savedState.xml.damaged" (`keepDamagedText`, so the status line tells the player). */
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** Every tick shows a start note that is waiting (the files set aside at start, the earlier data folder's copy
        as it goes), drains the MIDI queue and ticks the meters. Message thread. */
    void timerCallback() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    /** The gain parameters' text: one decimal place, then " dB". */
    static juce::String gainText (float valueDb, int maximumLength);

    /** The processor's parts, for the views and the application built on them. Message thread. */
    tv::ProcessorParts parts();
    /** Told of every message at the MIDI inputs as it arrives (on the MIDI thread), before the audio thread queues
        it: the application hands it to the device manager, so that a timer at rest quickens at once. */
    juce::MidiInputCallback& midiArrivals() { return pace; }

private:
    friend struct BrevoxProcessorProbe; // the tests move the sample clock by hand and read what the application lent the editors

    void readSettings();

    juce::PropertiesFile& settings;
    juce::AudioProcessorValueTreeState parameters;
    tv::ControlParameters controls { parameters };
    tv::StatusLine status { *this };
    rig::Tuner tuner;
    rig::Rig rig;
    services::ExternalFx externalFx;
    tv::PresetLibrary presets { rig, externalFx, controls, status };
    tv::Meters meters { tuner };
    tv::AudioRoad road { rig, externalFx, controls, meters, tuner };
    tv::BlockPresets blockPresets { rig, status };
    tv::SampleClock clock;
    tv::Tempo tempo { clock };
    tv::Footswitches footswitches { settings, rig, controls, presets, tempo, status };
    tv::MidiControl midiControl { settings, footswitches, presets, controls, rig, tuner, clock, status };
    tv::TimerPace pace { *this };
    tv::EditorFactory editorFactory;
    tv::EditorHost editorHost;
    /** The status line's revision that showed the notice of an unwritable settings folder; none: -1. */
    int unguardedNoticeRevision = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrevoxProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxProcessor)
};
