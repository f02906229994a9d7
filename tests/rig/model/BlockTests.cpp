/*
 * Checks what a block keeps live, what it keeps for each scene and whether it is on, then how an
 * effect block chooses between mono and stereo and how block types are looked up. Writes go in
 * through the block's setters with values, indexes and scene numbers inside and past their ranges,
 * and the live side and the scene side are read back separately. The effect tests send a short
 * buffer through process, which reaches the render of RecordingFx, and judge it by the samples
 * that come out.
 */
#include "rig/model/BlockRegistry.h"
#include "tests/rig/model/BypassFade.h"
#include "tests/rig/model/TestCatalogue.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Records the mode it was asked for and doubles channel 0, or clears the buffer when asked to.
class RecordingFx : public rig::FxBlock
{
public:
    using rig::FxBlock::FxBlock;
    void prepare (double, int) override {}
    void render (juce::AudioBuffer<float>& buffer, int numSamples, const rig::ProcessInfo&, bool stereo) override
    {
        lastStereo = stereo;
        if (clearOutput)
        {
            buffer.clear();
            return;
        }
        // Channel 0 alone gets the gain, so a stereo run leaves the right channel as it came,
        // while a mono run shows the doubled signal on both.
        buffer.applyGain (0, 0, numSamples, 2.0f);
        // Were the copy left out after a mono render, this 99 would stay in channel 1 and fail the
        // sample checks. In stereo, channel 1 goes out as render leaves it, so nothing may be
        // written there.
        if (! stereo)
            buffer.setSample (1, 0, 99.0f); // overwritten by the copy of channel 0
    }
    // Starts false, which is also what a mono render records, so it is the doubled samples that
    // show a mono render ran.
    bool lastStereo = false;
    bool clearOutput = false;
};

// The mix parameter takes index 0 and canais, when asked for, index 1; the tests address them by
// these numbers. Without canais, index 1 is a slot that names no parameter.
rig::BlockType fxType (bool withChannels)
{
    rig::BlockType type;
    type.id = "fx";
    type.params = { testcat::param ("mix", 0, 100, 50, "%") };
    if (withChannels)
    {
        auto channels = testcat::param ("canais", 0, 1, 0);
        channels.choices = { "Mono", "Estereo" };
        type.params.push_back (channels);
    }
    return type;
}

// JUCE leaves the samples of a new buffer of this kind unset, so both channels are filled one
// sample at a time.
juce::AudioBuffer<float> stereoPair (float left, float right, int numSamples = 4)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        buffer.setSample (0, i, left);
        buffer.setSample (1, i, right);
    }
    return buffer;
}
} // namespace

TEST (Block, ConstructedStateTakesDefaultsEverywhere)
{
    const auto* type = rig::BlockRegistry::find ("test_plain");
    ASSERT_NE (type, nullptr);
    // The count is pinned because the loop below expects 0 from index 5 on, where the type has no
    // parameter to give a default.
    ASSERT_EQ (type->params.size(), 5u);
    testcat::PassThroughBlock block (*type);

    for (int i = 0; i < rig::Block::maxParams; ++i)
    {
        const float expected = i < 5 ? type->params[(size_t) i].def : 0.0f;
        EXPECT_EQ (block.value (i), expected) << "param " << i;
        for (int s = 0; s < rig::Block::numScenes; ++s)
            EXPECT_EQ (block.sceneValue (s, i), expected) << "scene " << s << " param " << i;
    }
    for (int s = 0; s < rig::Block::numScenes; ++s)
        EXPECT_TRUE (block.isOnInScene (s));
    EXPECT_TRUE (block.isOn());
    // The fade already stands at the processed end, so a new block does not fade in from the dry
    // signal.
    EXPECT_EQ (rig::bypassFadeOf (block), 1.0f);
    EXPECT_EQ (block.uid(), 0);
    // No scene control is followed yet, and the block then counts itself in scene 0.
    EXPECT_EQ (block.sceneIndex(), 0);
    // Compared by address: the block refers to the type it was given, not to a copy, so the type
    // must outlive the block.
    EXPECT_EQ (&block.type(), type);
}

// The audio thread reads values by index, live or kept in a scene: one past either end of the slots reads nothing
// beside them.
TEST (Block, AValueIndexPastTheSlotsReadsZero)
{
    const auto* type = rig::BlockRegistry::find ("test_plain");
    ASSERT_NE (type, nullptr);
    testcat::PassThroughBlock block (*type);
    block.setLiveOn (true);
    for (int i = 0; i < 5; ++i)
        block.setLiveValue (i, type->params[(size_t) i].max);
    // The slot just past each end, one far beyond, and the smallest int, which has no positive
    // counterpart and would overflow in a check that negated it.
    for (const int index : { -1, rig::Block::maxParams, rig::Block::maxParams + 1000, std::numeric_limits<int>::min() })
    {
        EXPECT_EQ (block.value (index), 0.0f) << index;
        for (int scene = 0; scene < rig::Block::numScenes; ++scene)
            EXPECT_EQ (block.sceneValue (scene, index), 0.0f) << index << " in scene " << scene;
    }
}

TEST (Block, AWrittenValueIsHeldToItsRangeAndKeptInTheCurrentSceneOnlyWhenAsked)
{
    auto type = fxType (false); // mix: 0..100, default 50
    RecordingFx block (type);
    // Scene 2 rather than 0, so that a block which ignored the control and wrote to its starting
    // scene would fail.
    std::atomic<int> scene { 2 };
    block.followScene (scene);

    struct Case { const char* name; float written; float expected; };
    // A finite value goes to the nearest end of the range, but one that is not finite goes to the
    // default: plus infinity gives 50, not the top of 100.
    const Case cases[] = {
        { "inside the range", 30.0f, 30.0f },
        { "above it", 250.0f, 100.0f },
        { "below it", -4.0f, 0.0f },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), 50.0f },
        { "infinite", std::numeric_limits<float>::infinity(), 50.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from 75, which no case expects as its result, so a write that was
        // ignored would show.
        block.setLiveAndSceneValue (0, 75.0f);
        block.setLiveValue (0, c.written);
        EXPECT_EQ (block.value (0), c.expected);
        EXPECT_EQ (block.sceneValue (2, 0), 75.0f) << "a live write leaves the scene alone";

        block.setLiveAndSceneValue (0, c.written);
        EXPECT_EQ (block.value (0), c.expected);
        EXPECT_EQ (block.sceneValue (2, 0), c.expected);
        EXPECT_EQ (block.sceneValue (1, 0), 50.0f) << "only the scene the rig is on";
    }

    // An index that names no parameter of the type writes nothing, not even the unused slots.
    for (int index : { -1, 1, rig::Block::maxParams })
    {
        block.setLiveValue (index, 1.0f);
        block.setLiveAndSceneValue (index, 1.0f);
    }
    // Slot 1 exists but this type has no parameter there, so it must still hold the 0 it was built
    // with.
    EXPECT_EQ (block.value (1), 0.0f);
    EXPECT_EQ (block.sceneValue (2, 1), 0.0f);
}

TEST (Block, AnySceneNumberIsHeldToTheSixScenes)
{
    // A scene number comes from a preset, a MIDI value or the rig's scene control: past either end it is the
    // nearest scene, never memory beside the six.
    auto type = fxType (false); // mix: 0..100, default 50
    struct Case { const char* name; int scene; int heldTo; };
    const Case cases[] = {
        { "below the first", -1, 0 },
        { "far below", std::numeric_limits<int>::min(), 0 },
        { "past the last", rig::Block::numScenes, rig::Block::numScenes - 1 },
        { "far past", std::numeric_limits<int>::max(), rig::Block::numScenes - 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new block for each case, so that its scenes begin on and at 50, which the last loop
        // relies on.
        RecordingFx block (type);
        // Written under the raw number, then read back under both that and the held one: -1 lands
        // in scene 0, and 6 in scene 5.
        block.setSceneValue (c.scene, 0, 20.0f);
        block.setSceneOn (c.scene, false);
        EXPECT_EQ (block.sceneValue (c.heldTo, 0), 20.0f);
        EXPECT_EQ (block.sceneValue (c.scene, 0), 20.0f);
        EXPECT_FALSE (block.isOnInScene (c.heldTo));
        EXPECT_FALSE (block.isOnInScene (c.scene));

        // Applying a scene brings its value and its on state to the live side, which goes from 50
        // and on to 20 and off.
        block.applyScene (c.scene);
        EXPECT_EQ (block.value (0), 20.0f);
        EXPECT_FALSE (block.isOn());

        block.setOnInScene (true, c.scene);
        EXPECT_TRUE (block.isOnInScene (c.heldTo));

        // The rig's scene control read past its ends: edits land in the nearest scene.
        std::atomic<int> rigScene { c.scene };
        block.followScene (rigScene);
        EXPECT_EQ (block.sceneIndex(), c.heldTo);
        block.setLiveAndSceneValue (0, 80.0f);
        // With no scene given, the edit goes to the one the followed control names, held to the
        // range in the same way.
        block.setOnInScene (false);
        EXPECT_EQ (block.sceneValue (c.heldTo, 0), 80.0f);
        EXPECT_FALSE (block.isOnInScene (c.heldTo));
        block.toggleOnInScene();
        EXPECT_TRUE (block.isOnInScene (c.heldTo));
        for (int other = 0; other < rig::Block::numScenes; ++other)
        {
            if (other == c.heldTo)
                continue;
            EXPECT_EQ (block.sceneValue (other, 0), 50.0f) << "scene " << other;
        }
    }
}

TEST (FxBlock, ChannelsParameterChoosesStereoByNearestInteger)
{
    struct Case
    {
        const char* name;
        bool hasChannels;
        float channels;
        bool stereo;
    };
    // The value is first held to 0..1 by the setter and then rounded: 0.4 gives 0 and mono, 0.6
    // gives 1 and stereo, and 2 is stored as 1.
    const Case cases[] = {
        { "no canais renders mono", false, 0.0f, false },
        { "0 is mono", true, 0.0f, false },
        { "0.4 rounds to mono", true, 0.4f, false },
        { "0.6 rounds to stereo", true, 0.6f, true },
        { "1 is stereo", true, 1.0f, true },
        { "2 is held to 1: stereo", true, 2.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto type = fxType (c.hasChannels);
        RecordingFx block (type);
        if (c.hasChannels)
            block.setLiveValue (1, c.channels);

        // Unequal sides tell the modes apart: mono averages 1 and 3 to 2 and doubles it to 4 on
        // both, stereo doubles 1 to 2 and leaves 3 alone.
        auto buffer = stereoPair (1.0f, 3.0f);
        block.process (buffer, 4, {});
        EXPECT_EQ (block.lastStereo, c.stereo);
        for (int i = 0; i < 4; ++i)
        {
            // Stereo doubles the left channel alone; mono doubles the average and copies it to both.
            EXPECT_FLOAT_EQ (buffer.getSample (0, i), c.stereo ? 2.0f : 4.0f);
            EXPECT_FLOAT_EQ (buffer.getSample (1, i), c.stereo ? 3.0f : 4.0f);
        }
    }
}

TEST (FxBlock, MonoRenderThatClearsTheBufferLeavesBothChannelsSilent)
{
    const auto type = fxType (false);
    RecordingFx block (type);
    block.clearOutput = true;
    auto buffer = stereoPair (1.0f, 3.0f);
    block.process (buffer, 4, {});
    // JUCE raises this flag on a clear and drops it on a sample write, so the copy after the
    // render must leave it standing. The loop then reads the samples themselves.
    EXPECT_TRUE (buffer.hasBeenCleared());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), 0.0f);
}

TEST (Block, FileLabelAndDefaultLoad)
{
    const auto* type = rig::BlockRegistry::find ("test_plain");
    testcat::PassThroughBlock block (*type);
    EXPECT_EQ (block.getFileLabel(), "");

    EXPECT_EQ (block.loadFile (juce::File ("/tmp/any.wav")).portuguese(), "Este bloco nao carrega arquivos.");
    EXPECT_EQ (block.getLoadedFile(), juce::File());

    // Only the path is recorded, so no such file has to exist; the label is its name without
    // folder or extension.
    block.setLoadedFile (juce::File ("/some/folder/Amp Crunch.nam"));
    EXPECT_EQ (block.getFileLabel(), "Amp Crunch");
}

// An unknown id gives a null pointer rather than a fallback type, so a caller has to check before
// using the result.
TEST (BlockRegistry, FindIsExactAndCaseSensitive)
{
    EXPECT_NE (rig::BlockRegistry::find ("test_plain"), nullptr);
    EXPECT_EQ (rig::BlockRegistry::find ("TEST_PLAIN"), nullptr);
    EXPECT_EQ (rig::BlockRegistry::find (""), nullptr);
}
