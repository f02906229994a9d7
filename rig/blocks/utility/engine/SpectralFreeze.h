#pragma once

#include "nam/staged_real_fft.h"

#include <vector>

namespace rig
{
/**
    A phase vocoder that holds one moment of sound for ever. A snapshot measures every bin's magnitude and its
    true phase advance per hop from two analyses one hop apart, and locks the bins around each spectral peak
    to the peak's advance; from then on every hop resynthesises the same magnitudes with phases moving at
    those rates, by inverse FFT and windowed overlap-add (Hann, four frames deep).

    A snapshot costs two forward FFTs and an arc tangent per bin, several short buffers' worth of time. So
    `capture` only copies the two frames, and the analysis runs in small jobs (windowing, a run of a staged
    transform's butterflies, a run of bins) spread evenly over the first half of the engine's hop, before that
    hop's frame starts building; the new spectrum takes over at the end of the hop its jobs ran in, at most
    one hop later than an analysis done at the press.

    A frame costs an inverse FFT and a sine and cosine per bin, most of a short buffer at 96 kHz. Its phases
    only move by the snapshot's steps, never by the input, so each frame is built ahead, in small units spread
    over the second half of the hop before the boundary it sounds at (after any analysis job, and while a
    staggered partner analyses), and only added to the output at the boundary.
*/
class SpectralFreeze
{
public:
    /**
        Sizes everything for this rate (8192-point frames, 16384 above 60 kHz) and clears it; allocates. A
        `staggered` engine runs its hops half a hop after an unstaggered one, so that two engines side by side
        never transform in the same buffer.
    */
    void prepare (double sampleRate, bool staggered = false);
    /** Forgets the snapshot and clears the rings; keeps the size. */
    void reset() noexcept;

    /** Takes a snapshot of the newest input: copies its two frames for the analysis to come. Audio thread;
        allocates nothing. */
    void capture() noexcept;

    /** Runs the next job of a pending analysis; false once nothing is left. `step` calls it at the job places. */
    bool analysisStep() noexcept;

    /** One input sample in, one sample of the frozen sound out. Audio thread; allocates nothing. */
    float step (float x) noexcept;

private:
    /** Windows frame `frame` (0 the older, 1 the newer) of the copied frames into the analysis buffer. */
    void windowFrame (int frame) noexcept;
    /** Phases (and for the newer frame, magnitudes) of bins [from, to) of the transformed frame. */
    void measureBins (int frame, int from, int to) noexcept;
    /** The true phase advance per hop of bins [from, to). */
    void measurePhaseSteps (int from, int to) noexcept;
    /** Locks the bins around each peak to its advance; then the new spectrum takes over. */
    void lockPeaksAndHandOver() noexcept;
    int jobPlace (int job) const noexcept;
    /** Advances the phases of bins [from, to) by a hop and writes their bins of the next frame's spectrum. */
    void advancePhases (int from, int to) noexcept;
    /** Runs the next unit of the frame being built: a run of bins' phases, then the inverse transform's steps. */
    void buildStep() noexcept;
    int buildPlace (int unit) const noexcept;
    /** Adds the built frame, windowed, to the output from the next sample on. */
    void overlapAdd() noexcept;

    // Both ways: the analysis's forward transforms and the frames' inverse ones, step by step.
    nam::StagedRealFft fft;
    int order = 11;
    int fftSize = 2048;
    int hop = 512;
    int bins = 1025;
    int inputMask = 0;
    int inputWrite = 0;
    int outputRead = 0;
    int hopCount = 0;
    int firstHopCount = 0;
    std::vector<float> window;
    std::vector<float> input;
    std::vector<float> work;
    std::vector<float> magnitudes, phaseStep, phase;
    std::vector<int> peakOf;
    std::vector<float> scratch;
    std::vector<float> output;
    bool captured = false;

    // The snapshot being analysed: its two frames, its own FFT buffer, and the spectrum it will hand over.
    std::vector<float> frames;
    std::vector<float> analysisWork;
    std::vector<float> newMagnitudes, newPhaseStep, newPhase, phasePrev;
    bool analysing = false;
    int nextJob = 0;
    int chunks = 1;
    int frameJobs = 1;
    int jobs = 1;
    int firstJobPlace = 0;
    int jobSpan = 1;

    // The next frame, built in `work` unit by unit from `buildStart` on in the hop, over `buildSpan` samples.
    int phaseUnits = 1;
    int buildUnits = 1;
    int buildStart = 0;
    int buildSpan = 1;
    int nextUnit = 0;
    bool building = false;
    bool frameReady = false;
};
} // namespace rig
