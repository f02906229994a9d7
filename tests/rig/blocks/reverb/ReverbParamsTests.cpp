/*
 * Pairs each named reverb index with the block and parameter id it must stand for, and hands the
 * whole table to the shared `expectNamedParams`.
 */
#include "rig/blocks/reverb/ReverbParams.h"
#include "tests/rig/blocks/NamedParams.h"

TEST (ReverbParams, NamedIndicesFindTheirParameters)
{
    using namespace rig::reverbParam;
    // Each row is block id, index, expected parameter id. The ids are spelt independently of the
    // C++ names, so `chamber::colour` goes with "color" and `lowEnd` with "lowend". The room,
    // spring and cloud rows use the common indices for values such as decay and tone, whereas the
    // glitz rows take even decay, predelay and mix from the `glitz` namespace; a new glitz row
    // should do the same.
    blocktest::expectNamedParams ({
        // clang-format off
        { "rev_room", decay, "decay" }, { "rev_room", predelay, "predelay" }, { "rev_room", mix, "mix" },
        { "rev_room", rig::reverbParam::tone, "tone" }, { "rev_room", mod, "mod" }, { "rev_room", lowEnd, "lowend" },
        { "rev_room", room::size, "size" }, { "rev_room", room::diffusion, "diffusion" },
        { "rev_hall", hall::size, "size" }, { "rev_hall", hall::mid, "mid" },
        { "rev_plate", plate::size, "size" },
        { "rev_chamber", chamber::colour, "color" }, { "rev_chamber", chamber::size, "size" },
        { "rev_chamber", chamber::diffusion, "diffusion" },
        { "rev_spring", decay, "decay" }, { "rev_spring", spring::dwell, "dwell" },
        { "rev_spring", spring::springs, "springs" },
        { "rev_cloud", rig::reverbParam::tone, "tone" }, { "rev_cloud", cloud::diffusion, "diffusion" },
        { "rev_shimmer", shimmer::shift1, "shift1" }, { "rev_shimmer", shimmer::shift2, "shift2" },
        { "rev_shimmer", shimmer::amount, "amount" }, { "rev_shimmer", shimmer::mode, "mode" },
        { "rev_glitz", glitz::decay, "decay" }, { "rev_glitz", glitz::predelay, "predelay" },
        { "rev_glitz", glitz::mix, "mix" }, { "rev_glitz", glitz::mod, "mod" }, { "rev_glitz", glitz::lowEnd, "lowend" },
        { "rev_glitz", glitz::bloom, "bloom" }, { "rev_glitz", glitz::feedback, "feedback" },
        { "rev_glitz", glitz::lowCut, "lowcut" }, { "rev_glitz", glitz::highCut, "highcut" },
        // clang-format on
    });
}
