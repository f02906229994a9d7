// Cost of one grid paint at the application's size; the main view repaints the grid 20 times a second, so
// "share_20Hz" is the part of one core those repaints take.

#include "app/BrevoxProcessor.h"
#include "bench/app/ScratchHome.h"
#include "rig/model/BlockRegistry.h"
#include "ui/grid/GridView.h"
#include "ui/look/RigLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
/** JUCE's message and font machinery for the whole run, and the program's look and feel for the fonts. */
struct Gui
{
    Gui() { juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel.get()); }
    ~Gui() { juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr); }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<ui::RigLookAndFeel> lookAndFeel;
};

/** Every grid position holding a block, the types taken in catalogue order, captures showing a file badge. */
void fillEveryPosition (rig::Rig& rig)
{
    const auto& types = rig::BlockRegistry::all();
    size_t next = 0;
    for (int p = 0; p < rig::Rig::numPaths; ++p)
        for (int l = 0; l < rig::Rig::numLanes; ++l)
            for (int s = 0; s < rig::Rig::numSlots; ++s)
            {
                auto* block = rig.addBlock ({ p, l, s }, types[next++ % types.size()].id);
                if (block->type().id == "nam")
                    block->setLoadedFile (juce::File ("/captures/Plexi Lead.nam"));
                if (s % 3 == 1)
                    block->setLiveOn (false);
            }
}

void paintGrid (benchmark::State& state, bool everyPosition)
{
    bench_support::scratchHome();
    static Gui gui;
    BrevoxProcessor processor;
    if (everyPosition)
        fillEveryPosition (processor.parts().rig);
    ui::GridView grid (processor.parts().rig);
    grid.setSize (1138, 450);
    grid.select ({ 1, 1, 3 });
    juce::Image image (juce::Image::ARGB, 1138, 450, true);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
    {
        juce::Graphics g (image);
        grid.paint (g);
        benchmark::ClobberMemory();
    }
    const double secondsPerPaint = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 / (double) state.iterations();
    state.counters["share_20Hz"] = secondsPerPaint * 20.0;
}

void gridStarterRig (benchmark::State& state) { paintGrid (state, false); }
void gridEveryPosition (benchmark::State& state) { paintGrid (state, true); }

BENCHMARK (gridStarterRig)->Unit (benchmark::kMillisecond);
BENCHMARK (gridEveryPosition)->Unit (benchmark::kMillisecond);
} // namespace
