#pragma once

#include <optional>

namespace nam
{
class DSP;
}

namespace rig
{
/**
    What a capture does to a guitar's level, judged when it loads: no amp or pedal a capture is made of adds more
    than a few tens of decibels to a note at a guitar's level, while a file's weights alone can add a hundred and
    more, far beyond what the output stage after it can bring back.
*/
namespace captureGain
{
/** The most a capture may add from its input to its output at `referencePeak`, calibration included, in dB. */
inline constexpr double boundDb = 40.0;
/** The reference note's peak: a guitar played firmly into an interface at its usual level, -10 dBFS. */
inline constexpr float referencePeak = 0.316f;

/** The capture's gain in dB at the reference level, with `inputDb` and `outputDb` of calibration around it; empty
    when the capture's numbers overflow on it, which the engine's silencing then tells. A linear capture is judged
    by its weights (its responses' energy: its gain on a broad signal, wherever its taps sit); any other plays
    the reference note at `modelRate` in blocks of `maxBlock` from a reset, and is left to be reset again before it plays: a network's
    history is cleared then, and an LSTM is put back to its initial state here. Throws what the model throws (a load that is left stops). A loading thread. */
std::optional<double> measureDb (nam::DSP& model, double modelRate, int maxBlock, double inputDb, double outputDb);

/** Whether `measured` stays within `boundDb`. */
inline bool withinBound (const std::optional<double>& measured)
{
    return ! measured.has_value() || *measured <= boundDb;
}
} // namespace captureGain
} // namespace rig
