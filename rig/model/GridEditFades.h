#pragma once

#include "rig/model/Cell.h"
#include "rig/model/RigRuntime.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace rig
{
/**
    Makes the edits of a grid that plays heard as fades, never as steps. A block that enters fades in once its own
    start has settled; one taken out fades out in its old cell, which the snapshots keep for it until it is silent;
    a region whose lane B empties fades out where it stood; and a block moved into the lane B of a path that plays
    without a region (or with one fading out) first fades out where it stands and waits, left out of the snapshots,
    until it has, then enters its new cell from silence: it is never heard in both places while the region fades in
    around it.

    The rig tells each edit whether edits are heard now (`RigSection::editsAreHeard`); when they are not, nothing
    fades and nothing waits. Message thread.
*/
class GridEditFades : public RigShape
{
public:
    /** The new block is about to take its cell: a heard edit fades it in once its start has settled. */
    void enter (Block& block, bool heard, double sampleRate) const;
    /** The cell's block (`block`, possibly none) is about to go: a heard edit fades it out where it stood. */
    void letGo (Cell cell, const std::shared_ptr<Block>& block, bool heard);
    /** The block at `from` is about to be moved to `to`: where that brings a region into a path that plays without
        one, a heard edit fades it out where it stands first, and it waits for its new cell. */
    void holdBackMove (Cell from, Cell to, const std::shared_ptr<Block>& block, bool heard);

    /** Copies the grid as the snapshots play it into `placed`: without the blocks that wait to take their cells. */
    void placedGrid (const Grid& grid, Grid& placed) const;
    /** Completes a plan whose regions are the placed grid's: a region whose lane B has emptied plays on until it
        is silent, and the blocks taken out fade out where they stood, keeping a parallel lane running there. The
        plan's regions become the ones the next edit finds playing. */
    void lay (RigRuntime::Plan& plan, bool heard);

    /** Whether a block taken out, or a region whose lane B emptied, still waits to be let go once silent. */
    bool fading() const;
    /** What was fading has faded out: the next snapshot goes without it. */
    void fadedOut();
    /** Whether blocks wait to take their cells. */
    bool hasWaiting() const { return ! waiting.empty(); }
    /** The blocks that waited take their cells, entering as new blocks do, from silence: they have faded out. */
    void placeWaiting (int scene, bool heard, double sampleRate);

    /** Forgets the blocks that fade out or wait, as when the rig is prepared again and nothing plays. */
    void settle();
    /** Forgets everything, the playing regions included, as when the grid is emptied. */
    void clear();

private:
    /** A block taken out of a grid that plays, fading out in its old cell until the audio thread has let it go. */
    struct Departing
    {
        Cell cell;
        std::shared_ptr<Block> block;
    };
    std::vector<Departing> departing;
    /** Each path's parallel region as the newest snapshot runs it ({-1, -1} for none): one whose lane B empties
        fades out where it stood, as a block taken out does, and goes with the next snapshot once silent. */
    std::array<std::pair<int, int>, numPaths> runRegions { std::pair { -1, -1 }, std::pair { -1, -1 } };
    /** Per path: the newest snapshot keeps its region only to fade it out. */
    std::array<bool, numPaths> regionsLeaving {};
    /** Blocks moved into the lane B of a path whose region does not play: the grid holds them in their new cell, the
        snapshots leave them out until they have faded out of the old one (`departing`). */
    std::vector<std::shared_ptr<Block>> waiting;
    /** A block's own start (a level rising from silence, filters filling) is over within this time: a block entering
        a grid that plays runs unheard as long before it fades in. */
    static constexpr double arrivalSettleSeconds = 0.03;

    bool isWaiting (const Block* block) const;
};
} // namespace rig
