/*
 * Opens the input, output, split and merge pages, works their cards as a player would, and reads
 * the result from the rig's settings and the painted texts. Cards are addressed by their place on
 * the page whatever their kind, so `knobAt (2)` is the third card and must be a knob. A page takes
 * its values from the rig when it is built and writes changes straight back. Where the address of
 * the playing snapshot is compared before and after, the edit has to reach the sound without the
 * rig building a new one.
 */
#include "rig/model/PresetWriter.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/PlayingSnapshot.h"
#include "tests/ui/panel/BlockPanelFixture.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testcat::pumpUntil;
using testing_support::BlockPanelTest;

struct Pages : BlockPanelTest
{
    // Reads the cards' component names in page order, which are the upper-cased, translated
    // titles.
    juce::StringArray titles()
    {
        juce::StringArray t;
        for (const auto* c : testing_support::cardControls (panel))
            t.add (c->getName());
        return t;
    }

    // Brings keys into the form the cards' names have, so the expected lists hold in whichever
    // language is set.
    static juce::StringArray upperKeys (std::initializer_list<const char*> keys)
    {
        juce::StringArray t;
        for (const auto* key : keys)
            t.add (ui::upper (ui::tr (key)));
        return t;
    }
};

TEST_F (Pages, InputPageEditsTheGate)
{
    // Starts from a block's page, so the checks below also show that its keys and region selectors
    // do not linger on the input page.
    panel.showBlock (delay().uid());
    const auto* runtime = &testcat::playingSnapshot (p.parts().rig);
    panel.buildInputCards();
    // A page of the rig's own, not an empty one: no hint over its cards.
    const auto emptyHint = testing_support::drawn (ui::tr ("Selecione um bloco na cadeia de sinal para editar. Arraste para mover, duplo clique liga/desliga, toque e segure (ou botao direito) para mais opcoes."));
    // The beginning of the hint is enough to recognise it, even if the painted text is cut further
    // on.
    EXPECT_FALSE (painted().body.contains (emptyHint.substring (0, 20)));
    EXPECT_EQ (painted().heading, testing_support::drawn (ui::tr ("ENTRADA")));
    EXPECT_EQ (painted().subheading, testing_support::drawn (ui::tr ("Entrada da guitarra")));
    EXPECT_EQ (painted().description, testing_support::drawn ("Noise Gate"));
    EXPECT_EQ (titles(), upperKeys ({ "Noise Gate", "Threshold", "Release", "Atenuacao" }));
    EXPECT_FALSE (testing_support::onKeyOf (panel).isVisible());
    EXPECT_FALSE (regionSelector ("regionStart").isVisible());
    // -1 means that no block parameter stands behind the card; these cards edit settings of the
    // rig itself.
    for (const auto* c : testing_support::cardControls (panel))
        EXPECT_EQ (testing_support::paramOf (*c), -1);

    auto& release = knobAt (2);
    // The knob's travel is not linear: half of it stands for 100 ms, which both the stored value
    // and the text confirm.
    release.setValue (release.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
    EXPECT_NEAR (p.parts().rig.ioSettings().gateRelease.get(), 100.0f, 1e-3f);
    EXPECT_EQ (testing_support::valueTextOf (knobAt (2)), "100 ms");
    knobAt (1).setValue (-40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.parts().rig.ioSettings().gateThreshold.get(), -40.0f);
    EXPECT_EQ (testing_support::valueTextOf (knobAt (1)), "-40.0 dB");
    // Read beforehand, so the test asks for a change and does not depend on how the gate starts
    // out.
    const bool gate = p.parts().rig.ioSettings().gateOn.get();
    switchAt (0).mouseDown (testing_support::mouseEventOn (switchAt (0), { 2.0f, 2.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_NE (p.parts().rig.ioSettings().gateOn.get(), gate);
    // The same address as before the three edits: none of them replaced what is playing.
    EXPECT_EQ (&testcat::playingSnapshot (p.parts().rig), runtime);
}

TEST_F (Pages, OutputPageEditsTheOutputStage)
{
    panel.buildOutputCards();
    EXPECT_EQ (painted().heading, testing_support::drawn (ui::tr ("SAIDA")));
    EXPECT_EQ (painted().subheading, testing_support::drawn (ui::tr ("Saidas L e R")));
    EXPECT_TRUE (painted().description.isEmpty());
    EXPECT_EQ (titles(), upperKeys ({ "Saida 1 recebe", "Saida 2 recebe", "Balanco L/R", "Largura do estereo", "Nivel",
                                      "Inverter fase L", "Inverter fase R", "Ouvir em mono" }));
    auto& routeL = listAt (0);
    // List ids are the stored value plus one, because JUCE keeps id 0 for "nothing selected". The
    // fourth entry, "Mudo", is therefore id 4 and stored as 3.
    EXPECT_EQ (routeL.getNumItems(), 4);
    EXPECT_EQ (routeL.getItemText (3), ui::tr ("Mudo"));
    EXPECT_EQ (listAt (1).getSelectedId(), 2); // right route starts on R

    routeL.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (p.parts().rig.ioSettings().outRouteL.get(), 3);
    knobAt (2).setValue (-30.0, juce::sendNotificationSync);
    // The card works in percent to one side and the rig in a fraction: -30 is stored as -0.3 and
    // shown as L30.
    EXPECT_FLOAT_EQ (p.parts().rig.ioSettings().outBalance.get(), -0.3f);
    EXPECT_EQ (testing_support::valueTextOf (knobAt (2)), "L30");
    knobAt (3).setValue (0.5, juce::sendNotificationSync);
    // A width this close to zero is given as a word, not as a percentage.
    EXPECT_EQ (testing_support::valueTextOf (knobAt (3)), ui::tr ("Mono"));

    // The mono check is heard but never stored in a preset.
    auto& mono = switchAt (7);
    mono.mouseDown (testing_support::mouseEventOn (mono, { 2.0f, 2.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (p.parts().rig.ioSettings().outMonoListen.get());
    // Searches the whole written preset, keys and values alike, so the setting would be found
    // under a longer name too.
    EXPECT_FALSE (juce::JSON::toString (rig::writePreset (p.parts().rig)).containsIgnoreCase ("mono"));

    // The page shows the values the rig had when it was built.
    p.parts().rig.ioSettings().outWidth.set (45.0f);
    panel.buildOutputCards();
    // Asked for again after the rebuild: the width set behind the page's back now shows, and the
    // route chosen earlier is read back from the rig as id 4.
    EXPECT_DOUBLE_EQ (knobAt (3).getValue(), 45.0);
    EXPECT_EQ (testing_support::valueTextOf (knobAt (3)), "45%");
    EXPECT_EQ (listAt (0).getSelectedId(), 4);
}

TEST_F (Pages, SplitPageFollowsTheSplitType)
{
    p.parts().rig.addBlock ({ 0, 1, 2 }, "util_volume"); // a parallel region at slots 2..3 of path 0
    panel.showSplit (0);
    EXPECT_EQ (painted().heading, testing_support::drawn (ui::tr ("DIVISOR") + juce::String::fromUTF8 (" \xc2\xb7 ") + ui::tr ("CAMINHO") + " 1"));
    EXPECT_EQ (painted().subheading, testing_support::drawn (ui::tr ("O que vai para cada linha")));
    EXPECT_EQ (titles(), upperKeys ({ "Divisor" }));
    EXPECT_TRUE (regionSelector ("regionStart").isVisible());
    // The start selector's id is the split slot plus one, so slot 2 gives 3. The end selector's id
    // is the merge slot itself, here 3 as well.
    EXPECT_EQ (regionSelector ("regionStart").getSelectedId(), 3);
    EXPECT_EQ (regionSelector ("regionEnd").getSelectedId(), 3);
    EXPECT_FALSE (regionSelector ("regionStart").getBounds().isEmpty());

    struct Case
    {
        const char* name;
        int index;
        std::initializer_list<const char*> titles;
    };
    // Type 0 comes last because the page opens with the divisor card alone, as that type has it; a
    // list that is set to the entry it already shows reports no change.
    for (const auto& c : { Case { "balance", 1, { "Divisor", "Balance" } }, Case { "A/B", 2, { "Divisor", "Enviar tudo para B" } },
                           Case { "crossover", 3, { "Divisor", "Frequencia (graves A, agudos B)" } },
                           Case { "both lanes", 0, { "Divisor" } } })
    {
        SCOPED_TRACE (c.name);
        listAt (0).setSelectedId (c.index + 1, juce::sendNotificationSync);
        EXPECT_EQ (p.parts().rig.pathMix (0).splitType.get(), c.index);
        // The cards of the new type replace the old ones once the list has finished its change.
        EXPECT_TRUE (pumpUntil ([&] { return titles() == upperKeys (c.titles); }, 10000));
        if (c.index == 3)
        {
            auto& crossover = knobAt (1);
            // Below 1000 the frequency reads in whole hertz, from 1000 on in kilohertz with two
            // decimals.
            EXPECT_EQ (testing_support::valueTextOf (knobAt (1)), "500 Hz");
            crossover.setValue (1000.0, juce::sendNotificationSync);
            EXPECT_EQ (testing_support::valueTextOf (knobAt (1)), "1.00 kHz");
            EXPECT_FLOAT_EQ (p.parts().rig.pathMix (0).crossover.get(), 1000.0f);
        }
    }

    // The selectors move the region and rebuild.
    regionSelector ("regionEnd").setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (p.parts().rig.mergeSlot (0), 6);
    // Moving the end leaves the start where it was.
    EXPECT_EQ (p.parts().rig.splitSlot (0), 2);
    int start = 0, end = 0;
    p.parts().rig.getParallelRegion (0, start, end);
    EXPECT_EQ (end, 6);
    EXPECT_EQ (regionSelector ("regionEnd").getSelectedId(), 6);
}

TEST_F (Pages, MergePageWritesTheMixLive)
{
    panel.showMerge (1); // path 1 has no parallel region: the selectors show nothing
    EXPECT_EQ (painted().heading, testing_support::drawn ("MIXER" + juce::String::fromUTF8 (" \xc2\xb7 ") + ui::tr ("CAMINHO") + " 2"));
    EXPECT_EQ (painted().subheading, testing_support::drawn (ui::tr ("Juncao: volume e posicao de cada linha")));
    EXPECT_EQ (titles(), upperKeys ({ "Nivel A (principal)", "Pan A", "Nivel B (paralelo)", "Pan B", "Inverter fase B", "Mudo A", "Mudo B" }));
    // Id 0 is how a combo box says that nothing is selected.
    EXPECT_EQ (regionSelector ("regionStart").getSelectedId(), 0);
    EXPECT_EQ (regionSelector ("regionEnd").getSelectedId(), 0);
    EXPECT_TRUE (regionSelector ("regionStart").getText().isEmpty());
    EXPECT_TRUE (regionSelector ("regionEnd").getText().isEmpty());

    auto& levelA = knobAt (0);
    // The slider limits what it is given to its range of -48 to 12 dB, so the text and the rig
    // never get the -100 or the 100.
    levelA.setValue (-100.0, juce::sendNotificationSync);
    EXPECT_EQ (testing_support::valueTextOf (knobAt (0)), "-48.0 dB");
    levelA.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (testing_support::valueTextOf (knobAt (0)), "12.0 dB");
    EXPECT_FLOAT_EQ (p.parts().rig.pathMix (1).levelA.get(), 12.0f);
    knobAt (3).setValue (0.3, juce::sendNotificationSync);
    // The side comes from the sign and the number is rounded, so 0.3 reads as R0 and not as the
    // centre.
    EXPECT_EQ (testing_support::valueTextOf (knobAt (3)), "R0");

    const auto* runtime = &testcat::playingSnapshot (p.parts().rig);
    auto& muteB = switchAt (6);
    muteB.mouseDown (testing_support::mouseEventOn (muteB, { 2.0f, 2.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (p.parts().rig.pathMix (1).muteB.get());
    EXPECT_EQ (&testcat::playingSnapshot (p.parts().rig), runtime); // heard from the next buffer, with no new runtime
}
} // namespace

namespace
{
// Follows the two mute switches to the sound itself. A block in each lane of path 1, both at slot
// 0, gives that path a parallel region to mute.
TEST_F (Pages, MutingBothLanesFadesTheRegionOutFromTheNextBuffer)
{
    p.parts().rig.clear ("Mixer");
    p.parts().rig.addBlock ({ 1, 0, 0 }, "util_volume");
    p.parts().rig.addBlock ({ 1, 1, 0 }, "util_gain");
    panel.showMerge (1);
    const auto* runtime = &testcat::playingSnapshot (p.parts().rig);
    juce::AudioBuffer<float> buffer (2, 512);
    // Refills the buffer on each call, since the rig writes its output over the input. The peak is
    // taken over the last 64 of 512 samples, where a fade begun with the buffer has had time to
    // act.
    const auto run = [&] {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
        p.parts().rig.runSection (buffer, 512, {}, {});
        return buffer.getMagnitude (448, 64);
    };
    const float open = run();
    // Makes sure there is sound to begin with; the comparisons after muting would mean nothing
    // against silence.
    EXPECT_GT (open, 0.1f);

    for (const auto* title : { "Mudo A", "Mudo B" })
    {
        // Found by title and not by position. The cast is to a reference, so a card of another
        // kind throws here and is not used by mistake.
        auto& toggle = dynamic_cast<ui::BlockPanelCards::Switch&> (*card (ui::upper (ui::tr (title))));
        toggle.mouseDown (testing_support::mouseEventOn (toggle, { 2.0f, 2.0f }, juce::ModifierKeys::leftButtonModifier));
    }
    // The merge fades the lanes out from the next buffer on, and they are silent by the one after.
    EXPECT_LT (run(), 0.5f * open);
    // 1e-4 is -80 dB against full scale.
    EXPECT_LT (run(), 1e-4f);
    EXPECT_EQ (&testcat::playingSnapshot (p.parts().rig), runtime);
}
} // namespace
