#pragma once

#include "rig/blocks/utility/engine/SpectralFreeze.h"

namespace rig
{
/** Reads the state of the freeze engine's analysis and the spectrum it holds, to compare with whole transforms to
    float rounding: through the output that would take a second phase vocoder with the same peak locking. */
struct SpectralFreezeProbe
{
    const SpectralFreeze& engine;

    bool isAnalysing() const { return engine.analysing; }
    const std::vector<float>& magnitudes() const { return engine.magnitudes; }
    /** The running phases: those of the newest frame built, or of the analysis until a frame is built. */
    const std::vector<float>& phases() const { return engine.phase; }
    const std::vector<float>& phaseSteps() const { return engine.phaseStep; }
};
} // namespace rig
