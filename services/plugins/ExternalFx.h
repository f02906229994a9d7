#pragma once

#include "rig/model/Report.h"
#include "platform/TickTimer.h"
#include "services/plugins/InstalledPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace services
{
/**
    The external plug-in host: four slots of installed effect plug-ins run in order after the rig, a window
    for each plug-in's editor, and the slots as the "externalFx" value of a preset. It owns the list of
    installed plug-ins (`InstalledPlugins`) and drives its scan from its timer.

    Everything but `process` and the two readings the views poll runs on the message thread. The audio thread
    only tries the slots' lock, so a slot being loaded, cleared or prepared lets that one buffer pass the slots
    unprocessed.

    Plug-in code is loaded only from the known list the scan made, and only from inside the folders the scan
    covers (a list file copied in from elsewhere may name any file): a preset that names anything else leaves
    its slot missing. Every creation is bracketed in a marker file of its own, as the scanner brackets every
    scan in its own, so a plug-in that brings the program down while it is scanned or created is blacklisted at
    the next start instead of crashing every start; a scan from the picker tries it again.
*/
class ExternalFx : public platform::TickTimer
{
public:
    static constexpr int numSlots = 4;

    /** What the views show of a slot. */
    struct SlotInfo
    {
        bool loaded = false, missing = false, bypass = false;
        juce::String name, maker, format;
        rig::Report error;
    };

    /** A plug-in's editor window; its close button only hides it, and the host's timer deletes it. */
    class EditorWindow : public juce::DocumentWindow
    {
    public:
        EditorWindow (const juce::String& title, juce::AudioProcessorEditor* editor);
        void closeButtonPressed() override;
    };

    /** `userFolder` is the user data folder the known list and the markers live in; `audioComponents` is where
        the scan lists the Audio Units of the registry. */
    explicit ExternalFx (juce::File userFolder = {}, AudioComponentSource audioComponents = &platform::findAudioComponents);
    ~ExternalFx() override;

    /** Called after every change of the slots or of the scan; the processor sends its change message. */
    std::function<void()> onChange;

    /** Whether the processor runs as the standalone application, where hosting is allowed. */
    void setStandalone (bool isStandalone) { standalone = isStandalone; }
    bool isStandalone() const { return standalone; }
    /** Switches hosting on when the processor runs as the standalone application. */
    void updateEnabled();

    /** Loads a plug-in into a slot, restoring `state` when given; an empty report on success, else the failure.
        A slot that holds a plug-in keeps it when the new one fails; an empty slot becomes missing. */
    rig::Report load (int slot, const juce::PluginDescription& description, const juce::MemoryBlock* state);
    /** Empties a slot. */
    void clear (int slot);
    /** Lets a slot's plug-in be passed by (or run again), and tells `onChange`. */
    void setBypass (int slot, bool bypass);
    /** Stores the rate and block size and prepares every loaded slot. */
    void prepare (double sampleRate, int blockSize);
    /** The slot's view; an empty view for a slot outside 0 to 3. */
    SlotInfo info (int slot) const;
    /** The plug-in a slot runs, null for an empty or missing slot or one outside 0 to 3. Message thread: a load
        or a clear deletes it. */
    juce::AudioPluginInstance* instanceIn (int slot) const;
    /** The identifier (JUCE's `createIdentifierString`) of the plug-in a slot holds or misses; empty outside 0 to 3. */
    juce::String identifierIn (int slot) const;
    /** Shows the slot's plug-in editor, or a generic one when the plug-in has none. */
    void openEditor (int slot);

    /** The summed latency of the loaded plug-ins that are not bypassed, in samples at `sampleRate()`. */
    int latencySamples() const;
    /** The rate the slots are prepared at. Any thread. */
    double sampleRate() const { return rate.load (std::memory_order_relaxed); }
    /** The smoothed share of a buffer's duration spent in the plug-ins (0.25 is a quarter of real time). Any thread. */
    float pluginLoad() const { return smoothedLoad.load (std::memory_order_relaxed); }

    /** The "externalFx" preset value: four entries, or void when no slot is loaded or missing. */
    juce::var toJson() const;
    /** Restores the slots from an "externalFx" value; anything but an array empties every slot. */
    void fromJson (const juce::var& value);

    /** The slots' audio step over the buffer's two main channels. Audio thread; allocates nothing. */
    void process (juce::AudioBuffer<float>& buffer);

    /** The installed plug-ins the picker offers, and the state of their scan. */
    const InstalledPlugins& installed() const { return plugins; }
    /** Starts a new scan of the installed plug-ins while hosting is on, which the timer runs in slices. */
    void startScan();

    /** Deletes hidden editor windows and drives a running scan. */
    void timerCallback() override;

private:
    friend struct ExternalFxProbe; // the tests hold the lock and set readings no running host would leave

    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::AudioBuffer<float> buffer;  // max (inputs, outputs, 2) channels of `blockSize` samples
        int numIns = 2, numOuts = 2;
        std::atomic<bool> bypass { false };
        juce::PluginDescription description;
        juce::MemoryBlock savedState;     // kept for a missing plug-in, so saving loses nothing
        rig::Report lastError;
        bool missing = false;             // a plug-in was asked for and could not be created
    };

    void prepareInstance (Slot& slot, juce::AudioPluginInstance& instance);
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription&, rig::Report& error);
    bool loadInto (int slot, const juce::PluginDescription&, const juce::MemoryBlock* state, rig::Report& error);
    void makeMissing (int slot, const juce::PluginDescription&, const juce::MemoryBlock* state, const rig::Report& error);
    std::unique_ptr<juce::AudioPluginInstance> takeInstance (int slot);
    void closeEditor (int slot);
    void runSlot (Slot& slot, juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void notify();

    std::atomic<bool> enabled { false };
    bool standalone = false;
    std::array<Slot, numSlots> slots;
    juce::SpinLock slotsLock;
    juce::MidiBuffer midi;
    std::atomic<double> rate { 48000.0 };
    int blockSize = 512;
    std::atomic<float> smoothedLoad { 0.0f };
    juce::var keptJson;                   // the slots' value while hosting is off
    std::array<std::unique_ptr<EditorWindow>, numSlots> editorWindows;
    juce::AudioPluginFormatManager formatManager;
    InstalledPlugins plugins;             // scans through `formatManager`, so it comes after it

    JUCE_DECLARE_NON_COPYABLE (ExternalFx)
};
} // namespace services
