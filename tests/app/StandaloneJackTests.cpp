#include "tests/app/ProcessorHarness.h"
#include "tests/app/StandaloneHarness.h"

#include <gtest/gtest.h>

namespace
{
using namespace testing_support;

std::vector<float> pluckedTone()
{
    std::vector<float> tone ((size_t) renderRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = pluck ((int) i);
    return tone;
}

TEST (StandaloneOnJack, SilentUntilConfirmedThenTheToneThroughTheStarterRig)
{
    TARVOLEN_REQUIRE_JACK (client);
    StandaloneHarness h;
    auto* device = h.holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
    EXPECT_TRUE (h.session->isSetupRequested());

    auto& processor = h.processor();
    EXPECT_EQ (loadStarterFiles (processor, roomResponse()), "");
    ASSERT_TRUE (client->connectTo ("Tarvolen"));
    // The response is swapped in by the running audio once the background load has prepared it: a second of
    // the server's audio, however long a loaded machine takes to run it.
    client->waitAudio (1.0);

    const auto tone = pluckedTone();
    const auto unconfirmed = client->playAndRecord (tone, 1.5);
    ASSERT_FALSE (unconfirmed.left.empty());
    EXPECT_EQ (unconfirmed.peak(), 0.0f) << "nothing may sound before the interface is confirmed";

    confirmOnSetupScreen (*h.session, h.processor().parts().road);
    client->waitAudio (0.5);
    // The tone comes through within four plucks of the server's audio: a loaded machine may hold the program's
    // first buffers after the confirmation back, but never for so long.
    Render confirmed;
    for (int pluck = 0; pluck < 4 && ! (confirmed.peak() > 0.01f); ++pluck)
        confirmed = client->playAndRecord (tone, 3.0);
    ASSERT_FALSE (confirmed.left.empty());
    EXPECT_TRUE (confirmed.finite());
    // Silence with the device closed or replaced says the server dropped the program's client.
    const auto deviceState = [&] {
        if (h.holder->deviceManager.getCurrentAudioDevice() != device)
            return juce::String ("the device was replaced");
        return "open: " + juce::String ((int) device->isOpen()) + ", dropouts: " + juce::String (device->getXRunCount());
    };
    EXPECT_GT (confirmed.peak(), 0.01f) << deviceState();
    EXPECT_LT (confirmed.peak(), 1.0f);

    // The repeats: the same pluck with and without the delay, the hall off in both so that nothing but the
    // delay differs (its modulation would make two runs differ anyway), once the tails have died away.
    blockOfType (processor, "rev_hall")->setLiveOn (false);
    auto& delay = *blockOfType (processor, "dly_digital");
    delay.setLiveOn (false);
    client->waitAudio (4.5);
    const auto dry = client->playAndRecord (tone, 3.0);
    delay.setLiveOn (true);
    client->waitAudio (3.5); // the room response is more than three seconds long
    const auto repeated = client->playAndRecord (tone, 3.0);
    ASSERT_FALSE (dry.left.empty());
    ASSERT_FALSE (repeated.left.empty());
    EXPECT_LT (repeated.energyAddedTo (dry, 0.0, 0.4), 0.01 * dry.energy (0.0, 0.4)) << "the same until the first repeat";
    EXPECT_GT (repeated.energyAddedTo (dry, 0.45, 3.0), 0.1 * dry.energy (0.45, 3.0));
}
} // namespace
