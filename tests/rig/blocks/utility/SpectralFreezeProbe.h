#pragma once

#include "rig/blocks/utility/engine/SpectralFreeze.h"

namespace rig
{
/** Reads the freeze engine's frame sizes, the state of its analysis and the spectrum it holds. */
struct SpectralFreezeProbe
{
    const SpectralFreeze& engine;

    int fftSize() const { return engine.fftSize; }
    int hop() const { return engine.hop; }
    bool isAnalysing() const { return engine.analysing; }
    const std::vector<float>& magnitudes() const { return engine.magnitudes; }
    /** The running phases: those of the newest frame built, or of the analysis until a frame is built. */
    const std::vector<float>& phases() const { return engine.phase; }
    const std::vector<float>& phaseSteps() const { return engine.phaseStep; }
};
} // namespace rig
