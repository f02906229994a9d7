#pragma once

#include "platform/TickTimer.h"
#include "services/settings/MidiMap.h"
#include "ui/widgets/CoveredPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tv
{
class MidiControl;
} // namespace tv

namespace ui
{
/**
    The MIDI screen: a full-window panel over the main view with one row per controllable action, showing
    the bound message with learn, clear and, for switch-like actions on a controller, a latch toggle. It
    loads the default pedalboard map, switches preset selection by program change and shows the last
    message received, or that the map could not be saved. It edits the map through MIDI control, which saves it
    after every change and runs the learning itself. Built hidden; its owner shows it and it hides
    itself with "Fechar". Its 10 Hz refresh runs for its whole life, hidden or not. Its children carry the
    component IDs "close", "defaultMap", "programChange", "help", "status" and "rows", the viewport whose
    viewed component holds the rows in their order. Message thread.
*/
class MidiOverlay : public juce::Component,
                    private platform::TickTimer
{
public:
    /** One action's row: its name, the bound message, learn, clear and the latch toggle, with the component IDs
        "action", "message", "learn", "clear" and "latch". */
    class Row : public juce::Component
    {
    public:
        /** What the row's learn and clear keys and its latch toggle do with the row when the player clicks them. */
        struct Clicks
        {
            std::function<void (const Row&)> learn, clear, latch;
        };

        /** What the row shows of its action's binding. */
        struct Shown
        {
            juce::String message;
            /** A second line under the message and its tooltip; empty for none. */
            juce::String note;
            juce::Colour messageColour;
            bool learning = false;
            bool bound = false;
            bool latchable = false;
            bool latched = false;
        };

        Row (services::MidiAction action, int index, Clicks clicks);
        ~Row() override;

        services::MidiAction getAction() const { return action; }
        int getIndex() const { return index; }
        bool isLatched() const { return latchToggle.getToggleState(); }
        /** Shows the binding and lays the row out again. */
        void show (const Shown& shown);

        void paint (juce::Graphics& g) override;
        /** Lays the row out; the message takes the latch toggle's room while the toggle is hidden. */
        void resized() override;

    private:
        const services::MidiAction action;
        const int index;
        juce::Label actionLabel;
        juce::Label messageLabel;
        juce::TextButton learnButton;
        juce::TextButton clearButton;
        juce::ToggleButton latchToggle;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
    };

    explicit MidiOverlay (tv::MidiControl& midiControl);
    ~MidiOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    /** Shows the screen opaque over a picture of what it covers; shown already, takes the picture again. */
    void showOver();
    /** Shows the processor's map, learn state and last message in the rows and the status line. */
    void refresh();

    /** The pedalboard map the screen loads on request: footswitches, scene by value, tap, tuner, stage view,
        foot mode and both pedals, all on controllers on any channel. */
    static std::vector<services::MidiBinding> defaultPedalboardMap();

private:
    tv::MidiControl& midiControl;
    juce::Viewport viewport;
    juce::Component rowsContainer;
    std::vector<std::unique_ptr<Row>> rows;
    juce::TextButton closeButton;
    juce::TextButton defaultMapButton;
    juce::ToggleButton pcToggle;
    juce::Label helpLabel;
    juce::Label statusLabel;
    juce::Rectangle<int> panelArea;
    CoveredPicture covered;

    void timerCallback() override;
    /** The rows: each action's binding or learn state. */
    void refreshRows();
    /** The status line: the last message, or a map that could not be saved. */
    void refreshStatus();

    bool isLearning (const Row& row) const;
    void learnClicked (const Row& row);
    void clearClicked (const Row& row);
    void latchClicked (const Row& row);
    void loadDefaultMap();
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOverlay)
};
} // namespace ui
