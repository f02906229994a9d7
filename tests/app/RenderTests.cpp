#include "ProcessorHarness.h"
#include "tests/app/Pluck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using testing_support::ProcessorHarness;
using testing_support::pluck;
using testing_support::Render;

// Renders the starter rig at 48 kHz in 128-sample buffers, with the delay and the hall switched as asked.
Render renderStarterRig (bool delayOn, bool reverbOn, juce::String& loadErrors)
{
    ProcessorHarness h (128);
    loadErrors = h.loadTestFiles();
    h.blockOfType ("dly_digital")->setLiveOn (delayOn);
    h.blockOfType ("rev_hall")->setLiveOn (reverbOn);

    // Silence first, in real time or slower, so the response the convolution prepares in the background is
    // swapped in before the pluck, however slow the build.
    for (int b = 0; b < 750; ++b)
    {
        h.run (0.0f);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    Render out;
    const int seconds = 5;
    for (int start = 0; start < seconds * 48000; start += h.block)
    {
        for (int i = 0; i < h.block; ++i)
        {
            const float x = pluck (start + i);
            h.buffer.setSample (0, i, x);
            h.buffer.setSample (1, i, x);
        }
        h.processor->processBlock (h.buffer, h.midi);
        out.left.insert (out.left.end(), h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + h.block);
        out.right.insert (out.right.end(), h.buffer.getReadPointer (1), h.buffer.getReadPointer (1) + h.block);
    }
    return out;
}

TEST (ProcessorRender, StarterRigWithRealCaptureAndResponse)
{
    juce::String errors;
    const auto full = renderStarterRig (true, true, errors);
    EXPECT_EQ (errors, "");
    EXPECT_TRUE (full.finite());
    EXPECT_GT (full.peak(), 0.01f);
    EXPECT_LT (full.peak(), 1.0f);

    // What rings on after the input has stopped: the delay's repeats and the hall's tail each add to it.
    const auto dry = renderStarterRig (false, false, errors);
    const auto delayOnly = renderStarterRig (true, false, errors);
    const auto hallOnly = renderStarterRig (false, true, errors);
    const double dryTail = dry.energy (1.2, 4.0);
    EXPECT_GT (delayOnly.energyAddedTo (dry, 1.2, 4.0), 0.1 * dryTail);
    EXPECT_GT (hallOnly.energyAddedTo (dry, 1.2, 4.0), 0.1 * dryTail);
    EXPECT_GT (full.energyAddedTo (dry, 1.2, 4.0), 0.1 * dryTail);
}
} // namespace
