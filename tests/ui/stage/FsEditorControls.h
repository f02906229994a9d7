#pragma once

#include "tests/ui/stage/GigViewHarness.h"
#include "tests/ui/support/ChildById.h"
#include "ui/stage/FsEditorDialog.h"

namespace testing_support
{
/** The footswitch editor's controls, found by their component IDs as a player finds them by what they are, and
    what its rows paint. */
struct FsEditorControls
{
    ui::FsEditorDialog& dialog;

    /** The rows' pitch and height in the scrolled list. */
    static constexpr int rowStep = 62, rowHeight = 54;

    template <typename Control>
    Control& child (const juce::String& id) const { return childById<Control> (dialog, id, "the footswitch editor"); }
    /** A control of the scrolled list: a row's key or the add button under the rows. */
    juce::TextButton& listButton (const juce::String& id) const
    {
        return childById<juce::TextButton> (list(), id, "the footswitch editor's list");
    }

    juce::TextEditor& nameEditor() const { return child<juce::TextEditor> ("name"); }
    juce::TextButton& holdButton() const { return child<juce::TextButton> ("hold"); }
    juce::TextButton& clearButton() const { return child<juce::TextButton> ("clear"); }
    juce::Viewport& rowsView() const { return child<juce::Viewport> ("rows"); }
    juce::Component& list() const { return *rowsView().getViewedComponent(); }
    juce::TextButton& addButton() const { return listButton ("add"); }
    juce::TextButton& offButton (int row) const { return listButton ("off." + juce::String (row)); }
    juce::TextButton& onButton (int row) const { return listButton ("on." + juce::String (row)); }
    juce::TextButton& removeButton (int row) const { return listButton ("remove." + juce::String (row)); }

    /** How many function rows the list shows. */
    int rowCount() const
    {
        int rows = 0;
        while (list().findChildWithID ("remove." + juce::String (rows)) != nullptr)
            ++rows;
        return rows;
    }

    /** The dialog's title, as drawn in the title face at its size, without blanks. */
    juce::String title() const
    {
        const Picture picture (dialog.getWidth(), dialog.getHeight(), [this] (juce::Graphics& g) { dialog.paint (g); });
        juce::String text;
        for (const auto& glyph : picture.glyphs)
            if (glyph.font.getTypefaceName() == "TV Title" && glyph.font.getHeight() > 20.0f) // the captions use the face smaller
                text += juce::String::charToString (glyph.character);
        return text;
    }

    /** What the list paints. */
    Picture paintList() const
    {
        return { list().getWidth(), list().getHeight(), [this] (juce::Graphics& g) { list().paint (g); } };
    }

    /** The texts row `row` paints: its block and what it does, without blanks. */
    juce::String rowText (int row) const { return paintList().textIn ({ 0, row * rowStep, list().getWidth(), rowHeight }); }
};
} // namespace testing_support
