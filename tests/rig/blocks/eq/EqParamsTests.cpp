/*
 * Pins the parameter positions the equaliser code uses as plain indices to the ids of the
 * registered parameters, so that reordering a list shows up here.
 */
#include "rig/blocks/eq/EqParams.h"
#include "tests/rig/blocks/NamedParams.h"

TEST (EqParams, NamedIndicesFindTheirParameters)
{
    using namespace rig::parametricParam;
    // The helpers count bands from 0 while the parametric ids count from 1, so frequency (0) pairs
    // with "f1"; the graphic ids start at "b0".
    blocktest::expectNamedParams ({
        // clang-format off
        { "eq_param", lowCut, "lowcut" },
        { "eq_param", frequency (0), "f1" }, { "eq_param", gain (0), "g1" }, { "eq_param", q (0), "q1" },
        { "eq_param", frequency (1), "f2" }, { "eq_param", gain (1), "g2" }, { "eq_param", q (1), "q2" },
        { "eq_param", frequency (2), "f3" }, { "eq_param", gain (2), "g3" }, { "eq_param", q (2), "q3" },
        { "eq_param", frequency (3), "f4" }, { "eq_param", gain (3), "g4" }, { "eq_param", q (3), "q4" },
        { "eq_param", frequency (4), "f5" }, { "eq_param", gain (4), "g5" }, { "eq_param", q (4), "q5" },
        { "eq_param", highCut, "highcut" }, { "eq_param", level, "level" },
        // A graphic equaliser's band i is parameter i.
        { "eq_10", 0, "b0" }, { "eq_10", 9, "b9" }, { "eq_6", 5, "b5" }, { "eq_7", 6, "b6" }, { "eq_mark", 4, "b4" },
        // clang-format on
    });
}
