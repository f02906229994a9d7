#pragma once

#include "rig/model/BlockType.h"
#include "ui/browser/BrowserMarks.h"
#include "ui/browser/FolderScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui
{
/**
    The library panel under the grid: a column of the twelve block categories, a search box and the rows of the
    chosen category (catalogue types, one row per model where a type offers several, the capture files of the
    capture folder and the impulse responses of the IR folder), with the folder strip at the bottom. A click on
    a row hands it to the pick callback the owner constructs the browser with. The owner shows a category and
    sets the marks; everything else is the browser's own. Folder scans run on a thread of their own: `rebuild` asks for them and shows the last
    listing each folder had; a scan that finds something new shows itself when it is done. Message thread.
*/
class Browser : public juce::Component,
                public juce::ListBoxModel
{
public:
    /** One row of the list. */
    struct Item
    {
        juce::String typeId;  // the catalogue type to create
        juce::String file;    // full path of the file to load; empty for none
        juce::String name;    // the text shown
        juce::String detail;  // secondary text
        int typeValue = -1;   // the model choice to select; -1 for none
    };

    /** A folder lists no more than this many files, the first by name, and the loaded one. */
    static constexpr int maxFilesPerFolder = FolderScanner::maxFiles;

    /** Told about a clicked row that places something. */
    using PickCallback = std::function<void (const Item&)>;

    /** A browser on the settings file that keeps its folders and the capture kinds the player chose, handing a
        clicked row to `onPick` (a browser without one only lists). */
    explicit Browser (juce::PropertiesFile& settings, PickCallback onPick = {});
    ~Browser() override;

    /** Lists that category, emptying the search: the category shown follows the block chosen. */
    void showCategory (rig::Category shown);
    rig::Category shownCategory() const { return category; }
    /** Highlights the rows of the block chosen (or none, for empty marks). */
    void setMarks (const BrowserMarks& shown);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    /** The row's name, which a screen reader says. */
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

private:
    friend struct BrowserProbe; // the tests wait for the scans, answer the folder chooser and read the whole folder text and the marks of model rows through it

    /** Recomputes the rows from the category and the search text, then lays out and repaints; the folders the
        rows come from are scanned again. */
    void rebuild();
    /** Waits for the folder scans asked for (at most `timeoutMs`) and shows what they found: for a caller
        that needs the files listed now. */
    void showScannedFiles (int timeoutMs = 10000);
    /** Appends the rows of one category. */
    void itemsFor (rig::Category category, juce::Array<Item>& into) const;
    /** The capture folder for category 1, the IR folder for every other one; the default one is created. */
    juce::File folderFor (rig::Category category) const;
    /** Opens the folder chooser for the current category. */
    void chooseFolder();
    /** The chooser's result for a launch in `launchedFor`: a directory, or the directory holding a chosen file,
        becomes that category's folder. */
    void folderChosen (rig::Category launchedFor, const juce::File& chosen);
    /** The strip's folder text: the current category's folder with the home folder written "~". */
    juce::String folderLabel() const;
    /** Whether a row stands for the block the marks describe. */
    bool isMarked (const Item& item) const;

    /** The rows from what the scans have found so far, scanning the folders again or not. */
    void showRows (bool rescan);
    /** The rows of one folder's files that `keep` lets through, and the loaded file when the listing was cut. */
    template <typename Keep, typename MakeRow>
    void addFileRows (FolderScanner::Kind kind, const juce::File& folder, juce::Array<Item>& into, Keep&& keep, MakeRow&& makeRow) const;
    /** What the listings of the current category's folder did not list, one row each, at the end. */
    void addListingNotes();

    juce::PropertiesFile& settings;
    const PickCallback onPick;
    std::vector<rig::Category> categories;
    rig::Category category = rig::Category::namAmplifiers;
    juce::Array<Item> items;
    BrowserMarks marks;
    bool searching = false;
    juce::ListBox list;
    juce::TextEditor search;
    juce::Label message;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Rectangle<int> stripArea;
    juce::Rectangle<int> folderButton;
    juce::Rectangle<int> refreshButton;
    bool rescanFolders = true;
    std::unique_ptr<FolderScanner> scanner = std::make_unique<FolderScanner> ([this] { showRows (false); });

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Browser)
};
} // namespace ui
