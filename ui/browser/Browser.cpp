/*
 * Lists the blocks, models and files of one category, or of all categories when the search box
 * holds text, and hands the clicked row to a callback. A change of category, query or folder ends
 * in showRows(), which fills `items` from the block registry and the folder scanner, sorts them,
 * sets the message and lays everything out again. The category column and the folder strip are
 * painted rather than built from components, so mouseDown() has to use the same geometry as
 * paint() and resized(). The selected block's marks decide which row is lit, and keep a loaded
 * file in a listing that was cut short.
 */
#include "ui/browser/Browser.h"

#include "rig/blocks/capture/NamKind.h"
#include "rig/model/BlockRegistry.h"
#include "services/settings/AppSettings.h"
#include "services/settings/CaptureKinds.h"
#include "services/files/UserRoot.h"
#include "ui/look/CategoryStyle.h"
#include "ui/look/Colours.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/text/Translation.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace ui
{
namespace
{
// Shared by paint() and mouseDown(): each category takes 22 pixels, 21 for the row and one for the
// gap beneath it.
constexpr int categoryTop = 50;
constexpr int categoryPitch = 22;

bool isFileCategory (rig::Category c) { return c == rig::Category::namAmplifiers || c == rig::Category::impulseResponse; }

/** The files a file category lists. */
FolderScanner::Kind filesOf (rig::Category c)
{
    // Every category but the amplifiers gives responses, so callers check isFileCategory() first.
    return c == rig::Category::namAmplifiers ? FolderScanner::captures : FolderScanner::responses;
}

/** Sorts the rows from `first` on by name, numbers by value, ignoring case; the rows before stay. */
void sortItems (juce::Array<Browser::Item>& rows, int first)
{
    // The limit keeps the start iterator inside the array, even when `first` lies past its end.
    first = juce::jlimit (0, rows.size(), first);
    // The natural order puts "Amp 2" before "Amp 10", and the stable sort leaves rows of equal
    // name in the order they were added.
    std::stable_sort (rows.begin() + first, rows.end(), [] (const Browser::Item& a, const Browser::Item& b) {
        return a.name.compareNatural (b.name, false) < 0;
    });
}

juce::String categoryTitle (rig::Category c) { return tr (rig::categoryName (c)); }

/** What a file's name says it holds, as players call it: "WAV", "FLAC", "Ogg". */
juce::String kindOf (const juce::File& file)
{
    const auto extension = file.getFileExtension().substring (1);
    return extension.equalsIgnoreCase ("ogg") ? juce::String ("Ogg") : extension.toUpperCase();
}

/** Adds its kind to the name of each file row from `first` on whose name another file row of another kind shares
    ("room.wav" and "room.flac" are "room · WAV" and "room · FLAC"), so that no two rows read alike. */
void tellKindsApart (juce::Array<Browser::Item>& rows, int first)
{
    // All kinds are gathered before the first name changes, because the names are the keys. Two
    // "room.wav" from different folders count as one kind and keep their names.
    std::map<juce::String, std::set<juce::String>> kindsOfName;
    for (int i = first; i < rows.size(); ++i)
        if (const auto& row = rows.getReference (i); row.file.isNotEmpty())
            kindsOfName[row.name].insert (kindOf (juce::File (row.file)));
    for (int i = first; i < rows.size(); ++i)
        if (auto& row = rows.getReference (i); row.file.isNotEmpty() && kindsOfName[row.name].size() > 1)
            row.name << separatorDot() << kindOf (juce::File (row.file));
}

/** Whether two paths of one file name reach one file: a file chosen through another way to its folder (a link, a
    desktop's chooser that gives the folder's real path) is the one its row lists. Asked only of a row whose file
    has the name of the marked one. */
bool isOneFile (const juce::String& row, const juce::String& marked)
{
    // Comparing names costs no disk access, so the file system is asked only about files that
    // could be the same.
    if (juce::File (row).getFileName() != juce::File (marked).getFileName())
        return false;
    std::error_code failed;
    // This overload reports a failure in `failed` instead of throwing and returns false, so a path
    // that can't be reached counts as a different file.
    return std::filesystem::equivalent (row.toStdString(), marked.toStdString(), failed);
}

/** The folder a file sits in, relative to the scanned folder; empty for the folder itself. */
juce::String relativeFolder (const juce::File& file, const juce::File& folder)
{
    const auto parent = file.getParentDirectory();
    return parent == folder ? juce::String() : parent.getRelativePathFrom (folder);
}
} // namespace

Browser::Browser (juce::PropertiesFile& settingsFile, PickCallback pickCallback)
    : settings (settingsFile), onPick (std::move (pickCallback))
{
    // A click on what the browser paints itself (a category, "Atualizar", "Pasta") leaves the keyboard focus
    // where it was: JUCE would hand it to the first child that takes it, the search box.
    setMouseClickGrabsKeyboardFocus (false);
    for (int c = 0; c < 12; ++c)
        categories.push_back ((rig::Category) c);
    // Sorted by the translated title, not by the enum's value. The position in this vector is also
    // the row number that paint() and mouseDown() use.
    std::stable_sort (categories.begin(), categories.end(), [] (rig::Category a, rig::Category b) {
        return categoryTitle (a).compareNatural (categoryTitle (b), false) < 0;
    });

    search.setColour (juce::TextEditor::backgroundColourId, colours::background);
    search.setColour (juce::TextEditor::outlineColourId, colours::line);
    search.setColour (juce::TextEditor::focusedOutlineColourId, colours::faint);
    search.setColour (juce::TextEditor::textColourId, colours::text);
    search.setFont (juce::Font (11.5f, juce::Font::plain));
    search.setIndents (9, 7);
    search.setTextToShowWhenEmpty (tr ("Buscar em tudo..."), colours::faint);
    search.setComponentID ("search.library");
    search.onTextChange = [this] { rebuild(); };
    addAndMakeVisible (search);

    list.setComponentID ("list.library");
    list.setModel (this);
    list.setRowHeight (26);
    list.setColour (juce::ListBox::backgroundColourId, colours::panel);
    addAndMakeVisible (list);

    message.setComponentID ("note.library");
    message.setColour (juce::Label::textColourId, colours::faint);
    message.setFont (juce::Font (11.0f, juce::Font::plain));
    message.setJustificationType (juce::Justification::topLeft);
    // The message lies over the list, so clicks must pass through it to the rows.
    message.setInterceptsMouseClicks (false, false);
    addChildComponent (message);

    // Comes last because it fills the list and lays out the children set up above.
    showCategory (rig::Category::namAmplifiers);
}

void Browser::showCategory (rig::Category shown)
{
    category = shown;
    // The query must go before the rebuild, which would otherwise list search results instead of
    // the category.
    if (search.getText().isNotEmpty())
        search.clear();
    rebuild();
}

void Browser::setMarks (const BrowserMarks& shown)
{
    if (marks == shown)
        return;
    marks = shown;
    // Whether a row is lit is worked out in paintListBoxItem(), so the rows themselves are kept.
    list.repaint();
}

Browser::~Browser()
{
    // The list is a member and still exists after this body has run, so it must let go of its
    // model first.
    list.setModel (nullptr);
}

juce::File Browser::folderFor (rig::Category c) const
{
    const bool captures = c == rig::Category::namAmplifiers;
    const auto stored = settings.getValue (captures ? services::settingKeys::namFolder : services::settingKeys::irFolder);
    // The path is checked for being absolute before a File is made from it, as JUCE's File expects
    // a full path. If the folder is gone, the fallback is used and the stored setting stays
    // untouched.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);
    const auto fallback = services::userRoot().getChildFile (captures ? "Capturas" : "IRs");
    // Created on demand so that the scanner and the folder dialog have a real folder to open; even
    // this const method can thus write to the disk.
    fallback.createDirectory();
    return fallback;
}

void Browser::itemsFor (rig::Category c, juce::Array<Item>& into) const
{
    // `into` may already hold rows; only those added from here on are compared by kind at the end.
    const int firstRow = into.size();
    for (const auto& type : rig::BlockRegistry::all())
    {
        // A type with a file wildcard is represented by its files, added further down, and by the
        // empty block's row from showRows().
        if (type.category != c || type.fileWildcard.isNotEmpty())
            continue;
        // A type whose first parameter is "type" gets one row per choice, with the choice's index
        // as its value: three models give the values 0, 1 and 2. Other types get one row with -1,
        // meaning no particular model.
        if (! type.params.empty() && type.params.front().id == "type" && ! type.params.front().choices.isEmpty())
        {
            const auto& models = type.params.front().choices;
            for (int i = 0; i < models.size(); ++i)
                into.add ({ type.id, {}, tr (models[i]), {}, i });
        }
        else
        {
            into.add ({ type.id, {}, tr (type.name), tr (type.description), -1 });
        }
    }

    if (c == rig::Category::namAmplifiers || c == rig::Category::overdrive)
    {
        // Named outright rather than passing `c`: for overdrive, folderFor() would return the
        // responses' folder.
        const auto folder = folderFor (rig::Category::namAmplifiers);
        const auto kinds = services::captureKinds::stored (settings);
        const auto* chosen = kinds.getDynamicObject();
        const bool wantPedals = c == rig::Category::overdrive;
        addFileRows (FolderScanner::captures, folder, into, [&] (const ScannedFile& scanned) {
            const auto path = scanned.file.getFullPathName();
            // A kind stored in the settings for this path goes before the one the scan found.
            const int kind = chosen != nullptr && chosen->hasProperty (path) ? (int) chosen->getProperty (path) : scanned.captureKind;
            // One folder serves two categories: captures of the pedal kind go to overdrive, all
            // others to the amplifiers, so none is listed in both.
            return (kind == (int) rig::NamKind::pedal) == wantPedals;
        }, [&] (const juce::File& file) {
            return Item { rig::captureTypeId, file.getFullPathName(), file.getFileNameWithoutExtension(),
                          wantPedals ? tr ("captura NAM") : relativeFolder (file, folder), -1 };
        });
    }
    else if (c == rig::Category::impulseResponse)
    {
        const auto folder = folderFor (c);
        addFileRows (FolderScanner::responses, folder, into, [] (const ScannedFile&) { return true; }, [&] (const juce::File& file) {
            return Item { rig::responseTypeId, file.getFullPathName(), file.getFileNameWithoutExtension(), relativeFolder (file, folder), -1 };
        });
    }
    tellKindsApart (into, firstRow);
}

template <typename Keep, typename MakeRow>
void Browser::addFileRows (FolderScanner::Kind kind, const juce::File& folder, juce::Array<Item>& into, Keep&& keep, MakeRow&& makeRow) const
{
    // `rescanFolders` is set by showRows() before it asks for rows.
    const auto listing = scanner->listing (kind, folder, rescanFolders);
    bool loadedListed = false;
    for (const auto& scanned : listing.files)
    {
        // Noted before the filter is asked: a loaded file that belongs to the other category
        // counts as listed and is not added again below.
        loadedListed = loadedListed || scanned.file.getFullPathName().equalsIgnoreCase (marks.file);
        if (keep (scanned))
            into.add (makeRow (scanned.file));
    }
    // A cut list still shows the file the selected block has loaded, wherever it falls by name.
    const juce::File loaded (juce::File::isAbsolutePath (marks.file) ? marks.file : juce::String());
    // The extra row must pass the same tests as a scanned one: inside the folder, of a readable
    // type and accepted by the filter. Its capture kind is read from the file itself, since the
    // cut listing has no entry for it. It lands at the end, and the caller's sort moves it to its
    // place.
    if (listing.cut && ! loadedListed && loaded.isAChildOf (folder)
        && FolderScanner::typeOf (kind).readsFile (loaded)
        && keep (ScannedFile { loaded, kind == FolderScanner::captures ? (int) rig::namKindFromFile (loaded) : 0 }))
        into.add (makeRow (loaded));
}

void Browser::addListingNotes()
{
    if (! isFileCategory (category))
        return;
    // No rescan is asked for here, because itemsFor() has just requested this listing for the same
    // rows.
    const auto listing = scanner->listing (filesOf (category), folderFor (category), false);
    // Rows without a type: nothing to pick, only something to read.
    if (listing.cut)
        items.add ({ {}, {}, tr ("Lista cortada: os primeiros arquivos por nome e o carregado."), {}, -1 });
    if (listing.unnamedFiles > 0)
        items.add ({ {}, {}, tr ("Arquivos com nome fora do padrao UTF-8 ignorados:") + " " + juce::String (listing.unnamedFiles), {}, -1 });
}

void Browser::showScannedFiles (int timeoutMs)
{
    // The wait is bounded: if the scan takes longer, the rows are built from what is there, and no
    // new rescan is requested.
    scanner->waitUntilIdle (timeoutMs);
    showRows (false);
}

void Browser::rebuild()
{
    showRows (true);
}

void Browser::showRows (bool rescan)
{
    // Must be set before the first itemsFor(), whose addFileRows() reads it.
    rescanFolders = rescan;
    items.clearQuick();
    const auto query = search.getText().trim();
    // Kept as a member because resized() and paint() depend on it: a search hides the folder strip
    // and lights no category.
    searching = query.isNotEmpty();
    juce::String text;

    if (searching)
    {
        juce::Array<Item> rows;
        for (const auto c : categories)
        {
            rows.clearQuick();
            itemsFor (c, rows);
            // The query is compared with the original detail, a block's description or a file's
            // folder, before the category's title takes its place.
            for (auto& row : rows)
                if (row.name.containsIgnoreCase (query) || row.detail.containsIgnoreCase (query))
                {
                    row.detail = categoryTitle (c);
                    items.add (row);
                }
        }
        // Sorted as a whole, so the hits of different categories are mixed by name.
        sortItems (items, 0);
        if (items.isEmpty())
            text = tr ("Nada encontrado.");
    }
    else
    {
        // The row for an empty block goes in first and stays on top, since `first` is taken after
        // it and the sort begins there.
        if (category == rig::Category::namAmplifiers)
            items.add ({ rig::captureTypeId, {}, tr ("Bloco NAM (vazio)"), {}, -1 });
        else if (category == rig::Category::impulseResponse)
            items.add ({ rig::responseTypeId, {}, tr ("Bloco IR (vazio)"), {}, -1 });
        const int first = items.size();
        itemsFor (category, items);
        sortItems (items, first);
        // A single row is the empty block's own, so no file was found. The notes must be added
        // after this test, or they would be counted as rows. `scanned` tells an empty folder from
        // one still being read.
        if (isFileCategory (category) && items.size() == 1)
            text = scanner->listing (filesOf (category), folderFor (category), false).scanned
                     ? tr ("Nenhum arquivo nesta pasta. Use \"Pasta\".")
                     : tr ("Lendo a pasta...");
        addListingNotes();
    }

    message.setText (text, juce::dontSendNotification);
    message.setVisible (text.isNotEmpty());
    list.updateContent();
    list.repaint();
    // The size has not changed, but the strip depends on category and search, and the message's
    // position on the number of rows.
    resized();
    repaint();
}

void Browser::chooseFolder()
{
    // The dialog runs asynchronously, and the player may switch category meanwhile; the folder
    // must be stored for the category that opened it.
    const auto launchedFor = category;
    const bool captures = launchedFor == rig::Category::namAmplifiers;
    const auto* type = rig::BlockRegistry::find (captures ? rig::captureTypeId : rig::responseTypeId);
    // Held in a member because the chooser must stay alive until its callback has run.
    chooser = std::make_unique<juce::FileChooser> (tr (captures ? "Pasta das capturas NAM" : "Pasta dos IRs de caixa"),
                                                   folderFor (launchedFor), type != nullptr ? type->fileWildcard : juce::String());
    // JUCE lists a folder's files only where files may be chosen: the player must see the captures to know
    // the folder, and a file chosen stands for the folder holding it.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                              | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<Browser> (this), launchedFor] (const juce::FileChooser& fc) {
                              if (auto* browser = safe.getComponent())
                                  browser->folderChosen (launchedFor, fc.getResult());
                          });
}

void Browser::folderChosen (rig::Category launchedFor, const juce::File& chosen)
{
    // A chosen file stands for its folder. A cancelled dialog gives an empty File, which ends
    // below with the setting unchanged.
    const auto result = chosen.existsAsFile() ? chosen.getParentDirectory() : chosen;
    if (result == juce::File() || ! result.isDirectory())
        return;
    settings.setValue (launchedFor == rig::Category::namAmplifiers ? services::settingKeys::namFolder : services::settingKeys::irFolder,
                       result.getFullPathName());
    settings.saveIfNeeded();
    rebuild();
}

void Browser::resized()
{
    // The limits keep sizes from going negative in a very small browser. At a width of 360 the
    // search box starts at 90 and is 260 wide, ending 10 before the right edge.
    const int w = getWidth(), h = getHeight();
    const int top = std::min (h, 44);
    const int searchInset = std::min (std::max (0, w - 20), 80);
    search.setBounds (10 + searchInset, 8, std::max (0, (w - 20) - searchInset), std::max (0, top - 16));

    // Emptied first: while the strip is hidden, paint() stops at an empty area and mouseDown()
    // finds no button to hit.
    stripArea = folderButton = refreshButton = {};
    const int below = std::max (0, h - 45);
    if (isFileCategory (category) && ! searching)
    {
        const int stripHeight = std::min (below, 26);
        stripArea = { 127, 45 + below - stripHeight, std::max (0, w - 128), stripHeight };
        // Cut from the right: at a width of 360 the span runs from 135 to 351, "Atualizar" takes
        // 295 to 351 and "Pasta" 251 to 291.
        auto span = juce::Rectangle<int> (135, stripArea.getY(), std::max (0, (w - 9) - 135), stripHeight);
        refreshButton = span.removeFromRight (56);
        span.removeFromRight (4);
        folderButton = span.removeFromRight (40);
    }

    // The 8 taken off leave 4 above and 4 below the list: at a height of 600 with the strip shown,
    // it runs from 49 to 570 and the strip starts at 574.
    list.setBounds (131, 49, std::max (0, w - 136), std::max (0, below - stripArea.getHeight() - 8));
    // Below the rows there are (the empty block's, the notes of a cut listing), never over them.
    message.setBounds (137, 49 + items.size() * list.getRowHeight() + (items.isEmpty() ? 2 : 4), std::max (0, w - 148), 80);
}

void Browser::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (colours::panel);

    g.setColour (colours::text);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (tr ("BIBLIOTECA"), juce::Rectangle<int> (12, 0, std::max (0, std::min (w - 24, 80)), std::min (h, 44)),
                juce::Justification::centredLeft, true);

    g.setColour (colours::line);
    g.fillRect (0, 44, w, 1);
    if (h >= 45)
        g.fillRect (126, 44, 1, h - 44);
    g.fillRect (w - 1, 0, 1, h);

    for (size_t i = 0; i < categories.size(); ++i)
    {
        const auto c = categories[i];
        const int y = categoryTop + categoryPitch * (int) i;
        // During a search no category is lit, because the rows come from all of them.
        const bool chosen = c == category && ! searching;
        const auto accent = categoryAccent ((int) c);
        if (chosen)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x29));
            g.fillRoundedRectangle (juce::Rectangle<float> (4.0f, (float) y, 118.0f, 21.0f), 5.0f);
        }
        g.setColour (chosen ? colours::towardsWhite (accent, 4, 5) : colours::text);
        g.setFont (juce::Font (11.0f, chosen ? juce::Font::bold : juce::Font::plain));
        g.drawText (categoryTitle (c), juce::Rectangle<int> (12, y, 102, 21), juce::Justification::centredLeft, true);
    }

    if (stripArea.isEmpty())
        return;
    g.setColour (colours::line);
    g.fillRect (stripArea.withHeight (1));
    g.setColour (colours::accent);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText (tr ("Atualizar"), refreshButton, juce::Justification::centredRight, true);
    if (! folderButton.isEmpty())
        g.drawText (tr ("Pasta"), folderButton, juce::Justification::centredRight, true);

    // The folder's path gets the space left of the buttons, with a gap of 6; its left edge is held
    // back so that the width can't turn negative.
    const int right = (folderButton.isEmpty() ? refreshButton.getX() : folderButton.getX()) - 6;
    const int left = std::min (stripArea.getX() + 8, right);
    g.setColour (colours::faint);
    g.setFont (juce::Font (10.5f, juce::Font::plain));
    g.drawText (folderLabel(), juce::Rectangle<int> (left, stripArea.getY(), std::max (0, right - left), stripArea.getHeight()),
                juce::Justification::centredLeft, true);
}

void Browser::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The span from 4 to 121 is the width of the painted highlight. The test against the top is
    // needed because integer division rounds towards zero: a click at 45 would otherwise count as
    // row 0.
    if (p.x >= 4 && p.x <= 121 && p.y >= categoryTop)
    {
        const int row = (p.y - categoryTop) / categoryPitch;
        // Leaves out the gap between rows: 94 is the first pixel of row 2, while 93 belongs to row
        // 1 by division but lies just below its 21 pixels.
        if (row < (int) categories.size() && p.y < categoryTop + 21 + categoryPitch * row)
        {
            showCategory (categories[(size_t) row]);
            return;
        }
    }
    if (refreshButton.contains (p))
        rebuild();
    else if (folderButton.contains (p))
        chooseFolder();
}

juce::String Browser::folderLabel() const
{
    const auto folder = folderFor (category);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A folder below the home directory is shortened to "~/" and the rest, which leaves more room
    // for the part that tells folders apart.
    return folder.isAChildOf (home) ? "~/" + folder.getRelativePathFrom (home) : folder.getFullPathName();
}

int Browser::getNumRows()
{
    return items.size();
}

juce::String Browser::getNameForRow (int row)
{
    return row >= 0 && row < items.size() ? items.getReference (row).name : juce::String();
}

bool Browser::isMarked (const Item& item) const
{
    // The plain comparison of paths comes first; the file system is asked only when it fails.
    if (item.file.isNotEmpty())
        return marks.file.isNotEmpty() && (item.file.equalsIgnoreCase (marks.file) || isOneFile (item.file, marks.file));
    // A block's row is lit only while the selected block has no file. A row without a model (-1)
    // matches any value, whereas a row for model 2 needs the marked value to be 2 as well.
    return marks.typeId.isNotEmpty() && item.typeId == marks.typeId && marks.file.isEmpty()
        && (item.typeValue < 0 || item.typeValue == marks.typeValue);
}

void Browser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // JUCE may ask for rows beyond the last one to fill the visible space, so the index has to be
    // checked.
    if (row < 0 || row >= items.size())
        return;
    const auto& item = items.getReference (row);
    const bool marked = isMarked (item);
    if (marked)
    {
        g.setColour (colours::rowLit);
        g.fillRoundedRectangle (juce::Rectangle<float> (2.0f, 1.0f, (float) width - 4.0f, (float) height - 2.0f), 5.0f);
    }

    const bool emptyBlock = item.file.isEmpty() && (item.typeId == rig::captureTypeId || item.typeId == rig::responseTypeId);
    const bool note = item.typeId.isEmpty();
    const auto nameColour = marked ? colours::towardsWhite (categoryAccent ((int) category), 10, 13)
                                   : (note ? colours::faint : (emptyBlock ? colours::dim : colours::text));
    const juce::Font nameFont (11.5f, marked ? juce::Font::bold : juce::Font::plain);
    const int room = std::max (width - 20, 0);
    // Rounded up with 8 to spare, which also separates name and detail; a long name gets all the
    // room and is shortened with an ellipsis.
    const int nameWidth = std::min ((int) std::ceil (nameFont.getStringWidthFloat (item.name)) + 8, room);
    g.setColour (nameColour);
    g.setFont (nameFont);
    g.drawText (item.name, juce::Rectangle<int> (10, 1, nameWidth, height - 2), juce::Justification::centredLeft, true);

    // Only file rows show their detail; a block's description is not drawn, though a search still
    // looks through it.
    if (item.file.isEmpty() || item.detail.isEmpty())
        return;
    const juce::Font detailFont (10.0f, juce::Font::plain);
    const int detailRoom = room - nameWidth;
    // A detail that doesn't fit is left out whole rather than cut.
    if (detailFont.getStringWidthFloat (item.detail) + 4.0f > (float) detailRoom)
        return;
    g.setColour (colours::faint);
    g.setFont (detailFont);
    g.drawText (item.detail, juce::Rectangle<int> (10 + nameWidth, 1, detailRoom, height - 2), juce::Justification::centredLeft, false);
}

void Browser::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Notes have no type and can't be picked.
    if (row < 0 || row >= items.size() || ! onPick || items.getReference (row).typeId.isEmpty())
        return;
    // A copy: placing the block shows its category, which lists the rows again under the callback.
    const auto picked = items[row];
    onPick (picked);
}
} // namespace ui
