#pragma once

#include "rig/services/AudioUnitListing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace rig
{
/**
    The external plug-in host: four slots of installed effect plug-ins run in order after the rig, a window
    for each plug-in's editor, the slots as the "externalFx" value of a preset, and the list of installed
    plug-ins with the scan that fills it.

    Everything but `process` runs on the message thread. The audio thread only tries `slotsLock`, so a slot
    being loaded, cleared or prepared lets that one buffer pass the slots unprocessed.

    Plug-in code is loaded only from the known list the scan made, and only from inside the folders the scan
    covers (a list file copied in from elsewhere may name any file): a preset that names anything else leaves
    its slot missing. Every creation is bracketed in a marker file of its own, as the scanner brackets every
    scan in its own, so a plug-in that brings the program down while it is scanned or created is blacklisted at
    the next start instead of crashing every start; a scan from the picker tries it again.
*/
class ExternalFx : public juce::Timer
{
public:
    static constexpr int numSlots = 4;

    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::AudioBuffer<float> buffer;  // max (inputs, outputs, 2) channels of `blockSize` samples
        int numIns = 2, numOuts = 2;
        std::atomic<bool> bypass { false };
        juce::PluginDescription description;
        juce::MemoryBlock savedState;     // kept for a missing plug-in, so saving loses nothing
        juce::String lastError;
        bool missing = false;             // a plug-in was asked for and could not be created
    };

    /** What the views show of a slot. */
    struct SlotInfo
    {
        bool loaded = false, missing = false, bypass = false;
        juce::String name, maker, format, error;
    };

    /** A plug-in's editor window; its close button only hides it, and the host's timer deletes it. */
    class EditorWindow : public juce::DocumentWindow
    {
    public:
        EditorWindow (const juce::String& title, juce::AudioProcessorEditor* editor);
        void closeButtonPressed() override;
    };

    /** `userFolder` is the user data folder the known list and the scan marker live in. */
    explicit ExternalFx (juce::File userFolder = {});
    ~ExternalFx() override;

    /** Switches hosting on when the processor runs as the standalone application. */
    void updateEnabled();

    /** Loads a plug-in into a slot, restoring `state` when given; empty text on success, else the failure
        text. A slot that holds a plug-in keeps it when the new one fails; an empty slot becomes missing. */
    juce::String load (int slot, const juce::PluginDescription& description, const juce::MemoryBlock* state);
    /** Empties a slot. */
    void clear (int slot);
    /** Lets a slot's plug-in be passed by (or run again), and tells `onChange`. */
    void setBypass (int slot, bool bypass);
    /** Prepares an instance at `sampleRate` and `blockSize` and sizes the slot's buffer for it. */
    void prepareInstance (Slot& slot, juce::AudioPluginInstance& instance);
    /** Stores the rate and block size and prepares every loaded slot. */
    void prepare (double sampleRate, int blockSize);
    /** The slot's view; an empty view for a slot outside 0 to 3. */
    SlotInfo info (int slot) const;
    /** Shows the slot's plug-in editor, or a generic one when the plug-in has none. */
    void openEditor (int slot);

    /** The "externalFx" preset value: four entries, or void when no slot is loaded or missing. */
    juce::var toJson() const;
    /** Restores the slots from an "externalFx" value; anything but an array empties every slot. */
    void fromJson (const juce::var& value);

    /** The slots' audio step over the buffer's two main channels. Audio thread; allocates nothing. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Deletes hidden editor windows and drives a running scan. */
    void timerCallback() override;

    /** The plug-ins the picker offers: no instruments, not this program's own, one entry per name and
        maker (the Audio Unit when both formats have it), in natural order of name and maker. */
    juce::Array<juce::PluginDescription> getAvailable() const;
    /** Starts a new scan, which the timer runs in slices. */
    void startScan();
    /** Reads "lista.xml" into the known list, once per run. What the scan's or the creations' marker still names
        never came back: it is blacklisted, the list file keeps that, and the markers are emptied. */
    void loadKnownList() const;
    /** "Plugins externos" in the user data folder, created when missing. */
    juce::File dataFolder() const;
    /** The family label of a plug-in, from keywords of its category and name. */
    static juce::String familyOf (const juce::PluginDescription& description);

    //==================================================================================================
    std::function<void()> onChange;
    std::atomic<bool> enabled { false };
    bool isStandalone = false;
    std::array<Slot, numSlots> slots;
    juce::SpinLock slotsLock;
    juce::MidiBuffer midi;
    std::atomic<double> sampleRate { 48000.0 };
    int blockSize = 512;
    std::atomic<float> pluginLoad { 0.0f };
    juce::var keptJson;
    std::array<std::unique_ptr<EditorWindow>, numSlots> editorWindows;
    juce::AudioPluginFormatManager formatManager;
    mutable juce::KnownPluginList knownList;
    mutable bool knownListLoaded = false;
    bool scanning = false;
    mutable bool listReady = false;
    juce::String scanProgress;
    int formatIndex = 0;
    std::unique_ptr<juce::PluginDirectoryScanner> scanner;
    /** Where the Audio Unit listing reads the registry. */
    AudioComponentSource audioComponents = &platform::findAudioComponents;
    const juce::File userFolder;

private:
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription&, juce::String& error);
    bool loadInto (int slot, const juce::PluginDescription&, const juce::MemoryBlock* state, juce::String& error);
    void makeMissing (int slot, const juce::PluginDescription&, const juce::MemoryBlock* state, const juce::String& error);
    std::unique_ptr<juce::AudioPluginInstance> takeInstance (int slot);
    void closeEditor (int slot);
    void runSlot (Slot& slot, juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    std::optional<juce::PluginDescription> knownEntryFor (const juce::PluginDescription&) const;
    juce::File markerFile() const;
    juce::File creationMarkerFile() const;
    void saveKnownList() const;
    void scanStep();
    void finishScan();
    void notify();

    JUCE_DECLARE_NON_COPYABLE (ExternalFx)
};
} // namespace rig
