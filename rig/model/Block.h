#pragma once

#include "rig/dsp/LinearFade.h"
#include "rig/model/BlockFileState.h"
#include "rig/model/BlockType.h"
#include "rig/model/Report.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

namespace rig
{
/** What every block is told with each buffer. */
struct ProcessInfo
{
    double sampleRate = 48000.0;
    double bpm = 120.0;
};

/**
    The base of every audio block that can sit in a cell of the rig.

    Live values and the on flag are written by both threads: the message thread for a card, a press or a
    preset, the audio thread when it applies a scene, a footswitch row or a pedal; each write is a single atomic
    store (a value held to its range). The per-scene sets are relaxed atomics too: the message thread edits them
    while the audio thread copies them on a scene change and stores the current scene's on state from its
    footswitch handling.
*/
class Block
{
public:
    static constexpr int maxParams = BlockType::maxParams;
    static constexpr int numScenes = 6;

    explicit Block (const BlockType& blockType);
    /** Notes that what a file it held cost is to be given back to the system (`returnNotedMemory`). Never on the
        audio thread. */
    virtual ~Block();

    Block (const Block&) = delete;
    Block& operator= (const Block&) = delete;

    /** Sizes and clears everything for this rate and buffers of up to `maxBlockSize`; never while processing. What
        would keep the calling thread waiting (rebuilding what a file made for the new rate) it leaves for
        `finishPreparation`. */
    virtual void prepare (double sampleRate, int maxBlockSize) = 0;
    /** Whether the last `prepare` left work for `finishPreparation`; the block is silent or passes its input on
        until that work is done. */
    virtual bool preparationLeft() const { return false; }
    /** A background thread: the work the last `prepare` left; what went wrong, empty when nothing did or nothing
        was left. */
    virtual Report finishPreparation() { return {}; }
    /** Returns all processing state to silence. */
    virtual void reset() {}
    /** Processes the first `numSamples` samples of both channels in place; audio thread only. */
    virtual void process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) = 0;
    /** Whether the block is still fading from the sound it made before its latest file to the file's own (a file
        handed over and not yet heard counts); audio thread only, after `process`. */
    virtual bool soundChanging() const noexcept { return false; }
    /** Whether the block fades from the sound it makes to a newly loaded file's by itself: the sound it made before
        (its input, when it had no file) plays on until the file is in, and the rig leaves the change to the block. */
    virtual bool fadesToEachFile() const noexcept { return false; }
    virtual int latencySamples() const { return 0; }
    /** Loads the file the block works with, on a background thread; what went wrong, empty on success. */
    virtual Report loadFile (const juce::File& file);
    /** Which variant of the type's icon the grid draws; -1 is the type's own. */
    virtual int iconVariant() const { return -1; }
    /** Writes to standard error what the audio thread noted and could not print itself, at most once a second.
        Message thread, called regularly through the rig (`Rig::reportBlockWarnings`). */
    virtual void reportWarnings() {}
    /** Forgets the loaded file and releases what came from it. */
    virtual void clearFile() {}
    /** Why the file the block names does not play now ("Arquivo nao encontrado" for one a preset names and that
        was not found, or why its load failed while no earlier file plays, until another file is asked for); empty
        when it plays, when an earlier file plays in its stead (`failedPick`) or when none is named. Message
        thread. */
    virtual Report fileProblem() const;
    /** Why the file most recently asked for was not loaded while the file before it plays on (the file's name and
        the reason), until another file is asked for; empty otherwise. Nothing is wrong with what the block plays.
        Message thread. */
    Report failedPick() const;

    /** The loaded file's name without extension; empty when nothing is loaded. */
    juce::String getFileLabel() const;
    /** What every screen calls the block, as a text of the interface (translated where it is shown): the loaded
        file's name, else the model its first parameter picks when that parameter is the type's model choice,
        else the type's name. Message thread. */
    juce::String displayName() const;
    // The block's files and their requests are kept by `BlockFileState`; these ask it.
    juce::File getLoadedFile() const { return files.loaded(); }
    void setLoadedFile (const juce::File& file) { files.setLoaded (file); }
    /** Counts the files the block took (`BlockFileState::filesTaken`). */
    int filesTaken() const { return files.filesTaken(); }
    /** The file most recently asked for through the rig, loaded or not yet. */
    juce::File getRequestedFile() const { return files.requested(); }
    /** Notes the player's newest file; `loading`: a background load of it is on its way, else `notLoaded` says why
        it is not loaded (none: it was not found). */
    void setRequestedFile (const juce::File& file, bool loading = true, const Report& notLoaded = {})
    {
        files.request (file, loading, notLoaded);
    }
    /** The load of request number `request` has ended, well or, with `failure` saying why, not; an older
        request's end changes nothing. */
    void settleFileRequest (int request, const Report& failure = {}) { files.settle (request, failure); }
    /** Whether the newest requested file is still loading. */
    bool isFileLoadPending() const { return files.isPending(); }
    /** Whether the block waits for the first file it was asked to play: it stays silent meanwhile instead of
        passing its input on as a block the player left empty does. Any thread. */
    bool isAwaitingFile() const noexcept { return files.isAwaiting(); }
    /** The file a preset names for this block (`BlockFileState::saved`). */
    juce::File getSavedFile() const { return files.saved(); }

    /** The live value of parameter `index`; 0 for an index past the block's slots of values, which is a fault of
        the caller. Relaxed atomics only: safe on the audio thread. */
    float value (int index) const noexcept
    {
        const bool inSlots = index >= 0 && index < maxParams;
        jassert (inSlots);
        return inSlots ? liveValues[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }
    /** Writes parameter `index`'s live value held to its range, the default for a value that is not a number;
        an index that names no parameter writes nothing. The one way a value reaches a block, whoever sends it:
        a card, a footswitch, a pedal. Relaxed atomics only: safe on the audio thread. */
    void setLiveValue (int index, float value) noexcept;
    /** The same, and the value is kept in the scene the rig is on, as an edit on a card is. */
    void setLiveAndSceneValue (int index, float value) noexcept;
    /** Whether the block is on now. Any thread. */
    bool isOn() const noexcept { return on.load(); }
    /** Switches the block on or off now and leaves every scene as it is: the state a scene or a footswitch
        would set, for whoever drives the block directly. Any thread. */
    void setLiveOn (bool shouldBeOn) noexcept { on.store (shouldBeOn); }
    /** Switches the block on or off and keeps that in the scene the rig is on, as its switch does. Relaxed atomics
        only: safe on the audio thread. */
    void setOnInScene (bool shouldBeOn) noexcept;
    /** Flips the on state exactly as it stands now (the audio thread writes it too, from footswitches and scene
        changes) and keeps the new state in the scene the rig is on. */
    void toggleOnInScene() noexcept;
    /** Switches the block on or off and keeps that in `scene`, as a footswitch does on the audio thread. */
    void setOnInScene (bool shouldBeOn, int scene) noexcept;
    /** Makes the scene's values and on state the live ones. Relaxed atomics only: safe on the audio thread. */
    void applyScene (int scene) noexcept;

    /** The value parameter `index` keeps in `scene`; 0 for an index past the block's slots of values, as `value`
        gives. Every scene number below is held to 0 to 5, as a value is held to its range: a scene past either end
        is the nearest one. */
    float sceneValue (int scene, int index) const noexcept
    {
        const bool inSlots = index >= 0 && index < maxParams;
        jassert (inSlots);
        return inSlots ? sceneValues[heldToScene (scene)][(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }
    /** Keeps the value in `scene`, held to the parameter's range as a live value is; the live value stays. An
        index that names no parameter writes nothing. */
    void setSceneValue (int scene, int index, float value) noexcept;
    /** The same value, held to range, in every scene; the live value stays until a scene is applied. */
    void setValueInEveryScene (int index, float value) noexcept;
    /** Whether the block is on in `scene`. */
    bool isOnInScene (int scene) const noexcept { return sceneOn[heldToScene (scene)].load (std::memory_order_relaxed); }
    /** Keeps the on state in `scene`; the live state stays. */
    void setSceneOn (int scene, bool shouldBeOn) noexcept
    {
        sceneOn[heldToScene (scene)].store (shouldBeOn, std::memory_order_relaxed);
    }
    /** Makes the block follow the rig's current scene, which `sceneIndex` reads. */
    void followScene (const std::atomic<int>& rigScene) noexcept { currentScene = &rigScene; }
    /** The scene the rig is on now (0 to 5); scene 0 before the rig has placed the block. */
    int sceneIndex() const noexcept
    {
        return currentScene != nullptr ? (int) heldToScene (currentScene->load (std::memory_order_relaxed)) : 0;
    }

    /** Numbers a new file request, which makes every older one stale. */
    int newFileRequest() noexcept { return files.newRequest(); }
    /** Whether no file was requested after request number `request`. */
    bool isNewestFileRequest (int request) const noexcept { return files.isNewest (request); }
    /** Runs `load` if `request` is still the newest file request, one load of the block at a time
        (`BlockFileState::loadIfNewest`); whether it ran. Background threads only. */
    template <typename Load>
    bool loadIfNewest (int request, Load&& load)
    {
        return files.loadIfNewest (request, std::forward<Load> (load));
    }

    /** Puts the crossfade where the on state says, with nothing left to fade: for a block just placed, whose
        on state came from a scene rather than from a switch being pressed. The block is heard whole in the grid.
        Never while the block is processed. */
    void settleBypassFade() noexcept
    {
        bypassFade = on.load() ? 1.0f : 0.0f;
        presence = 1.0f;
        arrivalWait = 0;
    }
    /** The block enters a grid that plays: it runs unheard for `settleSamples`, so that its own start (a level
        rising from silence, filters filling) is over, and then fades in as switching it on does. Never while the
        block is processed. */
    void enterFadedOut (int settleSamples) noexcept
    {
        presence = 0.0f;
        arrivalWait = std::max (settleSamples, 0);
    }

    /** Moves the on/off crossfade `step` (a share of the whole fade) towards `on` and keeps where it got to. The
        audio thread's, by the snapshot that runs the block. */
    FadeMove moveBypassFade (bool on, float step) noexcept;
    /** Silences the first `numSamples` of the block's output while it waits for its first file (fading it out,
        `step` of the whole fade per buffer, when the block was heard before), and fades its sound in once the file
        is in. The audio thread's, after `process`. */
    void fadeFileSound (juce::AudioBuffer<float>& buffer, int numSamples, float step) noexcept;
    /** Whether the block is heard as `heard` says (1 in the grid, 0 taken out of it), with no entry wait or fade
        left to run. The audio thread's. */
    bool isSettledAt (float heard) const noexcept { return presence == heard && ! (heard > 0.0f && arrivalWait > 0); }
    /** Moves how much of the block is heard towards `heard` over one buffer of `numSamples`: first what is left of
        a new block's wait, then `step` of the whole fade. The audio thread's, by the snapshot that runs the block. */
    FadeMove movePresence (float heard, int numSamples, float step) noexcept;

    /** The number the rig knows the block by; 0 until the rig places it. */
    int uid() const noexcept { return blockUid; }
    /** Gives the block the number the rig knows it by. Message thread, before the block plays. */
    void setUid (int number) noexcept { blockUid = number; }
    /** The block's type: its parameters, name and category. */
    const BlockType& type() const noexcept { return blockType; }

private:
    int blockUid = 0;
    const BlockType& blockType;

    // The audio thread's crossfades, moved only through `moveBypassFade`, `fadeFileSound` and `movePresence`.
    float bypassFade = 1.0f;
    /** How far the block's sound has come back after waiting for its file: 0 silent, 1 whole. */
    float fileFade = 1.0f;
    /** Whether the block has been heard without waiting for a file: its sound fades out when it starts waiting. */
    bool fileSoundHeard = false;
    /** How much of the block is heard as it enters or leaves the grid: 0 only its input, 1 the block whole. */
    float presence = 1.0f;
    /** The samples a block that entered a playing grid still runs unheard before it fades in. */
    int arrivalWait = 0;

    std::array<std::atomic<float>, maxParams> liveValues;
    std::atomic<bool> on { true };

    std::array<std::array<std::atomic<float>, maxParams>, numScenes> sceneValues;
    std::array<std::atomic<bool>, numScenes> sceneOn;
    BlockFileState files;
    const std::atomic<int>* currentScene = nullptr;

    static size_t heldToScene (int scene) noexcept { return (size_t) juce::jlimit (0, numScenes - 1, scene); }
    bool isParameter (int index) const noexcept;
    float heldToRange (int index, float value) const noexcept;
};

/** A block that renders in mono or stereo by its "canais" parameter. */
class FxBlock : public Block
{
public:
    explicit FxBlock (const BlockType& blockType);

    void process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) override;

    /** Processes in place; with `stereo` false only channel 0 carries the signal and channel 1 is overwritten afterwards. */
    virtual void render (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info, bool stereo) = 0;

private:
    /** The index of the "canais" parameter, -1 for a type without one (always mono). */
    const int channelsParam;
};
} // namespace rig
