#pragma once

namespace rig
{
/**
    Hears a capture as it plays, window by window: how far its output stands over its input, calibration included,
    with the constant part of the output (DC) counted on its own. No amp or pedal a capture is made of adds more than
    a few tens of decibels (the loudest of hundreds of public captures, +12.7 dB at a guitar's level), nor sends DC,
    while a file's weights can add a hundred decibels and more at some level, some frequency or after some time.
    Output that stays more than `boundDb` over its input for a moment (`momentWindows` windows in a row), its AC or
    its DC, makes the capture too loud. An input quieter than `quietestInput` counts as that level for the AC (a real
    high-gain capture adds more to a soft touch than to a firm one, and still sends no more than full scale), and one
    quieter than `quietestForDc` for the DC, so that a capture sending sound or DC out of silence is heard too.

    The audio thread watches what the block plays with one; the load's check plays its test signal through another.
    Allocates nothing.
*/
class LoudnessWatch
{
public:
    /** The most a capture's output may stand over its input, in dB. */
    static constexpr double boundDb = 40.0;
    /** The quietest input level the AC's bound is measured from, -30 dBFS RMS: no more than +10 dBFS RMS of sound
        from a softer input. */
    static constexpr double quietestInput = 0.0316;
    /** The quietest input level the DC's bound is measured from, -40 dBFS RMS: no more than full scale of DC. */
    static constexpr double quietestForDc = 0.01;
    /** The length of one window, in seconds: long enough for a low string's cycles. */
    static constexpr double windowSeconds = 0.05;
    /** How many windows in a row the output must stay over the bound: a moment, not a click. */
    static constexpr int momentWindows = 2;

    /** Sizes the window for `sampleRate` and forgets what it heard. */
    void prepare (double sampleRate) noexcept;
    /** What calibration applies before and after the model, as factors: the input is heard as it was before the
        first, the output as it is after the second. */
    void setCalibration (double inputGain, double outputGain) noexcept;
    /** Forgets what it heard: a new capture, or one given another chance. */
    void reset() noexcept;

    /** The energy of `count` samples: what `hear` takes of the model's input, read before the model runs in place. */
    static double energyOf (const float* samples, int count) noexcept;
    /** Adds `count` samples of the model's output and the energy of the input they came from; whether the capture
        has been too loud for a moment since the last reset (it stays so). */
    bool hear (double inputEnergy, const float* output, int count) noexcept;

    bool tooLoud() const noexcept { return judgedTooLoud; }
    /** The most any whole window's AC stood over its input since the last reset, in dB. */
    double loudestGainDb() const noexcept { return loudestGain; }
    /** The most any whole window's DC stood over its input since the last reset, in dB. */
    double loudestDcDb() const noexcept { return loudestDc; }

private:
    void closeWindow() noexcept;

    int windowLength = 2400;
    double inputScale = 1.0, outputScale = 1.0;
    double inputEnergy = 0.0, outputSum = 0.0, outputEnergy = 0.0;
    int heard = 0;
    int loudWindows = 0;
    bool judgedTooLoud = false;
    double loudestGain = -600.0, loudestDc = -600.0;
};
} // namespace rig
