#include "rig/blocks/cabinet/CabinetParams.h"
#include "tests/rig/blocks/NamedParams.h"

using namespace rig::impulseParam;

TEST (CabinetParams, NamedIndicesFindTheirParameters)
{
    blocktest::expectNamedParams ({
        { "ir", lowCut, "lowcut" },
        { "ir", highCut, "highcut" },
        { "ir", level, "level" },
        { "ir", mix, "mix" },
    });
}
