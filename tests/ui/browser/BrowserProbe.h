#pragma once

#include "ui/browser/Browser.h"

namespace ui
{
/** Reads what the library panel lists and where, reaches the search box and the list a player uses, rebuilds the
    rows and waits for the folder scans, and answers the folder chooser. */
struct BrowserProbe
{
    Browser& browser;

    /** Recomputes the rows, scanning the folders again. */
    void rebuild() { browser.rebuild(); }
    /** Waits for the folder scans asked for and shows what they found. */
    void showScannedFiles() { browser.showScannedFiles(); }
    /** The folder a category lists. */
    juce::File folderFor (rig::Category category) const { return browser.folderFor (category); }
    /** Answers the folder chooser launched in `launchedFor` with `chosen`. */
    void folderChosen (rig::Category launchedFor, const juce::File& chosen) { browser.folderChosen (launchedFor, chosen); }
    /** The strip's folder text. */
    juce::String folderLabel() const { return browser.folderLabel(); }
    /** Whether a row stands for the block the marks describe. */
    bool isMarked (const Browser::Item& item) const { return browser.isMarked (item); }
    /** The categories in the order of their column. */
    const std::vector<rig::Category>& categoryOrder() const { return browser.categories; }
    const BrowserMarks& currentMarks() const { return browser.marks; }
    /** The rows listed now. */
    const juce::Array<Browser::Item>& rows() const { return browser.items; }
    /** Whether the rows are a search's, over every category. */
    bool isSearching() const { return browser.searching; }
    bool isChoosingFolder() const { return browser.chooser != nullptr; }
    juce::TextEditor& searchBox() { return browser.search; }
    juce::ListBox& rowList() { return browser.list; }
    /** The note shown when a list is empty. */
    const juce::Label& emptyListNote() const { return browser.message; }
    /** The folder strip and its two buttons; the strip is empty while it is hidden. */
    juce::Rectangle<int> folderStripArea() const { return browser.stripArea; }
    juce::Rectangle<int> folderButtonArea() const { return browser.folderButton; }
    juce::Rectangle<int> refreshButtonArea() const { return browser.refreshButton; }
};
} // namespace ui
