#include "rig/blocks/capture/CaptureParams.h"
#include "tests/rig/blocks/NamedParams.h"

using namespace rig::captureParam;

TEST (CaptureParams, NamedIndicesFindTheirParameters)
{
    blocktest::expectNamedParams ({
        { "nam", in, "in" },
        { "nam", level, "level" },
        { "nam", calibrate, "calib" },
        { "nam", interfaceDbu, "iface" },
        { "nam", normalise, "norm" },
        { "nam", captureType, "captype" },
    });
}
