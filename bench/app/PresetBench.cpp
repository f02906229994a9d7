// Cost of the preset work the player waits for: a preset load whose capture has moved (the message thread's
// part; the search among 3000 files of the user folder runs on a thread of its own and is measured alone), and
// the display names the stage view asks for on every repaint.

#include "ScratchHome.h"

#include "app/BrevoxProcessor.h"
#include "services/files/MissingBlockFiles.h"
#include "services/files/UserRoot.h"

#include <benchmark/benchmark.h>

namespace
{
/** 3000 captures in 30 folders under "Capturas", made once. */
void fillCaptureFolder()
{
    const auto captures = services::userRoot().getChildFile ("Capturas");
    if (captures.getChildFile ("set-29/capture-99.nam").existsAsFile())
        return;
    for (int folder = 0; folder < 30; ++folder)
        for (int file = 0; file < 100; ++file)
            captures.getChildFile ("set-" + juce::String (folder) + "/capture-" + juce::String (file) + ".nam").create();
}

/** The starter rig with its capture pointing at a file that is nowhere. */
juce::var presetWithMissingCapture (BrevoxProcessor& processor)
{
    auto preset = processor.parts().presets.presetJson();
    preset["paths"][0]["blocks"][0].getDynamicObject()->setProperty ("file", "/Volumes/Gone/Lost capture.nam");
    return preset;
}

void loadPresetWithMissingCapture (benchmark::State& state)
{
    bench_support::scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    fillCaptureFolder();
    BrevoxProcessor processor;
    const auto file = tv::PresetLibrary::presetFolder().getChildFile ("Moved.json");
    file.replaceWithText (juce::JSON::toString (presetWithMissingCapture (processor)));

    for (auto _ : state)
        if (! processor.parts().presets.loadPreset (file).isEmpty())
            state.SkipWithError ("the preset did not load");
}
BENCHMARK (loadPresetWithMissingCapture)->Unit (benchmark::kMillisecond);

// The search alone, to show its share of the load.
void searchForAMissingCapture (benchmark::State& state)
{
    bench_support::scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    fillCaptureFolder();
    BrevoxProcessor processor;
    const auto preset = presetWithMissingCapture (processor);

    const services::MissingBlockFiles missing (preset);

    for (auto _ : state)
        benchmark::DoNotOptimize (services::findFilesByName (services::userRoot(), missing.names()));
}
BENCHMARK (searchForAMissingCapture)->Unit (benchmark::kMillisecond);

void displayNamesOfAHundredPresets (benchmark::State& state)
{
    bench_support::scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    BrevoxProcessor processor;
    for (int i = 0; i < 100; ++i)
    {
        auto preset = processor.parts().presets.presetJson();
        preset.getDynamicObject()->setProperty ("name", "Preset " + juce::String (i));
        tv::PresetLibrary::presetFolder().getChildFile ("names-" + juce::String (i).paddedLeft ('0', 3) + ".json")
            .replaceWithText (juce::JSON::toString (preset));
    }
    processor.parts().presets.rereadPresetList();

    for (auto _ : state)
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize (processor.parts().presets.presetDisplayName (i));
    state.SetItemsProcessed (state.iterations() * 100);
}
BENCHMARK (displayNamesOfAHundredPresets)->Unit (benchmark::kMicrosecond);
} // namespace
