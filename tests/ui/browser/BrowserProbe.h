#pragma once

#include "ui/browser/Browser.h"

namespace ui
{
/** Waits for the library panel's folder scans, which run on a thread of their own; answers the folder chooser,
    a window of the desktop's that no test can click; and reads the folder the strip names, which the strip shows
    cut to the room beside its two buttons; and tells whether a model's row would be lit. */
struct BrowserProbe
{
    Browser& browser;

    /** Waits for the folder scans asked for and shows what they found. */
    void showScannedFiles() { browser.showScannedFiles(); }
    /** The folder a category lists. */
    juce::File folderFor (rig::Category category) const { return browser.folderFor (category); }
    /** Answers the folder chooser launched in `launchedFor` with `chosen`. */
    void folderChosen (rig::Category launchedFor, const juce::File& chosen) { browser.folderChosen (launchedFor, chosen); }
    /** The strip's folder text. */
    juce::String folderLabel() const { return browser.folderLabel(); }
    bool isChoosingFolder() const { return browser.chooser != nullptr; }
    /** Whether a row stands for the block the marks describe: for the rows of a type's models, which no
        catalogue type lists yet. */
    bool isMarked (const Browser::Item& item) const { return browser.isMarked (item); }
};
} // namespace ui
