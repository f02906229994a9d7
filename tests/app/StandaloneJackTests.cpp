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
    EXPECT_TRUE (h.session->setupRequested);

    auto& processor = h.processor();
    EXPECT_EQ (loadStarterFiles (processor, roomResponse()), "");
    for (const auto* type : { "nam", "ir", "dly_digital", "rev_hall" })
        EXPECT_TRUE (isBound (processor, type)) << type;
    ASSERT_TRUE (client->connectTo ("JUCEJack"));
    // The response is swapped in by the running audio once the background load has prepared it.
    testcat::pumpFor (1000);

    const auto tone = pluckedTone();
    const auto unconfirmed = client->playAndRecord (tone, 1.5);
    ASSERT_FALSE (unconfirmed.left.empty());
    EXPECT_EQ (unconfirmed.peak(), 0.0f) << "nothing may sound before the interface is confirmed";

    confirmOnSetupScreen (*h.session);
    testcat::pumpFor (500);
    const auto withDelay = client->playAndRecord (tone, 4.0);
    ASSERT_FALSE (withDelay.left.empty());
    EXPECT_TRUE (withDelay.finite());
    EXPECT_GT (withDelay.peak(), 0.01f);
    EXPECT_LT (withDelay.peak(), 1.0f);

    // The same pluck with the delay off once the tails have died away: the repeats are what differs.
    blockOfType (processor, "dly_digital")->on = false;
    testcat::pumpFor (4000);
    const auto withoutDelay = client->playAndRecord (tone, 4.0);
    ASSERT_FALSE (withoutDelay.left.empty());
    const double tail = withoutDelay.energy (1.2, 4.0);
    EXPECT_GT (withDelay.energy (1.2, 4.0), 1.5 * tail) << "with delay " << withDelay.energy (1.2, 4.0) << ", without " << tail;
    EXPECT_GT (tail, 0.0) << "the hall's tail";
}
} // namespace
