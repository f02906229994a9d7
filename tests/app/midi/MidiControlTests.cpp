/*
 * Sends MIDI messages straight into the processor's MidiControl and checks what they do to
 * footswitches, scenes, pedals, presets, the tuner and the tempo. Each test first sets a map of
 * bindings or arms learning; a message then either becomes a binding or runs the ones it matches.
 * Handling is immediate here, with no audio buffer or timer in between, so results can be read
 * right after each send. The fixture supplies the processor and a user folder for settings and
 * presets.
 */
#include "tests/app/BrevoxProcessorProbe.h"
#include "tests/app/UserFolderFixture.h"

#include "services/settings/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
using services::MidiBinding;

// Binding rows are written in field order: action, index, kind, channel, number, latch. Kind 0 is
// a control change, 1 a note and 2 a program change. Rows with channel 0 answer the messages these
// tests send on channel 1.
struct ProcessorMidi : testing_support::UserFolderTest
{
    // Replaces the whole map through editMidiMap, the same entry the tests use for later changes.
    // Rows from an earlier call do not survive.
    void bind (std::initializer_list<MidiBinding> bindings)
    {
        midi.editMidiMap ([list = std::vector<MidiBinding> (bindings)] (services::MidiMap& map) { map.setBindings (list); });
    }
    void send (const juce::MidiMessage& m, double time = 0.0) { midi.handleMidi (m, time); }
    const std::vector<MidiBinding>& bindings() const { return midi.getMidiMap().getBindings(); }
    void cc (int number, int value, int channel = 1) { send (juce::MidiMessage::controllerEvent (channel, number, value)); }

    tv::MidiControl& midi = p.parts().midiControl;
    rig::Block& delay = *p.parts().rig.blockAt ({ 1, 0, 0 });
};

TEST_F (ProcessorMidi, TheLastMessageReceivedIsKeptForControlMessagesOnly)
{
    using Received = tv::ReceivedMidi;
    EXPECT_FALSE (midi.lastReceived().has_value());
    cc (64, 127);
    EXPECT_EQ (midi.lastReceived(), (Received { services::controlChangeKind, 64, 127, 1 }));
    send (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90));
    // The note's velocity of 90 is not kept: the value reads 0, as it does for a program change.
    EXPECT_EQ (midi.lastReceived(), (Received { services::noteKind, 60, 0, 2 }));
    send (juce::MidiMessage::programChange (16, 0));
    const Received programChange { services::programChangeKind, 0, 0, 16 };
    EXPECT_EQ (midi.lastReceived(), programChange);

    for (const auto& other : { juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::pitchWheel (1, 100),
                               juce::MidiMessage::midiClock() })
        send (other);
    EXPECT_EQ (midi.lastReceived(), programChange);

    midi.startMidiLearn (services::tunerAction, 0);
    cc (7, 0, 3);
    EXPECT_EQ (midi.lastReceived(), (Received { services::controlChangeKind, 7, 0, 3 })) << "updated while learning too";
}

TEST_F (ProcessorMidi, LearningTakesTheNextSuitableMessageOnAnyChannel)
{
    // Footswitch 0 already has note 40, and controller 20 already opens the tuner on channel 9.
    // Learning controller 20 for footswitch 0 must drop both rows and leave the program change
    // alone.
    bind ({ { 0, 0, 1, 0, 40, false }, { 5, 0, 0, 9, 20, false }, { 2, 0, 2, 0, 3, false } });
    p.parts().rig.assignFootswitch (0, delay.uid());
    // A momentary footswitch with its block on would show a note-off that got through: releasing
    // note 40 would switch the delay off.
    p.parts().rig.setFootswitchMomentary (0, true);
    delay.setLiveOn (true);

    midi.startMidiLearn (services::footswitchAction, 0);
    EXPECT_TRUE (midi.isMidiLearning());
    cc (20, 0, 3);
    send (juce::MidiMessage::noteOff (1, 40));
    EXPECT_TRUE (midi.isMidiLearning()) << "a controller at rest and a note-off leave learn armed";
    EXPECT_TRUE (delay.isOn()) << "and the note-off releases nothing";

    cc (20, 100, 3);
    EXPECT_FALSE (midi.isMidiLearning());
    // Three rows lose two and gain one. The old note row went because its footswitch was learned
    // again, the tuner row because its controller now serves another action.
    ASSERT_EQ (bindings().size(), 2u);
    EXPECT_EQ (bindings()[0].kind, 2) << "the others keep their order";
    const auto& learned = bindings()[1];
    // The message came on channel 3 but is stored with channel 0, so the binding is not tied to
    // the channel it was learned from.
    EXPECT_TRUE (learned.action == 0 && learned.index == 0 && learned.kind == 0 && learned.channel == 0
                 && learned.number == 20 && ! learned.latch);
    EXPECT_EQ (p.parts().status.text(), "MIDI aprendido:");
    ASSERT_TRUE (p.parts().status.learned().has_value()) << "the binding beside the text, for the views to say";
    const auto& shown = *p.parts().status.learned();
    EXPECT_TRUE (shown.action == 0 && shown.number == 20 && shown.kind == 0);
    EXPECT_TRUE (delay.isOn()) << "the learned message does nothing else";
    // The map is already in the settings, without a separate call to save it.
    EXPECT_EQ (services::MidiMap::parseBindings (services::appSettings().getValue (services::settingKeys::midiMap)).size(), 2u);

    midi.startMidiLearn (services::expressionAction, 1);
    // Value 0 is accepted here, unlike for the footswitch above, where a controller at 0 left
    // learning armed.
    cc (11, 0);
    EXPECT_FALSE (midi.isMidiLearning()) << "a pedal is learned at heel";
    EXPECT_EQ (bindings().back().action, 6);

    midi.startMidiLearn (services::nextPresetAction, 0);
    send (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 1));
    EXPECT_EQ (bindings().back().kind, 1);
    ASSERT_TRUE (p.parts().status.learned().has_value());
    EXPECT_EQ (p.parts().status.learned()->action, services::nextPresetAction);
    EXPECT_EQ (p.parts().status.learned()->number, 72);
    p.parts().status.show (tv::StatusText::of ("Preset salvo:", "x.json"));
    EXPECT_FALSE (p.parts().status.learned().has_value()) << "other news is no learned binding";
}

TEST_F (ProcessorMidi, ALearnedBindingThatCouldNotBeSavedIsMarkedUnsaved)
{
    const auto file = services::appSettings().getFile();
    // A directory takes the place of the settings file, so writing to that path fails while the
    // map in memory can still change.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory()); // stops the write for root as well

    midi.startMidiLearn (services::tapTempoAction, 0);
    cc (44, 127);
    EXPECT_FALSE (midi.isMidiLearning());
    EXPECT_EQ (bindings().size(), 1u) << "kept in memory";
    EXPECT_TRUE (midi.isMidiMapUnsaved());

    ASSERT_TRUE (file.deleteRecursively());
    // With the path free again, the next learned binding writes the whole map, including the row
    // that could not be saved before.
    midi.startMidiLearn (services::tunerAction, 0);
    cc (45, 127);
    EXPECT_FALSE (midi.isMidiMapUnsaved());
    // A fresh PropertiesFile reads from the disk. The settings object in memory would show both
    // rows even if nothing had been written.
    const juce::PropertiesFile reread (file, services::settingsOptions ("Tarvolen"));
    EXPECT_EQ (services::MidiMap::parseBindings (reread.getValue (services::settingKeys::midiMap)).size(), 2u);
}

TEST_F (ProcessorMidi, FootswitchBindingsPressReleaseOrFollowALevel)
{
    auto& hall = *p.parts().rig.blockAt ({ 1, 0, 1 });
    p.parts().rig.assignFootswitch (0, delay.uid());
    p.parts().rig.assignFootswitch (1, hall.uid());
    p.parts().rig.setFootswitchMomentary (1, true);
    // Footswitch 0 toggles the delay from controller 20 and follows a level from controller 21.
    // Footswitch 1 is momentary and is reached by controller 22 and by note 60.
    bind ({ { 0, 0, 0, 0, 20, false }, { 0, 0, 0, 0, 21, true }, { 0, 1, 0, 0, 22, false }, { 0, 1, 1, 0, 60, false } });

    cc (20, 127);
    EXPECT_FALSE (delay.isOn());
    cc (20, 0);
    EXPECT_FALSE (delay.isOn()) << "a toggle row ignores the release";
    // A latch row sets the state from the value, with 64 the first that means on. It does not
    // toggle, so 64 then 63 gives on, then off.
    cc (21, 64);
    EXPECT_TRUE (delay.isOn());
    cc (21, 63);
    EXPECT_FALSE (delay.isOn());

    hall.setLiveOn (false);
    cc (22, 127);
    EXPECT_TRUE (hall.isOn());
    cc (22, 0);
    EXPECT_FALSE (hall.isOn());
    send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 80));
    EXPECT_TRUE (hall.isOn());
    send (juce::MidiMessage::noteOff (1, 60));
    EXPECT_FALSE (hall.isOn());

    // In scene mode a latch acts only from its middle up, as a press.
    p.parts().footswitches.setFootMode (tv::Footswitches::scene);
    midi.editMidiMap ([] (services::MidiMap& map) {
        auto bindings = map.getBindings();
        // Moves the latch row on controller 21 to footswitch 3, which selects scene 3 in this
        // mode. Value 10 lies below the middle and must leave scene 0 in place.
        bindings[1].index = 3;
        map.setBindings (bindings);
    });
    cc (21, 10);
    EXPECT_EQ (parameter ("snapshot"), 0.0f);
    cc (21, 100);
    EXPECT_EQ (parameter ("snapshot"), 3.0f);
}

TEST_F (ProcessorMidi, ScenesPedalsTunerStageViewAndAllBlocks)
{
    // Controller 3 has two pedal rows, with index 0 and index 5, and exp1 must still follow its
    // value. Controllers 4 and 5 both work the tuner, one by toggling and one by level.
    bind ({ { 8, 0, 0, 0, 1, false }, { 1, 9, 0, 0, 2, false }, { 6, 0, 0, 0, 3, false }, { 6, 5, 0, 0, 3, false },
            { 5, 0, 0, 0, 4, false }, { 5, 0, 0, 0, 5, true }, { 9, 0, 0, 0, 6, true }, { 7, 0, 0, 0, 7, false } });

    struct Case { int value; float scene; };
    // The control value is itself the scene number, held to the last scene: 3 selects scene 3 and
    // 127 ends at 5.
    for (const auto& c : { Case { 0, 0.0f }, Case { 3, 3.0f }, Case { 5, 5.0f }, Case { 127, 5.0f } })
    {
        cc (1, c.value);
        EXPECT_EQ (parameter ("snapshot"), c.scene) << "control value " << c.value;
    }
    cc (2, 127);
    EXPECT_EQ (parameter ("snapshot"), 5.0f) << "scene index held at F";
    cc (1, 2);
    EXPECT_EQ (parameter ("snapshot"), 2.0f);

    cc (3, 127);
    EXPECT_EQ (parameter ("exp1"), 1.0f);
    cc (3, 0);
    EXPECT_EQ (parameter ("exp1"), 0.0f) << "a pedal at heel is no release";

    // Without a latch each press toggles, so the same message opens the tuner and then closes it.
    // No release is sent in between.
    cc (4, 127);
    EXPECT_TRUE (p.parts().tuner.isOpen());
    cc (4, 127);
    EXPECT_FALSE (p.parts().tuner.isOpen());
    cc (5, 64);
    EXPECT_TRUE (p.parts().tuner.isOpen());
    cc (5, 63);
    EXPECT_FALSE (p.parts().tuner.isOpen());
    cc (6, 64);
    EXPECT_TRUE (p.parts().footswitches.isStageViewOpen());
    cc (6, 63);
    EXPECT_FALSE (p.parts().footswitches.isStageViewOpen());

    p.parts().rig.setScene (2);
    for (auto* block : p.parts().rig.allBlocks())
    {
        block->setLiveOn (false);
        block->setSceneOn (1, false);
        block->setSceneOn (2, false);
    }
    // The blocks start off both live and in scenes 1 and 2, so whatever is on afterwards was
    // switched on here. Scene 1 is the control that shows other scenes are left alone.
    cc (7, 127);
    for (auto* block : p.parts().rig.allBlocks())
    {
        EXPECT_TRUE (block->isOn());
        EXPECT_TRUE (block->isOnInScene (2));
        EXPECT_FALSE (block->isOnInScene (1)) << "only the current scene";
    }
}

TEST_F (ProcessorMidi, FootModeByLevelOrInTurn)
{
    // The latch row takes the value as the mode number, held at 2; the plain row steps to the next
    // mode on each press.
    bind ({ { 10, 0, 0, 0, 1, true }, { 10, 0, 0, 0, 2, false } });
    struct Case { int value; int mode; };
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, 2 }, Case { 127, 2 } })
    {
        cc (1, c.value);
        EXPECT_EQ (p.parts().footswitches.getFootMode(), c.mode) << "control value " << c.value;
    }
    // The value loop left mode 2 behind, so the first press wraps round to 0.
    for (int expected : { 0, 1, 2, 0 })
    {
        cc (2, 127);
        EXPECT_EQ (p.parts().footswitches.getFootMode(), expected);
    }
}

TEST_F (ProcessorMidi, AnUnboundProgramChangeSelectsAPreset)
{
    writePresets (6);
    const auto list = p.parts().presets.getPresetList();
    // Program numbers count from 0, like the list: program 4 selects the fifth preset.
    send (juce::MidiMessage::programChange (1, 4));
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[4]);

    send (juce::MidiMessage::programChange (1, 40));
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[4]) << "no such preset";

    // Program 1 now has two rows: one steps to the previous preset, one selects scene 3. Without
    // them it would have loaded list[1].
    bind ({ { 3, 0, 2, 0, 1, false }, { 1, 3, 2, 0, 1, false } });
    send (juce::MidiMessage::programChange (1, 1));
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[3]) << "the binding steps back instead";
    EXPECT_EQ (parameter ("snapshot"), 3.0f) << "and both bindings act, in map order";

    midi.editMidiMap ([] (services::MidiMap& map) { map.setPcSelectsPreset (false); });
    send (juce::MidiMessage::programChange (1, 0));
    EXPECT_EQ (p.parts().presets.getCurrentPresetFile(), list[3]);
}

TEST_F (ProcessorMidi, MidiTapsJoinScreenTapsByHowLongAgoTheyArrived)
{
    bind ({ { 4, 0, 0, 0, 64, false } });
    p.prepareToPlay (48000.0, 128);
    // Puts the clock at 10 s, so the pedal tap stamped 9.5 below lies half a second in the past.
    BrevoxProcessorProbe { p }.clock().advance (48000 * 10);
    p.parts().tempo.restore (99.0, true);

    // A pedal tap that arrived half a second ago, then a tap on the screen now: one series of two taps.
    midi.handleMidi (juce::MidiMessage::controllerEvent (1, 64, 127), 9.5);
    // A time of -1 marks a tap that carries no stream time and counts as happening now.
    p.parts().footswitches.tapTempo (-1.0);
    // The 0.5 s interval gives 120. The margin of 1 BPM leaves room for about 4 ms of real time
    // passing between the two taps.
    EXPECT_NEAR (p.parts().tempo.getManualBpm(), 120.0, 1.0);
    EXPECT_FALSE (p.parts().tempo.usesHostTempo());
}
} // namespace
