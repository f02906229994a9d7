#pragma once

#include <vector>

namespace rig
{
/** A graphic equaliser's shape: band centres (Hz, ascending), the Q all bands share and the slider range (dB). */
struct GraphicLayout
{
    std::vector<float> bands;
    float q = 1.0f;
    float range = 12.0f;
};

// The equaliser blocks and the catalogue's band parameters are built from these same layouts.
inline const GraphicLayout kTen {
    { 31.25f, 62.5f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f }, 1.1f, 12.0f
};
inline const GraphicLayout kSix { { 100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f }, 1.1f, 18.0f };
inline const GraphicLayout kSeven { { 100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 6400.0f }, 1.2f, 15.0f };
inline const GraphicLayout kMark { { 80.0f, 240.0f, 750.0f, 2200.0f, 6600.0f }, 0.9f, 12.0f };
} // namespace rig
