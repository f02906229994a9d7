#pragma once

#include "app/EditorHost.h"
#include "rig/model/Rig.h"
#include "ui/panel/BlockPanel.h"
#include "ui/browser/Browser.h"
#include "ui/look/Colours.h"
#include "ui/stage/GigViewOverlay.h"
#include "ui/ViewParts.h"
#include "ui/grid/GridView.h"
#include "ui/widgets/IconButton.h"
#include "ui/main/LevelStrip.h"
#include "ui/overlays/MidiOverlay.h"
#include "ui/overlays/TunerOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ui
{
/**
    The main editing screen: the header (logo, preset box with its menu, save, tuner, MIDI, stage view and
    options keys, audio status, tempo with TAP, processing and memory bars), the level strips beside the grid,
    the browser and the block panel below. It keeps the grid's selection, the block panel and the browser in
    step, places picked blocks, and saves and opens presets and block files. Everything lasting lives in the
    processor and the settings: the editor rebuilds the view after a language change. Message thread.
*/
class MainView : public juce::Component,
                 private juce::ChangeListener,
                 private juce::Timer
{
public:
    /** The audio status in the header: a light, the interface's name and its rate, buffer and latency. */
    class StatusButton : public juce::Button
    {
    public:
        StatusButton();
        ~StatusButton() override;

        juce::String title;
        juce::String detail;
        juce::Colour ledColour { colours::green };

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    /** The view of the processor's parts, with the audio status and the audio menus of what the host lends.
        The processor itself only goes on to the grid, the block panel and the stage view. */
    explicit MainView (BrevoxProcessor& processor, tv::EditorHost host = {});
    ~MainView() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==================================================================================================
    // Header

    /** Refills the status button from the audio session; repaints it only when something changed. */
    void updateStatus();
    /** One usage bar: label, track and fill coloured by the value, and its text. */
    static void paintUsageBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float value,
                               const juce::String& valueText);
    /** A usage bar's text: the value in whole percent, "130%" for 1.3. */
    static juce::String usageText (float value);
    /** The status detail of an open interface: "48 kHz · 128 · ~9 ms" (a decimal comma except in English). */
    static juce::String deviceDetail (double sampleRate, int bufferSize, double latencyMs);
    /** The preset code shown in the box: the current file's place in the preset list, "--" when not there. */
    juce::String currentPresetCode() const;
    /** The scene whose name the box shows: the "snapshot" value rounded and held to 0..5. */
    int shownScene() const;

    //==================================================================================================
    // Preset menu, options menu, saving and opening

    void showPresetMenu();
    /** The preset menu over the list it will show. */
    juce::PopupMenu buildPresetMenu (const juce::Array<juce::File>& shown) const;
    /** A preset menu result; a preset item indexes the list the menu showed, not today's. */
    void presetMenuResult (int result, const juce::Array<juce::File>& shown);
    /** Starts over with the starter rig, no preset file and scene A. */
    void newPreset();

    void showOptionsMenu();
    juce::PopupMenu buildOptionsMenu() const;
    void optionsMenuResult (int result);

    /** The save key: in place when the rig came from a file, else the name dialog. */
    void save();
    void savePresetAs();
    /** The name dialog's answer: 1 saves under the typed name (asking before replacing a preset), 0 cancels. */
    void saveDialogFinished (int result);
    /** The question's text before a preset file of that legal name is replaced. */
    static juce::String overwriteQuestion (const juce::String& legalName);
    /** The question before replacing a preset file: 1 replaces it, anything else keeps it. */
    void overwriteAnswered (int result, const juce::File& file);
    void saveAs (const juce::File& file);
    void openPreset();
    /** The open chooser's answer: an existing file is loaded, anything else ignored. */
    void presetChosen (const juce::File& file);

    //==================================================================================================
    // Selection, browser picks and block files

    void selectDefaultBlock();
    void onCellSelected (rig::Cell cell);
    /** Puts the picked block into the selected or the first free main-lane cell and selects it. */
    void pick (const Browser::Item& item);
    /** Opens the file chooser for the block with that uid. */
    void loadFileInto (int uid);
    /** The block file chooser's answer for the block with that uid. */
    void blockFileChosen (int uid, const juce::File& file);

    //==================================================================================================
    std::function<void()> onOpenAudioSetup;
    const ViewParts parts;
    const tv::EditorHost host;
    juce::Image logo;
    Browser browser;
    GridView grid;
    BlockPanel blockPanel;
    LevelStrip inputStrip;
    LevelStrip outputStrip;
    juce::TextButton saveButton;
    IconButton tunerButton;
    IconButton midiButton;
    IconButton gigButton;
    IconButton optionsButton;
    StatusButton statusButton;
    juce::TextButton tapButton;
    juce::TextButton hostTempoButton;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> saveDialog;
    int lastPresetCounter = -1;
    TunerOverlay tunerOverlay;
    MidiOverlay midiOverlay;
    GigViewOverlay gigView;

    juce::Rectangle<int> headerArea, presetBox, prevZone, nextZone, tempoBox, usageBox, logoArea;
    int dividerX1 = 0, dividerX2 = 0, dividerX3 = 0;
    float memFraction = 0.0f;
    double memMiB = 0.0;
    int tickCount = 0;

    /** Whether an opaque overlay (stage view, tuner, MIDI screen) covers the view now. */
    bool isCovered() const;
    /** The 20 Hz tick: follows a new preset, the header keys' states and the overlay flags, and repaints the
        header's parts and the grid where what they show changed; while covered, only the flags. */
    void refresh();

private:
    /** What the header's changing parts show, reduced to what changes their pixels. */
    struct HeaderLook
    {
        juce::String presetCode, presetName, sceneName;
        juce::uint8 beatLightAlpha = 0;
        juce::String bpm;
        juce::String cpuText, memText;
        int cpuFillHalfPixels = 0, memFillHalfPixels = 0;

        bool presetEquals (const HeaderLook& other) const;
        bool tempoEquals (const HeaderLook& other) const;
        bool usageEquals (const HeaderLook& other) const;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void visibilityChanged() override;
    /** Stops the refresh of the children an overlay hides (and restarts it when they show again). */
    void followCover();
    /** Repaints the header's parts whose look differs from what was last drawn, and the grid's. */
    void refreshHeader();
    HeaderLook headerLook() const;
    /** The beat light's core alpha: full at each beat, falling to its resting glow within a quarter beat. */
    float beatLightAlpha() const;
    void layoutHeader();
    void paintPresetBox (juce::Graphics& g, const HeaderLook& look);
    void paintTempoBox (juce::Graphics& g, const HeaderLook& look);

    HeaderLook drawnHeader;
    bool childrenRefreshing = true;
    /** False once the owner hid the view; a view never shown (as in a test) refreshes as if shown. */
    bool shownByOwner = true;
    void readMemory();
    /** Shows the overlays the processor's flags ask for: the tuner above the stage view, the MIDI screen above both. */
    void followOverlayFlags();
    /** Has each open overlay take again the picture of what it covers, after what lies beneath changed. */
    void pictureWhatOverlaysCover();
    void showMidiScreen();


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
} // namespace ui
