#pragma once

#include "rig/blocks/drive/Boosts.h"

namespace rig
{
/** Reads the spark boost's gain. */
struct SparkMiniProbe
{
    const SparkMini& block;

    float gain() const { return block.boostGain; }
};

/** Reads the EP boost's gain and reaches its low cut and treble shelf. */
struct EpBoosterProbe
{
    const EpBooster& block;

    float gain() const { return block.boostGain; }
    const Biquad& lowCut() const { return block.channels[0].lowCut; }
    const Biquad& trebleShelf() const { return block.channels[0].trebleShelf; }
};

/** Reads the germanium boost's gain. */
struct GermaniumBoostProbe
{
    const GermaniumBoost& block;

    float gain() const { return block.boostGain; }
};

/** Reads the Katana boost's gain. */
struct KatanaProbe
{
    const Katana& block;

    float gain() const { return block.boostGain; }
};
} // namespace rig
