#pragma once

#include "rig/model/Block.h"
#include "rig/model/FootswitchTable.h"
#include "rig/model/LiveSetting.h"
#include "rig/model/PathMix.h"
#include "rig/model/RigSection.h"
#include "rig/model/RigSettings.h"
#include "rig/model/RigShape.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rig
{
struct RigRuntime;

/** A grid position: path 0 or 1, lane 0 (main) or 1 (parallel), slot 0 to 7. */
struct Cell
{
    int path = -1;
    int lane = -1;
    int slot = -1;

    bool isValid() const { return path >= 0 && path < 2 && lane >= 0 && lane < 2 && slot >= 0 && slot < 8; }
    bool operator== (const Cell&) const = default;
};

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

    Everything here is edited on the message thread. Every structural edit ends in `rebuild`, which compiles
    an immutable `RigRuntime` and swaps it in under `lock`; the audio thread only ever runs that snapshot
    (`runSection`), so it never sees the grid itself.
*/
class Rig : public RigShape
{
public:
    using Controls = RigControls;

    Rig();
    ~Rig();

    Rig (const Rig&) = delete;
    Rig& operator= (const Rig&) = delete;

    //==================================================================================================
    // Grid (message thread)

    /** Creates a block of that type at the cell, replacing whatever was there; null for a bad cell or type. */
    Block* addBlock (Cell cell, const juce::String& typeId);
    /** Swaps the cell's block for a new type, keeping its uid, scene on states and same-named values. */
    Block* replaceBlock (Cell cell, const juce::String& typeId);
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
    /** The scene's name, or "Cena A" to "Cena F" when it has none. */
    juce::String sceneName (int scene) const;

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
    /** Adds or updates the (uid, param) assignment of a pedal; a negative uid clears the pedal. */
    void assignExpression (int pedal, int uid, const juce::String& param, float min, float max);
    void removeExpression (int pedal, int uid, const juce::String& param);

    //==================================================================================================
    // Runtime

    /** Empties the grid, puts every setting back to its construction value, names the rig and rebuilds. */
    void clear (const juce::String& presetName);

    /** Calls `visit` with each input gate setting of `rig` (const or not), in the order a preset stores them. */
    template <typename AnyRig, typename Visit>
    static void forEachGateSetting (AnyRig& rig, Visit&& visit)
    {
        visitEach (visit, rig.gateOn, rig.gateThreshold, rig.gateRelease, rig.gateRange);
    }

    /** The same for the output settings a preset stores (not the mono listen switch). */
    template <typename AnyRig, typename Visit>
    static void forEachOutputSetting (AnyRig& rig, Visit&& visit)
    {
        visitEach (visit, rig.outRouteL, rig.outRouteR, rig.outBalance, rig.outWidth, rig.outLevel, rig.outInvertL,
                   rig.outInvertR);
    }

    /** Compiles a new snapshot from the rig, swaps it in and deletes the old one; message thread only. */
    void rebuild();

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

    /** A preset change still waiting for the audio thread takes over at once. Message thread, audio stopped (a
        prepare). */
    void settlePresetChange();
    /** Frees a snapshot the audio thread has handed over; cheap when there is none. Message thread. */
    void freePlayedOut();

    /** The audio thread's rig section for one buffer (RigSection.h); allocates nothing. */
    void runSection (juce::AudioBuffer<float>& buffer, int numSamples, const Controls& controls,
                     const ProcessInfo& info);

    //==================================================================================================
    // Files (message thread); presets are read and written by PresetReader.h and PresetWriter.h

    /** Loads a file into a block of the grid on a background thread (BlockFileLoader.h); once the newest load
        has ended the rig rebuilds and passes the error text (empty on success) to `onStatus`. A block outside
        the grid is ignored. */
    void loadBlockFile (Block* block, const juce::File& file);

    /** Starts a background thread; replaceable so that a failure to start can be exercised. */
    std::function<bool (std::function<void()>)> startThread;

    //==================================================================================================
    std::function<void (Block&)> onBlockCreated;
    std::array<juce::String, numScenes> sceneNames;
    std::array<std::vector<ExpressionAssign>, numPedals> expression;
    juce::String name { "Novo preset" };
    std::function<void (const juce::String&)> onStatus;
    std::function<void()> onLatencyChanged;

    std::shared_ptr<Block> slots[numPaths][numLanes][numSlots];
    std::array<int, numPaths> split { -1, -1 };
    std::array<int, numPaths> merge { -1, -1 };
    std::array<PathMix, numPaths> mix;

    LiveSetting<bool> gateOn { rigSetting::gateOn };
    LiveSetting<float> gateThreshold { rigSetting::gateThreshold };
    LiveSetting<float> gateRelease { rigSetting::gateRelease };
    LiveSetting<float> gateRange { rigSetting::gateRange };
    LiveSetting<int> outRouteL { rigSetting::outRouteL };
    LiveSetting<int> outRouteR { rigSetting::outRouteR };
    LiveSetting<float> outBalance { rigSetting::outBalance };
    LiveSetting<float> outWidth { rigSetting::outWidth };
    LiveSetting<float> outLevel { rigSetting::outLevel };
    LiveSetting<bool> outInvertL { rigSetting::outInvertL };
    LiveSetting<bool> outInvertR { rigSetting::outInvertR };
    LiveSetting<bool> outMonoListen { rigSetting::outMonoListen };

    std::unique_ptr<RigRuntime> runtime;
    juce::SpinLock lock;
    std::atomic<int> scene { 0 };
    std::atomic<int> latency { 0 };
    double sampleRate = 48000.0;
    int blockSize = 512;
    int nextUid = 1;

    /** False until the audio thread has taken its first record; the preset reader clears it. */
    std::atomic<bool> fsSynced { false };

    /** Liveness token: background work keeps a weak reference and does nothing once the rig is gone. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

private:
    // The reader puts a whole preset's rows in at once, before its one rebuild.
    friend juce::String readPreset (Rig& rig, const juce::var& preset, Rig* preloaded);

    FootswitchTable footswitchTable;
    RigSection section;
    /** The next preset's snapshot until the audio thread hands over to it, and the one it replaced until this
        thread frees it; both under `lock`. */
    std::unique_ptr<RigRuntime> incoming, retired;
    std::atomic<bool> retiredWaiting { false };

    GateSettings gateSettings() const noexcept;
    OutputSettings outputSettings() const noexcept;

    std::shared_ptr<Block>& slotAt (Cell cell) { return slots[cell.path][cell.lane][cell.slot]; }
    FootswitchTable::FindBlock blockFinder() const;
    /** A new block of the type with the next uid, linked to `scene` and prepared; null for an unknown type. */
    std::shared_ptr<Block> createBlock (const juce::String& typeId);
};
} // namespace rig
