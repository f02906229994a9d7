#include "tests/rig/blocks/ReferenceRendering.h"

#include <gtest/gtest.h>

namespace
{
const float referenceRenderings[] = {
#include "tests/rig/blocks/ReferenceRenderings.inc"
};
} // namespace

// The drives, boosts, amplifiers, the squeeze compressor, the choruses and the room, hall, plate and chamber
// reverbs sound as their reference rendering: each kept sample within 2e-5 (-94 dB), in every vector lane and at
// every buffer's end. The shaping curves round differently by a few units in the last place from one compiler and
// optimisation to another, and the drives' gains of up to 70 before a clip carry that to the output. Two
// exceptions carry such a difference further. The amplifiers feed their output back into the power stage and
// its sag, and ring it through the tone stack: held to 1e-4 (-80 dB). "od_benson"'s 520 Hz band at eight
// times the rate sits so near the unit circle that a float biquad there rounds by about 1e-4 by itself, and
// any change of one unit in its input reshuffles that rounding: held to 3e-4 (-70 dB), its own rounding noise.
TEST (ReferenceRendering, ReworkedBlocksMatchTheirEarlierRendering)
{
    size_t offset = 0;
    for (const auto& c : referencetest::cases())
    {
        SCOPED_TRACE (referencetest::nameOf (c));
        const auto series = referencetest::render (c);
        ASSERT_EQ (series.size(), (size_t) (referencetest::keptChannels (c) * referencetest::keptPerChannel));
        ASSERT_LE (offset + series.size(), std::size (referenceRenderings));
        double worst = 0.0, loudest = 0.0;
        for (size_t i = 0; i < series.size(); ++i)
        {
            worst = std::max (worst, (double) std::abs (series[i] - referenceRenderings[offset + i]));
            loudest = std::max (loudest, (double) std::abs (referenceRenderings[offset + i]));
        }
        const std::string type = c.typeId;
        EXPECT_LT (worst, type == "od_benson" ? 3e-4 : type.rfind ("amp_", 0) == 0 ? 1e-4 : 2e-5);
        // A silent reference would pass anything.
        EXPECT_GT (loudest, 0.05);
        offset += series.size();
    }
    EXPECT_EQ (offset, std::size (referenceRenderings));
}
