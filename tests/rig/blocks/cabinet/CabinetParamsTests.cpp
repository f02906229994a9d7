/*
 * Pairs the index constants of the "ir" block with the parameter ids that expectNamedParams must
 * find at them.
 */
#include "rig/blocks/cabinet/CabinetParams.h"
#include "tests/rig/blocks/NamedParams.h"

TEST (CabinetParams, NamedIndicesFindTheirParameters)
{
    using namespace rig::impulseParam;
    blocktest::expectNamedParams ({
        { "ir", lowCut, "lowcut" },
        { "ir", highCut, "highcut" },
        { "ir", level, "level" },
        { "ir", mix, "mix" },
    });
}
