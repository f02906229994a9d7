// Cost of the main view's periodic paints: the 1320 x 66 header at 20 Hz and the two level strips at 30 Hz,
// each as a share of its refresh period.

#include "app/BrevoxProcessor.h"
#include "bench/app/ScratchHome.h"
#include "tests/app/meters/MetersProbe.h"
#include "tests/ui/main/MainViewChildren.h"
#include "ui/main/LevelStrip.h"
#include "ui/main/MainView.h"
#include "ui/look/RigLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
// The fixture the three benchmarks share. Member order matters: JUCE is initialised first and shut
// down last, and the view, declared last, is destroyed before the processor and the look and feel
// it was built on.
struct Views
{
    Views()
    {
        bench_support::scratchHome();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        view = std::make_unique<ui::MainView> (processor);
        view->setSize (1320, 870);
        // Set once; the benchmarks here never change the readings.
        tv::MetersProbe meters { processor.parts().meters };
        meters.level() = { -100.0f, -14.0f, -9.0f, -11.0f };
        meters.hold() = { -100.0f, -6.0f, -0.3f, -2.0f };
        meters.outputClip() = true;
        meters.processLoad() = 0.42f;
    }

    ~Views()
    {
        // Runs while `lookAndFeel` still exists, so JUCE is not left pointing at a destroyed
        // default; a default set by other code stays.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ui::RigLookAndFeel lookAndFeel;
    BrevoxProcessor processor;
    // Held by pointer so that it can be built after the constructor has set the default look and
    // feel.
    std::unique_ptr<ui::MainView> view;
};

Views& views()
{
    // Built by whichever benchmark asks first, before its timed loop, and kept until the program
    // exits.
    static Views shared;
    return shared;
}

/** Paints `component` into an image of its size, `hz` times a second in the application. */
void paintEvery (benchmark::State& state, juce::Component& component, juce::Rectangle<int> area, double hz)
{
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }
    // Rate and invert together give seconds * hz / iterations: 1000 paints in 1 s at 30 Hz give
    // 0.03, or 3% of the period.
    state.counters["share_of_period"] = benchmark::Counter ((double) state.iterations() / hz,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void headerPaint (benchmark::State& state)
{
    auto& v = views();
    // Only the view's top 66 rows fit; the rest of what it draws is clipped.
    juce::Image image (juce::Image::ARGB, 1320, 66, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // Calls the view's own `paint` alone, so child components are left out, unlike in
        // `paintEvery`.
        v.view->paint (g);
    }
    state.counters["share_of_period"] = benchmark::Counter ((double) state.iterations() / 20.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void inputStripPaint (benchmark::State& state)
{
    auto& v = views();
    // Local bounds start at the strip's own origin, and only their size is used, for the image.
    paintEvery (state, testing_support::inputStripOf (*v.view), testing_support::inputStripOf (*v.view).getLocalBounds(), 30.0);
}

void outputStripPaint (benchmark::State& state)
{
    auto& v = views();
    paintEvery (state, testing_support::outputStripOf (*v.view), testing_support::outputStripOf (*v.view).getLocalBounds(), 30.0);
}

BENCHMARK (headerPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (inputStripPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (outputStripPaint)->Unit (benchmark::kMicrosecond);
} // namespace
