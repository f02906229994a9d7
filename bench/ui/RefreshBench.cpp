// Cost of one refresh tick of the main view (its header and grid, both level strips) and of the audio setup
// screen, each on a window of the editor's size, with the paint and blit of whatever the tick asked to repaint:
// at rest (no signal, nothing changes) and in use (the meters read something new on every tick). CPU time, to
// multiply by the refresh rate (main view 20 Hz and strips 30 Hz, setup screen 15 Hz) for a share of a core.
// The windows need a display without shared-memory images, so that each paint is blitted at once and not
// left waiting for the server's completion event, which only the message loop would read:
//   xvfb-run -a -s "-screen 0 1600x1000x24 -extension MIT-SHM" tarvolen_main_view_bench --benchmark_filter=Tick

#include "app/BrevoxProcessor.h"
#include "bench/app/ScratchHome.h"
#include "tests/app/meters/MetersProbe.h"
#include "tests/ui/main/MainViewChildren.h"
#include "tests/ui/main/MainViewProbe.h"
#include "tests/ui/support/UiHarness.h"
#include "tests/ui/support/XErrors.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/main/MainView.h"
#include "ui/setup/AudioSetupScreen.h"

#include <benchmark/benchmark.h>

namespace
{
/** One of two readings, alternating: a moving meter changes what it shows on every tick. */
void moveMeters (tv::Meters& meters, bool moving, int tick)
{
    tv::MetersProbe probe { meters };
    const float level = moving ? (tick % 2 == 0 ? -14.0f : -9.0f) : -100.0f;
    probe.level() = { level, level, level - 2.0f, level - 3.0f };
    probe.hold() = { moving ? level + 3.0f : -100.0f, moving ? level + 3.0f : -100.0f, moving ? level + 1.0f : -100.0f,
                     moving ? level : -100.0f };
    probe.processLoad() = moving ? (tick % 2 == 0 ? 0.21f : 0.37f) : 0.0f;
}

/** The view on a window of its own, as the editor shows it. */
struct OnScreen
{
    explicit OnScreen (juce::Component& view)
    {
        view.setBounds (0, 0, 1320, 870);
        view.setVisible (true);
        view.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        peer = view.getPeer();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // mapped and painted once
    }

    /** Paints and blits what is waiting, as the next repaint message would. */
    void paintPending() const { peer->performAnyPendingRepaintsNow(); }

    const testing_support::IgnoredXErrors ignoredXErrors; // no window manager: some properties JUCE sets do not exist
    juce::ComponentPeer* peer = nullptr;
};

struct Fonts
{
    Fonts()
    {
        bench_support::scratchHome();
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel.get());
        juce::Typeface::clearTypefaceCache();
    }
    ~Fonts()
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
    juce::SharedResourcePointer<ui::RigLookAndFeel> lookAndFeel;
};

bool hasDisplay (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        return true;
    state.SkipWithError ("needs a display (run under xvfb-run)");
    return false;
}

/** Times `tick` and the paints it asks for, the meters still (arg 0) or moving (arg 1). */
template <typename Tick>
void timeTicks (benchmark::State& state, tv::Meters& meters, const OnScreen& window, Tick&& tick)
{
    const bool moving = state.range (0) == 1;
    int count = 0;
    for (auto _ : state)
    {
        moveMeters (meters, moving, ++count);
        tick();
        window.paintPending();
    }
}

/** Arg 0: at rest; 1: meters moving. */
void mainViewTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (! hasDisplay (state))
        return;
    const Fonts fonts;
    testing_support::SessionWithProcessor app;
    app.open ("Desk");
    ui::MainView view (app.processor, app.host());
    const OnScreen window (view);
    timeTicks (state, app.processor.parts().meters, window, [&view] {
        ui::MainViewProbe { view }.refresh();
        testing_support::inputStripOf (view).refresh();
        testing_support::outputStripOf (view).refresh();
    });
    view.removeFromDesktop();
}

void setupScreenTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (! hasDisplay (state))
        return;
    const Fonts fonts;
    testing_support::SessionWithProcessor app;
    app.open ("Desk");
    app.session.interfaceChoices().rebuild();
    ui::AudioSetupScreen screen (app.processor.parts().road, app.processor.parts().meters, app.processor, app.session);
    const OnScreen window (screen);
    timeTicks (state, app.processor.parts().meters, window, [&app] { app.session.notify(); });
    screen.removeFromDesktop();
}

BENCHMARK (mainViewTick)->ArgName ("moving")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (setupScreenTick)->ArgName ("moving")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
