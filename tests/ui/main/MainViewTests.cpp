/*
 * Drives a main view over a live processor and checks what the player would see: layout, painted
 * pixels and glyphs, menus, the browser, the panel and the overlays. A test changes the
 * processor's parts or presses a component, then either reads at once, where the paint itself
 * fetches the value, or pumps the message loop until the view's tick has caught up. Preset files
 * go to the library's real folder under a prefix of their own, and the language is process-wide,
 * so both are put back. The last tests need a display, because they count the paints of a window.
 */
#include "platform/MemoryFigures.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/LoadTexts.h"
#include "services/files/UserRoot.h"
#include "tests/app/UserFolderFixture.h"
#include "tests/app/meters/MetersProbe.h"
#include "tests/app/road/AudioRoadProbe.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/rig/model/RigProbe.h"
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/ui/browser/BrowserFolders.h"
#include "tests/ui/browser/BrowserProbe.h"
#include "tests/ui/browser/BrowserReading.h"
#include "tests/ui/grid/GridHarness.h"
#include "tests/ui/grid/GridViewProbe.h"
#include "tests/ui/main/HeaderBarProbe.h"
#include "tests/ui/main/HeaderReading.h"
#include "tests/ui/main/LevelStripParts.h"
#include "tests/ui/main/MainViewChildren.h"
#include "tests/ui/main/MainViewProbe.h"
#include "tests/ui/main/PresetActionsProbe.h"
#include "tests/ui/main/PresetNameDialog.h"
#include "tests/ui/panel/BlockPanelReading.h"
#include "tests/ui/support/ChildById.h"
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/MouseEvents.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/TextPicture.h"
#include "tests/ui/support/UiHarness.h"
#include "tests/ui/support/XErrors.h"
#include "ui/main/MainView.h"
#include "ui/text/BlockName.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/stage/GigViewPresetList.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace
{
using testcat::pumpFor;
using testcat::pumpTicks;
using testcat::pumpUntil;
using testing_support::SessionWithProcessor;

/** A preset folder of this test alone: the presets it writes are removed again. */
struct PresetFiles
{
    // Builds a prefix such as "t4711 OpenLoadsOnlyAnExistingFile " from the process id and the
    // test's name, so processes running side by side keep apart in the one preset folder. The
    // space after the id stops process 47 from matching the files of process 4711, and the one at
    // the end does the same for a test whose name begins like another's.
    PresetFiles()
    {
        // GoogleTest gives a null pointer here when no test is running, so this fixture has to be
        // built inside a test's body, not as a global or a static.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        prefix = juce::String ("t") + juce::String ((juce::int64) getpid()) + " " + test->name() + " ";
    }
    // Finds the files by wildcard instead of keeping a list, so presets saved through the name
    // dialog go too, as long as their names begin with the prefix. It also runs when an ASSERT
    // leaves the test early. The tests declare this fixture before the processor, which makes the
    // processor go first and the files after it.
    ~PresetFiles()
    {
        for (const auto& f : tv::PresetLibrary::presetFolder().findChildFiles (juce::File::findFiles, false, prefix + "*"))
            f.deleteFile();
    }
    // Gives the path and creates nothing. The name goes in as it stands, so pass one that is legal
    // in a file name; the part before ".json" is also what the preset menu shows for a preset
    // saved without another name.
    juce::File file (const juce::String& name) const { return tv::PresetLibrary::presetFolder().getChildFile (prefix + name + ".json"); }
    juce::String prefix;
};

// A plain copy of one popup menu entry, which the tests can compare without opening a menu. An
// entry with a submenu carries that submenu's entries in `sub`, to whatever depth the menu has.
struct MenuItem
{
    // The result the menu gives when this item is picked. The entry that only opens a submenu
    // shows up as 0 in the expected lists, the same number that stands for a dismissed menu.
    int id;
    juce::String text;
    bool ticked;
    std::vector<MenuItem> sub;
};

// Walks the menu in order and calls itself for each submenu, copying texts and ticks so the list
// can outlive a temporary menu. The iterator stays on one level by default; were it made
// recursive, submenu entries would turn up twice, once in the outer list and once in `sub`.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are dropped so that positions such as items[0] and the expected id lists do
        // not shift when the menu's grouping changes.
        if (item.isSeparator)
            continue;
        items.push_back ({ item.itemID, item.text, item.isTicked, item.subMenu != nullptr ? itemsOf (*item.subMenu) : std::vector<MenuItem> {} });
    }
    return items;
}

// Takes the ids of one level only. A submenu adds a single 0 where it stands, so { 3, 4, 0 } reads
// as two items followed by a submenu.
std::vector<int> idsOf (const std::vector<MenuItem>& items)
{
    std::vector<int> ids;
    for (const auto& i : items)
        ids.push_back (i.id);
    return ids;
}

// A main view at the fixed size the pixel numbers in these tests are worked out for. Without a
// second argument it gets an empty host, and then the header has no status key and the options
// menu leaves out what depends on the host.
struct View : ui::MainView
{
    // setSize lays the children out before the constructor returns, so a test can read bounds
    // straight away without pumping messages.
    explicit View (BrevoxProcessor& p, tv::EditorHost lent = {}) : ui::MainView (p, std::move (lent)) { setSize (1320, 870); }
};

// Pins the layout at 1320 by 870. The heights add up: a header of 66, a body of 450 from y 66 to
// 516, then the browser's 354 down to 870. The output strip's 104 pixels end at the right edge,
// 1216 + 104 = 1320.
TEST (MainView, HeaderAndBodyLayout)
{
    SessionWithProcessor app;
    View view (app.processor, app.host());
    // As in the application, where the host-tempo key never shows.
    testing_support::headerOf (view).key (ui::HeaderBar::Key::hostTempo).setVisible (false);
    // Hiding a child does not make JUCE lay out its parent again, so the header is told to.
    // Without this call the other parts would still stand where they were placed with the
    // host-tempo key counted in.
    testing_support::headerOf (view).resized();
    EXPECT_EQ (testing_support::headerOf (view).getBounds(), juce::Rectangle<int> (0, 0, 1320, 66));
    const auto painted = testing_support::headerPainted (testing_support::headerOf (view));
    EXPECT_TRUE (painted.hasWell ({ 154.0f, 10.0f, 300.0f, 46.0f })) << "the preset box";
    // Its step marks in the middle of its two ends, each 32 wide.
    const auto markAt = [&painted] (juce::Point<float> middle) {
        // The marks are painted at fractional positions, so a mark counts when it lies within half
        // a pixel of the expected point. Order does not matter; one match is enough.
        return std::any_of (painted.stepMarks.begin(), painted.stepMarks.end(), [middle] (auto p) { return p.getDistanceFrom (middle) < 0.5f; });
    };
    // The left end spans 154 to 186 and its middle is 170. The right end begins at 154 + 300 - 32
    // = 422, with its middle at 438. Both sit at y 33, half of the header's 66.
    EXPECT_TRUE (markAt ({ 154.0f + 16.0f, 33.0f }));
    EXPECT_TRUE (markAt ({ 422.0f + 16.0f, 33.0f }));
    EXPECT_EQ (testing_support::headerOf (view).key (ui::HeaderBar::Key::save).getBounds(), juce::Rectangle<int> (466, 10, 78, 46));
    EXPECT_EQ (painted.usageBox(), juce::Rectangle<int> (1154, 13, 150, 40));
    EXPECT_EQ (testing_support::headerOf (view).key (ui::HeaderBar::Key::tap).getBounds(), juce::Rectangle<int> (1070, 10, 60, 46));
    EXPECT_TRUE (painted.hasWell ({ 936.0f, 11.0f, 126.0f, 44.0f })) << "the tempo box";
    EXPECT_EQ (testing_support::headerOf (view).key (ui::HeaderBar::Key::options).getBounds(), juce::Rectangle<int> (868, 10, 44, 46));
    EXPECT_EQ (testing_support::headerOf (view).key (ui::HeaderBar::Key::stageView).getBounds(), juce::Rectangle<int> (818, 10, 44, 46));
    EXPECT_EQ (testing_support::headerOf (view).key (ui::HeaderBar::Key::midi).getBounds(), juce::Rectangle<int> (768, 10, 44, 46));
    EXPECT_EQ (testing_support::headerOf (view).key (ui::HeaderBar::Key::tuner).getBounds(), juce::Rectangle<int> (718, 10, 44, 46));
    EXPECT_EQ (testing_support::headerOf (view).key (ui::HeaderBar::Key::status).getBounds(), juce::Rectangle<int> (544, 11, 164, 44));
    // Each divider stands midway in a gap: 924 between the options key's end at 912 and the tempo
    // box at 936, 1142 between the tap key's end at 1130 and the usage box at 1154. The status key
    // reaches from 544 to 708 and so covers 707, where the first divider would be.
    EXPECT_EQ (painted.dividers, (std::vector<int> { 924, 1142 })); // the status key uses up the first one's span
    EXPECT_EQ (testing_support::inputStripOf (view).getBounds(), juce::Rectangle<int> (0, 66, 78, 450));
    EXPECT_EQ (testing_support::outputStripOf (view).getBounds(), juce::Rectangle<int> (1216, 66, 104, 450));
    EXPECT_EQ (testing_support::browserOf (view).getBounds(), juce::Rectangle<int> (0, 516, 292, 354));

}

// The counterpart of the layout test. A view with no host has no status key, so the span that key
// took is free and a third divider appears at 707, while the other two stay where they were.
TEST (MainView, WithoutTheStatusKeyTheFirstDividerShows)
{
    BrevoxProcessor lone;
    View plain (lone);
    testing_support::headerOf (plain).key (ui::HeaderBar::Key::hostTempo).setVisible (false);
    testing_support::headerOf (plain).resized();
    EXPECT_FALSE (testing_support::headerOf (plain).key (ui::HeaderBar::Key::status).isVisible());
    EXPECT_EQ (testing_support::headerPainted (testing_support::headerOf (plain)).dividers, (std::vector<int> { 707, 924, 1142 }));
}

// Checks the status text on its own first, as a pure function of rate, buffer size and latency.
// Then it takes one session through no device, device open with the output cut, output running,
// device lost and device closed, reading title, detail and light after each step.
TEST (MainView, StatusShowsTheInterfaceAndItsState)
{
    struct Case
    {
        double rate;
        double latency;
        ui::Language language;
        const char* expected;
    };
    // The rate loses a decimal part of zero (48000 gives "48") and takes a comma in Portuguese and
    // Spanish but a point in English. The latency is rounded to whole milliseconds: 9.4 gives 9,
    // 9.6 gives 10, and the tie 8.5 gives 8, not 9.
    const Case cases[] = {
        { 44100.0, 6.2, ui::Language::portuguese, "44,1 kHz \xc2\xb7 64 \xc2\xb7 ~6 ms" },
        { 44100.0, 6.2, ui::Language::spanish, "44,1 kHz \xc2\xb7 64 \xc2\xb7 ~6 ms" },
        { 44100.0, 6.2, ui::Language::english, "44.1 kHz \xc2\xb7 64 \xc2\xb7 ~6 ms" },
        { 48000.0, 9.4, ui::Language::portuguese, "48 kHz \xc2\xb7 64 \xc2\xb7 ~9 ms" },
        { 96000.0, 9.6, ui::Language::portuguese, "96 kHz \xc2\xb7 64 \xc2\xb7 ~10 ms" },
        { 48000.0, 8.5, ui::Language::portuguese, "48 kHz \xc2\xb7 64 \xc2\xb7 ~8 ms" },
    };
    // The language belongs to the whole process, not to a view. The loop below uses EXPECT, which
    // carries on after a failure, so the line that restores the language is reached even when a
    // case fails.
    const auto before = ui::currentLanguage();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        ui::setLanguage (c.language);
        EXPECT_EQ (ui::deviceDetail (c.rate, 64, c.latency), juce::String::fromUTF8 (c.expected));
    }
    ui::setLanguage (before);

    testing_support::RigFonts fonts;
    SessionWithProcessor app;
    View view (app.processor, app.host());
    auto& header = testing_support::headerOf (view);
    using testing_support::drawn;
    using testing_support::statusShown;
    // Nothing has been opened yet: the title says there is no interface, the detail invites a tap,
    // and the light is red.
    EXPECT_TRUE (testing_support::showsText (statusShown (header).title, drawn (ui::tr ("Sem interface de audio")))) << statusShown (header).title;
    EXPECT_TRUE (testing_support::showsText (statusShown (header).detail, drawn (ui::tr ("Toque para configurar")))) << statusShown (header).detail;
    EXPECT_EQ (statusShown (header).light, juce::Colour (0xffff453a));

    app.open ("Desk", 48000.0, 128);
    // The status is refreshed by hand after each change, so the test does not depend on when the
    // view's next tick comes.
    header.updateStatus();
    EXPECT_EQ (statusShown (header).title, "Desk");
    EXPECT_TRUE (statusShown (header).detail.startsWith ("48kHz"));
    EXPECT_EQ (statusShown (header).light, juce::Colour (0xffffd60a)); // the output is still cut
    // The probe gives a reference to the road's own flag, so this assignment lifts the cut
    // directly. The device is the same as before; the light goes from yellow to green on this flag
    // alone.
    tv::AudioRoadProbe { app.processor.parts().road }.outputCut() = false;
    header.updateStatus();
    EXPECT_EQ (statusShown (header).light, juce::Colour (0xff34c759));

    services::AudioSessionProbe { app.session }.confirmCurrent();
    // Losing the device outranks the running output: the cut is still lifted, yet the light turns
    // red. The device's name moves from the title to the detail, so the player can still tell
    // which interface went.
    services::AudioSessionProbe { app.session }.setLost (true);
    header.updateStatus();
    EXPECT_TRUE (testing_support::showsText (statusShown (header).title, drawn (ui::tr ("Interface desconectada")))) << statusShown (header).title;
    EXPECT_EQ (statusShown (header).detail, "Desk");
    EXPECT_EQ (statusShown (header).light, juce::Colour (0xffff453a));
    // Cleared before the next step, so that the red light there comes from the closed device and
    // not from the loss still being set.
    services::AudioSessionProbe { app.session }.setLost (false);

    // A device the manager still holds after its server stopped runs nothing: no rate, no latency, no green.
    app.devices.getCurrentAudioDevice()->close();
    header.updateStatus();
    EXPECT_TRUE (testing_support::showsText (statusShown (header).title, drawn (ui::tr ("Sem interface de audio")))) << statusShown (header).title;
    EXPECT_EQ (statusShown (header).light, juce::Colour (0xffff453a));
}

// Sets the processing load and looks at the fills and glyphs the header paints. No messages are
// pumped between setting and painting, so the paint itself has to read the load from the meters.
TEST (MainView, UsageBarsColourAndFillByValue)
{
    struct Case
    {
        float value;
        juce::uint32 colour;
        float fillWidth; // of the 82-pixel track
    };
    // Width is the value times 82, kept between 8 and 82: 0.3 gives 24.6, 0.6 gives 49.2, 0.85
    // gives 69.7, and 1.3 stops at 82. Zero still shows 8 pixels. The colour has already changed
    // at 0.6 and again at 0.85. A reading that is not a number is drawn like zero, so it cannot
    // spread into the geometry.
    const Case cases[] = { { 0.0f, 0xff22c55e, 8.0f },   { 0.3f, 0xff22c55e, 24.6f }, { 0.6f, 0xffffb020, 49.2f },
                           { 0.85f, 0xffff453a, 69.7f }, { 1.3f, 0xffff453a, 82.0f }, { std::nanf (""), 0xff22c55e, 8.0f } };
    testing_support::RigFonts fonts;
    BrevoxProcessor processor;
    View view (processor);
    auto& header = testing_support::headerOf (view);
    // The CPU bar is the usage box's upper row; the memory bar below it has no reading yet.
    const auto cpuRow = testing_support::headerPainted (header).usageBox().withHeight (20);
    // Picks the bar out of everything painted by two marks: its gradient starts with the wanted
    // colour darkened by 0.35, and its centre lies in the upper row. A bar in the wrong colour
    // therefore gives an empty list and fails the count, with no separate check of the colour.
    const auto cpuFills = [&] (const testing_support::Picture& picture, juce::Colour colour) {
        std::vector<juce::Rectangle<float>> found;
        // The order of these tests matters: a solid fill has no gradient object, so isGradient has
        // to be asked before the pointer is followed.
        for (const auto& fill : picture.fills)
            if (fill.type.isGradient() && fill.type.gradient->getColour (0) == colour.darker (0.35f)
                && cpuRow.toFloat().contains (fill.outline.getBounds().getCentre()))
                found.push_back (fill.outline.getBounds());
        return found;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        tv::MetersProbe { processor.parts().meters }.processLoad() = c.value;
        const auto fills = cpuFills (testing_support::pictureOfHeader (header), juce::Colour (c.colour));
        // This has to stop the test on failure, since the next lines read fills[0].
        ASSERT_EQ (fills.size(), 1u);
        EXPECT_NEAR (fills[0].getWidth(), c.fillWidth, 0.01f);
        // The track starts 32 pixels into the box. With its 82 pixels it ends at 114 of the box's
        // 150, which leaves the 36 on the right that the painting test below counts back from.
        EXPECT_NEAR (fills[0].getX(), (float) cpuRow.getX() + 32.0f, 0.01f);
    }
    struct Text
    {
        float value;
        const char* text;
    };
    // The figure is not capped as the bar is: 1.3 fills the bar but reads "130%". The tie at 12.5
    // goes down to "12%".
    for (const auto& t : { Text { 1.3f, "130%" }, Text { 0.0f, "0%" }, Text { 0.125f, "12%" } })
    {
        tv::MetersProbe { processor.parts().meters }.processLoad() = t.value;
        // The text is gathered from painted glyphs, and a space paints none, so label and figure
        // come out joined, as in "CPU130%".
        EXPECT_EQ (testing_support::pictureOfHeader (header).textIn (cpuRow), juce::String ("CPU") + t.text);
    }
}

// Reads the preset box as painted: it begins with the code of the current preset, or "--" when the
// current file is not in the library's list, and ends with the scene's name in capitals.
TEST (MainView, PresetBoxShowsCodeAndScene)
{
    testing_support::RigFonts fonts;
    PresetFiles presets;
    BrevoxProcessor processor;
    ASSERT_TRUE (processor.parts().presets.savePreset (presets.file ("Um")).isEmpty());
    View view (processor);
    auto& header = testing_support::headerOf (view);
    using testing_support::presetBoxText;
    // The folder may hold other presets, so the position is looked up, not assumed to be 0. The
    // code is worked out from that position.
    const int index = processor.parts().presets.getPresetList().indexOf (presets.file ("Um"));
    ASSERT_GE (index, 0);
    EXPECT_TRUE (presetBoxText (header).startsWith (tv::PresetLibrary::presetCode (index))) << presetBoxText (header);

    // restore makes a file current without loading it from the list, which allows a path the list
    // does not hold. The upper-case path must not be taken for the saved preset, and a file
    // outside the folder gets no code either.
    processor.parts().presets.restore ({}, juce::File (presets.file ("Um").getFullPathName().toUpperCase()));
    EXPECT_TRUE (presetBoxText (header).startsWith ("--")) << "another file where case matters";
    processor.parts().presets.restore ({}, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Elsewhere.json"));
    EXPECT_TRUE (presetBoxText (header).startsWith ("--"));

    struct Case
    {
        float raw;
        int scene;
    };
    // The raw value is written past the parameter's own range, so the box has to round and limit
    // it itself: 5.4 gives scene 5, 2.6 gives 3, -1 gives 0 and 40 gives 5. An index taken
    // unchecked from 40 would lie beyond the last scene.
    for (const auto& c : { Case { 5.4f, 5 }, Case { -1.0f, 0 }, Case { 2.6f, 3 }, Case { 40.0f, 5 } })
    {
        *processor.parts().parameters.getRawParameterValue ("snapshot") = c.raw;
        EXPECT_TRUE (presetBoxText (header).endsWith (testing_support::drawn (ui::upper (ui::sceneName (processor.parts().rig, c.scene)))))
            << c.raw << ": " << presetBoxText (header);
    }
}

// Looks at real pixels where the layout test looks at positions: the logo lies inside its place, a
// divider fades towards its ends, and an overloaded CPU bar ends at its track's end.
TEST (MainView, HeaderPaintsItsBoxesAndDividers)
{
    BrevoxProcessor processor;
    View view (processor);
    tv::MetersProbe { processor.parts().meters }.processLoad() = 1.3f;
    // Calls the header's own paint only, which leaves its child components out. The keys are thus
    // absent from the image and cannot add bright pixels to the ones counted for the logo.
    const testing_support::Painting header (1320, 66, [&] (juce::Graphics& g) { testing_support::headerOf (view).paint (g); });
    // The logo in its place before the preset box, the dividers' bright middle and the full CPU bar.
    const auto painted = testing_support::headerPainted (testing_support::headerOf (view));
    int logoPixels = 0;
    juce::Rectangle<int> logo;
    // Counts the bright pixels left of the preset box, which starts at 154, and grows a rectangle
    // around them. The rectangle must stay within 16 to 142 across and 18 to 48 down, while the
    // count of more than 100 guards against a logo that is not painted at all.
    for (int x = 0; x < 154; ++x)
        for (int y = 0; y < 66; ++y)
            if (header.image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                ++logoPixels;
                // The first bright pixel replaces the empty rectangle at the origin instead of
                // being joined to it, so the origin never enters the bounds by way of the starting
                // value.
                logo = logo.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : logo.getUnion ({ x, y, 1, 1 });
            }
    EXPECT_GT (logoPixels, 100);
    EXPECT_TRUE (juce::Rectangle<int> (16, 18, 126, 30).contains (logo)) << logo.toString();
    ASSERT_EQ (painted.dividers.size(), 3u); // no status key without a session: the first one shows
    const int dividerX2 = painted.dividers[1];
    // Compares one column at two heights: y 33 is the middle of the 66-pixel header and y 19 is
    // nearer the divider's upper end, so a line of even brightness fails.
    EXPECT_GT (header.image.getPixelAt (dividerX2, 33).getBrightness(), header.image.getPixelAt (dividerX2, 19).getBrightness());
    const auto cpu = header.gradientFillsFrom (juce::Colour (0xffff453a).darker (0.35f));
    ASSERT_FALSE (cpu.empty());
    // The usage box ends at 1304, and 1304 - 36 = 1268 is also 1154 + 32 + 82, the right end of a
    // full track. A load of 1.3 must stop there.
    EXPECT_NEAR (cpu.front().outline.getBounds().getRight(), (float) (painted.usageBox().getRight() - 36), 0.01f);
}

// First checks how the resident size is taken out of a status text, then that the header leaves
// the memory bar empty until its tenth tick and fills it after that.
TEST (MainView, MemoryIsFirstReadOnTheTenthTick)
{
    struct Case
    {
        const char* status;
        double mib;
    };
    // Only a "VmRSS:" line with a number in kB counts: 204800 / 1024 gives 200 MiB. Another unit,
    // another field or a word in place of the number gives 0, not an error.
    const Case cases[] = { { "Name:\tx\nVmRSS:\t  204800 kB\nThreads: 3\n", 200.0 },
                           { "VmRSS:\t12 MB\n", 0.0 },
                           { "VmHWM:\t1024 kB\n", 0.0 },
                           { "VmRSS:\tlots kB\n", 0.0 } };
    for (const auto& c : cases)
        EXPECT_EQ (platform::residentMiBFromStatus (c.status), c.mib) << c.status;

    BrevoxProcessor processor;
    View view (processor);
    EXPECT_EQ (ui::HeaderBarProbe { testing_support::headerOf (view) }.memoryFraction(), 0.0f);
    // The tenth tick is due 500 ms after the start, so 300 ms stays well short of it, while the
    // wait below allows 3 seconds for a slow machine.
    pumpFor (300); // at most six ticks of 50 ms
    EXPECT_EQ (ui::HeaderBarProbe { testing_support::headerOf (view) }.memoryFraction(), 0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return ui::HeaderBarProbe { testing_support::headerOf (view) }.memoryFraction() > 0.0f; }, 3000));
    // A fraction above zero says nothing about scale. The figure in MiB is checked as well, so
    // that a reading off by a factor of 1024 downwards has a chance to show.
    EXPECT_GT (ui::HeaderBarProbe { testing_support::headerOf (view) }.memoryMiB(), 1.0);
}

// Drops a file into the folder behind the library's back and checks that the header, the stage
// list and the preset menu agree on the new order once the folder has been read again.
TEST (MainView, APresetFileAddedToTheFolderShowsTheSameInEveryListWithinTheReadingLimit)
{
    testing_support::RigFonts fonts;
    PresetFiles presets;
    BrevoxProcessor processor;
    // Saving makes a preset the current one, so B, saved last, is current. It sorts before C, and
    // the A added later sorts before both.
    for (const auto* name : { "C", "B" })
        ASSERT_TRUE (processor.parts().presets.savePreset (presets.file (name)).isEmpty());
    View view (processor);
    processor.parts().footswitches.setFootMode (tv::Footswitches::preset);
    const auto before = processor.parts().presets.getCurrentPresetIndex();
    ASSERT_GE (before, 0);
    EXPECT_TRUE (testing_support::presetBoxText (testing_support::headerOf (view)).startsWith (tv::PresetLibrary::presetCode (before)));

    // Copied in from another machine, sorting before the current preset: every code after it moves on by one.
    const auto copied = presets.file ("A");
    // Written straight to disk, not through savePreset, so the library can learn of it only by
    // reading the folder. The name inside differs from the file's name, which shows that the lists
    // use the name in the file.
    ASSERT_TRUE (copied.replaceWithText (R"({"name": "Vinda de fora", "paths": []})"));
    // B moves from `before` to before + 1 and stays the current preset. Waiting on the index shows
    // that the list was read again and that the current file was found in it anew.
    ASSERT_TRUE (pumpUntil ([&] { return processor.parts().presets.getCurrentPresetIndex() == before + 1; }, 3000))
        << "the library reads the folder again within its second";
    pumpFor (100); // a tick of the views

    const auto code = tv::PresetLibrary::presetCode (before + 1);
    EXPECT_TRUE (testing_support::presetBoxText (testing_support::headerOf (view)).startsWith (code)) << "the header's code";
    // The stage view's list reads the library on every paint.
    EXPECT_TRUE (ui::GigViewPresetList (processor.parts().presets, processor.parts().rig).key().contains ("Vinda de fora")) << "the stage list";
    const auto menu = itemsOf (ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.presetMenu (processor.parts().presets.getPresetList()));
    ASSERT_FALSE (menu.empty());
    // The presets are in the menu's last entry, in the order of the list. A has taken the position
    // B had, so its name is expected at `before`.
    EXPECT_EQ (menu.back().sub[(size_t) before].text, "Vinda de fora") << "the preset menu";
}

// Checks the menu's ids, texts and tick, then that a chosen number is looked up in the list the
// menu was built from and not in the library's list at that moment.
TEST (MainView, PresetMenuTicksTheCurrentPresetAndKeepsTheListItShowed)
{
    PresetFiles presets;
    BrevoxProcessor processor;
    ASSERT_TRUE (processor.parts().presets.savePreset (presets.file ("A")).isEmpty());
    ASSERT_TRUE (processor.parts().presets.savePreset (presets.file ("B")).isEmpty());
    View view (processor);
    const juce::Array<juce::File> shown { presets.file ("A"), presets.file ("B") };
    processor.parts().presets.restore ({}, presets.file ("B"));

    auto items = itemsOf (ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.presetMenu (shown));
    // Four actions with ids 1 to 4, then the submenu of presets. Inside it ids count up from 100,
    // so with two presets shown 100 is A and 101 is B.
    EXPECT_EQ (idsOf (items), (std::vector<int> { 1, 2, 3, 4, 0 }));
    EXPECT_EQ (items[0].text, ui::tr ("Novo preset"));
    ASSERT_EQ (items.back().sub.size(), 2u);
    EXPECT_EQ (items.back().sub[0].id, 100);
    EXPECT_EQ (items.back().sub[1].text, presets.prefix + "B");
    EXPECT_FALSE (items.back().sub[0].ticked);
    EXPECT_TRUE (items.back().sub[1].ticked);

    // The menu names presets as the header does: a name renamed on the stage, which no file name could hold.
    ASSERT_TRUE (processor.parts().presets.renamePreset (presets.file ("B"), "AC/DC: Back").isEmpty());
    EXPECT_EQ (itemsOf (ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.presetMenu (shown)).back().sub[1].text, "AC/DC: Back");

    // A host with a callback but no session is enough to bring item 5 into the menu. With an empty
    // preset list the submenu is left out, so no 0 follows.
    View withDialog (processor, { nullptr, [] {} });
    EXPECT_EQ (idsOf (itemsOf (ui::PresetActionsProbe { ui::MainViewProbe { withDialog }.presetActions() }.presetMenu ({}))), (std::vector<int> { 1, 2, 3, 4, 5 }));

    // The folder changes while the menu is open: the result still names what the menu showed.
    ASSERT_TRUE (processor.parts().presets.savePreset (presets.file ("0 first")).isEmpty());
    processor.parts().presets.rereadPresetList();
    processor.parts().presets.restore ({}, juce::File());
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (101, shown);
    EXPECT_EQ (processor.parts().presets.getCurrentPresetFile(), presets.file ("B"));
    const int loads = processor.parts().presets.getPresetChangeCount();
    // Numbers at the edges must load nothing: 0 is a dismissed menu, -1 is no item, 99 lies just
    // below the first preset and 102 = 100 + 2 just past the last. Comparing the change count
    // shows that not even the same preset was loaded again.
    for (const int ignored : { 0, -1, 102, 99 })
        ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (ignored, shown);
    EXPECT_EQ (processor.parts().presets.getPresetChangeCount(), loads);
}

// Sets name, file and scene to something other than a new preset's before choosing the new one, so
// each value checked afterwards must have been reset by that choice.
TEST (MainView, NewPresetLeavesNoFileAndSceneA)
{
    testing_support::RigFonts fonts;
    PresetFiles presets;
    BrevoxProcessor processor;
    processor.parts().rig.setName ("Outro");
    ASSERT_TRUE (processor.parts().presets.savePreset (presets.file ("Outro")).isEmpty());
    processor.parts().controls.selectScene (3);
    View view (processor);
    const int before = processor.parts().presets.getPresetChangeCount();

    // Item 1 needs no list, so an empty one is passed. The new preset counts as applied, which
    // raises the change count by one and lets the views follow it like a loaded preset.
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (1, {});
    // A new preset belongs to no file yet. That is why the header shows "--" in place of a code.
    EXPECT_EQ (processor.parts().presets.getCurrentPresetFile(), juce::File());
    EXPECT_EQ (processor.parts().presets.getPresetChangeCount(), before + 1);
    EXPECT_EQ (processor.parts().rig.getName(), "Novo preset");
    EXPECT_TRUE (processor.parts().status.text().isEmpty());
    EXPECT_TRUE (testing_support::presetBoxText (testing_support::headerOf (view)).startsWith ("--"));
    EXPECT_TRUE (testing_support::presetBoxText (testing_support::headerOf (view)).endsWith (testing_support::drawn (ui::upper (ui::sceneName (processor.parts().rig, 0)))));
}

// Checks that items appear with what the view has been lent. A view on its own offers 3, 4 and the
// languages; the session and callback lent by the host add 2, and a function for the audio setup
// adds 1.
TEST (MainView, OptionsMenuOffersWhatIsThereAndTicksTheLanguage)
{
    const auto before = ui::currentLanguage();
    // English is set first, so the tick is expected on a known language, and choosing 11 below is
    // a choice of the one already in use.
    ui::setLanguage (ui::Language::english);
    {
        BrevoxProcessor lone;
        View view (lone);
        auto items = itemsOf (ui::MainViewProbe { view }.optionsMenu());
        EXPECT_EQ (idsOf (items), (std::vector<int> { 3, 4, 0 }));
        ASSERT_EQ (items.back().sub.size(), 3u);
        EXPECT_EQ (idsOf (items.back().sub), (std::vector<int> { 10, 11, 12 }));
        EXPECT_EQ (items.back().sub[0].text, juce::String::fromUTF8 ("Portugu\xc3\xaas (Brasil)"));
        EXPECT_EQ (items.back().sub[1].text, "English (US)");
        // The literal is cut before its last "a" on purpose. A hexadecimal escape takes in every
        // hex digit after it, so joined up the "a" would become part of the escape before it.
        EXPECT_EQ (items.back().sub[2].text, juce::String::fromUTF8 ("Espa\xc3\xb1ol (Espa\xc3\xb1""a)")) << "the name the setup screen shows";
        EXPECT_TRUE (items.back().sub[1].ticked);
        EXPECT_FALSE (items.back().sub[0].ticked);

        // Choosing the language in use changes nothing, so nothing is rebuilt.
        int calls = 0;
        // The listener refers to the local counter, so it is taken off again by its key before the
        // counter goes out of scope.
        const int key = ui::addLanguageListener ([&] { ++calls; });
        ui::MainViewProbe { view }.chooseOption (11);
        ui::MainViewProbe { view }.chooseOption (0);
        EXPECT_EQ (calls, 0);
        // The submenu numbers the languages from 10, so 12 is the third, Spanish. One real change
        // must bring exactly one call.
        ui::MainViewProbe { view }.chooseOption (12);
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (ui::currentLanguage(), ui::Language::spanish);
        ui::removeLanguageListener (key);
    }
    {
        SessionWithProcessor app;
        View view (app.processor, { &app.session, [] {} });
        EXPECT_EQ (idsOf (itemsOf (ui::MainViewProbe { view }.optionsMenu())), (std::vector<int> { 2, 3, 4, 0 }));
        int opened = 0;
        // The item follows the function, not the session: the same view had no item 1 a moment ago
        // and shows it once the function is set, as the menu is built anew on each call.
        view.setOpenAudioSetup ([&] { ++opened; });
        EXPECT_EQ (idsOf (itemsOf (ui::MainViewProbe { view }.optionsMenu())), (std::vector<int> { 1, 2, 3, 4, 0 }));
        ui::MainViewProbe { view }.chooseOption (1);
        EXPECT_EQ (opened, 1);
    }
    ui::setLanguage (before);
}

// Covers the plain save, which writes to the current file without asking for a name, and a save
// the system refuses, whose message has to reach the player.
TEST (MainView, SaveWritesTheCurrentFileInPlaceAndShowsAFailure)
{
    testing_support::RigFonts fonts;
    PresetFiles presets;
    BrevoxProcessor processor;
    ASSERT_TRUE (processor.parts().presets.savePreset (presets.file ("Casa")).isEmpty());
    View view (processor);
    // Added after the first save, in column 5, where the starter rig has no block. The text "col":
    // 5 can therefore be in the file only if the second save wrote it.
    processor.parts().rig.addBlock ({ 1, 0, 5 }, "dly_digital");
    ui::MainViewProbe { view }.presetActions().save();
    EXPECT_EQ (testing_support::presetNameDialog(), nullptr);
    EXPECT_TRUE (presets.file ("Casa").loadFileAsString().contains ("\"col\": 5"));

    // A file that cannot be written: its text reaches the block panel's footer.
    {
        // The limit lasts for this inner block alone, so just this save runs under it and later
        // writes are not affected.
        const testing_support::FileSizeLimit fullDisk (16);
        ui::MainViewProbe { view }.presetActions().save();
    }
    // The status keeps the message in its untranslated form, while the footer shows the translated
    // one. That is why the first check compares plain text and the second goes through tr and
    // drawn.
    EXPECT_TRUE (processor.parts().status.text().startsWith ("Nao foi possivel salvar: "));
    EXPECT_TRUE (testing_support::panelShown (testing_support::blockPanelOf (view)).footer.startsWith (testing_support::drawn (ui::tr ("Nao foi possivel salvar:"))));
}

// A preset asked for whose capture is still loading: the header shows its name with the loading mark (amber, in
// the name's row) from the request until the capture is in, while the old preset plays; a save and another status
// message meanwhile leave it shown. Then the header names the new preset as any other.
TEST (MainView, ThePresetBoxShowsAPresetLoadingUntilItsFilesAreInWhateverTheStatusSays)
{
    testing_support::RigFonts fonts;
    PresetFiles presets;
    BrevoxProcessor processor;
    // Work that the rig would hand to a thread is kept here, so the capture's load stays
    // unfinished for as long as the test needs. It ends when the test runs the kept function
    // itself.
    std::vector<std::function<void()>> heldLoads;
    // Answers true, as if a thread had been started, so that the rig goes on waiting for the work
    // and does not treat the load as failed.
    rig::RigProbe { processor.parts().rig }.startThread() = [&heldLoads] (std::function<void()> work) {
        heldLoads.push_back (std::move (work));
        return true;
    };
    const auto capture = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam");
    // Written by hand so that the capture's full path can be put in. One block that needs a file
    // is enough to keep the preset waiting, and to make exactly one held load.
    ASSERT_TRUE (presets.file ("Ensaio do Rui").replaceWithText (R"({"name": "Ensaio do Rui", "paths": [{"blocks": [{"type": "nam", "col": 0, "file": ")"
                                                         + capture.getFullPathName() + R"("}]}, {"blocks": []}]})"));
    View view (processor);
    auto& header = testing_support::headerOf (view);
    // Counts amber pixels where the name is painted. The 80 pixels left out on the left hold the
    // code, the 40 on the right the step mark's end, and only the upper half of the box is
    // searched. JUCE gives hue from 0 to 1, so 0.07 to 0.12 is about 25 to 43 degrees; the
    // saturation limit keeps greys out.
    const auto amberInTheNameRow = [&header] {
        const testing_support::Painting painted (1320, 66, [&] (juce::Graphics& g) { header.paint (g); });
        const auto box = testing_support::headerPresetBox;
        int amber = 0;
        for (int x = box.getX() + 80; x < box.getRight() - 40; ++x)
            for (int y = box.getY(); y < box.getCentreY(); ++y)
                amber += painted.image.getPixelAt (x, y).getHue() > 0.07f && painted.image.getPixelAt (x, y).getHue() < 0.12f
                         && painted.image.getPixelAt (x, y).getSaturation() > 0.5f ? 1 : 0;
        return amber;
    };
    // The baseline must be zero, or the count of more than 20 during the load would prove nothing.
    ASSERT_EQ (amberInTheNameRow(), 0) << "no preset waits yet";
    const auto playing = processor.parts().rig.getName();

    const auto playingCode = tv::PresetLibrary::presetCode (processor.parts().presets.getCurrentPresetIndex());
    ASSERT_TRUE (testing_support::presetBoxText (header).startsWith (playingCode));
    // The views are told of the change as it starts, with the change message they redraw on, not at their next tick.
    struct Changes : juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } changes;
    processor.addChangeListener (&changes);
    // Messages already on their way are delivered here and the count is then cleared, so what is
    // counted below comes from loading the preset.
    pumpFor (20);
    changes.count = 0;
    ASSERT_TRUE (processor.parts().presets.loadPreset (presets.file ("Ensaio do Rui")).isEmpty());
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }, 10000)) << "the views heard nothing of the preset on its way";
    processor.removeChangeListener (&changes);
    const auto incomingCode = tv::PresetLibrary::presetCode (processor.parts().presets.getPresetList().indexOf (presets.file ("Ensaio do Rui")));
    // If both codes were equal, the check that the box begins with the incoming one would pass
    // without the box having changed.
    ASSERT_NE (incomingCode, playingCode);
    ASSERT_TRUE (processor.parts().presets.waitingPresetName().isNotEmpty());
    // Painted spaces leave no glyphs, so "Ensaio do Rui" reads as "EnsaiodoRui", directly behind
    // the code.
    EXPECT_TRUE (testing_support::presetBoxText (header).startsWith (incomingCode + "EnsaiodoRui"))
        << "the incoming preset's code beside its name: " << testing_support::presetBoxText (header);
    EXPECT_GT (amberInTheNameRow(), 20) << "the loading mark and the name";
    ui::MainViewProbe { view }.presetActions().save();
    EXPECT_EQ (testing_support::presetNameDialog(), nullptr) << "it saves the preset on its way";
    // A message of the same kind that a finished save shows. The box has to take the waiting
    // preset from the library and not from the status line, or this text would wipe it out.
    processor.parts().status.show (tv::StatusText::of ("Preset salvo:", "outro.json"));
    EXPECT_TRUE (testing_support::presetBoxText (header).startsWith (incomingCode + "EnsaiodoRui")) << "a status message does not take its place";
    EXPECT_EQ (processor.parts().rig.getName(), playing) << "the old preset plays on";

    // One held load for the one capture. Running it here does the loading on the test's own
    // thread; the wait after it gives the message loop time to put the new preset in place.
    ASSERT_EQ (heldLoads.size(), 1u);
    heldLoads.front()();
    ASSERT_TRUE (pumpUntil ([&] { return processor.parts().presets.waitingPresetName().isEmpty(); }, 60000));
    EXPECT_FALSE (testing_support::presetBoxText (header).contains (testing_support::drawn (ui::upper (ui::loadingName())))) << "no loading mark's word";
    EXPECT_EQ (amberInTheNameRow(), 0);
    // The name changes only now. Together with the earlier check that the old name still stood,
    // this places the swap after the load.
    EXPECT_EQ (processor.parts().rig.getName(), "Ensaio do Rui");
}

// A preset whose capture and response are not where it says opens while the player has another block selected than
// the one the view selects in it: the footer says the files were not found, and so do the tiles of both blocks.
TEST (MainView, APresetsMissingFilesAreToldWhicheverBlockWasSelected)
{
    testing_support::RigFonts fonts;
    PresetFiles presets;
    BrevoxProcessor processor;
    // A path under the temporary folder that the test never creates, so both files of the preset
    // are missing.
    const auto gone = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvolen-never-there");
    // The gain in column 0 needs no file and serves as the control: its tile must stay unmarked
    // while columns 1 and 2 carry a mark.
    ASSERT_TRUE (presets.file ("Sem arquivos").replaceWithText (
        R"({"name": "Sem arquivos", "paths": [{"blocks": [{"type": "util_gain", "col": 0}, {"type": "nam", "col": 1, "file": ")"
        + gone.getChildFile ("amp.nam").getFullPathName() + R"("}, {"type": "ir", "col": 2, "file": ")"
        + gone.getChildFile ("cab.wav").getFullPathName() + R"("}]}, {"blocks": []}]})"));
    View view (processor);

    ASSERT_TRUE (processor.parts().presets.loadPreset (presets.file ("Sem arquivos")).isEmpty());
    // Two conditions, because the rig takes the new name before the view has followed the change
    // on its tick. Reading the selection between the two could still give a cell chosen for the
    // old rig.
    ASSERT_TRUE (pumpUntil ([&] { return processor.parts().rig.getName() == "Sem arquivos"
                                         && ui::MainViewProbe { view }.presetChangesFollowed() == processor.parts().presets.getPresetChangeCount(); },
                            10000));
    pumpFor (100); // a tick of the views
    auto* chosen = processor.parts().rig.blockAt (testing_support::gridOf (view).getSelection().cell);
    ASSERT_NE (chosen, nullptr);
    ASSERT_TRUE (testing_support::showsBlockPage (testing_support::blockPanelOf (view), *chosen)) << "a block of the new rig is chosen";
    // The panel's sentences come in a fixed order, and the footer is at index 3. It must name both
    // files, whichever of the blocks is selected.
    const auto footer = testing_support::panelSentences (testing_support::blockPanelOf (view))[3];
    EXPECT_TRUE (footer.contains (ui::tr ("Arquivo nao encontrado:") + " " + gone.getChildFile ("amp.nam").getFullPathName())) << footer;
    EXPECT_TRUE (footer.contains (ui::tr ("Arquivo nao encontrado:") + " " + gone.getChildFile ("cab.wav").getFullPathName())) << footer;
    // The marks painted on the tiles: one "!" in the column of each of the two blocks, none on the gain.
    auto& grid = testing_support::gridOf (view);
    // Paints the grid with its children into a recorder of glyphs, so the marks can be found by
    // character and position without comparing pixels.
    const testing_support::Picture picture (grid.getWidth(), grid.getHeight(), [&grid] (juce::Graphics& g) { grid.paintEntireComponent (g, true); });
    // Each "!" is given to the column whose tile centre lies less than half a tile step away. The
    // list keeps duplicates, so a second mark on one tile fails the comparison just as a missing
    // one does.
    std::vector<int> marked;
    for (const auto& glyph : picture.glyphs)
        if (glyph.character == '!')
            for (int slot = 0; slot < 3; ++slot)
                if (std::abs (glyph.origin.x - testing_support::tileCentreIn (grid, { 0, 0, slot }).x)
                    < (testing_support::tileCentreIn (grid, { 0, 0, 1 }).x - testing_support::tileCentreIn (grid, { 0, 0, 0 }).x) / 2.0f)
                    marked.push_back (slot);
    EXPECT_EQ (marked, (std::vector<int> { 1, 2 }));
}

// Every name typed into "Salvar como..." becomes a file by the preset library's one rule: no hidden file, nothing
// outside the folder, no character that turns the name around on screen.
TEST (MainView, SaveAsNamesThePresetFileByTheLibrarysRule)
{
    // The dialog is a window of its own on the desktop, so without a display the test is skipped
    // and not failed.
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "the name dialog needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors; // the name dialog goes on the display
    PresetFiles presets;
    BrevoxProcessor processor;
    View view (processor);
    const auto& prefix = presets.prefix;
    // What is typed and the file it must end in. The leading dot goes, the folders in "../../" go,
    // and so does the character that reverses the text. Nothing is left of "..", and an empty
    // `saved` stands for no save at all. The saved names still begin with the prefix, so the
    // fixture removes them afterwards.
    const struct { const char* name; juce::String typed; juce::String saved; } cases[] = {
        { "hidden", "." + prefix + "hidden", prefix + "hidden.json" },
        { "escaping the folder", "../../" + prefix + "escape", prefix + "escape.json" },
        { "right-to-left override", prefix + juce::String::fromUTF8 ("\xe2\x80\xae") + "nosj.exe", prefix + "nosj.exe.json" },
        { "the parent", "..", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken anew for each case, as a successful save changes the current file. For ".." it is
        // the file of the case before, and it must still be current afterwards.
        const auto before = processor.parts().presets.getCurrentPresetFile();
        ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (ui::PresetActions::saveAsItem, {});
        // A failure has to stop the test here, since the next line uses the pointer.
        ASSERT_NE (testing_support::presetNameDialog(), nullptr);
        testing_support::presetNameDialog()->getTextEditor ("name")->setText (c.typed);
        testing_support::answerPresetNameDialog (1);
        if (c.saved.isEmpty())
        {
            EXPECT_EQ (processor.parts().presets.getCurrentPresetFile(), before) << "nothing saved";
            continue;
        }
        // The expected path is put together from the table, not asked from the library. The last
        // check then compares the library's own naming function with it, so dialog and function
        // cannot drift apart unnoticed.
        const auto file = tv::PresetLibrary::presetFolder().getChildFile (c.saved);
        EXPECT_EQ (processor.parts().presets.getCurrentPresetFile(), file);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (tv::PresetLibrary::presetFileNamed (c.typed), file);
    }
}

TEST (MainView, OpenLoadsOnlyAnExistingFile)
{
    PresetFiles presets;
    BrevoxProcessor processor;
    processor.parts().rig.setName ("Aberto");
    ASSERT_TRUE (processor.parts().presets.savePreset (presets.file ("Aberto")).isEmpty());
    // Clears the current file, so that opening the preset again can be told from its having been
    // current since the save.
    processor.parts().presets.restore ({}, juce::File());
    View view (processor);
    const int before = processor.parts().presets.getPresetChangeCount();
    // Three answers that must load nothing: the empty file a cancelled chooser gives, a folder,
    // which exists but is no file, and a path in the folder where nothing lies.
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.presetChosen (juce::File());
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.presetChosen (tv::PresetLibrary::presetFolder());
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.presetChosen (presets.file ("missing"));
    EXPECT_EQ (processor.parts().presets.getPresetChangeCount(), before);
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.presetChosen (presets.file ("Aberto"));
    EXPECT_EQ (processor.parts().presets.getCurrentPresetFile(), presets.file ("Aberto"));
    EXPECT_EQ (processor.parts().presets.getPresetChangeCount(), before + 1);

    // The save-as question quotes the legal name.
    EXPECT_EQ (ui::PresetActionsProbe::overwriteQuestion (juce::File::createLegalFileName ("A/B: C")),
               ui::tr ("Ja existe um preset com esse nome:") + " \"AB C\"");
}

// Follows one cell through a series of picks: an effect into the first free slot, a capture
// replacing it, an empty capture that is ignored, and a pick with no room left. After the picks it
// reads the rig and the browser's marked row together.
TEST (MainView, PickPlacesTheBlockAndMarksItsRow)
{
    testing_support::RigFonts fonts;
    testing_support::BrowserFolders folders;
    const auto plexi = folders.capture ("Plexi.nam", "amp");
    BrevoxProcessor processor; // the starter rig: path 0 slots 0 and 1, path 1 slots 0 and 1
    View view (processor);
    EXPECT_EQ (testing_support::markedRowsOf (testing_support::browserOf (view)), juce::StringArray (ui::tr ("Bloco NAM (vazio)")))
        << "the starter capture is selected";

    const auto& rigRef = processor.parts().rig;
    auto& browser = testing_support::browserOf (view);
    // A row found by a search over every category, clicked.
    const auto pickFound = [&browser] (const juce::String& search, const juce::String& name) {
        testing_support::typeIntoSearch (browser, search);
        ui::BrowserProbe { browser }.showScannedFiles();
        EXPECT_TRUE (testing_support::clickRow (browser, name)) << name;
    };
    // With slots 0 and 1 of path 0 taken by the starter rig, the first free place is slot 2. The
    // pick also selects that cell, which is why the next one lands in it.
    testing_support::gridOf (view).select ({}); // no cell selected: the first free main-lane slot
    pickFound ("tape", ui::tr ("Tape Delay"));
    ASSERT_NE (rigRef.blockAt ({ 0, 0, 2 }), nullptr);
    EXPECT_EQ (rigRef.blockAt ({ 0, 0, 2 })->type().id, "dly_tape");
    EXPECT_EQ (testing_support::browserOf (view).shownCategory(), rig::Category::delay);
    EXPECT_EQ (testing_support::markedRowsOf (testing_support::browserOf (view)), juce::StringArray (ui::tr ("Tape Delay")));

    EXPECT_EQ (testing_support::gridOf (view).getSelection().cell, (rig::Cell { 0, 0, 2 }));
    EXPECT_TRUE (testing_support::showsBlockPage (testing_support::blockPanelOf (view), *rigRef.blockAt ({ 0, 0, 2 })));

    // Into the selected cell: a capture onto the tape delay replaces it there.
    pickFound ("plexi", "Plexi");
    EXPECT_EQ (rigRef.blockAt ({ 0, 0, 2 })->type().id, "nam");
    EXPECT_EQ (testing_support::browserOf (view).shownCategory(), rig::Category::namAmplifiers);
    EXPECT_EQ (testing_support::markedRowsOf (browser), juce::StringArray ("Plexi")) << testing_support::markedRowsOf (browser).joinIntoString ("|");

    // The empty capture picked over a capture that plays changes nothing: the capture stays the marked row.
    const auto feather = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/feather.nam");
    // Points the capture folder at the test data, so that "feather" is listed and can be picked
    // like a capture of the player's own.
    services::appSettings().setValue (services::settingKeys::namFolder, feather.getParentDirectory().getFullPathName());
    pickFound ("feather", "feather");
    // The file is loaded in the background, so the block has to report it as loaded before the
    // next pick. Otherwise there would be no playing capture to protect.
    ASSERT_TRUE (pumpUntil ([&] { return rigRef.blockAt ({ 0, 0, 2 })->getLoadedFile() == feather; }, 20000));
    browser.showCategory (rig::Category::namAmplifiers); // the search gone, as a click on the category does
    ui::BrowserProbe { browser }.showScannedFiles();
    EXPECT_TRUE (testing_support::clickRow (browser, ui::tr ("Bloco NAM (vazio)")));
    EXPECT_EQ (rigRef.blockAt ({ 0, 0, 2 })->getLoadedFile(), feather);
    ui::BrowserProbe { testing_support::browserOf (view) }.showScannedFiles();
    EXPECT_EQ (testing_support::markedRowsOf (testing_support::browserOf (view)), juce::StringArray ("feather"));

    // Fills what is left of the eight main-lane slots on both paths. With no cell selected a pick
    // looks for a free slot there, and now it finds none, so the capture in slot 2 must be left
    // alone.
    for (int path = 0; path < 2; ++path)
        for (int slot = 0; slot < 8; ++slot)
            if (rigRef.blockAt ({ path, 0, slot }) == nullptr)
                processor.parts().rig.addBlock ({ path, 0, slot }, "dly_digital");
    testing_support::gridOf (view).select ({});
    pickFound ("hall", ui::tr ("Hall"));
    EXPECT_EQ (rigRef.blockAt ({ 0, 0, 2 })->getLoadedFile(), feather);
    browser.showCategory (rig::Category::namAmplifiers);
    ui::BrowserProbe { browser }.showScannedFiles();
    EXPECT_EQ (testing_support::markedRowsOf (browser), juce::StringArray ("feather")) << "nothing was placed";
}

// A capture and a response picked over files that play, and refused: each block plays its file on with no "!" on
// its tile, the panel and the footer name the file that was not loaded and why, and the browser's highlight stays on
// the file that plays. A file chosen with "Trocar IR" that goes in takes the highlight, whatever way to its folder
// the chooser gave.
TEST (MainView, AFailedPickNamesTheFileBesideTheOneThatPlays)
{
    testing_support::RigFonts fonts;
    testing_support::BrowserFolders folders;
    const juce::File testdata (TARVOLEN_TESTDATA);
    const auto capture = folders.captures.getChildFile ("room.nam");
    ASSERT_TRUE (testdata.getChildFile ("nam/feather.nam").copyFileTo (capture));
    // JSON that breaks off after its first key. It is refused for its content, while the file
    // itself exists and can be read.
    ASSERT_TRUE (folders.captures.getChildFile ("room-broken.nam").replaceWithText ("{\"version\": "));
    const auto room = folders.irs.getChildFile ("room.wav");
    for (const auto& copy : { room, folders.irs.getChildFile ("hall.wav") })
        ASSERT_TRUE (testdata.getChildFile ("ir/room-stereo-48k-24bit.wav").copyFileTo (copy));
    const auto fake = folders.irs.getChildFile ("long96k.wav");
    ASSERT_TRUE (fake.replaceWithText ("words, and no recording"));
    BrevoxProcessor processor; // the starter rig: a capture at path 0 slot 0, a response at slot 1
    View view (processor);
    auto& rigRef = processor.parts().rig;
    auto& browser = testing_support::browserOf (view);
    auto& grid = testing_support::gridOf (view);
    auto& panel = testing_support::blockPanelOf (view);
    const rig::Cell captureCell { 0, 0, 0 }, responseCell { 0, 0, 1 };

    // Runs `choose` and waits until the block's load of `file` has ended: the file plays, or the status line says
    // that it was not loaded.
    const auto loadThrough = [&] (rig::Cell cell, const juce::String& file, const std::function<void()>& choose) {
        choose();
        return pumpUntil ([&] {
            const auto* block = rigRef.blockAt (cell);
            return ! block->isFileLoadPending()
                && (block->getLoadedFile().getFileName() == file || processor.parts().status.text().startsWith (file + " nao foi carregado"));
        }, 20000);
    };
    const auto pickRow = [&] (const juce::String& name) {
        ui::BrowserProbe { browser }.showScannedFiles();
        EXPECT_TRUE (testing_support::clickRow (browser, name)) << name;
    };
    const auto marksOnTiles = [&grid] {
        const testing_support::Picture picture (grid.getWidth(), grid.getHeight(), [&grid] (juce::Graphics& g) { grid.paintEntireComponent (g, true); });
        return std::count_if (picture.glyphs.begin(), picture.glyphs.end(), [] (const auto& glyph) { return glyph.character == '!'; });
    };
    // Fills in the file's name and cuts the sentence off before the reason, so the reason can be
    // checked apart from it. For "room-broken.nam" that leaves the name, the words for not being
    // loaded and the colon.
    const auto notLoaded = [] (const juce::String& file) {
        return ui::tr ("%1 nao foi carregado: %2").replace ("%1", file).upToFirstOccurrenceOf ("%2", false, false);
    };
    // Once the views have ticked: what the panel's description and its footer say, and the browser's lit rows.
    const auto shown = [&] {
        pumpFor (150);
        ui::BrowserProbe { browser }.showScannedFiles();
        const auto sentences = testing_support::panelSentences (panel);
        return std::tuple { sentences[2], sentences[3], testing_support::markedRowsOf (browser) };
    };

    ASSERT_TRUE (loadThrough (captureCell, "room.nam", [&] { pickRow ("room"); }));
    ASSERT_EQ (rigRef.blockAt (captureCell)->getLoadedFile(), capture);
    // The broken file is picked while the good one plays, so the block has something to fall back
    // on. Afterwards the loaded file, the tile marks, both texts and the marked row are checked as
    // one state.
    ASSERT_TRUE (loadThrough (captureCell, "room-broken.nam", [&] { pickRow ("room-broken"); }));
    {
        const auto [description, footer, marked] = shown();
        EXPECT_EQ (rigRef.blockAt (captureCell)->getLoadedFile(), capture) << "the good capture plays on";
        EXPECT_EQ (marksOnTiles(), 0);
        for (const auto& said : { description, footer })
        {
            EXPECT_TRUE (said.contains (notLoaded ("room-broken.nam"))) << said;
            EXPECT_TRUE (said.contains (ui::tr (juce::String (rig::loadTexts::captureNotJson)))) << said;
        }
        EXPECT_EQ (marked, juce::StringArray ("room"));
    }

    // Selecting the response turns the browser to the impulse responses. That has to come first,
    // because both folders hold a "room" and the row picked next must be room.wav, not room.nam.
    grid.mouseDown (testing_support::mouseEventOn (grid, testing_support::tileCentreIn (grid, responseCell), juce::ModifierKeys::leftButtonModifier));
    grid.mouseUp (testing_support::mouseEventOn (grid, testing_support::tileCentreIn (grid, responseCell), {}));
    ASSERT_EQ (browser.shownCategory(), rig::Category::impulseResponse);
    ASSERT_TRUE (loadThrough (responseCell, "room.wav", [&] { pickRow ("room"); }));
    // Read after the response has been picked, so it belongs to the block that is in the cell now.
    // The file chooser's answer finds its block by this number and not by cell.
    const int uid = rigRef.blockAt (responseCell)->uid();
    ASSERT_TRUE (loadThrough (responseCell, "long96k.wav", [&] { ui::MainViewProbe { view }.chooseBlockFile (uid, fake); }));
    {
        const auto [description, footer, marked] = shown();
        EXPECT_EQ (rigRef.blockAt (responseCell)->getLoadedFile(), room) << "the good response plays on";
        EXPECT_EQ (marksOnTiles(), 0);
        for (const auto& said : { description, footer })
        {
            EXPECT_TRUE (said.contains (notLoaded ("long96k.wav"))) << said;
            EXPECT_TRUE (said.contains (ui::tr (juce::String (rig::loadTexts::impulseNotAudio)))) << said << ": what is wrong with it";
        }
        EXPECT_EQ (marked, juce::StringArray ("room"));
    }

    // Chosen through a link to the folder, as a desktop's chooser may give the path: the row of that file is lit.
    const auto linked = folders.root.getChildFile ("linked");
    // The same folder under a second path. The block keeps the path it was given, link included,
    // while the browser lists the file under its real folder, so marking the row requires seeing
    // that both are one file.
    ASSERT_TRUE (folders.irs.createSymbolicLink (linked, true));
    ASSERT_TRUE (loadThrough (responseCell, "hall.wav", [&] { ui::MainViewProbe { view }.chooseBlockFile (uid, linked.getChildFile ("hall.wav")); }));
    {
        const auto [description, footer, marked] = shown();
        EXPECT_EQ (rigRef.blockAt (responseCell)->getLoadedFile(), linked.getChildFile ("hall.wav"));
        // The refusal of the earlier file must not outlast a load that succeeds.
        EXPECT_FALSE (description.contains ("long96k")) << "told until the next pick: " << description;
        EXPECT_EQ (marked, juce::StringArray ("hall"));
    }
}

// Presses three cells in turn. A block of the category on show leaves the search alone, a block of
// another category switches the list and empties the search, and an empty cell changes no list at
// all.
TEST (MainView, SelectingACellAlignsTheBrowser)
{
    testing_support::RigFonts fonts;
    testing_support::BrowserFolders folders;
    BrevoxProcessor processor;
    View view (processor);
    auto& browser = testing_support::browserOf (view);
    // A press on the cell's place in the grid.
    const auto pressOn = [&view] (rig::Cell cell) {
        // Sends press and release to the grid itself, at the centre of the tile, so the selection
        // goes through the grid's own mouse handling and not through select.
        auto& grid = testing_support::gridOf (view);
        grid.mouseDown (testing_support::mouseEventOn (grid, testing_support::tileCentreIn (grid, cell), juce::ModifierKeys::leftButtonModifier));
        grid.mouseUp (testing_support::mouseEventOn (grid, testing_support::tileCentreIn (grid, cell), {}));
    };

    testing_support::typeIntoSearch (browser, "hall");
    pressOn ({ 0, 0, 0 }); // the capture: the category the browser already lists
    EXPECT_EQ (testing_support::searchBoxOf (browser).getText(), "hall");

    pressOn ({ 1, 0, 1 }); // the hall reverb
    EXPECT_EQ (browser.shownCategory(), rig::Category::reverb);
    EXPECT_TRUE (testing_support::searchBoxOf (browser).getText().isEmpty());
    EXPECT_EQ (testing_support::markedRowsOf (browser), juce::StringArray (ui::tr ("Hall")));

    // The number of rows is kept to show that an empty cell takes away only the mark. The category
    // and its list stay, ready for a pick into that cell.
    const auto rows = browser.getNumRows();
    pressOn ({ 1, 1, 6 }); // an empty cell
    EXPECT_TRUE (testing_support::markedRowsOf (browser).isEmpty());
    EXPECT_EQ (browser.shownCategory(), rig::Category::reverb);
    EXPECT_EQ (browser.getNumRows(), rows);
    EXPECT_TRUE (testing_support::blockPanelOf (view).showsEmptySlotHint());
    EXPECT_FALSE (testing_support::menuKeyOf (testing_support::blockPanelOf (view)).isVisible()) << "no block page";
}

// Removes the selected block and then brings in a new preset, checking that grid, panel and
// browser agree after each step.
TEST (MainView, FollowsTheSelectedBlockThroughChangesAndPresets)
{
    testing_support::RigFonts fonts;
    BrevoxProcessor processor;
    View view (processor);
    EXPECT_EQ (testing_support::gridOf (view).getSelection().cell, (rig::Cell { 0, 0, 0 })) << "the starter's capture";
    EXPECT_TRUE (testing_support::showsBlockPage (testing_support::blockPanelOf (view), *processor.parts().rig.blockAt ({ 0, 0, 0 })));

    // The selected block goes: the next change message turns the panel into the empty-position hint.
    processor.parts().rig.removeBlock ({ 0, 0, 0 });
    processor.sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return testing_support::blockPanelOf (view).showsEmptySlotHint(); }, 2000));
    EXPECT_TRUE (testing_support::markedRowsOf (testing_support::browserOf (view)).isEmpty());

    // A preset arrives: the selection starts again from the default block.
    ui::PresetActionsProbe { ui::MainViewProbe { view }.presetActions() }.choosePresetItem (ui::PresetActions::newPresetItem, {});
    // Equal counts mean that the view has dealt with the latest preset. Before that the panel may
    // still show the hint left by the removed block.
    ASSERT_TRUE (pumpUntil ([&] { return ui::MainViewProbe { view }.presetChangesFollowed() == processor.parts().presets.getPresetChangeCount(); }, 2000));
    EXPECT_EQ (testing_support::gridOf (view).getSelection().cell, (rig::Cell { 0, 0, 0 }));
    EXPECT_TRUE (testing_support::showsBlockPage (testing_support::blockPanelOf (view), *processor.parts().rig.blockAt ({ 0, 0, 0 })));
    EXPECT_FALSE (testing_support::blockPanelOf (view).showsEmptySlotHint());
}
} // namespace

// Opens the overlays by their different ways in, such as flags on the processor, a header key, a
// block's menu and the options menu, and checks visibility and stacking order.
TEST (MainView, OverlaysFollowTheirFlagsStackedTunerOverStageViewAndMidiOverBoth)
{
    SessionWithProcessor app;
    View view (app.processor, app.host());
    // JUCE draws children in index order, so the one with the higher index lies on top.
    const auto indexOf = [&] (juce::Component& c) { return view.getIndexOfChildComponent (&c); };

    app.processor.parts().footswitches.showStageView (true);
    app.processor.parts().tuner.setOpen (true);
    // The two flags live in the processor's parts and the view picks them up by itself, so the
    // test waits for the overlays to appear instead of reading them at once.
    ASSERT_TRUE (pumpUntil ([&] { return testing_support::stageViewOf (view).isVisible() && testing_support::tunerOverlayOf (view).isVisible(); }, 2000));
    EXPECT_EQ (testing_support::stageViewOf (view).getBounds(), view.getLocalBounds());
    EXPECT_LT (indexOf (testing_support::stageViewOf (view)), indexOf (testing_support::tunerOverlayOf (view)));

    testing_support::headerOf (view).key (ui::HeaderBar::Key::midi).triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return testing_support::midiOverlayOf (view).isVisible(); }, 2000));
    EXPECT_LT (indexOf (testing_support::tunerOverlayOf (view)), indexOf (testing_support::midiOverlayOf (view)));

    // The block menu's learn item opens the MIDI screen on the block's footswitch.
    testing_support::midiOverlayOf (view).setVisible (false);
    const rig::Cell delayCell { 1, 0, 0 };
    const auto delay = app.processor.parts().rig.referenceAt (delayCell).lock();
    ASSERT_NE (delay, nullptr);
    // The learn item works on a footswitch, so the delay is first given footswitch 4. The check
    // below then asks for learning on 4 and would fail if the screen merely opened.
    app.processor.parts().rig.assignFootswitch (4, delay->uid());
    ui::GridViewProbe { testing_support::gridOf (view) }.blockMenuResult (ui::blockMenuItem::learnMidi, { delayCell, delay });
    EXPECT_TRUE (testing_support::midiOverlayOf (view).isVisible());
    EXPECT_TRUE (app.processor.parts().midiControl.isMidiLearning (services::footswitchAction, 4));

    testing_support::midiOverlayOf (view).setVisible (false);
    ui::MainViewProbe { view }.chooseOption (3);
    EXPECT_TRUE (testing_support::midiOverlayOf (view).isVisible());

    app.processor.parts().tuner.setOpen (false);
    app.processor.parts().footswitches.showStageView (false);
    // Both overlays were opened by flags and must close by them too. The MIDI screen has no part
    // in this wait.
    ASSERT_TRUE (pumpUntil ([&] { return ! testing_support::stageViewOf (view).isVisible() && ! testing_support::tunerOverlayOf (view).isVisible(); }, 2000));
}

namespace
{
/** How many pixels of two pictures of the same size differ by more than rounding. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 2 || std::abs (p.getGreen() - q.getGreen()) > 2
                || std::abs (p.getBlue() - q.getBlue()) > 2)
                ++differing;
        }
    return differing;
}

/** What `overlay` shows see-through, before it is opaque: the view under its dimming. */
juce::Image seeThrough (View& view, juce::Component& overlay)
{
    overlay.setVisible (true);
    const auto picture = view.createComponentSnapshot (view.getLocalBounds());
    overlay.setVisible (false);
    return picture;
}

// Allows fewer than one pixel in a thousand to differ: at 1320 by 870 that is 1148 of 1,148,400.
// An ASSERT in here ends this function alone; the calling test goes on, marked as failed.
void expectLooksSeeThrough (View& view, const juce::Image& seen)
{
    const auto opaque = view.createComponentSnapshot (view.getLocalBounds());
    ASSERT_EQ (opaque.getBounds(), seen.getBounds());
    EXPECT_LT (differingPixels (seen, opaque), seen.getWidth() * seen.getHeight() / 1000) << "the beat light may pulse between the pictures";
}

} // namespace

TEST (MainView, TheMidiScreenIsOpaqueWhileUpAndLooksAsItDidSeeThrough)
{
    SessionWithProcessor app;
    View view (app.processor, app.host());
    // Has to be taken before the screen opens, while the overlay is still see-through. It is what
    // the opaque version must look like.
    const auto seen = seeThrough (view, testing_support::midiOverlayOf (view));

    // Calling the key's handler directly opens the screen within this line, so no wait is needed,
    // unlike triggerClick, which posts the click to the message loop.
    testing_support::headerOf (view).key (ui::HeaderBar::Key::midi).onClick();
    ASSERT_TRUE (testing_support::midiOverlayOf (view).isVisible());
    EXPECT_TRUE (testing_support::midiOverlayOf (view).isOpaque());
    EXPECT_TRUE (ui::MainViewProbe { view }.isCovered());
    expectLooksSeeThrough (view, seen);

    testing_support::childById<juce::TextButton> (testing_support::midiOverlayOf (view), "close", "the MIDI screen").onClick();
    EXPECT_FALSE (testing_support::midiOverlayOf (view).isVisible());
    EXPECT_FALSE (testing_support::midiOverlayOf (view).isOpaque()) << "the picture of a view that moved on is not kept";
    EXPECT_FALSE (ui::MainViewProbe { view }.isCovered());
}

// For each case the final state is set up first and photographed with a see-through tuner. The
// view then goes back to the start, opens the tuner and takes the same steps beneath it. If the
// opaque tuner kept an old picture, the two would differ.
TEST (MainView, TheTunerIsOpaqueWhileUpAndLooksAsItDidSeeThroughWhateverChangesBeneath)
{
    const juce::Rectangle<int> editorSize (1320, 870), smaller (1100, 760);
    struct Case
    {
        const char* what;
        bool stageViewFirst, stageViewAfter;
        juce::Rectangle<int> sizeAfter;
    };
    // The first two cases change nothing under the open tuner. The third opens the stage view
    // beneath it and the fourth shrinks the window from 1320 by 870 to 1100 by 760; both need the
    // tuner to take its picture anew.
    const Case cases[] = {
        { "over the main view", false, false, editorSize },
        { "over the stage view", true, true, editorSize },
        { "the stage view opened under it", false, true, editorSize },
        { "the window made smaller under it", true, true, smaller },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SessionWithProcessor app;
        View view (app.processor, app.host());
        // Waits until the overlay is really shown or hidden, as the flag alone does not change the
        // view at once. The next step would otherwise photograph the old state.
        const auto showStageView = [&] (bool open) {
            app.processor.parts().footswitches.showStageView (open);
            ASSERT_TRUE (pumpUntil ([&] { return testing_support::stageViewOf (view).isVisible() == open; }, 2000));
        };
        // The picture to match: the tuner see-through over what lies beneath it in the end.
        view.setBounds (c.sizeAfter);
        showStageView (c.stageViewAfter);
        const auto seen = seeThrough (view, testing_support::tunerOverlayOf (view));
        // Back to the full size before the tuner opens, so that in the last case the resizing
        // happens beneath it.
        view.setBounds (editorSize);

        showStageView (c.stageViewFirst);
        app.processor.parts().tuner.setOpen (true);
        ASSERT_TRUE (pumpUntil ([&] { return testing_support::tunerOverlayOf (view).isVisible(); }, 2000));
        EXPECT_TRUE (testing_support::tunerOverlayOf (view).isOpaque());
        showStageView (c.stageViewAfter);
        view.setBounds (c.sizeAfter);
        expectLooksSeeThrough (view, seen);

        app.processor.parts().tuner.setOpen (false);
        ASSERT_TRUE (pumpUntil ([&] { return ! testing_support::tunerOverlayOf (view).isVisible(); }, 2000));
        EXPECT_FALSE (testing_support::tunerOverlayOf (view).isOpaque()) << "the picture of a view that moved on is not kept";
    }
}

/** The main view in a window of its own on screen, drawn once and settled, every later paint of it counted. */
struct ShownAndSettled
{
    SessionWithProcessor app;
    View view { app.processor, app.host() };
    testing_support::OnScreen window { view, 1240, 870 };

    /** The view's ticks run 20 times a second. */
    static constexpr int tickHz = 20;

    /** The first paint, and ten of the view's ticks after it: the memory is first read on the tenth. */
    bool settle()
    {
        return pumpUntil ([&] { return ! window.paints.empty(); }, 30000) && pumpTicks (10, tickHz);
    }
};

// On screen, every paint of the window counted: at rest nothing is repainted, the header and the grid included;
// under the tuner with no signal neither it nor the view beneath repaints while the meters move and the shown
// block is switched from outside. The window system may ask for one whole paint of its own; a part that
// repaints on its ticks, even once a second, makes more.
TEST (MainView, OnScreenRepaintsNothingAtRestAndNothingBeneathTheTuner)
{
    testing_support::RigFonts fonts;
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ShownAndSettled screen;
    ASSERT_TRUE (screen.settle());
    auto& app = screen.app;
    auto& view = screen.view;
    auto& window = screen.window;
    // The usage box follows the process's memory, which may grow at rest (the most under the sanitizers): the
    // figure is held where it stands, and the box is read on its ticks as ever but finds nothing new to paint.
    int memoryReads = 0;
    // The counter is raised by the header's reads and cleared again below, so it shows that the
    // ticks were really running during the quiet stretch.
    ui::HeaderBarProbe { testing_support::headerOf (view) }.holdMemoryReading (memoryReads);
    // A few ticks for repaints still due from before, so they do not fall into the counted
    // stretch.
    ASSERT_TRUE (pumpTicks (3, screen.tickHz));
    // Accepts no paint at all, or one whose area is the whole window. A single paint of a smaller
    // area fails, since that comes from some part repainting itself.
    const auto quiet = [&] {
        return window.paints.empty() || (window.paints.size() == 1 && window.paints[0] == window.getLocalBounds());
    };

    window.paints.clear();
    memoryReads = 0;
    ASSERT_TRUE (pumpTicks (40, screen.tickHz));
    // Forty ticks hold four readings; three are asked for, which leaves room for where the count
    // stood at the start. Without this check a view that had stopped ticking would pass as quiet.
    EXPECT_GE (memoryReads, 3) << "the memory is read every tenth tick";
    EXPECT_TRUE (quiet()) << "at rest: " << window.paintsText();

    app.processor.parts().tuner.setOpen (true);
    ASSERT_TRUE (pumpUntil ([&] { return testing_support::tunerOverlayOf (view).isVisible(); }, 30000));
    ASSERT_TRUE (pumpTicks (6, screen.tickHz));
    window.paints.clear();
    auto& shown = *app.processor.parts().rig.blockAt ({ 0, 0, 0 });
    // The block being switched has to be the one on the panel. Only then would the switching
    // repaint something if the view beneath were not held still.
    ASSERT_TRUE (testing_support::showsBlockPage (testing_support::blockPanelOf (view), shown));
    tv::MetersProbe { app.processor.parts().meters }.level().fill (-12.0f); // falls from there on every reading
    for (int i = 0; i < 6; ++i)
    {
        // Each switch gets four ticks, 200 ms, in which the view could react. Six switches bring
        // the block back to the state it started in.
        shown.setLiveOn (! shown.isOn());
        ASSERT_TRUE (pumpTicks (4, screen.tickHz));
    }
    EXPECT_TRUE (quiet()) << "under the tuner: " << window.paintsText();

    app.processor.parts().tuner.setOpen (false);
    ASSERT_TRUE (pumpUntil ([&] { return ! testing_support::tunerOverlayOf (view).isVisible(); }, 30000));
}

// A paint that reaches only part of a meter, a header box or the grid (a window uncovered in part, a neighbour's
// repaint) leaves the rest of it as it was: the next tick repaints it whole, though its reading has not changed
// since that paint.
TEST (MainView, OnScreenAPartlyPaintedPartIsRepaintedWhole)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ShownAndSettled screen;
    ASSERT_TRUE (screen.settle());
    auto& app = screen.app;
    auto& view = screen.view;
    auto& window = screen.window;

    tv::MetersProbe meters { app.processor.parts().meters };
    auto& block = *app.processor.parts().rig.blockAt ({ 0, 0, 0 });
    // One part of the view, the area to watch in that part's own coordinates, and a way to change
    // its reading. The attempt number goes into the change so that a repeated try sets a value not
    // used before.
    struct Case
    {
        const char* what;
        juce::Component& part;
        juce::Rectangle<int> area;
        std::function<void (int attempt)> change; // to something new at each attempt
    };
    // The hold goes to -12, -14, -16 and on, the load to 0.50, 0.52, 0.54, and the grid's block
    // flips between on and off. Each try therefore gives the part something new to paint.
    const Case cases[] = {
        // The hold line stands for three seconds: nothing else moves the meter meanwhile.
        { "a meter", testing_support::outputStripOf (view), testing_support::meterRegionOf (testing_support::outputStripOf (view)),
          [&] (int attempt) { meters.hold().fill (-12.0f - 2.0f * (float) attempt); } },
        { "the usage box", testing_support::headerOf (view), testing_support::headerPainted (testing_support::headerOf (view)).usageBox(), [&] (int attempt) { meters.processLoad() = 0.5f + 0.02f * (float) attempt; } },
        { "the grid", testing_support::gridOf (view), testing_support::gridOf (view).getLocalBounds(), [&] (int) { block.setLiveOn (! block.isOn()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The change and a paint of its top half before any tick sees the change. The paint goes out at once
        // unless the display has not yet taken the last one: then the tick may come first, and it is tried again.
        bool paintedAtOnce = false;
        for (int attempt = 0; attempt < 20 && ! paintedAtOnce; ++attempt)
        {
            // Lets about two ticks pass, so that paints left from the last attempt are out of the
            // way before the list is cleared.
            pumpFor (100);
            window.paints.clear();
            c.change (attempt);
            // The change has been made but no tick has seen it. This paint shows the new reading
            // in the upper half and leaves the old one below, which is the state the part must
            // recover from.
            c.part.repaint (c.area.withHeight (c.area.getHeight() / 2));
            // Asks the window to paint now, without returning to the message loop, where a tick
            // could get in first. An empty list afterwards means that the paint was put off, and
            // the loop tries again.
            window.getPeer()->performAnyPendingRepaintsNow();
            paintedAtOnce = ! window.paints.empty();
        }
        ASSERT_TRUE (paintedAtOnce);
        // Takes the half paint off the list, so that what is found next was painted after it.
        window.paints.clear();
        // Paints are recorded in the window's coordinates, so the part's area is converted. One
        // single paint has to contain all of it; two halves painted one after the other would not
        // do.
        const auto whole = window.getLocalArea (&c.part, c.area);
        EXPECT_TRUE (pumpUntil ([&] {
            return std::any_of (window.paints.begin(), window.paints.end(), [&] (auto clip) { return clip.contains (whole); });
        }, 10000)) << whole.toString() << ", " << window.paintsText();
    }
}
