/*
 * Checks how incoming MIDI messages turn into actions, how learning a binding pushes out older
 * ones, and how the list survives being stored as text. The matching rows each get a map of their
 * own, so no row depends on another. Two of the storage tests write to the process-wide settings
 * object and clear it at their end, because what they leave there would be visible to whatever
 * runs next. The full-map test uses a settings object without a file, and the last one only parses
 * text.
 */
#include "services/settings/AppSettings.h"
#include "services/settings/MidiMap.h"

#include <gtest/gtest.h>

namespace
{
using services::MidiBinding;
using services::MidiMap;

TEST (MidiMap, MatchesByKindNumberAndChannel)
{
    struct Case
    {
        const char* name;
        // Filled by position: action, index, kind, channel, number, latch. Channel 0 accepts a
        // message on any channel, while 2 refuses one sent on 5.
        MidiBinding binding;
        juce::MidiMessage message;
        // Where this is 0, the columns after it are not looked at.
        int hits;
        float value;
        bool latch;
        bool release;
    };
    const auto cc = [] (int channel, int number, int value) { return juce::MidiMessage::controllerEvent (channel, number, value); };
    // A controller's value is scaled by 127, so 64 gives about 0.504, but a note at velocity 100
    // and a program change both give a full 1.0. Value 0 depends on the action: action 0 reports a
    // release, 5 reports nothing unless it latches, and 6 and 8 take it as a level of 0.
    const Case cases[] = {
        { "control change pressed", { 0, 3, 0, 0, 20, false }, cc (5, 20, 127), 1, 1.0f, false, false },
        { "another controller", { 0, 3, 0, 0, 20, false }, cc (5, 21, 127), 0, 0, false, false },
        { "another channel", { 0, 3, 0, 2, 20, false }, cc (5, 20, 127), 0, 0, false, false },
        { "its channel", { 0, 3, 0, 5, 20, false }, cc (5, 20, 64), 1, 64.0f / 127.0f, false, false },
        { "value 0 releases a footswitch", { 0, 3, 0, 0, 20, false }, cc (1, 20, 0), 1, 0.0f, false, true },
        { "value 0 is nothing to a tuner", { 5, 0, 0, 0, 20, false }, cc (1, 20, 0), 0, 0, false, false },
        { "value 0 is a pedal at heel", { 6, 0, 0, 0, 20, false }, cc (1, 20, 0), 1, 0.0f, false, false },
        { "value 0 is scene A by value", { 8, 0, 0, 0, 20, false }, cc (1, 20, 0), 1, 0.0f, false, false },
        { "value 0 of a latch is a level", { 5, 0, 0, 0, 20, true }, cc (1, 20, 0), 1, 0.0f, true, false },
        { "note on", { 2, 0, 1, 0, 60, false }, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1, 1.0f, false, false },
        { "note off releases a footswitch", { 0, 1, 1, 0, 60, false }, juce::MidiMessage::noteOff (1, 60), 1, 0.0f, false, true },
        { "note on at velocity 0 too", { 0, 1, 1, 0, 60, false }, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 1, 0.0f, false, true },
        { "note off is nothing to a tuner", { 5, 0, 1, 0, 60, false }, juce::MidiMessage::noteOff (1, 60), 0, 0, false, false },
        { "program change", { 3, 0, 2, 0, 4, false }, juce::MidiMessage::programChange (2, 4), 1, 1.0f, false, false },
        { "an unknown kind", { 5, 0, 3, 0, 20, false }, cc (1, 20, 127), 0, 0, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiMap map;
        map.setBindings ({ c.binding });
        const auto hits = map.match (c.message);
        // Must stop the test on a mismatch, since hits[0] is read below and an empty result has no
        // such element.
        ASSERT_EQ ((int) hits.size(), c.hits);
        if (hits.empty())
            continue;
        const bool releaseHit = c.release;
        // A release is reported under action 0, which is also the action the release rows bind.
        EXPECT_EQ ((int) hits[0].action, releaseHit ? 0 : c.binding.action);
        EXPECT_EQ (hits[0].index, c.binding.index);
        EXPECT_FLOAT_EQ (hits[0].value, c.value);
        EXPECT_EQ (hits[0].latch, c.latch);
        EXPECT_EQ (hits[0].release, c.release);
    }
}

TEST (MidiMap, LearningReplacesTheSameActionAndTheSameMessageOnAnyChannel)
{
    MidiMap map;
    map.setBindings ({ { 0, 0, 0, 0, 11, false }, // footswitch 1 on CC 11: replaced
                       { 1, 2, 0, 0, 30, false }, // kept
                       { 5, 0, 0, 7, 20, false }, // CC 20 on channel 7: replaced
                       { 0, 1, 1, 0, 20, false } }); // note 20 is another message: kept
    // Shares action 0 and index 0 with the first entry, and kind 0 and number 20 with the third,
    // whose channel differs. Both go, the other two keep their order and the new one is appended,
    // leaving numbers 30, 20 and 20.
    map.learn ({ 0, 0, 0, 0, 20, false });
    ASSERT_EQ (map.getBindings().size(), 3u);
    EXPECT_EQ (map.getBindings()[0].number, 30);
    // Kind 1 tells the kept note 20 from the learned controller 20, as both have action 0.
    EXPECT_EQ (map.getBindings()[1].kind, 1);
    EXPECT_EQ (map.getBindings()[2].number, 20);
    EXPECT_EQ (map.getBindings()[2].action, 0);
}

TEST (MidiMap, SavedOnOneLineWithItsKeysInOrderAndReadBack)
{
    MidiMap map;
    map.setPcSelectsPreset (false);
    map.setBindings ({ { 6, 1, 0, 2, 11, true }, { 2, 0, 2, 0, 7, false } });
    map.save (services::appSettings());

    auto& settings = services::appSettings();
    const auto stored = settings.getValue (services::settingKeys::midiMap);
    EXPECT_FALSE (stored.containsAnyOf ("\r\n"));
    // Starts at -1 so that the first key may stand at position 0. A key that is absent also gives
    // -1 and so fails the comparison.
    int previous = -1;
    for (const auto* key : { "\"action\"", "\"index\"", "\"kind\"", "\"channel\"", "\"number\"", "\"latch\"" })
    {
        const int at = stored.indexOf (key);
        EXPECT_GT (at, previous) << key;
        previous = at;
    }
    // The fallback is true, so only a stored false can pass.
    EXPECT_FALSE (settings.getBoolValue (services::settingKeys::midiPcSelectsPreset, true));

    const auto back = MidiMap::parseBindings (stored);
    ASSERT_EQ (back.size(), 2u);
    EXPECT_TRUE (back[0].action == 6 && back[0].index == 1 && back[0].kind == 0 && back[0].channel == 2
                 && back[0].number == 11 && back[0].latch);
    EXPECT_TRUE (back[1].action == 2 && back[1].kind == 2 && back[1].number == 7 && ! back[1].latch);
    settings.clear();
}

TEST (MidiMap, SaveReportsWhetherTheFileWasWritten)
{
    auto& settings = services::appSettings();
    // Remembers the path, which the test turns into a folder and back again.
    const auto file = settings.getFile();
    MidiMap map;
    map.setBindings ({ { 0, 0, 0, 0, 35, false } });
    EXPECT_TRUE (map.save (services::appSettings()));

    // A folder in the file's place stops the write for every user, root included.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    // Changes the value to be stored, so the next save has something new to write.
    map.learn ({ 4, 0, 0, 0, 44, false });
    EXPECT_FALSE (map.save (services::appSettings()));
    EXPECT_FALSE (map.save (services::appSettings())) << "still unwritten, though the value in memory did not change";

    // Frees the path again. The map has not changed since the failed saves, yet the next one has
    // to reach the disk.
    ASSERT_TRUE (file.deleteRecursively());
    EXPECT_TRUE (map.save (services::appSettings()));
    // A second object reads from the disk, so the two bindings counted, numbers 35 and 44, come
    // from the file and not from the memory of `settings`.
    const juce::PropertiesFile reread (file, services::settingsOptions ("Tarvolen"));
    EXPECT_EQ (MidiMap::parseBindings (reread.getValue (services::settingKeys::midiMap)).size(), 2u);
    settings.clear();
}
TEST (MidiMap, AFullMapLearnsByLettingTheOldestGoAndStillReadsBack)
{
    std::vector<services::MidiBinding> full;
    // Every entry has its own index and note number, so none displaces another. The channel stays
    // within 1 to 16: i = 15 gives 16 and i = 16 gives 1 again.
    for (int i = 0; i < MidiMap::maxBindings; ++i)
        full.push_back ({ services::expressionAction, i, services::noteKind, 1 + i % 16, i, false });
    MidiMap map;
    map.setBindings (full);
    // The entry numbered 20 is a note and this is a controller, so nothing is replaced and room
    // has to come from the front.
    map.learn ({ services::footswitchAction, 0, services::controlChangeKind, 0, 20, false });
    ASSERT_EQ (map.getBindings().size(), (size_t) MidiMap::maxBindings);
    // Index 0 was the oldest entry, so a front of 1 shows that exactly that one left.
    EXPECT_EQ (map.getBindings().front().index, 1);
    EXPECT_EQ (map.getBindings().back().action, services::footswitchAction);

    juce::PropertiesFile::Options options;
    // Keeps the values in memory only, as this object has no file behind it.
    options.doNotSave = true;
    juce::PropertiesFile settings (juce::File(), options);
    map.save (settings);
    const auto back = MidiMap::readBindings (settings.getValue (services::settingKeys::midiMap));
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->size(), (size_t) MidiMap::maxBindings);

    // Makes the list one longer than the limit, with the newest entry at the end.
    full.push_back ({ services::tunerAction, 0, services::noteKind, 1, 0, false });
    map.setBindings (full);
    EXPECT_EQ (map.getBindings().size(), (size_t) MidiMap::maxBindings) << "a list past the limit keeps its newest";
    EXPECT_EQ (map.getBindings().back().action, services::tunerAction);
}

// An empty optional means the text was unreadable, which a caller can tell apart from a map
// without bindings. The first two texts are valid JSON but not a list, and the last opens brackets
// it never closes.
TEST (MidiMap, StoredTextItCannotReadGivesNothingRatherThanAnEmptyMap)
{
    EXPECT_TRUE (MidiMap::readBindings ("").has_value()) << "no map stored is an empty map";
    for (const char* text : { "{}", "7", "not json", "[[[[[[[[[[[[[[[[" })
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (MidiMap::readBindings (text).has_value());
    }
}
} // namespace
