/*
 * Pairs the index constants of the "nam" block with their parameter ids, so that a parameter moved
 * without its constant is noticed.
 */
#include "rig/blocks/capture/CaptureParams.h"
#include "tests/rig/blocks/NamedParams.h"

TEST (CaptureParams, NamedIndicesFindTheirParameters)
{
    using namespace rig::captureParam;
    blocktest::expectNamedParams ({
        { "nam", in, "in" },
        { "nam", level, "level" },
        { "nam", calibrate, "calib" },
        { "nam", interfaceDbu, "iface" },
        { "nam", normalise, "norm" },
        { "nam", captureType, "captype" },
    });
}
