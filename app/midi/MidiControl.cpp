// MIDI control: the last message received, MIDI learn and the dispatch of matched bindings.
#include "app/midi/MidiControl.h"

#include "platform/MonotonicClock.h"
#include "services/settings/AppSettings.h"

#include <cmath>

namespace tv
{
namespace
{
// A note-on with velocity 0 counts as a release too, since many keyboards send that in place of a
// note-off. `isNoteOn()` is false for it, so no message is both a release and a control message.
bool isNoteRelease (const juce::MidiMessage& m)
{
    return m.isNoteOff (true);
}

bool isControlMessage (const juce::MidiMessage& m)
{
    return m.isController() || m.isNoteOn() || m.isProgramChange();
}

// Call it only on what `isControlMessage` accepts: whatever is neither controller nor note-on is
// read as a program change.
ReceivedMidi receivedOf (const juce::MidiMessage& m)
{
    if (m.isController())
        return { services::controlChangeKind, m.getControllerNumber(), m.getControllerValue(), m.getChannel() };
    if (m.isNoteOn())
        return { services::noteKind, m.getNoteNumber(), 0, m.getChannel() };
    return { services::programChangeKind, m.getProgramChangeNumber(), 0, m.getChannel() };
}

/** A control value 0 to 1 back on its 0 to 127 steps, ties to even. */
int controlSteps (float value)
{
    // A bare cast would cut a product that lands just under a whole step, such as 2.9999, down to
    // 2 instead of 3.
    return (int) std::nearbyint (value * 127.0f);
}
} // namespace

MidiControl::MidiControl (juce::PropertiesFile& settingsFile, Footswitches& f, PresetLibrary& p, ControlParameters& c,
                          rig::Rig& r, rig::Tuner& t, const SampleClock& k, StatusLine& s)
    : settings (settingsFile), footswitches (f), presets (p), controls (c), rig (r), tuner (t), clock (k), status (s)
{
    midiMap = services::MidiMap::load (settings);
}

void MidiControl::captureMidi (juce::MidiBuffer& midi, std::int64_t samplesBefore) noexcept
{
    // With 48000 samples before the buffer at a rate of 48000, a message at position 480 gets the
    // time 1.01 s.
    queue.captureMidi (midi, samplesBefore, clock.rate());
}

bool MidiControl::drainMidi()
{
    bool any = false;
    takeQueuedMidi ([this, &any] (const juce::MidiMessage& message, double time) {
        handleMidi (message, time);
        // Set for every message taken, even one that `handleMidi` goes on to ignore.
        any = true;
    });
    return any;
}

void MidiControl::startMidiLearn (services::MidiAction action, int index)
{
    midiLearning = true;
    midiLearnAction = action;
    midiLearnIndex = index;
    status.changed();
}

void MidiControl::stopMidiLearn()
{
    midiLearning = false;
    status.changed();
}

bool MidiControl::isMidiLearning (int action, int index) const
{
    return midiLearning && midiLearnAction == action && midiLearnIndex == index;
}

bool MidiControl::saveMidiMap()
{
    midiMapUnsaved = ! midiMap.save (settings);
    return ! midiMapUnsaved;
}

void MidiControl::handleMidi (const juce::MidiMessage& message, double timeSeconds)
{
    // Noted before learning and matching, so a message that no binding takes still shows as the
    // last one. Releases leave it alone.
    if (isControlMessage (message))
        lastMidi = receivedOf (message);

    // Releases are settled here and never reach `dispatchMidiHit`, where a scene, preset or tap
    // binding would act a second time as the key comes up. Only a momentary footswitch in stomp
    // mode needs the release, to go off again.
    if (isNoteRelease (message))
    {
        if (midiLearning)
            return;
        for (const auto& hit : midiMap.match (message))
            if (hit.action == services::footswitchAction && hit.release && footswitches.getFootMode() == Footswitches::stomp
                && rig.footswitch (hit.index).momentary)
                footswitches.setFootswitch (hit.index, false);
        return;
    }
    if (! isControlMessage (message))
        return;

    if (midiLearning)
    {
        // The message is used up by learning: it is not dispatched as well, even if an older
        // binding matches it.
        completeMidiLearn (message);
        return;
    }

    const auto hits = midiMap.match (message);
    for (const auto& hit : hits)
        dispatchMidiHit (hit, timeSeconds);
    // Any matching binding takes precedence over this direct choice, which the map must also
    // allow. The program number is passed on as it is, counted from 0.
    if (hits.empty() && message.isProgramChange() && midiMap.getPcSelectsPreset())
        presets.selectPresetIndex (message.getProgramChangeNumber());
    status.changed();
}

void MidiControl::completeMidiLearn (const juce::MidiMessage& message)
{
    // A controller coming back to rest would learn the wrong move; a pedal at heel is a real position.
    if (message.isController() && message.getControllerValue() == 0 && midiLearnAction != services::expressionAction)
        return;

    services::MidiBinding binding;
    binding.action = midiLearnAction;
    binding.index = midiLearnIndex;
    // Messages arrive on channels 1 to 16, so 0 names none of them; the channel the message came
    // on is not kept.
    binding.channel = 0;
    binding.latch = false;
    if (message.isController())
    {
        binding.kind = services::controlChangeKind;
        binding.number = message.getControllerNumber();
    }
    else if (message.isNoteOn())
    {
        binding.kind = services::noteKind;
        binding.number = message.getNoteNumber();
    }
    else
    {
        binding.kind = services::programChangeKind;
        binding.number = message.getProgramChangeNumber();
    }
    midiMap.learn (binding);
    // Learning ends even if the save fails: the binding stays in `midiMap` and `midiMapUnsaved`
    // records the failure.
    saveMidiMap();
    midiLearning = false;
    status.showLearned (binding);
}

void MidiControl::dispatchMidiHit (const services::MidiMap::Hit& hit, double timeSeconds)
{
    // On the 0 to 127 steps, 64 (about 0.504) is on and 63 (about 0.496) is off.
    const bool level = hit.value >= 0.5f;
    switch (hit.action)
    {
        case services::footswitchAction:
        {
            const int row = hit.index;
            const bool stompMode = footswitches.getFootMode() == Footswitches::stomp;
            // The order of these tests matters. A momentary switch in stomp mode follows both
            // press and release, so it comes before the test that drops releases. A latched hit
            // sets the state from its level in stomp mode; in the other modes it presses only when
            // the level is on, so its return to 0 does not press again.
            if (stompMode && rig.footswitch (row).momentary)
                footswitches.setFootswitch (row, level && ! hit.release);
            else if (hit.release)
                break;
            else if (hit.latch && stompMode)
                footswitches.setFootswitch (row, level);
            else if (! hit.latch || level)
                footswitches.pressFootswitch (row);
            break;
        }
        case services::sceneAction:
            footswitches.selectScene (hit.index);
            break;
        case services::nextPresetAction:
            presets.stepPreset (1);
            break;
        case services::previousPresetAction:
            presets.stepPreset (-1);
            break;
        case services::tapTempoAction:
            footswitches.tapTempo (tapTimeOfMessage (timeSeconds));
            break;
        case services::tunerAction:
            // A latched hit states the wanted position, so repeating it changes nothing; any other
            // hit toggles.
            tuner.setOpen (hit.latch ? level : ! tuner.isOpen());
            break;
        case services::expressionAction:
            controls.setPedal (hit.index, hit.value);
            break;
        case services::allBlocksOnAction:
            for (auto* block : rig.allBlocks())
                block->setOnInScene (true);
            break;
        case services::sceneByValueAction:
            footswitches.selectScene (controlSteps (hit.value));
            break;
        case services::stageViewAction:
            footswitches.showStageView (hit.latch ? level : ! footswitches.isStageViewOpen());
            break;
        case services::footModeAction:
            // Latched, the value itself picks the mode: step 1 gives mode 1, and anything above 2
            // is held at 2. Otherwise each hit moves to the next mode, and 2 wraps to 0.
            footswitches.setFootMode ((Footswitches::FootMode) (hit.latch ? juce::jlimit (0, 2, controlSteps (hit.value))
                                                                          : (footswitches.getFootMode() + 1) % 3));
            break;
        default:
            break;
    }
}

double MidiControl::tapTimeOfMessage (double messageSeconds) const
{
    // Screen taps run on the program's clock and MIDI times on the sample clock; a MIDI tap is put on the
    // program's clock by how long ago it arrived, so taps from both can make one series.
    const double now = (double) platform::microsecondsNow() * 1.0e-6;
    // Without a sample rate the message's age cannot be worked out, and the division below would
    // be by zero.
    if (clock.rate() <= 0.0)
        return now;
    const double clockNow = (double) clock.samples() / clock.rate();
    // With the sample clock at 10.00 s, a message timed 9.98 s and the program's clock at 500.00
    // s, the tap falls at 499.98 s. A message timed ahead of the sample count is given age 0, so
    // no tap lies in the future.
    return now - juce::jmax (0.0, clockNow - messageSeconds);
}
} // namespace tv
