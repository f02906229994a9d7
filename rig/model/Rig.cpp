/*
 * Holds the editable grid with its scenes, footswitches and pedals, and turns each structural edit
 * into a compiled snapshot for the audio thread. An edit tells the fades which block enters or
 * leaves, changes the slots, then calls `rebuild`, which compiles outside the lock and swaps under
 * it. Blocks are known to footswitches and pedals by uid, and those are resolved against the grid
 * again at each rebuild. File loads and leftover preparation run in the background and come back
 * through another rebuild. `freePlayedOut` must be called regularly, since it drops faded blocks
 * and places the ones that wait.
 */
#include "rig/model/Rig.h"

#include "rig/model/BlockFileLoader.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/FileLoadPool.h"
#include "rig/model/FreedMemory.h"
#include "rig/model/RigRuntime.h"
#include "rig/model/ScopedSpinLock.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace rig
{
Rig::Rig() : Rig (nullptr) {}

// The rig makes its own pool even when a starter is given. The closing rebuild compiles the empty
// grid, so that a snapshot is there before `querySnapshot` dereferences the playing one.
Rig::Rig (ThreadStarter starter) : loads (std::make_shared<FileLoadPool>()), startThread (std::move (starter))
{
    // A load holds its block and at most a weak reference to its pool: the rig's staged copies share this pool, and
    // once the rig has gone their loads are refused.
    if (startThread == nullptr)
        startThread = [pool = std::weak_ptr<FileLoadPool> (loads)] (std::function<void()> work) {
            // The weak reference matters because staged rigs copy this function: a strong one
            // would keep the pool alive for as long as a copy exists. The lock holds the pool just
            // for the call, and a pool that has gone gives false, which means the load could not
            // be started.
            const auto live = pool.lock();
            return live != nullptr && live->start (std::move (work));
        };
    rebuild();
}

// Only this rig's own pool is closed here. Loads begun through a starter given to the constructor
// run elsewhere, so for them the liveness token alone keeps a late completion from touching the
// rig.
Rig::~Rig()
{
    // Loads end before anything they read goes: the rig's blocks, and, at exit, the engine's tables.
    loads->close (FileLoadPool::closeBoundMs);
    // Pending load completions check this token first, so they become no-ops before anything else goes.
    alive.reset();
}

//======================================================================================================
std::shared_ptr<Block> Rig::createBlock (const juce::String& typeId)
{
    const auto* type = BlockRegistry::find (typeId);
    if (type == nullptr)
        return nullptr;
    std::shared_ptr<Block> block = type->create();
    if (block == nullptr)
        return nullptr;

    // The uid is used up only after creation has succeeded, so a failed creation leaves the
    // counter as it was. `replaceBlock` counts on exactly one uid being taken here.
    takeIn (*block);
    return block;
}

// Common entry for new, placed and preset blocks. It only sets a flag for leftover preparation,
// because the block is not in a slot yet and `finishPreparations` finds its work by walking the
// slots.
void Rig::takeIn (Block& block, bool prepared)
{
    block.setUid (nextUid++);
    block.followScene (scene);
    if (! prepared)
        block.prepare (sampleRate, blockSize);
    // A block taken in from a rig prepared for another format finishes its preparation once it is in the grid.
    if (block.preparationLeft())
        preparationsDue = true;
}

// The order is fixed: `letGo` reads the block that still sits in the cell, so it must run before
// the slot is overwritten, and the rebuild comes last to compile the finished grid.
Block* Rig::placeBlock (Cell cell, std::shared_ptr<Block> block)
{
    if (! cell.isValid() || block == nullptr)
        return nullptr;
    takeIn (*block);
    enter (*block);
    letGo (cell);
    slotAt (cell) = block;
    rebuild();
    return block.get();
}

Block* Rig::addBlock (Cell cell, const juce::String& typeId)
{
    if (! cell.isValid())
        return nullptr;
    auto block = createBlock (typeId);
    if (block == nullptr)
        return nullptr;

    // A new block is on in all scenes before the callback runs, so whatever `onBlockCreated`
    // changes is not overwritten afterwards.
    for (int s = 0; s < numScenes; ++s)
        block->setSceneOn (s, true);
    if (onBlockCreated)
        onBlockCreated (*block);

    enter (*block);
    letGo (cell);
    slotAt (cell) = block;
    rebuild();
    return block.get();
}

Block* Rig::replaceBlock (Cell cell, const juce::String& typeId)
{
    if (! cell.isValid() || slotAt (cell) == nullptr)
        return addBlock (cell, typeId);

    const auto old = slotAt (cell);
    auto block = createBlock (typeId);
    if (block == nullptr)
        return nullptr;
    // With `nextUid` at 8 and an old block numbered 3, `createBlock` hands out 8 and moves the
    // counter to 9; this puts it back to 8 and the new block becomes 3. Footswitch and pedal
    // entries store uids, so they now reach the new block without being edited.
    --nextUid; // the new block takes over the old one's identity
    block->setUid (old->uid());

    if (onBlockCreated)
        onBlockCreated (*block);

    const auto& newParams = block->type().params;
    for (int s = 0; s < numScenes; ++s)
    {
        block->setSceneOn (s, old->isOnInScene (s));
        // Parameter 0 usually picks the model or mode, so it never carries over; nor do choices.
        for (size_t i = 1; i < newParams.size(); ++i)
        {
            const auto& spec = newParams[i];
            if (! spec.choices.isEmpty())
                continue;
            // Values are matched by parameter id, since the same id may sit at another index in
            // the new type. A parameter the old type lacks keeps the value the new block already
            // has.
            const int oldIndex = old->type().paramIndex (spec.id);
            if (oldIndex < 0)
                continue;
            block->setSceneValue (s, (int) i, old->sceneValue (s, oldIndex));
        }
    }

    // The loop above wrote scene sets only; this makes the current scene's set live. Settling then
    // ends the bypass fade at once, so the block does not enter while still switching on or off.
    block->applyScene (currentScene());
    block->settleBypassFade();

    enter (*block);
    letGo (cell);
    slotAt (cell) = block;
    rebuild();
    return block.get();
}

// Takes the rig's lock, and a `juce::SpinLock` is not re-entrant, so calling this with the lock
// already held would hang. That is why `rebuild` asks the section directly inside its own locked
// scope.
bool Rig::editsAreHeard() const
{
    const ScopedSpinLock heardLock (lock);
    return section.editsAreHeard();
}

void Rig::enter (Block& block)
{
    fades.enter (block, editsAreHeard(), sampleRate);
}

void Rig::letGo (Cell cell)
{
    fades.letGo (cell, slotAt (cell), editsAreHeard());
}

// Path splits, merges, mixes and the io settings are left alone: `clear` resets them itself, while
// `Refill` keeps them. Without a rebuild the playing snapshot still runs the old blocks, so each
// caller has to end in one.
void Rig::empty()
{
    fades.clear();
    for (auto& path : slots)
        for (auto& lane : path)
            for (auto& slot : lane)
                slot.reset();

    footswitchTable.clear();
    for (auto& pedal : expression)
        pedal.clear();
    for (auto& sceneName : sceneNames)
        sceneName.clear();
}

// The uid counter runs on from where it stood, whereas `Refill` starts it again at 1.
void Rig::clear (const juce::String& presetName)
{
    empty();
    for (int p = 0; p < numPaths; ++p)
    {
        split[(size_t) p] = -1;
        merge[(size_t) p] = -1;
        PathMix::forEach (mix[(size_t) p], [] (auto& setting) { setting.reset(); });
    }

    io.reset();
    scene = 0;
    name = presetName;
    rebuild();
}

void Rig::removeBlock (Cell cell)
{
    if (! cell.isValid() || slotAt (cell) == nullptr)
        return;
    // The uid is read first because the slot is empty by the time the method ends. Pedal entries
    // for this block go and the others keep their order.
    const int uid = slotAt (cell)->uid();

    footswitchTable.forgetBlock (uid);
    for (auto& assigns : expression)
        assigns.erase (std::remove_if (assigns.begin(), assigns.end(), [uid] (const auto& a) { return a.uid == uid; }),
                       assigns.end());

    letGo (cell);
    slotAt (cell).reset();
    rebuild();
}

void Rig::exchangeCells (Cell a, Cell b)
{
    if (! a.isValid() || ! b.isValid() || a == b)
        return;
    // Asked once, so both halves of the exchange are treated alike. Both moves must be announced
    // before the swap, while each slot still holds the block that is leaving it.
    const bool heard = editsAreHeard();
    fades.holdBackMove (a, b, slotAt (a), heard);
    fades.holdBackMove (b, a, slotAt (b), heard);
    std::swap (slotAt (a), slotAt (b));
    rebuild();
}

Block* Rig::duplicateBlock (Cell source, Cell target)
{
    if (! source.isValid() || ! target.isValid() || slotAt (source) == nullptr || slotAt (target) != nullptr)
        return nullptr;
    const auto original = slotAt (source);
    auto copy = createBlock (original->type().id);
    if (copy == nullptr)
        return nullptr;

    // Both blocks have the same type, so indices match and everything is copied, including
    // parameter 0 and the choices that `replaceBlock` leaves out.
    const int numParams = (int) copy->type().params.size();
    for (int s = 0; s < numScenes; ++s)
    {
        copy->setSceneOn (s, original->isOnInScene (s));
        for (int i = 0; i < numParams; ++i)
            copy->setSceneValue (s, i, original->sceneValue (s, i));
    }
    copy->applyScene (currentScene());
    copy->settleBypassFade();

    enter (*copy);
    slotAt (target) = copy;
    // `loadBlockFile` finds the block through `cellOf` and ignores one outside the grid, so the
    // copy must be in its slot first. The load ends in its own rebuild; the one below makes the
    // copy part of the rig without waiting for it.
    if (const auto file = original->getSavedFile(); file != juce::File())
        loadBlockFile (copy.get(), file);
    rebuild();
    return copy.get();
}

// Empty slots are skipped, so a null pointer never matches one. A block that is not found gives a
// default cell, which `loadBlockFile` rejects through `isValid`.
Cell Rig::cellOf (const Block* block) const
{
    for (int p = 0; p < numPaths; ++p)
        for (int l = 0; l < numLanes; ++l)
            for (int s = 0; s < numSlots; ++s)
                if (slots[p][l][s] != nullptr && slots[p][l][s].get() == block)
                    return { p, l, s };
    return {};
}

Block* Rig::blockAt (Cell cell) const
{
    return cell.isValid() ? slots[cell.path][cell.lane][cell.slot].get() : nullptr;
}

std::weak_ptr<Block> Rig::referenceAt (Cell cell) const
{
    if (! cell.isValid())
        return {};
    return slots[cell.path][cell.lane][cell.slot];
}

// Walks the grid and builds a list on each call, which allocates, so it belongs on the message
// thread. A uid whose block has gone gives null, and callers skip it.
Block* Rig::findBlock (int uid) const
{
    if (uid < 0)
        return nullptr;
    for (auto* block : allBlocks())
        if (block->uid() == uid)
            return block;
    return nullptr;
}

std::vector<Block*> Rig::allBlocks() const
{
    std::vector<Block*> blocks;
    for (const auto& path : slots)
        for (const auto& lane : path)
            for (const auto& block : lane)
                if (block != nullptr)
                    blocks.push_back (block.get());
    return blocks;
}

void Rig::setSplitAndMerge (int path, int splitSlot, int mergeSlot)
{
    if (path < 0 || path >= numPaths)
        return;
    // Stored as given, even outside the slots; `regionIn` limits the values when it uses them.
    split[(size_t) path] = splitSlot;
    merge[(size_t) path] = mergeSlot;
    rebuild();
}

// Measures the grid as edited. `rebuild` measures the grid without waiting blocks instead, so the
// two can differ until those blocks are placed.
void Rig::getParallelRegion (int path, int& start, int& end) const
{
    std::tie (start, end) = regionIn (slots, path);
}

// With lane 1 blocks in slots 3 and 5, `first` is 3 and `last` is 5. A split of 1 moves the start
// to 1, but a merge of 4 is ignored because it is not beyond 6, which gives [1, 6). A split of 4
// would be ignored too, leaving the start at 3.
std::pair<int, int> Rig::regionIn (const Grid& grid, int path) const
{
    int first = -1, last = -1;
    for (int s = 0; s < numSlots; ++s)
    {
        if (grid[path][1][s] == nullptr)
            continue;
        if (first < 0)
            first = s;
        last = s;
    }
    if (first < 0)
        return { -1, -1 };

    // Fixed boundaries may only widen the region around lane 1's blocks.
    int start = (split[(size_t) path] >= 0 && split[(size_t) path] < first) ? split[(size_t) path] : first;
    int end = (merge[(size_t) path] >= 0 && merge[(size_t) path] > last + 1) ? merge[(size_t) path] : last + 1;

    // Holds a merge set past the grid to its edge: with 8 slots, a merge of 12 gives an end of 8.
    start = juce::jlimit (0, numSlots - 1, start);
    end = end <= start ? start + 1 : std::min (end, numSlots);
    return { start, end };
}

juce::String Rig::customSceneName (int sceneIndex) const
{
    return sceneIndex >= 0 && sceneIndex < numScenes ? sceneNames[(size_t) sceneIndex] : juce::String();
}

void Rig::setSceneName (int sceneIndex, const juce::String& newName)
{
    if (sceneIndex >= 0 && sceneIndex < numScenes)
        sceneNames[(size_t) sceneIndex] = newName;
}

//======================================================================================================
FootswitchTable::FindBlock Rig::blockFinder() const
{
    // The lookup happens when the function is called, so it sees the grid as it then is. It
    // captures the rig by pointer and must not outlive it.
    return [this] (int uid) { return findBlock (uid); };
}

DrivenBlocks Rig::drivenBlocks (int footswitch) const
{
    return footswitchTable.drivenBlocks (footswitch, blockFinder());
}

std::vector<Block*> Rig::footswitchBlocks (int footswitch) const
{
    return drivenBlocks (footswitch).switched;
}

FootswitchDrive Rig::footswitchDrive (int footswitch) const
{
    return footswitchTable.resolve (footswitch, blockFinder());
}

bool Rig::isFootswitchOn (int footswitch, bool controlOn) const
{
    const auto blocks = footswitchBlocks (footswitch);
    return blocks.empty() ? controlOn : blocks.front()->isOn();
}

void Rig::applyFootswitch (int footswitch, bool on)
{
    footswitchDrive (footswitch).apply (on, currentScene());
}

void Rig::assignFootswitch (int footswitch, int uid)
{
    if (! FootswitchTable::isRow (footswitch))
        return;
    if (uid < 0)
        footswitchTable.clearRow (footswitch);
    else
        footswitchTable.addBlock (footswitch, uid);
    // The snapshot holds each row already resolved to blocks, so a changed list is not heard until
    // a new one is compiled.
    rebuild();
}

void Rig::removeFromFootswitch (int footswitch, int uid)
{
    if (! FootswitchTable::isRow (footswitch))
        return;
    footswitchTable.removeBlock (footswitch, uid, blockFinder());
    rebuild();
}

void Rig::setFootswitchFunctions (int footswitch, std::vector<int> uids, std::vector<FootswitchAction> actions)
{
    if (! FootswitchTable::isRow (footswitch))
        return;
    footswitchTable.setFunctions (footswitch, std::move (uids), std::move (actions));
    rebuild();
}

void Rig::setFootswitchName (int footswitch, const juce::String& label)
{
    footswitchTable.setName (footswitch, label);
}

void Rig::setFootswitchColour (int footswitch, std::uint32_t colour)
{
    footswitchTable.setColour (footswitch, colour);
}

void Rig::setFootswitchMomentary (int footswitch, bool momentary)
{
    footswitchTable.setMomentary (footswitch, momentary);
}

int Rig::footswitchOf (int uid) const
{
    return footswitchTable.rowOf (uid);
}

const std::vector<ExpressionAssign>& Rig::expressionAssigns (int pedal) const
{
    // A static empty list gives the returned reference something to refer to when the number names
    // no pedal. For a real pedal the reference is to the live list and follows later edits.
    static const std::vector<ExpressionAssign> none;
    return pedal >= 0 && pedal < numPedals ? expression[(size_t) pedal] : none;
}

void Rig::assignExpression (int pedal, int uid, const juce::String& param, float min, float max)
{
    if (pedal < 0 || pedal >= numPedals)
        return;
    auto& assigns = expression[(size_t) pedal];
    if (uid < 0)
    {
        assigns.clear();
    }
    else
    {
        bool found = false;
        // The pair of uid and parameter is the key: assigning block 7's "gain" twice updates its
        // range, while "mix" on the same block adds an entry. The uid is not looked up here;
        // `rebuild` skips entries that name no block.
        for (auto& a : assigns)
        {
            if (a.uid == uid && a.param == param)
            {
                a.min = min;
                a.max = max;
                found = true;
            }
        }
        if (! found)
            assigns.push_back ({ uid, param, min, max });
    }
    rebuild();
}

void Rig::removeExpression (int pedal, int uid, const juce::String& param)
{
    if (pedal < 0 || pedal >= numPedals)
        return;
    auto& assigns = expression[(size_t) pedal];
    assigns.erase (std::remove_if (assigns.begin(), assigns.end(),
                                   [&] (const ExpressionAssign& a) { return a.uid == uid && a.param == param; }),
                   assigns.end());
    rebuild();
}

//======================================================================================================
void Rig::prepare (double newSampleRate, int newBlockSize)
{
    // Declared outside the locked scope, so the snapshot it receives is destroyed after the lock
    // is released.
    std::unique_ptr<RigRuntime> replaced;
    {
        const ScopedSpinLock settleLock (lock);
        replaced = section.settleChange (snapshots);
    }

    // The new format is stored before the blocks are prepared, and the rebuild at the end compiles
    // its plan from the same two values.
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    fades.settle();
    for (auto* block : allBlocks())
    {
        block->prepare (sampleRate, blockSize);
        block->settleBypassFade();
    }
    preparationsDue = true;
    rebuild();
}

void Rig::finishPreparations()
{
    // Each block with work left gets its own background job. Unlike a file load, a job that ends
    // well is not reported; it only rebuilds.
    for (auto& path : slots)
        for (auto& lane : path)
            for (auto& slot : lane)
                if (slot != nullptr && slot->preparationLeft())
                    startBlockPreparation (slot, { startThread, alive, [this] (const Report& told) {
                                                      // The block's latency may have changed with what it built.
                                                      rebuild();
                                                      if (! told.isEmpty() && onStatus)
                                                          onStatus (told);
                                                  },
                                                   nullptr, loadMarks });
}

void Rig::rebuild()
{
    // The snapshot plays the grid without the blocks that wait to take their cells.
    Grid placed;
    fades.placedGrid (slots, placed);
    RigRuntime::Plan plan { placed, mix, {}, {}, {}, sampleRate, blockSize, {}, {} };
    // Regions come from `placed`, not from `slots`, so a block that still waits does not widen a
    // parallel region in which it is not yet heard.
    for (int p = 0; p < numPaths; ++p)
        plan.regions[(size_t) p] = regionIn (placed, p);
    fades.lay (plan, editsAreHeard());
    for (int f = 0; f < numFootswitches; ++f)
        plan.footswitches[(size_t) f] = footswitchDrive (f);
    for (int e = 0; e < numPedals; ++e)
    {
        // An entry whose block or parameter is not found is left out of the plan but stays in the
        // pedal's list. After `replaceBlock` to a type without that parameter it rests, and it
        // works again if a later type under the same uid has it.
        for (const auto& assign : expression[(size_t) e])
        {
            auto* block = findBlock (assign.uid);
            if (block == nullptr || block->type().params.empty())
                continue;
            const int index = block->type().paramIndex (assign.param);
            if (index < 0)
                continue;
            plan.exps[(size_t) e].push_back ({ block, index, assign.min, assign.max });
        }
    }
    // Compiling happens before the lock is taken, because `runSection` needs the same lock for
    // each buffer. The latency is read now since `next` is moved away below.
    auto next = RigRuntime::compile (std::move (plan));
    const int total = next->latency();

    std::unique_ptr<RigRuntime> playedOut;
    {
        const ScopedSpinLock swapLock (lock);
        if (section.editsAreHeard())
            next->continueRegionFades (*snapshots.playing());
        // `put` gives back a snapshot to be deleted, and `next` is reused to hold it until the
        // lock is released.
        next = snapshots.put (std::move (next), section.takesIncoming());
        playedOut = snapshots.takePlayedOut();
    }
    // The old snapshot may hold the last reference to removed blocks: free them here, never on the audio thread.
    next.reset();
    playedOut.reset();

    // Stored before the callback, which may read `latencySamples`. The callback runs without the
    // lock, so it may also call `querySnapshot`.
    latency.store (total);
    if (onLatencyChanged)
        onLatencyChanged();
    // The flag is cleared before the call, so the rebuild that each finished job makes does not
    // start the remaining jobs a second time.
    if (std::exchange (preparationsDue, false))
        finishPreparations();
}

//======================================================================================================
void Rig::runSection (juce::AudioBuffer<float>& buffer, int numSamples, const Controls& controls,
                      const ProcessInfo& info)
{
    // Held for the whole buffer, so the other threads' locked scopes must stay short and free no
    // memory.
    const ScopedSpinLock sectionLock (lock);
    section.run ({ snapshots, scene, fsSynced, io.gate(), io.output(), sampleRate },
                 buffer, numSamples, controls, info);
}

Rig::PresetChange::PresetChange (Rig& rigToChange) : rig (rigToChange)
{
    // Gate and output are copied before the settings take the next preset, so the old sound keeps
    // its own values.
    const auto gate = rig.io.gate();
    const auto output = rig.io.output();
    const ScopedSpinLock changeLock (rig.lock);
    rig.section.beginChange (rig.snapshots.playing(), gate, output);
}

// Ending the change in the destructor means that leaving the scope early, by a return or an
// exception, also lets the handover go ahead.
Rig::PresetChange::~PresetChange()
{
    const ScopedSpinLock changeLock (rig.lock);
    rig.section.endChange();
}

// Blocks go in between this and `finish`, while the rig still plays its old snapshot. The scene is
// set first, so blocks taken in afterwards follow the preset's scene.
Rig::Refill::Refill (Rig& rigToFill, const juce::String& presetName, int presetScene) : rig (rigToFill)
{
    rig.empty();
    rig.name = presetName;
    rig.setScene (presetScene);
    rig.nextUid = 1;
}

std::shared_ptr<Block> Rig::Refill::takeFrom (Rig& preloaded, Cell cell, const juce::String& typeId)
{
    if (! cell.isValid())
        return nullptr;
    auto& slot = preloaded.slotAt (cell);
    if (slot == nullptr || slot->type().id != typeId)
        return nullptr;
    // `slot` is a reference into the other rig, so the move empties that cell; a plain return
    // would copy the pointer and leave the block in both grids.
    return std::move (slot);
}

void Rig::Refill::takeIn (Block& block, bool prepared)
{
    rig.takeIn (block, prepared);
}

void Rig::Refill::place (Cell cell, std::shared_ptr<Block> block)
{
    if (! cell.isValid() || block == nullptr)
        return;
    // Keeps the counter above every placed uid: with the counter at 4, a block numbered 9 moves it
    // to 10, while one numbered 2 leaves it at 4.
    rig.nextUid = std::max (rig.nextUid, block->uid() + 1);
    rig.slotAt (cell) = std::move (block);
}

// Call this after the last `place`, when the counter has passed all the uids the preset names, so
// that new numbers do not collide with them.
void Rig::Refill::finishUids (PresetUids& uids)
{
    rig.nextUid = uids.finish (rig.nextUid);
}

void Rig::Refill::setSplitAndMerge (int path, int splitSlot, int mergeSlot)
{
    if (path < 0 || path >= numPaths)
        return;
    rig.split[(size_t) path] = splitSlot;
    rig.merge[(size_t) path] = mergeSlot;
}

void Rig::Refill::setFootswitches (FootswitchTable table)
{
    rig.footswitchTable = std::move (table);
}

void Rig::Refill::setPedals (PedalAssigns pedals)
{
    rig.expression = std::move (pedals);
}

void Rig::Refill::finish()
{
    // The baseline is asked for before the new snapshot goes in; the other way round, a buffer in
    // between could apply the player's controls to the new preset.
    rig.takeControlsAsBaseline();
    rig.rebuild();
}

void Rig::reportBlockWarnings()
{
    for (auto& path : slots)
        for (auto& lane : path)
            for (auto& slot : lane)
                if (slot != nullptr)
                    slot->reportWarnings();
}

void Rig::freePlayedOut()
{
    // Blocks taken out of the grid, and regions whose lane B emptied, go with the next snapshot once faded out.
    if (fades.fading() && querySnapshot ([] (const RigRuntime& playing) { return playing.departuresOver(); }))
    {
        // Takes two rebuilds when blocks wait: the first drops what has faded out, the second
        // plays the waiting blocks in the cells this has freed.
        fades.fadedOut();
        rebuild();
        if (fades.hasWaiting())
        {
            fades.placeWaiting (currentScene(), editsAreHeard(), sampleRate);
            rebuild();
        }
    }
    if (snapshots.playedOutWaiting())
    {
        // The lock covers only the taking. The snapshot is destroyed at the end of this block,
        // before `returnNotedMemory` runs, so what its blocks held can be given back in the same
        // call.
        std::unique_ptr<RigRuntime> playedOut;
        {
            const ScopedSpinLock freeLock (lock);
            playedOut = snapshots.takePlayedOut();
        }
    }
    // What the blocks that went held (with this snapshot, or with a load or an edit), back to the system now that
    // they are gone.
    returnNotedMemory();
}

bool Rig::closeLoads (int boundMs)
{
    const bool ended = loads->close (boundMs);
    // A load left to end on its own is abandoned by a program on its way out: the next start must not take the
    // quit for a crash in it.
    if (loadMarks != nullptr)
        loadMarks->close();
    return ended;
}

void Rig::loadBlockFile (Block* block, const juce::File& file)
{
    // Looking up the cell turns the raw pointer into the slot's shared one, which keeps the block
    // alive during the load even if it is removed from the grid.
    const auto cell = cellOf (block);
    if (! cell.isValid())
        return;
    const auto report = [this] (const Report& told) {
        if (onStatus)
            onStatus (told);
    };
    // The rebuild comes before the report, so `onStatus` finds the latency already updated.
    startBlockFileLoad (slotAt (cell), file, { startThread, alive, [this, report] (const Report& told) {
                                                     rebuild();
                                                     report (told);
                                                 },
                                                  report, loadMarks });
}
} // namespace rig
