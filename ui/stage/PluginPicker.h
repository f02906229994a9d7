#pragma once

#include "rig/model/Report.h"

#include "platform/TickTimer.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace services
{
class ExternalFx;
}

namespace ui
{
/**
    The dialog in which the player chooses an installed effect for one of the four external slots: the
    plug-ins the host knows, narrowed by maker chips and a search, with each one's family and format; it
    starts and follows the host's scan and loads the chosen plug-in, reporting a failure in an alert. While
    a scan refreshes the list ten times a second the chosen row stays chosen (by the plug-in's identity);
    only a new search or chip goes back to the first row. It covers the stage view whole. Its children carry the
    component IDs "search", "plugins" (the list), "close", "rescan", "place" and "chip.<i>" (the maker chips from
    0, "Todos" first). Message thread.
*/
class PluginPicker : public juce::Component,
                     public juce::ListBoxModel,
                     public platform::TickTimer
{
public:
    explicit PluginPicker (services::ExternalFx& host);
    ~PluginPicker() override;

    /** Prepares and shows the picker for slot `slot` (0..3). */
    void open (int slot);
    /** Stops following the scan and hides. */
    void close();

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override;
    /** The plug-in's name, which the list's row gives to a screen reader. */
    juce::String getNameForRow (int row) override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    /** Follows a running scan; stops at the first tick that finds none. */
    void timerCallback() override;

private:
    /** Re-reads the host's plug-ins and the maker chips, keeping the chosen row. */
    void refresh();
    /** Rebuilds the rows from the search and the chip; `toFirstRow` chooses the first row, else the row of the
        plug-in chosen before stays chosen when it is still shown. */
    void applyFilter (bool toFirstRow);
    /** Loads the chosen plug-in into the slot and closes; a failure shows an alert. */
    void place();
    /** The alert text for a plug-in that could not be loaded. */
    static juce::String failureMessage (const rig::Report& error);
    /** The line under the title: the slot and the plug-in it follows. */
    juce::String slotLine() const;
    /** The makers of the chips, most plug-ins first: the empty text ("Todos") and up to four names. */
    static juce::StringArray chipMakers (const juce::Array<juce::PluginDescription>& plugins);

    int slot = 0;
    juce::Array<juce::PluginDescription> available, shown;
    juce::String makerFilter;
    juce::ListBox pluginList;
    juce::TextEditor searchEditor;
    juce::OwnedArray<juce::TextButton> makerChips;
    juce::TextButton closeButton, rescanButton, placeButton;
    juce::Rectangle<int> panelArea, chipsArea, listArea;
    services::ExternalFx& host;
    /** The identity of the plug-in the player has chosen, which a refresh keeps chosen. */
    juce::String chosenIdentity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPicker)
};
} // namespace ui
