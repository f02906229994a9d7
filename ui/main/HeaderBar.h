#pragma once

#include "ui/look/Colours.h"
#include "platform/MemoryFigures.h"
#include "ui/main/HeaderParts.h"
#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace services
{
class AudioSession;
} // namespace services

namespace ui
{
/** The status detail of an open interface: "48 kHz · 128 · ~9 ms" (a decimal comma except in English). */
juce::String deviceDetail (double sampleRate, int bufferSize, double latencyMs);

/**
    The main view's header: the logo, the preset box (a step back, the preset menu, a step on), the save key,
    the tuner, MIDI, stage view and options keys, the audio status, the tempo with TAP (and the host-tempo key
    where a host lends a tempo), and the processing and memory bars. The keys that belong to the processor's
    parts act on them here; the rest are told to the owner. Painted whole once, then only the boxes whose look
    changed. Message thread.
*/
class HeaderBar : public juce::Component
{
public:
    /** The audio status: a light, the interface's name and its rate, buffer and latency. */
    class StatusButton : public juce::Button
    {
    public:
        StatusButton();
        ~StatusButton() override;

        /** Shows the texts and the light; repaints and returns true only when something changed. */
        bool show (const juce::String& title, const juce::String& detail, juce::Colour ledColour);

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        juce::String title;
        juce::String detail;
        juce::Colour ledColour { colours::green };
    };

    enum class Key
    {
        save,
        tuner,
        midi,
        stageView,
        options,
        status,
        tap,
        hostTempo
    };

    /** Where the painted parts stand, in the header's coordinates; a divider at 0 is not drawn. */
    struct Layout
    {
        juce::Rectangle<int> logo, presetBox, prevZone, nextZone, tempoBox, usageBox;
        int dividerX1 = 0, dividerX2 = 0, dividerX3 = 0;
    };

    /** What the header asks of its owner. */
    struct Callbacks
    {
        std::function<void (juce::Rectangle<int> screenArea)> presetMenu;
        std::function<void()> save;
        std::function<void()> midiScreen;
        std::function<void()> optionsMenu;
        std::function<void()> audioSetup;
    };

    /** The status key shows only with a session: a processor without the application has none. */
    HeaderBar (const HeaderParts& parts, services::AudioSession* session);
    ~HeaderBar() override;

    void setCallbacks (Callbacks callbacks);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::Button& key (Key which);

    /** Refills the status key from the audio session; repaints it only when something changed. */
    void updateStatus();
    /** Sets the keys' toggle states (and the host-tempo key's text) to what the parts say now. */
    void followKeys();
    /** A 20 Hz tick: every tenth reads the memory figures. */
    void tick();
    /** Repaints the boxes whose look differs from what was last drawn. */
    void repaintWhatChanged();

private:
    friend struct HeaderBarProbe; // the tests read and hold the memory reading, which follows the test process itself

    /** Opens the preset menu over the preset box, as a click on its middle does. */
    void showPresetMenu();
    /** One usage bar: label, track and fill coloured by the value, and its text. */
    static void paintUsageBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float value,
                               const juce::String& valueText);
    /** A usage bar's text: the value in whole percent, "130%" for 1.3. */
    static juce::String usageText (float value);

    /** What the changing parts show, reduced to what changes their pixels. */
    struct Look
    {
        juce::String presetCode, presetName, sceneName;
        /** The name of the preset waiting for its files, shown with a loading mark; empty when none waits. */
        juce::String waitingName;
        /** Whether the preset box was drawn whole with these texts; a box drawn in part is drawn again whole. */
        bool presetWhole = true;
        juce::uint8 beatLightAlpha = 0;
        juce::String bpm;
        juce::String cpuText, memText;
        int cpuFillHalfPixels = 0, memFillHalfPixels = 0;
        /** The load the CPU bar is drawn from; compared through the text and the fill it gives. */
        float cpuLoad = 0.0f;

        bool presetEquals (const Look& other) const;
        bool usageEquals (const Look& other) const;
    };

    Look currentLook() const;
    /** The preset code shown in the box: the place in the preset list of the preset waiting for its files, else of
        the current file; "--" when not there. */
    juce::String currentPresetCode() const;
    /** The scene whose name the box shows: the "snapshot" value rounded and held to 0..5. */
    int shownScene() const;
    /** The beat light's core alpha: full at each beat, falling to its resting glow within a quarter beat. */
    float beatLightAlpha() const;
    void paintPresetBox (juce::Graphics& g, const Look& look);
    void paintTempoBox (juce::Graphics& g, const Look& look);
    void readMemory();

    const HeaderParts parts;
    services::AudioSession* const session;
    Callbacks callbacks;
    juce::Image logo;
    juce::TextButton saveButton;
    IconButton tunerButton;
    IconButton midiButton;
    IconButton gigButton;
    IconButton optionsButton;
    StatusButton statusButton;
    juce::TextButton tapButton;
    juce::TextButton hostTempoButton;

    Layout layout;
    Look drawnLook;
    /** The tempo as the box last wrote it, and its text: a double's text is built through a stream, which costs
        more than the rest of a refresh, and the tempo seldom moves. */
    mutable double bpmWritten = -1.0;
    mutable juce::String bpmText;
    /** The process's resident memory as a share of the machine's, as the bar shows it (0 before the first reading). */
    float memFraction = 0.0f;
    double memMiB = 0.0;
    int tickCount = 0;
    /** Where the memory figures come from: the process itself, or a held figure in the view tests. */
    std::function<platform::MemoryFigures()> memoryReader { platform::readMemoryFigures };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace ui
