// Cost of a browser rebuild over a capture folder at the scan limit (3000 small capture files in 30 folders):
// with the capture kinds unknown (every file's head read), known (the kind cache answers), and searching (the
// folder is scanned for both capture categories and every category is filtered).

#include "bench/app/ScratchHome.h"
#include "tests/ui/browser/BrowserReading.h"
#include "services/settings/AppSettings.h"
#include "ui/browser/Browser.h"
#include "ui/look/RigLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
struct Library
{
    Library()
    {
        bench_support::scratchHome();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        folder = bench_support::scratchHome().getChildFile ("Bench captures");
        if (! folder.isDirectory())
            for (int i = 0; i < ui::Browser::maxFilesPerFolder; ++i)
            {
                const auto gear = i % 3 == 0 ? "pedal" : (i % 3 == 1 ? "amp" : "amp_cab");
                const auto file = folder.getChildFile ("Pack " + juce::String (i / 100)).getChildFile ("Capture " + juce::String (i) + ".nam");
                file.getParentDirectory().createDirectory();
                file.replaceWithText (juce::String ("{\"version\": \"0.5.4\", \"metadata\": {\"gear_type\": \"") + gear
                                      + "\"}, \"architecture\": \"Linear\", \"config\": {}, \"weights\": []}");
            }
        services::appSettings().setValue (services::settingKeys::namFolder, folder.getFullPathName());
        browser.setSize (292, 354);
    }

    /** New modification times make every file unknown to the kind cache again. */
    void forgetKinds()
    {
        const auto stamp = juce::Time::getCurrentTime() + juce::RelativeTime::seconds (++touches);
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.nam"))
            entry.getFile().setLastModificationTime (stamp);
    }

    ~Library()
    {
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ui::RigLookAndFeel lookAndFeel;
    juce::File folder;
    ui::Browser browser { services::appSettings() };
    int touches = 0;
};

Library& library()
{
    static Library shared;
    return shared;
}

/** The rows listed again, as the search box has the browser do when its text changes. */
void rebuild (ui::Browser& browser)
{
    testing_support::searchBoxOf (browser).onTextChange();
}

void rebuildCold (benchmark::State& state)
{
    auto& lib = library();
    testing_support::searchBoxOf (lib.browser).setText ({}, false);
    for (auto _ : state)
    {
        state.PauseTiming();
        lib.forgetKinds();
        state.ResumeTiming();
        rebuild (lib.browser);
    }
    state.counters["rows"] = (double) lib.browser.getNumRows();
}

void rebuildWarm (benchmark::State& state)
{
    auto& lib = library();
    testing_support::searchBoxOf (lib.browser).setText ({}, false);
    rebuild (lib.browser);
    for (auto _ : state)
        rebuild (lib.browser);
    state.counters["rows"] = (double) lib.browser.getNumRows();
}

void rebuildSearching (benchmark::State& state)
{
    auto& lib = library();
    testing_support::searchBoxOf (lib.browser).setText ("capture 12", false);
    rebuild (lib.browser);
    for (auto _ : state)
        rebuild (lib.browser);
    state.counters["rows"] = (double) lib.browser.getNumRows();
    testing_support::searchBoxOf (lib.browser).setText ({}, false);
}

BENCHMARK (rebuildCold)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (rebuildWarm)->Unit (benchmark::kMillisecond);
BENCHMARK (rebuildSearching)->Unit (benchmark::kMillisecond);
} // namespace
