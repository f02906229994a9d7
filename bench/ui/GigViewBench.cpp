// Cost of one whole paint of the stage view at the editor's size, which it repeats 15 times a second while
// shown: header, tempo lamp and the content of each foot mode, with the plug-in strip's band laid out.

#include "app/BrevoxProcessor.h"
#include "bench/app/ScratchHome.h"
#include "ui/stage/GigViewOverlay.h"
#include "ui/look/RigLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
void gigViewPaint (benchmark::State& state)
{
    bench_support::scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<ui::RigLookAndFeel> lookAndFeel;
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel.get());
    juce::Typeface::clearTypefaceCache();
    {
        BrevoxProcessor processor;
        processor.parts().externalFx.setStandalone (true);
        // Cards of every kind: two blocks, a chosen colour, parameter functions only, and empty ones.
        const auto blocks = processor.parts().rig.allBlocks();
        processor.parts().rig.assignFootswitch (0, blocks[2]->uid());
        processor.parts().rig.assignFootswitch (0, blocks[3]->uid());
        processor.parts().rig.assignFootswitch (1, blocks[0]->uid());
        processor.parts().rig.setFootswitchColour (1, 0xffa78bfa);
        processor.parts().rig.setFootswitchFunctions (2, {}, { { blocks[3]->uid(), "mix", 15.0f, 40.0f } });
        for (int i = 0; i < 12; ++i)
            processor.parts().presets.savePreset (tv::PresetLibrary::presetFolder().getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 2) + ".json"));
        processor.parts().footswitches.setFootMode (static_cast<tv::Footswitches::FootMode> (state.range (0)));

        ui::GigViewOverlay view (processor);
        view.setSize (1320, 870);
        juce::Image image (juce::Image::ARGB, 1320, 870, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            view.paintEntireComponent (g, false);
        }
        state.counters["paints_per_second"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

/** Foot mode 0 stomp (12 cards), 1 scene (6 cards), 2 preset (the list). */
BENCHMARK (gigViewPaint)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
