#pragma once

#include "rig/model/Block.h"
#include "rig/model/Cell.h"
#include "rig/model/FootswitchTable.h"
#include "rig/model/GridEditFades.h"
#include "rig/model/LiveSetting.h"
#include "rig/model/LoadMarks.h"
#include "rig/model/PathMix.h"
#include "rig/model/PresetUids.h"
#include "rig/model/RigIoSettings.h"
#include "rig/model/RigSection.h"
#include "rig/model/RigSettings.h"
#include "rig/model/RigShape.h"
#include "rig/model/ScopedSpinLock.h"
#include "rig/model/SnapshotHandover.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rig
{
class FileLoadPool;
struct RigRuntime;

/** An expression pedal assignment; heel and toe are positions 0 to 1 of the parameter's control range. */
struct ExpressionAssign
{
    int uid = 0;
    juce::String param;
    float min = 0.0f;
    float max = 1.0f;

    bool operator== (const ExpressionAssign&) const = default;
};

/**
    The editable rig: 2 paths x 2 lanes x 8 slots of blocks, each path's parallel region settings, scenes,
    footswitches, expression pedals and the input and output settings.

    The grid, the footswitch rows, the pedals, the names and the settings are edited on the message thread. Every
    structural edit ends in `rebuild`, which compiles a `RigRuntime` and puts it in under the rig's lock: it plays
    from the next buffer, or during a preset change (`PresetChange`) waits for the audio thread to hand over to it
    (`SnapshotHandover`). What is heard never steps with an edit (GridEditFades.h): a block that enters a grid that
    plays fades in, and one taken out fades out in its old cell, which it keeps in the snapshots until `freePlayedOut`
    finds it silent. The audio thread only ever runs a
    snapshot (`runSection`), so it never sees the grid itself. The current scene is the one thing both threads
    store: the message thread when a preset opens in its scene (`setScene`), the audio thread when the player's scene
    control (`Controls::scene`, which footswitches, MIDI and the host move) differs from it, applying the scene to
    the blocks as it stores it. Blocks read it for their edits, the message thread through `currentScene`.
*/
class Rig : public RigShape
{
public:
    using Controls = RigControls;
    /** Starts a background load; false when it could not be started. */
    using ThreadStarter = std::function<bool (std::function<void()>)>;

    /** A rig whose block files load on its own pool of load threads (FileLoadPool.h), which it closes as it goes. */
    Rig();
    /** A rig whose block files load through `startThread`: a staged rig through its playing rig's, whose pool
        they then share; a null one starts them on the rig's own pool. */
    explicit Rig (ThreadStarter startThread);
    ~Rig();

    Rig (const Rig&) = delete;
    Rig& operator= (const Rig&) = delete;

    //==================================================================================================
    // Grid (message thread)

    /** Creates a block of that type at the cell, replacing whatever was there; null for a bad cell or type. */
    Block* addBlock (Cell cell, const juce::String& typeId);
    /** Swaps the cell's block for a new type, keeping its uid, scene on states and same-named values. */
    Block* replaceBlock (Cell cell, const juce::String& typeId);
    /** Places a block made outside the catalogue at the cell, replacing whatever was there: it takes the next uid,
        follows the rig's scene and is prepared, and the rig rebuilds. Null (nothing changed) for an invalid cell or
        no block. */
    Block* placeBlock (Cell cell, std::shared_ptr<Block> block);
    /** Empties the cell and drops the block from every footswitch and pedal. */
    void removeBlock (Cell cell);
    /** Trades the contents of two cells (either may be empty) and rebuilds; nothing for an invalid or a single
        cell. Blocks keep their uids, so footswitches and pedals follow them. */
    void exchangeCells (Cell a, Cell b);
    /** Puts a copy of the source's block into the empty target: the next uid, the six scene sets and on states,
        the current scene made live and the file the player chose for the source (the one a preset saves, even
        while it loads or after its load failed) loaded again; footswitches and pedals stay with the source.
        Rebuilds; null (nothing changed) when either cell is invalid, the source empty, the target taken or the
        type gone from the catalogue. */
    Block* duplicateBlock (Cell source, Cell target);

    Cell cellOf (const Block* block) const;
    Block* findBlock (int uid) const;
    /** The block at the cell; null for an empty or invalid cell. */
    Block* blockAt (Cell cell) const;
    /** The same block as a weak reference, for a view that must tell it from a later block at the same place
        (uids start again in every preset); empty for an empty or invalid cell. */
    std::weak_ptr<Block> referenceAt (Cell cell) const;
    /** Every block in grid order: path 0 lane 0, path 0 lane 1, path 1 lane 0, path 1 lane 1. */
    std::vector<Block*> allBlocks() const;
    /** Keeps where the path's parallel section is said to split and merge (slots, -1 for none) and rebuilds. */
    void setSplitAndMerge (int path, int splitSlot, int mergeSlot);
    /** The slots [start, end) of the path's parallel region; both -1 when lane 1 is empty. */
    void getParallelRegion (int path, int& start, int& end) const;
    /** Where the path's parallel section is said to split, as set (a slot, or -1 for none). */
    int splitSlot (int path) const { return split[(size_t) juce::jlimit (0, numPaths - 1, path)]; }
    /** Where the path's parallel section is said to merge, as set (a slot, or -1 for none). */
    int mergeSlot (int path) const { return merge[(size_t) juce::jlimit (0, numPaths - 1, path)]; }
    /** The split and merge settings of the path's parallel region, which the audio thread reads live. */
    PathMix& pathMix (int path) { return mix[(size_t) juce::jlimit (0, numPaths - 1, path)]; }
    const PathMix& pathMix (int path) const { return mix[(size_t) juce::jlimit (0, numPaths - 1, path)]; }
    /** The input gate and output stage settings, which the audio thread reads live. */
    RigIoSettings& ioSettings() { return io; }
    const RigIoSettings& ioSettings() const { return io; }

    //==================================================================================================
    // Name and scenes

    const juce::String& getName() const { return name; }
    void setName (const juce::String& newName) { name = newName; }

    /** The scene the rig is on (0 to 5); the audio thread moves it when the player's scene control changes. */
    int currentScene() const { return juce::jlimit (0, numScenes - 1, scene.load()); }
    /** Puts the rig on the scene (held to 0 to 5), as a preset opening in its scene does: block edits go to it
        from now on, while the blocks' live values stay as they are. Message thread. */
    void setScene (int newScene) { scene.store (juce::jlimit (0, numScenes - 1, newScene)); }
    /** The name the player gave the scene; empty when it has none or the number names no scene (the views show
        the scene's letter then). */
    juce::String customSceneName (int scene) const;
    /** Names the scene as given (empty for none); nothing for a number that names no scene. */
    void setSceneName (int scene, const juce::String& newName);

    //==================================================================================================
    // Footswitches and pedals (message thread)

    /** What footswitch row `row` holds; an empty row for a number that names none. */
    const FootswitchRow& footswitch (int row) const { return footswitchTable.row (row); }
    /** The blocks the row switches and the blocks its functions drive, as the grid holds them now. */
    DrivenBlocks drivenBlocks (int footswitch) const;
    /** The existing blocks a footswitch switches, in assignment order. */
    std::vector<Block*> footswitchBlocks (int footswitch) const;
    /** The row tied to the grid as it stands now, as the audio thread's snapshot holds it. */
    FootswitchDrive footswitchDrive (int footswitch) const;
    /** Whether the row stands on: as its first switched block is, or as the player's control for it
        (`controlOn`) stands when it switches no block. */
    bool isFootswitchOn (int footswitch, bool controlOn) const;
    /** Presses the row on or off on the message thread, by the rule the audio thread applies to its snapshot:
        its blocks switched and its functions run, the on states kept in the current scene. */
    void applyFootswitch (int footswitch, bool on);

    /** Adds the uid to the footswitch; a negative uid clears the footswitch completely. */
    void assignFootswitch (int footswitch, int uid);
    void removeFromFootswitch (int footswitch, int uid);
    void setFootswitchFunctions (int footswitch, std::vector<int> uids, std::vector<FootswitchAction> actions);
    /** The row's label as given; nothing needs rebuilding for it, nor for its colour or hold flag. */
    void setFootswitchName (int footswitch, const juce::String& label);
    void setFootswitchColour (int footswitch, std::uint32_t colour);
    void setFootswitchMomentary (int footswitch, bool momentary);
    /** The first footswitch whose block list holds the uid, or -1. */
    int footswitchOf (int uid) const;
    /** The pedal's assignments in the order they were made; none for a number that names no pedal. */
    const std::vector<ExpressionAssign>& expressionAssigns (int pedal) const;
    /** Adds or updates the (uid, param) assignment of a pedal; a negative uid clears the pedal. */
    void assignExpression (int pedal, int uid, const juce::String& param, float min, float max);
    void removeExpression (int pedal, int uid, const juce::String& param);

    //==================================================================================================
    // Runtime

    /** Empties the grid, puts every setting back to its construction value, names the rig and rebuilds. */
    void clear (const juce::String& presetName);

    /** Readies the rig for the rate and the largest buffer the audio thread will hand it: a preset change still
        waiting for its fade takes over at once, every block is prepared with its switch fade settled, and the
        rig rebuilds. What a block's prepare leaves (a capture built again for the new rate) is finished on the load
        threads, and the rig rebuilds again when it arrives, as after a file load. Message thread, with the audio
        stopped. */
    void prepare (double newSampleRate, int newBlockSize);
    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }

    /** Compiles a new snapshot from the rig and puts it in: it plays at once, or waits for the handover while a
        preset change is on; the snapshot it replaces, and one the audio thread has played out, are deleted here.
        Message thread only. */
    void rebuild();
    /** The latency of the rig as last rebuilt, in samples: the longer lane of each region, both paths added. Any
        thread. */
    int latencySamples() const noexcept { return latency.load(); }

    /** Answers `query (const RigRuntime&)` about the snapshot that plays, under the lock, so that a thread
        other than the audio thread sees one whole snapshot; takes no more time than the query. */
    template <typename Query>
    decltype (auto) querySnapshot (Query&& query) const
    {
        const ScopedSpinLock queryLock (lock);
        return query (std::as_const (*snapshots.playing()));
    }

    /** The audio thread takes the player's controls as they stand at its next buffer as its baseline instead of
        applying them, as after a preset load. */
    void takeControlsAsBaseline() noexcept { fsSynced.store (false); }

    /** A preset change, for the time the object lives: the sound that plays goes on as it is, with its gate,
        output and path settings, while the grid and the settings take the next preset and the rebuilds wait.
        Once the object is gone the audio thread fades the old sound out and the newest rebuild in (RigSection.h).
        Message thread. */
    class PresetChange
    {
    public:
        explicit PresetChange (Rig& rigToChange);
        ~PresetChange();
        PresetChange (const PresetChange&) = delete;
        PresetChange& operator= (const PresetChange&) = delete;

    private:
        Rig& rig;
    };

    /** A whole preset put in at once, as the preset reader puts it: the grid, the footswitch rows, the pedals and
        the scene names start empty, blocks and settings go in without a rebuild each, and `finish` rebuilds once.
        What the preset does not name stays as it is (a path's split, merge and mix, the mono listen switch).
        Message thread. */
    class Refill
    {
    public:
        using PedalAssigns = std::array<std::vector<ExpressionAssign>, numPedals>;

        /** Empties the rig as above, names it and puts it on the preset's scene; uids start again from 1. */
        Refill (Rig& rigToFill, const juce::String& presetName, int presetScene);
        Refill (const Refill&) = delete;
        Refill& operator= (const Refill&) = delete;

        /** The block of the type that `preloaded` holds at the cell, taken out of that rig (which is not rebuilt,
            so nothing may play it); null when the cell holds no block of that type. */
        static std::shared_ptr<Block> takeFrom (Rig& preloaded, Cell cell, const juce::String& typeId);
        /** Takes a block in as the rig takes in every block (the next uid, the rig's scene, prepared); `prepared`
            says it already is, for the rig's rate and buffer. */
        void takeIn (Block& block, bool prepared);
        /** Puts the block into the cell; the uid counter goes on above its uid. */
        void place (Cell cell, std::shared_ptr<Block> block);
        /** Numbers the blocks the preset left without a usable uid from the rig's uid counter on. */
        void finishUids (PresetUids& uids);
        /** Keeps where the path's parallel section is said to split and merge, as `setSplitAndMerge` does. */
        void setSplitAndMerge (int path, int splitSlot, int mergeSlot);
        void setFootswitches (FootswitchTable table);
        void setPedals (PedalAssigns pedals);
        /** The controls as they stand become the baseline (`takeControlsAsBaseline`) and the rig rebuilds. */
        void finish();

    private:
        Rig& rig;
    };

    /** Has every block in the grid write what its audio thread noted and could not print (`Block::reportWarnings`).
        Message thread, regularly. */
    void reportBlockWarnings();
    /** Frees a snapshot the audio thread has handed over, and rebuilds without the blocks taken out of the grid once
        they have faded out; cheap when there is neither. Message thread. */
    void freePlayedOut();

    /** The audio thread's rig section for one buffer (RigSection.h); allocates nothing. */
    void runSection (juce::AudioBuffer<float>& buffer, int numSamples, const Controls& controls,
                     const ProcessInfo& info);

    //==================================================================================================
    // Files (message thread); presets are read and written by PresetReader.h and PresetWriter.h

    /** Loads a file into a block of the grid on a background thread (BlockFileLoader.h); once the newest load
        has ended the rig rebuilds and passes what went wrong (empty on success) to `onStatus`. A block outside
        the grid is ignored. */
    void loadBlockFile (Block* block, const juce::File& file);
    /** Tells the loads of the rig's pool (and of the rigs staged on it) to stop, drops those not begun and refuses
        later ones, waiting at most `boundMs` for those under way, then removes their marks (`LoadMarks::close`): as
        the program quits. Whether every load ended; one that did not is left to end on its own. Message thread. */
    bool closeLoads (int boundMs);
    /** How this rig starts its loads, for a staged rig to start them the same way. */
    const ThreadStarter& threadStarter() const { return startThread; }
    /** Marks every load of a block file on disk while it runs (LoadMarks.h), and has presets leave the files an
        earlier run died loading; none by default. A staged rig takes its playing rig's. */
    void setLoadMarks (std::shared_ptr<LoadMarks> marks) { loadMarks = std::move (marks); }
    const std::shared_ptr<LoadMarks>& getLoadMarks() const { return loadMarks; }

    //==================================================================================================
    /** Called with each block `addBlock` or `replaceBlock` creates, before it takes its place. */
    std::function<void (Block&)> onBlockCreated;
    /** Called with a file load's report (empty on success) once the newest load has ended. */
    std::function<void (const Report&)> onStatus;
    /** Called after every rebuild, on the message thread; `latencySamples` holds the new latency. */
    std::function<void()> onLatencyChanged;

private:
    friend struct RigProbe; // the tests put a slow disk under a rig that a processor built and read its next uid

    std::array<juce::String, numScenes> sceneNames;
    std::array<std::vector<ExpressionAssign>, numPedals> expression;
    juce::String name { "Novo preset" };

    Grid slots;
    std::array<int, numPaths> split { -1, -1 };
    std::array<int, numPaths> merge { -1, -1 };
    std::array<PathMix, numPaths> mix;
    RigIoSettings io;

    /** The snapshot that plays, the next preset's until the audio thread hands over to it, and the one it replaced
        until this thread frees it; under `lock`. */
    SnapshotHandover snapshots;
    juce::SpinLock lock;
    std::atomic<int> scene { 0 };
    std::atomic<int> latency { 0 };
    double sampleRate = 48000.0;
    int blockSize = 512;
    int nextUid = 1;

    /** False until the audio thread has taken its first record; `takeControlsAsBaseline` clears it. */
    std::atomic<bool> fsSynced { false };

    /** The threads the rig's block files load on; staged rigs built on its `threadStarter` share them. */
    std::shared_ptr<FileLoadPool> loads;
    /** Starts a background load, on `loads` unless the constructor was given another way. */
    ThreadStarter startThread;
    /** Liveness token: background work keeps a weak reference and does nothing once the rig is gone. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::shared_ptr<LoadMarks> loadMarks;

    FootswitchTable footswitchTable;
    RigSection section;

    std::shared_ptr<Block>& slotAt (Cell cell) { return slots[cell.path][cell.lane][cell.slot]; }
    FootswitchTable::FindBlock blockFinder() const;
    /** A new block of the type, taken in; null for an unknown type. */
    std::shared_ptr<Block> createBlock (const juce::String& typeId);
    /** Gives the block the next uid, links it to `scene` and, unless it already is, prepares it. */
    void takeIn (Block& block, bool prepared = false);
    /** Starts the work that the blocks' prepare left (`Block::finishPreparation`) on the load threads; each one that
        arrives rebuilds the rig and reports what went wrong. */
    void finishPreparations();
    /** A block was prepared since the last rebuild and may have left work: the next rebuild starts it, once the
        block is in the grid. */
    bool preparationsDue = false;
    /** Empties the grid, the footswitch rows, the pedals and the scene names, without a rebuild. */
    void empty();

    /** The fades that make grid edits heard without a step. */
    GridEditFades fades;
    /** Whether grid edits are heard as they are made (`RigSection::editsAreHeard`). */
    bool editsAreHeard() const;
    /** The new block is about to take its cell (`GridEditFades::enter`). */
    void enter (Block& block);
    /** The cell's block is about to go (`GridEditFades::letGo`). */
    void letGo (Cell cell);
    /** The slots [start, end) of the path's parallel region in `grid`; both -1 when its lane 1 is empty. */
    std::pair<int, int> regionIn (const Grid& grid, int path) const;
};
} // namespace rig
