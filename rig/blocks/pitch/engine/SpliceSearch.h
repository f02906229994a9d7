#pragma once

#include <cmath>
#include <vector>

namespace rig
{
/**
    Where a delay-line shifter's reader lands when it jumps: among whole-sample read distances from `first` to
    `last`, the one whose next stretch of ring, read at the shifter's ratio, best matches the stretch the
    current reader is about to play, by normalised cross-correlation (products in float, sums in double).

    The search runs on the one sample of a splice and may compare more than a thousand candidates, so it
    turns the loops round: for each step along the stretch it adds one product to every candidate's sums,
    over a straight copy of the ring, which the compiler vectorises. Each candidate still sums its products
    in the same order, so the scores are those of the plain double loop.
*/
class SpliceSearch
{
public:
    /** Sizes the scratch for up to `maxCandidates` candidates and stretches of up to `maxSteps` steps that
        reach at most `maxAlong` samples along. */
    void prepare (int maxCandidates, int maxSteps, int maxAlong);

    /**
        The best read distance in [first, last] (`first` <= `last`), for a reader now `currentDistance` behind
        ring index `newest`, reading at `ratio` over the steps 1, 1 + stride, ... up to `length`. The first of
        equal scores wins. Audio thread; allocates nothing.
    */
    int best (const std::vector<float>& ring, int mask, int newest, double currentDistance, double ratio, int first,
              int last, int length, int stride) noexcept;

private:
    std::vector<float> current;     // the current reader's stretch
    std::vector<int> offsets;       // how far along the stretch each step reads
    std::vector<float> straight;    // the ring from `first` behind the newest sample backwards, unwrapped
    std::vector<double> products, energies;
};
} // namespace rig
