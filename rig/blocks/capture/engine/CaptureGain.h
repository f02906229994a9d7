#pragma once

#include "rig/blocks/capture/engine/LoudnessWatch.h"

#include <optional>

namespace nam
{
class DSP;
}

namespace rig
{
/**
    What a capture does to a guitar's level, judged when it loads: no amp or pedal a capture is made of adds more
    than a few tens of decibels, while a file's weights alone can add a hundred and more, far beyond what the output
    stage after it can bring back, at one level, in one band, or only once its history has filled.
*/
namespace captureGain
{
/** The most a capture may add from its input to its output, calibration included, in dB: `LoudnessWatch`'s. */
inline constexpr double boundDb = LoudnessWatch::boundDb;

/** What the check heard. */
struct Verdict
{
    /** The most the output's AC stood over its input (or over -30 dBFS, when quieter), in dB. */
    double gainDb = -600.0;
    /** The most the output's DC stood over its input (or over -40 dBFS, when quieter), in dB. */
    double dcDb = -600.0;
    bool tooLoud = false;
};

/** The capture heard with `inputDb` and `outputDb` of calibration around it; empty when its numbers overflow, which
    the engine's silencing then tells.
    A linear capture is judged by its weights: its gain at the frequency it lifts most, and its bias as DC out of
    silence. Any other plays white noise at -40, -20 and -10 dBFS RMS in turn, each for longer than its receptive
    field (at least half a second, so an LSTM is heard after more than a second of input), at `modelRate` in blocks
    of `maxBlock` from a reset, through a `LoudnessWatch`; it is left to be reset again before it plays: a
    network's history is cleared then, and an LSTM is put back to its initial state here. Throws what the model
    throws (a load that is left stops). A loading thread. */
std::optional<Verdict> judge (nam::DSP& model, double modelRate, int maxBlock, double inputDb, double outputDb);
} // namespace captureGain
} // namespace rig
