#include "rig/model/Block.h"
#include "rig/model/BlockRegistry.h"
#include "services/settings/AppSettings.h"
#include "services/files/DamagedFiles.h"
#include "tests/ui/browser/BrowserFolders.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/browser/BrowserProbe.h"
#include "tests/ui/browser/BrowserReading.h"
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RigFonts.h"
#include "ui/browser/Browser.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testing_support::BrowserFolders;
using testing_support::emptyListNoteOf;
using testing_support::searchBoxOf;

juce::StringArray namesOf (ui::Browser& browser)
{
    return testing_support::rowNamesOf (browser);
}

juce::StringArray names (std::initializer_list<juce::String> texts)
{
    juce::StringArray list;
    for (const auto& t : texts)
        list.add (t);
    return list;
}

/** Typed into the search box, with the files of the folder scans it asked for. */
void searchFor (ui::Browser& browser, const juce::String& text)
{
    testing_support::typeIntoSearch (browser, text);
    ui::BrowserProbe { browser }.showScannedFiles();
}

void showCategory (ui::Browser& browser, rig::Category category)
{
    browser.showCategory (category);
    ui::BrowserProbe { browser }.showScannedFiles();
}

/** A left-button event on the component at (x, y). */
juce::MouseEvent leftClickOn (juce::Component& component, int x, int y)
{
    return testing_support::mouseEventOn (component, { (float) x, (float) y }, juce::ModifierKeys::leftButtonModifier);
}

void pressAt (ui::Browser& browser, int x, int y)
{
    browser.mouseDown (leftClickOn (browser, x, y));
}

/** A browser of the editor's size that hands a clicked row to `onPick`, unless the test reads the row: then
    what a click hands on is kept for the test. */
struct Sized : ui::Browser
{
    explicit Sized (PickCallback onPick = {})
        : ui::Browser (services::appSettings(), [this] (const Item& item) {
              if (reading)
                  read = item;
              else if (pass)
                  pass (item);
          }),
          pass (std::move (onPick))
    {
        setSize (292, 354);
        ui::BrowserProbe { *this }.showScannedFiles();
    }

    /** What a click on the row hands on; none for a row only to read. */
    std::optional<Item> itemAt (int row)
    {
        reading = true;
        read.reset();
        listBoxItemClicked (row, leftClickOn (testing_support::rowListOf (*this), 20, 30));
        reading = false;
        return read;
    }

    PickCallback pass;
    bool reading = false;
    std::optional<Item> read;
};

/** What a click on the row of that name hands on; none without such a row or for a row only to read. */
std::optional<ui::Browser::Item> rowNamed (Sized& browser, const juce::String& name)
{
    const int row = testing_support::rowIndexOf (browser, name);
    return row >= 0 ? browser.itemAt (row) : std::nullopt;
}

/** The title of a category as the column shows it. */
juce::String titleOf (rig::Category category)
{
    return ui::tr (rig::categoryName (category));
}

TEST (Browser, NewBrowserListsTheEmptyCaptureBlockThenTheAmpCapturesInNaturalOrder)
{
    BrowserFolders folders;
    folders.capture ("Amp 10.nam", "amp");
    folders.capture ("Amp 2.nam", "amp");
    folders.capture ("Combos/Deluxe.nam", "amp_cab");
    folders.capture ("Fuzz.nam", "pedal");
    folders.captures.getChildFile ("notes.txt").replaceWithText ("not a capture");

    Sized browser;
    EXPECT_EQ (browser.shownCategory(), rig::Category::namAmplifiers);
    EXPECT_EQ (namesOf (browser), names ({ ui::tr ("Bloco NAM (vazio)"), "Amp 2", "Amp 10", "Deluxe" }));
    EXPECT_EQ (browser.itemAt (0)->typeId, "nam");
    EXPECT_TRUE (browser.itemAt (0)->file.isEmpty());
    EXPECT_EQ (rowNamed (browser, "Deluxe").value().detail, "Combos");
    EXPECT_EQ (rowNamed (browser, "Amp 2").value().detail, "");
    EXPECT_EQ (rowNamed (browser, "Amp 2").value().file, folders.captures.getChildFile ("Amp 2.nam").getFullPathName());
    EXPECT_FALSE (emptyListNoteOf (browser).isVisible());

    // The pedal sits among the drive types, sorted with them, as a capture.
    showCategory (browser, rig::Category::overdrive);
    const auto fuzz = rowNamed (browser, "Fuzz");
    ASSERT_TRUE (fuzz.has_value());
    EXPECT_EQ (fuzz->typeId, "nam");
    EXPECT_EQ (fuzz->detail, ui::tr ("captura NAM"));
    const auto rows = namesOf (browser);
    EXPECT_GT (rows.size(), 1);
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_LE (rows[i - 1].compareNatural (rows[i], false), 0) << rows[i];
    for (int i = 0; i < rows.size(); ++i)
    {
        const auto item = browser.itemAt (i);
        ASSERT_TRUE (item.has_value()) << rows[i];
        if (item->file.isEmpty())
        {
            EXPECT_EQ (rig::BlockRegistry::find (item->typeId)->category, rig::Category::overdrive);
        }
    }
}

TEST (Browser, StoredCaptureKindsOverrideWhatTheFileSays)
{
    struct Case
    {
        const char* name;
        const char* stored; // the "namKinds" setting, with PATH standing for the capture's full path
        bool underOverdrive;
        bool unreadable; // kept beside the settings file, and the player told
    };
    const Case cases[] = {
        { "an amp stored as a pedal", "{\"PATH\": 3}", true, false },
        { "a pedal stored as an amp", "{\"PATH\": 1}", false, false },
        { "another file stored", "{\"/elsewhere/x.nam\": 3}", false, false },
        { "a setting that is not an object", "[3]", false, true },
        { "a setting that is not JSON", "pedal!", false, true },
    };
    const auto keptAs = services::appSettings().getFile().getSiblingFile ("namKinds.json.damaged");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BrowserFolders folders;
        const bool storedAsAmp = juce::String (c.stored).contains (": 1");
        const auto file = folders.capture ("Plexi.nam", storedAsAmp ? "pedal" : "amp");
        auto stored = juce::String (c.stored).replace ("PATH", file.getFullPathName());
        services::appSettings().setValue (services::settingKeys::namKinds, stored);

        Sized browser;
        const bool listedAsAmp = rowNamed (browser, "Plexi").has_value();
        showCategory (browser, rig::Category::overdrive);
        const bool listedAsPedal = rowNamed (browser, "Plexi").has_value();
        EXPECT_EQ (listedAsPedal, c.underOverdrive);
        EXPECT_NE (listedAsAmp, listedAsPedal);
        EXPECT_EQ (keptAs.existsAsFile(), c.unreadable);
        EXPECT_EQ (services::takeSetAsideNote().portuguese().isNotEmpty(), c.unreadable);
        keptAs.deleteFile();
    }
}

TEST (Browser, SearchListsEveryCategoryOrSaysNothingWasFound)
{
    BrowserFolders folders;
    folders.capture ("Fuzz Face.nam", "pedal");
    folders.capture ("Clean Twin.nam", "amp");
    folders.irs.getChildFile ("Fuzzy Room.wav").replaceWithText ("");
    testing_support::RigFonts fonts;
    Sized browser;
    // While a search lists every category, no category is chosen in the column and the folder strip is gone.
    const auto chosenInColumn = [&browser] {
        const testing_support::Painting painting (292, 354, [&] (juce::Graphics& g) { browser.paint (g); });
        for (const auto& fill : painting.fills)
            if (fill.type.isColour() && fill.outline.getBounds().getX() == 4.0f && fill.outline.getBounds().getWidth() == 118.0f)
                return true;
        return false;
    };
    const auto stripShown = [&browser] {
        const testing_support::Picture picture (292, 354, [&] (juce::Graphics& g) { browser.paint (g); });
        return picture.textIn ({ 127, 328, 165, 26 }).contains (testing_support::drawn (ui::tr ("Atualizar")));
    };

    searchFor (browser, "   ");
    EXPECT_TRUE (chosenInColumn());
    EXPECT_EQ (namesOf (browser), names ({ ui::tr ("Bloco NAM (vazio)"), "Clean Twin" }));
    EXPECT_TRUE (stripShown());

    searchFor (browser, "fUzZ");
    EXPECT_FALSE (chosenInColumn());
    EXPECT_FALSE (stripShown());
    EXPECT_EQ (rowNamed (browser, "Fuzz Face").value().detail, titleOf (rig::Category::overdrive));
    EXPECT_EQ (rowNamed (browser, "Fuzzy Room").value().detail, titleOf (rig::Category::impulseResponse));
    EXPECT_FALSE (rowNamed (browser, "Clean Twin").has_value());
    EXPECT_FALSE (emptyListNoteOf (browser).isVisible());

    searchFor (browser, "Bloco");
    EXPECT_FALSE (rowNamed (browser, ui::tr ("Bloco NAM (vazio)")).has_value());

    searchFor (browser, "no such thing at all");
    EXPECT_EQ (browser.getNumRows(), 0);
    EXPECT_TRUE (emptyListNoteOf (browser).isVisible());
    EXPECT_EQ (emptyListNoteOf (browser).getText(), ui::tr ("Nada encontrado."));

    // A category click empties the search and lists that category.
    const auto reverb = testing_support::categoryPlaceOf (browser, titleOf (rig::Category::reverb));
    pressAt (browser, reverb.x, reverb.y);
    EXPECT_EQ (browser.shownCategory(), rig::Category::reverb);
    EXPECT_TRUE (searchBoxOf (browser).getText().isEmpty());
    EXPECT_TRUE (chosenInColumn());
    EXPECT_GT (browser.getNumRows(), 0);
}

TEST (Browser, EmptyFolderShowsItsMessageAndItsPathUnderHome)
{
    BrowserFolders folders;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto underHome = home.getChildFile ("Music/Empty captures " + juce::String ((juce::int64) getpid()));
    ASSERT_TRUE (underHome.createDirectory());
    services::appSettings().setValue (services::settingKeys::namFolder, underHome.getFullPathName());

    testing_support::RigFonts fonts;
    Sized browser;
    EXPECT_EQ (namesOf (browser), names ({ ui::tr ("Bloco NAM (vazio)") }));
    EXPECT_TRUE (emptyListNoteOf (browser).isVisible());
    const juce::String hint = "Nenhum arquivo nesta pasta. Use \"Pasta\".";
    EXPECT_EQ (emptyListNoteOf (browser).getText(), ui::tr (hint));
    // It names the folder button by the text the button shows, in every language.
    const auto language = ui::currentLanguage();
    for (const auto shown : { ui::Language::portuguese, ui::Language::english, ui::Language::spanish })
    {
        ui::setLanguage (shown);
        EXPECT_TRUE (ui::tr (hint).contains ("\"" + ui::tr ("Pasta") + "\"")) << ui::tr (hint);
    }
    ui::setLanguage (language);
    EXPECT_EQ (emptyListNoteOf (browser).getY(), 79);
    // The folder strip: its line along the top, "Atualizar" at its right end and "Pasta" before it.
    const testing_support::Picture picture (292, 354, [&] (juce::Graphics& g) { browser.paint (g); });
    bool line = false;
    for (const auto& fill : picture.fills)
        line = line || fill.outline.getBounds() == juce::Rectangle<float> (127.0f, 354.0f - 26.0f, 292.0f - 128.0f, 1.0f);
    EXPECT_TRUE (line);
    EXPECT_EQ (picture.textIn ({ 292 - 9 - 56, 354 - 26, 56, 26 }), testing_support::drawn (ui::tr ("Atualizar")));
    EXPECT_EQ (picture.textIn ({ 292 - 9 - 56 - 4 - 40, 354 - 26, 40, 26 }), testing_support::drawn (ui::tr ("Pasta")));
    EXPECT_EQ (ui::BrowserProbe { browser }.folderLabel(), "~/Music/Empty captures " + juce::String ((juce::int64) getpid()));

    // A folder that is gone falls back to the user folder's "Capturas" without touching the setting.
    underHome.deleteRecursively();
    EXPECT_EQ (ui::BrowserProbe { browser }.folderFor (rig::Category::namAmplifiers).getFileName(), "Capturas");
    EXPECT_EQ (services::appSettings().getValue (services::settingKeys::namFolder), underHome.getFullPathName());

    // A click in the strip outside its two buttons does nothing.
    const auto before = namesOf (browser);
    pressAt (browser, 140, 354 - 13);
    EXPECT_FALSE (ui::BrowserProbe { browser }.isChoosingFolder());
    EXPECT_EQ (namesOf (browser), before);
}

TEST (Browser, ChosenFolderOrTheFolderOfAChosenFileBecomesTheCategorysFolder)
{
    BrowserFolders folders;
    const auto other = folders.root.getChildFile ("More IRs");
    other.getChildFile ("Greenback.wav").create();
    other.getChildFile ("Greenback.WAV.txt").create();
    Sized browser;
    showCategory (browser, rig::Category::impulseResponse);

    ui::BrowserProbe { browser }.folderChosen (rig::Category::impulseResponse, juce::File());
    ui::BrowserProbe { browser }.folderChosen (rig::Category::impulseResponse, other.getChildFile ("Absent"));
    EXPECT_EQ (services::appSettings().getValue (services::settingKeys::irFolder), folders.irs.getFullPathName());

    // The chooser lists the folder's files, so the player may pick one of them to mean its folder.
    ui::BrowserProbe { browser }.folderChosen (rig::Category::impulseResponse, other.getChildFile ("Greenback.wav"));
    EXPECT_EQ (services::appSettings().getValue (services::settingKeys::irFolder), other.getFullPathName());
    ui::BrowserProbe { browser }.folderChosen (rig::Category::impulseResponse, folders.irs);
    ui::BrowserProbe { browser }.folderChosen (rig::Category::impulseResponse, other);
    ui::BrowserProbe { browser }.showScannedFiles();
    EXPECT_EQ (services::appSettings().getValue (services::settingKeys::irFolder), other.getFullPathName());
    EXPECT_EQ (services::appSettings().getValue (services::settingKeys::namFolder), folders.captures.getFullPathName());
    EXPECT_EQ (namesOf (browser), names ({ ui::tr ("Bloco IR (vazio)"), "Greenback" }));
}

TEST (Browser, CategoryColumnFollowsTheLanguage)
{
    const auto before = ui::currentLanguage();
    testing_support::RigFonts fonts;
    // The column's titles as painted, a title too wide for the column cut short with an ellipsis.
    const auto expectTitles = [] (ui::Browser& browser, const juce::StringArray& titles) {
        const auto shown = testing_support::categoryTitlesOf (browser);
        ASSERT_EQ (shown.size(), titles.size());
        for (int i = 0; i < titles.size(); ++i)
            EXPECT_TRUE (testing_support::showsText (shown[i], testing_support::drawn (titles[i]))) << shown[i] << " for " << titles[i];
    };
    ui::setLanguage (ui::Language::english);
    {
        Sized browser;
        expectTitles (browser, { "Amplifiers", "Cabinets", "Compressor", "Delay", "Equalization", "Impulse Response", "Modulation",
                                 "NAM Amplifiers", "Overdrive", "Pitch", "Reverb", "Utilities" });
    }
    ui::setLanguage (ui::Language::portuguese);
    {
        Sized browser;
        juce::StringArray inTheirOrder;
        for (int c = 0; c < 12; ++c)
            inTheirOrder.add (titleOf ((rig::Category) c));
        inTheirOrder.sortNatural();
        expectTitles (browser, inTheirOrder);
    }
    ui::setLanguage (before);
}

TEST (Browser, MarkedRowIsHighlighted)
{
    BrowserFolders folders;
    const auto plexi = folders.capture ("Plexi.nam", "amp");
    Sized browser;
    const auto highlight = juce::Colour (0xff24262d);
    const auto highlightedRow = [&] (int row) {
        const testing_support::Painting painting (156, 26, [&] (juce::Graphics& g) { browser.paintListBoxItem (row, g, 156, 26, true); });
        return painting.image.getPixelAt (4, 13) == highlight;
    };
    const auto highlighted = [&] (const juce::String& name) { return highlightedRow (testing_support::rowIndexOf (browser, name)); };

    struct Case
    {
        const char* name;
        juce::String typeId, file;
        int typeValue;
        bool emptyRow, fileRow;
    };
    const Case cases[] = {
        { "nothing selected", {}, {}, -1, false, false },
        { "an empty capture block", "nam", {}, -1, true, false },
        { "a capture with that file in other letter case", "nam", plexi.getFullPathName().toUpperCase(), -1, false, true },
        { "a capture with another file", "nam", "/elsewhere/Plexi.nam", -1, false, false },
        { "another type", "ir", {}, -1, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        browser.setMarks ({ c.typeId, c.file, c.typeValue });
        EXPECT_EQ (highlighted (ui::tr ("Bloco NAM (vazio)")), c.emptyRow);
        EXPECT_EQ (highlighted ("Plexi"), c.fileRow);
    }

    // A type's one row is lit whatever model the block is set to.
    showCategory (browser, rig::Category::delay);
    const int tape = testing_support::rowIndexOf (browser, ui::tr ("Tape Delay"));
    ASSERT_GE (tape, 0);
    browser.setMarks ({ "dly_tape", {}, 2 });
    EXPECT_TRUE (highlightedRow (tape));
    browser.setMarks ({ "dly_digital", {}, -1 });
    EXPECT_FALSE (highlightedRow (tape));

    // A model row matches only its own model (no catalogue type lists its models yet, so the rows are made here).
    browser.setMarks ({ "amp_x", {}, 2 });
    EXPECT_TRUE (ui::BrowserProbe { browser }.isMarked ({ "amp_x", {}, "Lead", {}, 2 }));
    EXPECT_FALSE (ui::BrowserProbe { browser }.isMarked ({ "amp_x", {}, "Clean", {}, 0 }));
    EXPECT_TRUE (ui::BrowserProbe { browser }.isMarked ({ "amp_x", {}, "Amp X", {}, -1 }));
}

TEST (Browser, ClickedRowGoesToThePickCallback)
{
    BrowserFolders folders;
    folders.capture ("Plexi.nam", "amp");
    ui::Browser withoutCallback (services::appSettings());
    withoutCallback.setSize (292, 354);
    ui::BrowserProbe { withoutCallback }.showScannedFiles();
    withoutCallback.listBoxItemClicked (1, leftClickOn (testing_support::rowListOf (withoutCallback), 20, 30)); // nothing to call
    std::vector<ui::Browser::Item> picked;
    Sized browser ([&] (const ui::Browser::Item& item) { picked.push_back (item); });
    const auto click = leftClickOn (testing_support::rowListOf (browser), 20, 30);
    for (const int row : { 1, -1, 2 })
        browser.listBoxItemClicked (row, click);
    ASSERT_EQ (picked.size(), 1u);
    EXPECT_EQ (picked[0].name, "Plexi");

    // The owner's answer may list other rows (placing a block shows its category): the row clicked is what it got.
    ui::Browser* relisted = nullptr;
    Sized owner ([&] (const ui::Browser::Item& item) {
        relisted->showCategory (rig::Category::reverb);
        picked.push_back (item);
    });
    relisted = &owner;
    owner.listBoxItemClicked (1, leftClickOn (testing_support::rowListOf (owner), 20, 30));
    ASSERT_EQ (picked.size(), 2u);
    EXPECT_EQ (picked[1].name, "Plexi");
    EXPECT_EQ (picked[1].typeId, "nam");
}
// Folders hold what a player's disk can: a link to the whole disk, a loop, a FIFO where a capture should be,
// names that are not UTF-8, more files than a list can show. The scans stay inside, end, and say what they left out.
TEST (Browser, ScansStayInsideTheFolderAndPassOverLoopsAndFifos)
{
    BrowserFolders folders;
    folders.capture ("Plexi.nam", "amp");
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (folders.captures.getChildFile ("disk"), true));
    ASSERT_TRUE (folders.captures.getChildFile ("Loop").createDirectory());
    ASSERT_TRUE (folders.captures.createSymbolicLink (folders.captures.getChildFile ("Loop/again"), true));
    ASSERT_EQ (::mkfifo (folders.captures.getChildFile ("Waiting.nam").getFullPathName().toRawUTF8(), 0600), 0);

    Sized browser;
    EXPECT_EQ (namesOf (browser), names ({ ui::tr ("Bloco NAM (vazio)"), "Plexi" }));
}

TEST (Browser, ACutListKeepsTheFirstByNameAndTheLoadedFileAndSaysSo)
{
    BrowserFolders folders;
    const int count = ui::Browser::maxFilesPerFolder + 5;
    for (int i = count - 1; i >= 0; --i)
        folders.irs.getChildFile ("r" + juce::String (i).paddedLeft ('0', 4) + ".wav").create();
    const auto loaded = folders.irs.getChildFile ("r" + juce::String (count - 1) + ".wav");

    std::vector<ui::Browser::Item> picked;
    Sized browser ([&] (const ui::Browser::Item& item) { picked.push_back (item); });
    browser.setMarks ({ "ir", loaded.getFullPathName(), -1 });
    showCategory (browser, rig::Category::impulseResponse);

    const auto rows = namesOf (browser);
    ASSERT_EQ (rows.size(), 1 + ui::Browser::maxFilesPerFolder + 1 + 1);
    EXPECT_EQ (rows[1], "r0000");
    EXPECT_EQ (rows[ui::Browser::maxFilesPerFolder], "r" + juce::String (ui::Browser::maxFilesPerFolder - 1).paddedLeft ('0', 4));
    EXPECT_EQ (rows[ui::Browser::maxFilesPerFolder + 1], loaded.getFileNameWithoutExtension());
    EXPECT_EQ (rows[rows.size() - 1], ui::tr ("Lista cortada: os primeiros arquivos por nome e o carregado."));

    // The note is only to read.
    browser.listBoxItemClicked (rows.size() - 1, leftClickOn (testing_support::rowListOf (browser), 20, 30));
    EXPECT_TRUE (picked.empty());
}

TEST (Browser, FilesWhoseNamesAreNotUtf8AreCountedNotHidden)
{
    BrowserFolders folders;
    folders.irs.getChildFile ("Room.wav").create();
    const auto unnamed = folders.irs.getFullPathName().toStdString() + "/\xff\xfe.wav";
    const int fd = ::open (unnamed.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE (fd, 0);
    ::close (fd);

    Sized browser;
    showCategory (browser, rig::Category::impulseResponse);
    const auto note = ui::tr ("Arquivos com nome fora do padrao UTF-8 ignorados:") + " 1";
    EXPECT_EQ (namesOf (browser), names ({ ui::tr ("Bloco IR (vazio)"), "Room", note }));

    // With no other file, the empty folder's message stands below the note, not over it. "Atualizar" reads the
    // folder again.
    folders.irs.getChildFile ("Room.wav").deleteFile();
    pressAt (browser, 292 - 9 - 28, 354 - 13);
    ui::BrowserProbe { browser }.showScannedFiles();
    EXPECT_EQ (namesOf (browser), names ({ ui::tr ("Bloco IR (vazio)"), note }));
    const auto& message = emptyListNoteOf (browser);
    const auto& list = testing_support::rowListOf (browser);
    EXPECT_TRUE (message.isVisible());
    EXPECT_GE (message.getY(), list.getY() + 2 * list.getRowHeight());
}
} // namespace

namespace
{
// A click on "Atualizar", or on a category, leaves the keyboard focus where it was instead of moving it into the
// search box, so a key pressed next still reaches what the player was using.
TEST (Browser, OnScreenAClickOnRefreshLeavesTheKeyboardFocusWhereItWas)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    BrowserFolders folders;
    struct Beside : juce::Component
    {
        Beside()
        {
            elsewhere.setWantsKeyboardFocus (true);
            addAndMakeVisible (browser);
            addAndMakeVisible (elsewhere);
        }
        void resized() override
        {
            browser.setBounds (0, 0, 292, 354);
            elsewhere.setBounds (300, 0, 80, 30);
        }
        Sized browser;
        juce::TextButton elsewhere { "x" };
    } beside;
    testing_support::OnScreen window (beside, 400, 354);
    beside.elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (testcat::pumpUntil ([&] { return beside.elsewhere.hasKeyboardFocus (false); }, 60000));

    window.click ({ 292 - 9 - 28, 354 - 13 }); // "Atualizar", at the folder strip's right end
    EXPECT_TRUE (beside.elsewhere.hasKeyboardFocus (false)) << "after \"Atualizar\"";
    window.click ({ 40, 354 - 26 - 200 });
    EXPECT_TRUE (beside.elsewhere.hasKeyboardFocus (false)) << "after a category";
}
} // namespace

namespace
{
/** `frames` frames of a decaying tone as JUCE's writer of `format` writes them at 48 kHz in 16 bits. */
juce::MemoryBlock responseWrittenBy (juce::AudioFormat&& format, int frames)
{
    juce::AudioBuffer<float> response (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            response.setSample (ch, i, 0.5f * std::sin (0.0576f * (float) i) * std::exp (-0.001f * (float) i));
    juce::MemoryBlock file;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (file, false), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (response, 0, frames);
    }
    return file;
}
} // namespace

// Every file the response block reads is listed and picked: a folder of FLAC and Ogg responses shows each of
// them, and the one clicked loads into the block the browser places.
TEST (Browser, ListsFlacAndOggResponsesAndAClickedOneLoads)
{
    BrowserFolders folders;
    const auto flac = responseWrittenBy (juce::FlacAudioFormat(), 4800);
    const auto ogg = responseWrittenBy (juce::OggVorbisAudioFormat(), 4800);
    ASSERT_TRUE (folders.irs.getChildFile ("Greenback.flac").replaceWithData (flac.getData(), flac.getSize()));
    ASSERT_TRUE (folders.irs.getChildFile ("Room.ogg").replaceWithData (ogg.getData(), ogg.getSize()));
    folders.irs.getChildFile ("notes.txt").replaceWithText ("not a response");
    std::vector<ui::Browser::Item> picked;
    Sized browser ([&] (const ui::Browser::Item& item) { picked.push_back (item); });
    showCategory (browser, rig::Category::impulseResponse);
    const auto listed = namesOf (browser);
    EXPECT_TRUE (listed.contains ("Greenback")) << listed.joinIntoString (", ").toStdString();
    EXPECT_TRUE (listed.contains ("Room")) << listed.joinIntoString (", ").toStdString();
    EXPECT_FALSE (listed.contains ("notes"));

    for (const juce::String name : { "Greenback", "Room" })
    {
        SCOPED_TRACE (name);
        picked.clear();
        const int row = testing_support::rowIndexOf (browser, name);
        ASSERT_GE (row, 0);
        browser.listBoxItemClicked (row, leftClickOn (testing_support::rowListOf (browser), 20, 30));
        ASSERT_EQ (picked.size(), 1u);
        EXPECT_EQ (picked[0].typeId, "ir");
        const auto block = rig::BlockRegistry::find (picked[0].typeId)->create();
        EXPECT_EQ (block->loadFile (juce::File (picked[0].file)).portuguese(), "");
    }
}

// Files of one stem and several kinds are told apart by their kind, in the folder's list and in a search; a stem of
// one kind, and files of one kind in folders of their own, keep their plain names.
TEST (Browser, FilesSharingAStemShowTheirKind)
{
    BrowserFolders folders;
    for (const char* name : { "room.wav", "room.flac", "room.OGG", "hall.wav", "a/plate.wav", "b/plate.wav" })
    {
        const auto file = folders.irs.getChildFile (name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.create());
    }
    std::vector<ui::Browser::Item> picked;
    Sized browser ([&] (const ui::Browser::Item& item) { picked.push_back (item); });
    showCategory (browser, rig::Category::impulseResponse);
    const auto dot = ui::separatorDot();
    EXPECT_EQ (namesOf (browser), names ({ ui::tr ("Bloco IR (vazio)"), "hall", "plate", "plate", "room" + dot + "FLAC", "room" + dot + "Ogg",
                                           "room" + dot + "WAV" }));

    ASSERT_TRUE (testing_support::clickRow (browser, "room" + dot + "Ogg"));
    ASSERT_EQ (picked.size(), 1u);
    EXPECT_EQ (picked[0].file, folders.irs.getChildFile ("room.OGG").getFullPathName());

    testing_support::typeIntoSearch (browser, "room");
    ui::BrowserProbe { browser }.showScannedFiles();
    const auto found = namesOf (browser);
    for (const auto& kind : { "FLAC", "Ogg", "WAV" })
        EXPECT_TRUE (found.contains ("room" + dot + kind)) << found.joinIntoString (", ");
    EXPECT_FALSE (found.contains ("room")) << found.joinIntoString (", ");
}
