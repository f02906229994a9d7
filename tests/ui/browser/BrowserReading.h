#pragma once

#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/support/ChildById.h"
#include "tests/ui/support/MouseEvents.h"
#include "tests/ui/support/TextPicture.h"
#include "ui/browser/Browser.h"

#include <memory>

namespace testing_support
{
inline juce::TextEditor& searchBoxOf (const ui::Browser& browser) { return childById<juce::TextEditor> (browser, "search.library", "the library"); }
inline juce::ListBox& rowListOf (const ui::Browser& browser) { return childById<juce::ListBox> (browser, "list.library", "the library"); }
/** The note shown where a list is empty. */
inline juce::Label& emptyListNoteOf (const ui::Browser& browser) { return childById<juce::Label> (browser, "note.library", "the library"); }

/** Puts `text` in the search box as typing does, and lets the box tell the browser (a message it posts). */
inline void typeIntoSearch (ui::Browser& browser, const juce::String& text)
{
    searchBoxOf (browser).setText (text, true);
    auto told = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([told] { *told = true; }); // after the box's message
    testcat::pumpUntil ([told] { return *told; }, 60000);
}

/** The names of the rows listed, as a screen reader says them. */
inline juce::StringArray rowNamesOf (ui::Browser& browser)
{
    juce::StringArray names;
    for (int i = 0; i < browser.getNumRows(); ++i)
        names.add (browser.getNameForRow (i));
    return names;
}

/** The index of the row of that name; -1 when none. */
inline int rowIndexOf (ui::Browser& browser, const juce::String& name)
{
    return rowNamesOf (browser).indexOf (name);
}

/** The names of the rows painted lit as the chosen block's. */
inline juce::StringArray markedRowsOf (ui::Browser& browser)
{
    juce::StringArray marked;
    for (int row = 0; row < browser.getNumRows(); ++row)
    {
        const Painting painting (156, 26, [&] (juce::Graphics& g) { browser.paintListBoxItem (row, g, 156, 26, false); });
        if (painting.image.getPixelAt (4, 13) == juce::Colour (0xff24262d))
            marked.add (browser.getNameForRow (row));
    }
    return marked;
}

/** A click on the row of that name, as a player's; false when no row has that name. */
inline bool clickRow (ui::Browser& browser, const juce::String& name)
{
    const int row = rowIndexOf (browser, name);
    if (row < 0)
        return false;
    auto& list = rowListOf (browser);
    browser.listBoxItemClicked (row, mouseEventOn (list, list.getRowPosition (row, true).getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier));
    return true;
}

/** The category column's titles from top to bottom, as painted (without blanks); needs the program's faces. */
inline juce::StringArray categoryTitlesOf (ui::Browser& browser)
{
    const Picture picture (browser.getWidth(), browser.getHeight(), [&] (juce::Graphics& g) { browser.paint (g); });
    juce::StringArray titles;
    for (int i = 0; i < 12; ++i)
        titles.add (picture.textIn ({ 12, 50 + 22 * i, 102, 21 }));
    return titles;
}

/** Where a click chooses the category of that title, left of its text in the column; needs the program's faces. */
inline juce::Point<int> categoryPlaceOf (ui::Browser& browser, const juce::String& title)
{
    const auto titles = categoryTitlesOf (browser);
    int row = 0;
    while (row < titles.size() && ! showsText (titles[row], drawn (title)))
        ++row;
    return { 20, 50 + 22 * row + 10 };
}
} // namespace testing_support
