#pragma once

#include "app/meters/Meters.h"

namespace tv
{
/** The readings the views show, to set in combinations a running audio road may never leave. */
struct MetersProbe
{
    Meters& meters;

    std::array<float, Meters::numMeters>& level() { return meters.meterLevel; }
    std::array<float, Meters::numMeters>& hold() { return meters.meterHold; }
    bool& outputClip() { return meters.outputClip; }
    float& outputPeakMax10s() { return meters.outputPeakMax10s; }
    std::atomic<float>& processLoad() { return meters.processLoad; }
};
} // namespace tv
