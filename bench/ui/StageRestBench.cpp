// What the stage view and the tuner cost the message thread while shown: one timer tick and the paint of what
// it repaints, at rest and with the tuner reading a string. The areas painted are those the ticks repaint at the
// editor's size: the tempo box at rest, the tuner's strobe band, needles and read-out while it reads.

#include "app/BrevoxProcessor.h"
#include "bench/app/ScratchHome.h"
#include "tests/ui/stage/GigViewOverlayProbe.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/overlays/TunerOverlay.h"
#include "ui/stage/GigViewOverlay.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** The program's look, the processor with two footswitches assigned, and the stage view with the tuner over it,
    as the main view holds them, at the editor's size. */
struct Stage
{
    Stage()
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel.get());
        juce::Typeface::clearTypefaceCache();
        processor.parts().externalFx.setStandalone (true);
        processor.prepareToPlay (48000.0, 128);
        const auto blocks = processor.parts().rig.allBlocks();
        processor.parts().rig.assignFootswitch (0, blocks[2]->uid());
        processor.parts().rig.assignFootswitch (1, blocks[0]->uid());
        window.setSize (1320, 870);
        for (juce::Component* child : std::initializer_list<juce::Component*> { &view, &tuner })
        {
            child->setBounds (window.getLocalBounds());
            window.addChildComponent (child);
        }
        view.setVisible (true);
    }

    ~Stage()
    {
        window.removeAllChildren();
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    /** 1600 samples (a 30 Hz tick's worth) of a sine at -20 dBFS through the processor. */
    void play (double hz)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (int done = 0; done < 1600; done += 128)
        {
            for (int i = 0; i < 128; ++i)
            {
                const auto s = (float) (0.1 * std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * hz / 48000.0;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor.processBlock (buffer, midi);
        }
    }

    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        window.paintEntireComponent (g, false);
    }

    juce::SharedResourcePointer<ui::RigLookAndFeel> lookAndFeel;
    BrevoxProcessor processor;
    juce::Component window;
    ui::GigViewOverlay view { processor };
    ui::TunerOverlay tuner { processor.parts().tuner, processor.parts().settings, processor };
    juce::Image image { juce::Image::RGB, 1320, 870, true };
    double phase = 0.0;
};

void stageViewAtRest (benchmark::State& state)
{
    bench_support::scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    {
        Stage stage;
        stage.paint (stage.window.getLocalBounds());
        for (auto _ : state)
        {
            stage.view.timerCallback();
            stage.paint (ui::GigViewOverlayProbe { stage.view }.tempoBox());
        }
    }
}

void tunerReadingAString (benchmark::State& state)
{
    bench_support::scratchHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    {
        Stage stage;
        stage.tuner.showOver();
        stage.paint (stage.window.getLocalBounds());
        // The strobe band and its marker, the needle's row and the read-out under it.
        const juce::Rectangle<int> reading (250, 351, 820, 210);
        double hz = 110.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            hz = hz > 110.5 ? 109.6 : hz + 0.1; // a string a little off, wavering as a plucked one does
            stage.play (hz);
            state.ResumeTiming();
            stage.tuner.timerCallback();
            stage.paint (reading);
        }
    }
}

BENCHMARK (stageViewAtRest)->Unit (benchmark::kMicrosecond);
BENCHMARK (tunerReadingAString)->Unit (benchmark::kMicrosecond);
} // namespace
