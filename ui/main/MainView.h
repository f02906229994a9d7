#pragma once

#include "app/EditorHost.h"
#include "app/processor/ProcessorParts.h"
#include "platform/TickTimer.h"
#include "rig/model/Rig.h"
#include "ui/panel/BlockPanel.h"
#include "ui/browser/Browser.h"
#include "ui/stage/GigViewOverlay.h"
#include "ui/grid/GridView.h"
#include "ui/main/HeaderBar.h"
#include "ui/main/PresetActions.h"
#include "ui/main/LevelStrip.h"
#include "ui/overlays/MidiOverlay.h"
#include "ui/overlays/TunerOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class BrevoxProcessor;

namespace ui
{
/**
    The main editing screen: the header above, the level strips beside the grid, the browser and the block panel
    below, and the overlays over them all. It wires the parts together: keeps the grid's selection, the block
    panel and the browser in step, places picked blocks, opens block files, answers the options menu and shows
    the overlays the processor's flags ask for. Everything lasting lives in the processor and the settings: the
    editor rebuilds the view after a language change. Message thread.
*/
class MainView : public juce::Component,
                 private juce::ChangeListener,
                 private platform::TickTimer
{
public:
    /** Item ids of the options menu; a language is `firstLanguage` + its place in `Language`. */
    enum OptionsItem
    {
        audioSetupItem = 1,
        advancedAudioItem = 2,
        midiItem = 3,
        presetFolderItem = 4,
        firstLanguage = 10
    };

    /** The view of the processor's parts (`BrevoxProcessor::parts`), with the audio status and the audio menus of
        what the host lends. Each child is handed only the parts it shows or steers (its own parts, as `HeaderParts`,
        `PanelParts` and `GigViewParts`, or the parts themselves); the processor itself goes no further. */
    explicit MainView (BrevoxProcessor& processor, tv::EditorHost host = {});
    ~MainView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** What the status key and the options menu's first item open: the audio setup screen. */
    void setOpenAudioSetup (std::function<void()> open);

private:
    friend struct MainViewProbe; // the tests reach the preset actions, the options menu and the tick, and read the cover and the presets followed, through it

    void openAudioSetup();

    void showOptionsMenu();
    juce::PopupMenu buildOptionsMenu() const;
    void optionsMenuResult (int result);

    void selectDefaultBlock();
    void onCellSelected (rig::Cell cell);
    /** Puts the picked block into the selected or the first free main-lane cell and selects it. */
    void pick (const Browser::Item& item);
    /** Opens the file chooser for the block with that uid. */
    void loadFileInto (int uid);
    /** The block file chooser's answer for the block with that uid. */
    void blockFileChosen (int uid, const juce::File& file);
    /** Marks the browser's rows of the selected block as it stands (`marksOf`). */
    void followMarks();

    /** Whether an opaque overlay (stage view, tuner, MIDI screen) covers the view now. */
    bool isCovered() const;
    /** The 20 Hz tick: follows a new preset, the header keys' states and the overlay flags, and repaints the
        header's parts and the grid where what they show changed; while covered, only the flags. */
    void refresh();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void visibilityChanged() override;
    /** Stops the refresh of the children an overlay hides (and restarts it when they show again). */
    void followCover();
    /** Repaints the header's parts whose look differs from what was last drawn, and the grid's. */
    void refreshHeader();
    /** Shows the overlays the processor's flags ask for: the tuner above the stage view, the MIDI screen above both. */
    void followOverlayFlags();
    /** Has each open overlay take again the picture of what it covers, after what lies beneath changed. */
    void pictureWhatOverlaysCover();
    void showMidiScreen();

    const tv::ProcessorParts parts;
    const tv::EditorHost host;
    std::function<void()> onOpenAudioSetup;
    Browser browser;
    GridView grid;
    BlockPanel blockPanel;
    LevelStrip inputStrip;
    LevelStrip outputStrip;
    HeaderBar header;
    PresetActions presetActions;
    std::unique_ptr<juce::FileChooser> blockFileChooser;
    TunerOverlay tunerOverlay;
    MidiOverlay midiOverlay;
    GigViewOverlay gigView;
    int lastPresetCounter = -1;
    bool childrenRefreshing = true;
    /** False once the owner hid the view; a view never shown (as in a test) refreshes as if shown. */
    bool shownByOwner = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
} // namespace ui
