#pragma once

#include "rig/blocks/eq/GraphicLayout.h"

#include <array>

namespace rig
{
/**
    The filter gains of a graphic equaliser. Neighbouring peaking bands overlap, so giving each filter its
    slider value would pile up boosts between bands; the design instead picks the gains whose summed response
    meets the sliders at every band centre and at the geometric midpoints between neighbours.
*/
struct GraphicDesign
{
    static constexpr int maxBands = 16;
    static constexpr int maxPoints = 2 * maxBands - 1;

    /** Design gain of each band, dB; 0 for the bands too close to Nyquist to be used. */
    std::array<float, maxBands> gains {};
    /** The leading bands below 0.45 x rate, which the design uses; the rest stay flat. */
    int activeBands = 0;
    /** How many centres and midpoints the design matched. */
    int points = 0;
};

/** Solves the gains for `sliders` (one per band of `layout`) at this rate. Allocates nothing. */
GraphicDesign designGraphicGains (const GraphicLayout& layout, const std::array<float, GraphicDesign::maxBands>& sliders,
                                  double sampleRate) noexcept;

/** Whether a band at this frequency can be used at this rate; the others are left flat rather than mistuned. */
inline bool bandIsUsable (double frequency, double sampleRate) noexcept
{
    return frequency < 0.45 * sampleRate;
}
} // namespace rig
