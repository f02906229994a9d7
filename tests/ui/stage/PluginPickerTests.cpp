// The plug-in picker: geometry, chips and search, the scan it starts and follows, the chosen row through a
// scan, placing a plug-in and failing to.
#include "tests/ui/stage/PluginHostHarness.h"
#include "tests/ui/stage/PickerControls.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/support/XErrors.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::drawn;
using testing_support::Picture;

// Where the list's well lies at the editor's size.
const juce::Rectangle<int> listArea (332, 263, 656, 400);
// The line under the title, down to the search field.
const juce::Rectangle<int> slotLineArea (332, 179, 656, 32);

struct PluginPicker : testing_support::PluginHostTest
{
    PluginPicker()
    {
        picker.setSize (1320, 870);
    }

    /** Knows `count` plug-ins by `maker`, named after it and numbered from `first`. */
    void knowMany (const juce::String& maker, int count, int& uid)
    {
        for (int i = 0; i < count; ++i, ++uid)
            know (plugin (maker + " Plug " + juce::String (i), maker, uid));
    }

    juce::StringArray shownNames() { return probe().shownNames(); }

    juce::String chosenName() { return probe().chosenName(); }

    Picture paintPicker()
    {
        return { picker.getWidth(), picker.getHeight(), [this] (juce::Graphics& g) { picker.paint (g); } };
    }

    /** What row `row` of the list draws, as its glyphs read back. */
    juce::String rowText (int row)
    {
        const int width = probe().pluginList().getWidth(), height = probe().pluginList().getRowHeight();
        const Picture picture (width, height, [&] (juce::Graphics& g) {
            picker.paintListBoxItem (row, g, width, height, probe().pluginList().isRowSelected (row));
        });
        return picture.textIn ({ 0, 0, width, height });
    }

    // A failure's alert is a window of its own, on a display without a window manager.
    const testing_support::IgnoredXErrors ignoredXErrors;
    ui::PluginPicker picker { p.parts().externalFx };

    /** The alert the picker shows, as "title|what it tells a screen reader" (the title, then the message), once it
        is up, closing it; empty when none comes. */
    static juce::String takeAlert()
    {
        juce::AlertWindow* alert = nullptr;
        testcat::pumpUntil ([&] {
            auto* modal = juce::ModalComponentManager::getInstance();
            alert = modal->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0)) : nullptr;
            return alert != nullptr;
        }, 3000);
        if (alert == nullptr)
            return {};
        const auto shown = alert->getName() + "|" + alert->getDescription();
        alert->exitModalState (0);
        testcat::pumpFor (50); // the alert goes on the message loop
        return shown;
    }

    /** What the tests click and read of the picker. */
    testing_support::PickerControls probe() { return { picker }; }
};

TEST_F (PluginPicker, GeometryWithFiveChips)
{
    int uid = 1;
    knowMany ("Valhalla", 9, uid);
    knowMany ("Waves", 7, uid);
    knowMany ("Fab", 7, uid);
    knowMany ("Soundtoys", 3, uid);
    knowMany ("Lonely", 1, uid);
    picker.open (0);

    ASSERT_EQ (probe().makerChips().size(), 5u);
    EXPECT_EQ (probe().makerChips()[0]->getButtonText(), ui::tr ("Todos"));
    EXPECT_EQ (probe().makerChips()[1]->getName(), "Valhalla");
    EXPECT_EQ (probe().makerChips()[4]->getName(), "Soundtoys"); // the maker with one plug-in gets no chip
    const auto painted = paintPicker();
    EXPECT_TRUE (painted.filledBox ({ 310, 135, 700, 600 })) << "the panel";
    EXPECT_EQ (probe().closeButton().getBounds(), juce::Rectangle<int> (952, 157, 36, 36));
    EXPECT_EQ (probe().searchEditor().getBounds(), juce::Rectangle<int> (332, 211, 316, 38));
    EXPECT_TRUE (painted.filledBox ({ 658, 211, 330, 38 })) << "the chips' well";
    const int chipX[] = { 663, 727, 791, 855, 919 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (probe().makerChips()[i]->getBounds(), juce::Rectangle<int> (chipX[i], 215, 62, 30));
    EXPECT_TRUE (painted.filledBox (listArea.toFloat())) << "the list's well";
    EXPECT_EQ (probe().pluginList().getBounds(), juce::Rectangle<int> (338, 269, 644, 388));
    EXPECT_EQ (probe().rescanButton().getBounds(), juce::Rectangle<int> (660, 679, 150, 36));
    EXPECT_EQ (probe().placeButton().getBounds(), juce::Rectangle<int> (818, 679, 170, 36));
}

TEST_F (PluginPicker, SearchChipsAndSlotLine)
{
    int uid = 1;
    know (plugin ("ValhallaVintageVerb", "Valhalla DSP", uid++));
    know (plugin ("Plate One", "ReVerbCo", uid++));
    know (plugin ("Echo Boy", "Soundtoys", uid++));
    know (plugin ("Big Verb", "Soundtoys", uid++));
    ASSERT_TRUE (loadFake (0, "P", 99).isEmpty());

    picker.open (2);
    EXPECT_EQ (probe().placeButton().getButtonText(), ui::tr ("Colocar no slot") + " 3");
    EXPECT_EQ (paintPicker().textIn (slotLineArea), drawn (ui::tr ("Slot") + " 3" + juce::String::fromUTF8 (" \xc2\xb7 ") + ui::tr ("depois de") + " P"));
    EXPECT_TRUE (probe().makerChips()[0]->getToggleState());
    EXPECT_EQ (probe().pluginList().getSelectedRow(), 0);
    EXPECT_EQ (picker.getNumRows(), 4);

    probe().searchEditor().setText (" VERB ", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the editor tells of a change asynchronously
    EXPECT_EQ (shownNames(), juce::StringArray ("Big Verb", "Plate One", "ValhallaVintageVerb"));
    EXPECT_EQ (probe().pluginList().getSelectedRow(), 0);

    for (auto* chip : probe().makerChips())
        if (chip->getName() == "Soundtoys")
            chip->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (shownNames(), juce::StringArray ("Big Verb"));

    probe().searchEditor().setText ("nothing like it", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the editor tells of a change asynchronously
    EXPECT_EQ (picker.getNumRows(), 0);
    EXPECT_FALSE (probe().placeButton().isEnabled());
    probe().searchEditor().onReturnKey(); // Return with nothing listed
    EXPECT_EQ (host.info (2).loaded, false);
    EXPECT_TRUE (paintPicker().textIn (listArea).contains (drawn (ui::tr ("Nada com esse nome."))));

    // Reopening forgets the search and the chip.
    picker.open (1);
    EXPECT_EQ (picker.getNumRows(), 4);
    EXPECT_EQ (paintPicker().textIn (slotLineArea), drawn (ui::tr ("Slot") + " 2" + juce::String::fromUTF8 (" \xc2\xb7 ") + ui::tr ("depois de") + " P"));
}

TEST_F (PluginPicker, ChosenRowStaysChosenWhileAScanAddsRows)
{
    int uid = 1;
    for (const auto* name : { "Bravo", "Delta", "Foxtrot" })
        know (plugin (name, "Maker", uid++));
    picker.open (0);
    probe().pluginList().selectRow (1); // the player chooses Delta
    ASSERT_EQ (chosenName(), "Delta");

    // Each refresh of a running scan finds more: the choice stays on Delta wherever it moves.
    for (const auto* name : { "Alpha", "Charlie", "Echo" })
    {
        know (plugin (name, "Maker", uid++));
        picker.timerCallback(); // the scan's tick
        EXPECT_EQ (chosenName(), "Delta");
    }
    EXPECT_EQ (probe().pluginList().getSelectedRow(), 3);

    // A rescan empties the list: while Delta is not listed, nothing is chosen, so Return places nothing.
    services::InstalledPluginsProbe { host.installed() }.knownList().clear();
    know (plugin ("Alpha", "Maker", 100));
    picker.timerCallback();
    EXPECT_EQ (probe().pluginList().getNumSelectedRows(), 0);
    EXPECT_FALSE (probe().placeButton().isEnabled());
    probe().searchEditor().onReturnKey();
    EXPECT_FALSE (host.info (0).loaded);
    know (plugin ("Delta", "Maker", 2));
    picker.timerCallback();
    EXPECT_EQ (chosenName(), "Delta");

    // A search goes back to the first row.
    probe().searchEditor().setText ("a", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the editor tells of a change asynchronously
    EXPECT_EQ (probe().pluginList().getSelectedRow(), 0);
    EXPECT_EQ (chosenName(), "Alpha");
}

TEST_F (PluginPicker, FirstOpeningScansOnceAndFollowsTheScan)
{
    // No plug-in anywhere this scan looks.
    const juce::File folder ("~/.vst3"), aside ("~/.vst3-aside");
    aside.deleteRecursively();
    folder.moveFileTo (aside);
    struct Restore
    {
        ~Restore() { aside.moveFileTo (folder); }
        juce::File folder, aside;
    } restore { folder, aside };

    picker.open (0);
    ASSERT_TRUE (host.installed().isScanning());
    EXPECT_TRUE (picker.isTimerRunning());
    EXPECT_EQ (paintPicker().textIn (listArea), drawn (ui::tr ("Procurando plugins instalados...") + host.installed().scanProgress()));
    testing_support::scanNow (host);
    picker.timerCallback();
    EXPECT_FALSE (picker.isTimerRunning());
    EXPECT_EQ (paintPicker().textIn (listArea), drawn (ui::tr ("Nenhum plugin encontrado. Toque em Procurar de novo.")));

    picker.close();
    picker.open (0);
    EXPECT_FALSE (host.installed().isScanning()); // an empty finished scan is not run again by itself
    probe().rescanButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (host.installed().isScanning());
    testing_support::scanNow (host);
}

TEST_F (PluginPicker, PlacesTheFixtureAndKeepsItWhenAReplacementFails)
{
    scanFixture();
    picker.open (2);
    ASSERT_EQ (chosenName(), "HostFixtureGain");
    EXPECT_EQ (rowText (0), "HostFixtureGain" "FixtureWorks" + drawn (ui::tr ("Outros")) + "VST3");

    probe().searchEditor().onReturnKey();
    EXPECT_FALSE (picker.isVisible());
    ASSERT_TRUE (host.info (2).loaded);
    EXPECT_FALSE (host.info (2).bypass);
    auto* fixture = host.instanceIn (2);
    testing_support::setGain (*fixture, 2.0f);

    // A plug-in whose library is empty, offered as if a scan had listed it.
    knowBrokenPlugin();

    picker.open (2);
    picker.listBoxItemDoubleClicked (shownNames().indexOf ("Broken"), testing_support::mouseEvent (picker, { 400, 300 }));
    EXPECT_FALSE (picker.isVisible());
    const auto alert = takeAlert();
    EXPECT_TRUE (alert.startsWith (ui::tr ("Plugin externo") + "|")) << alert;
    EXPECT_TRUE (alert.contains (ui::tr ("Nao foi possivel abrir o plugin.") + "\n")) << alert;
    EXPECT_GT (alert.fromFirstOccurrenceOf ("\n", false, false).length(), 0) << "the reason under it";

    // The fixture stays in its slot, with its state, and plays on.
    EXPECT_EQ (host.instanceIn (2), fixture);
    EXPECT_TRUE (host.info (2).loaded);
    EXPECT_FLOAT_EQ (testing_support::gainOf (*fixture), 2.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 64);
    host.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 1.0f);

    // Into an empty slot the same failure leaves the slot missing, named after the plug-in asked for.
    picker.open (3);
    picker.listBoxItemDoubleClicked (shownNames().indexOf ("Broken"), testing_support::mouseEvent (picker, { 400, 300 }));
    EXPECT_TRUE (host.info (3).missing);
    EXPECT_EQ (host.info (3).name, "Broken");
    EXPECT_TRUE (takeAlert().startsWith (ui::tr ("Plugin externo") + "|")) << "the second failure is told too";
}

TEST_F (PluginPicker, ClosesOnEscapeTheCloseButtonAndTheBackdrop)
{
    const auto openAnd = [this] (const std::function<void()>& action) {
        picker.open (0);
        ASSERT_TRUE (picker.isVisible());
        action();
        EXPECT_FALSE (picker.isVisible());
        EXPECT_FALSE (picker.isTimerRunning());
    };
    openAnd ([this] { EXPECT_TRUE (picker.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); });
    openAnd ([this] { probe().closeButton().triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil (20); });
    openAnd ([this] { picker.mouseUp (testing_support::mouseEvent (picker, { 100, 100 })); });
    picker.open (0);
    EXPECT_FALSE (picker.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    picker.mouseUp (testing_support::mouseEvent (picker, juce::Rectangle<int> (310, 135, 700, 600).getCentre())); // on the panel
    EXPECT_TRUE (picker.isVisible());
}

TEST_F (PluginPicker, FooterNamesTheComputerAndOnlyTheFormatItHosts)
{
    // Only VST3 plug-ins are hosted here, and the machine is no Mac.
    const struct { ui::Language language; const char* computer; } languages[] = {
        { ui::Language::portuguese, "computador" }, { ui::Language::english, "computer" }, { ui::Language::spanish, "ordenador" },
    };
    for (const auto& l : languages)
    {
        SCOPED_TRACE (l.computer);
        ui::setLanguage (l.language);
        const auto footer = ui::tr ("Plugins VST3 instalados neste computador. As licencas continuam pelo app de cada fabricante (Waves Central, por exemplo).");
        EXPECT_TRUE (footer.contains (l.computer)) << footer;
        for (const auto* wrong : { "Mac", "AU " })
            EXPECT_FALSE (footer.contains (wrong)) << footer;
        picker.open (0);
        EXPECT_TRUE (paintPicker().textIn (picker.getLocalBounds()).contains (drawn (footer)));
    }
    ui::setLanguage (ui::Language::portuguese);
}
} // namespace
