#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using testing_support::ProcessorHarness;

// A plucked low A: a decaying sine with a noisy attack, one second long, then silence.
float pluck (int sample)
{
    const double t = sample / ProcessorHarness::rate;
    if (t >= 1.0)
        return 0.0f;
    const double attack = t < 0.005 ? std::sin (sample * 2.3) * 0.5 : 0.0;
    return (float) (0.3 * std::exp (-t / 0.25) * (std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) + attack));
}

struct Render
{
    std::vector<float> left, right;

    float peak() const
    {
        float p = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            p = std::max ({ p, std::abs (left[i]), std::abs (right[i]) });
        return p;
    }

    bool finite() const
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                return false;
        return true;
    }

    /** Mean square of both channels between two times in seconds. */
    double energy (double from, double to) const
    {
        const auto a = (size_t) (from * ProcessorHarness::rate), b = std::min (left.size(), (size_t) (to * ProcessorHarness::rate));
        double sum = 0.0;
        for (size_t i = a; i < b; ++i)
            sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        return sum / (double) std::max<size_t> (1, b - a);
    }

    /** Mean square of what this render adds to another one between two times in seconds. */
    double energyAddedTo (const Render& other, double from, double to) const
    {
        Render difference { left, right };
        for (size_t i = 0; i < left.size(); ++i)
        {
            difference.left[i] -= other.left[i];
            difference.right[i] -= other.right[i];
        }
        return difference.energy (from, to);
    }
};

// Renders the starter rig at 48 kHz in 128-sample buffers, with the delay and the hall switched as asked.
Render renderStarterRig (bool delayOn, bool reverbOn, juce::String& loadErrors)
{
    ProcessorHarness h (128);
    loadErrors = h.loadTestFiles();
    h.blockOfType ("dly_digital")->on = delayOn;
    h.blockOfType ("rev_hall")->on = reverbOn;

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
    ProcessorHarness probe;
    for (const auto* type : { "nam", "ir", "dly_digital", "rev_hall" })
        EXPECT_TRUE (probe.isBound (type)) << type << " still plays through a stand-in";
    const double dryTail = dry.energy (1.2, 4.0);
    EXPECT_GT (delayOnly.energyAddedTo (dry, 1.2, 4.0), 0.1 * dryTail);
    EXPECT_GT (hallOnly.energyAddedTo (dry, 1.2, 4.0), 0.1 * dryTail);
    EXPECT_GT (full.energyAddedTo (dry, 1.2, 4.0), 0.1 * dryTail);
}
} // namespace
