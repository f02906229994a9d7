/*
 * Finds the splice distance whose audio best resembles what lies behind the present reader, by
 * normalised correlation. best samples that stretch at the playing ratio, copies the candidates'
 * range out of the ring, then scores every candidate. Its scratch comes from prepare, so the
 * search itself allocates nothing.
 */
#include "rig/blocks/pitch/engine/SpliceSearch.h"

#include <algorithm>
#include <cmath>

namespace rig
{
void SpliceSearch::prepare (int maxCandidates, int maxSteps, int maxAlong)
{
    current.assign ((size_t) maxSteps, 0.0f);
    offsets.assign ((size_t) maxSteps, 0);
    straight.assign ((size_t) (maxCandidates + maxAlong + 1), 0.0f);
    products.assign ((size_t) maxCandidates, 0.0);
    energies.assign ((size_t) maxCandidates, 0.0);
}

int SpliceSearch::best (const std::vector<float>& ring, int mask, int newest, double currentDistance, double ratio,
                        int first, int last, int length, int stride) noexcept
{
    int steps = 0;
    for (int t = 1; t <= length && steps < (int) offsets.size(); t += stride, ++steps)
    {
        const double along = t * ratio;
        current[(size_t) steps] = ring[(size_t) ((newest - (int) (currentDistance + along)) & mask)];
        // Candidates are whole distances, so a candidate's read lands `offset` samples past its own start.
        offsets[(size_t) steps] = (int) along;
    }

    // The scratch is sized for the owner's widest search; a wider one is cut short rather than overrun.
    const int furthest = steps > 0 ? offsets[(size_t) steps - 1] : 0;
    const int candidates = std::min ({ last - first + 1, (int) products.size(), (int) straight.size() - furthest });
    if (candidates < 1)
        return first;
    // Entry k lies first + k behind the newest sample; unwrapping the ring here keeps the mask out
    // of the inner loop.
    for (int k = 0; k < candidates + furthest; ++k)
        straight[(size_t) k] = ring[(size_t) ((newest - first - k) & mask)];

    std::fill_n (products.begin(), candidates, 0.0);
    // A small floor keeps silent candidates from dividing by zero; they score 0.
    std::fill_n (energies.begin(), candidates, 1e-9);
    double* const productSums = products.data();
    double* const energySums = energies.data();
    for (int s = 0; s < steps; ++s)
    {
        const float a = current[(size_t) s];
        const float* const b = straight.data() + offsets[(size_t) s];
        for (int c = 0; c < candidates; ++c)
        {
            productSums[c] += (double) (a * b[c]);
            energySums[c] += (double) (b[c] * b[c]);
        }
    }

    int winner = 0;
    double bestScore = -1e30;
    // Dividing by the root of the energy stops loudness from winning: products 10 over energy 25
    // score 2, and at double amplitude 20 over 100 also score 2. On a tie the smallest distance
    // stays.
    for (int c = 0; c < candidates; ++c)
        if (const double s = productSums[c] / std::sqrt (energySums[c]); s > bestScore)
        {
            bestScore = s;
            winner = c;
        }
    return first + winner;
}
} // namespace rig
