#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace rig
{
/**
    The tuner: the audio thread writes the mono input after the input gain into the ring on every buffer;
    `analyse`, on the message thread, turns the newest stretch of it into a pitch reading. The open and mute
    flags take part in the processor's output mute.

    The pitch is found in two stages: a coarse period by the cumulative mean normalised difference on a copy
    decimated to about 12 kHz, then a windowed difference search at the full rate around it on a copy that
    keeps only the fundamental. Both look only at the newest note: what came before its onset in the frame
    (silence, or a note 20 dB quieter) is left out, so the third call after a pluck already reads true. A
    median of the last five estimates and a cents-based smoothing steady the display.
*/
class Tuner
{
public:
    static constexpr int ringSize = 65536;
    static constexpr int decimatedLength = 3072;
    static constexpr int historyLength = 5;

    /** One analysis; not valid means no pitch (frequency, note and cents 0). */
    struct Reading
    {
        bool valid = false;
        float frequency = 0.0f;
        int note = 0;      // MIDI note number of the nearest equal-tempered note
        float cents = 0.0f; // -50..+50 from that note
        float level = 0.0f; // RMS of the analysed stretch
    };

    Tuner();

    /** A new rate: the ring, its write position and the analysis start over. Message thread, audio stopped. */
    void prepare (double newSampleRate);

    /** The pitch of the newest stretch of the ring for A4 = `referenceHz`. Message thread; allocates only
        when the rate's frame size is seen for the first time. */
    Reading analyse (float referenceHz);

    /** "C" .. "B" for any MIDI note number, negative ones included. */
    static juce::String noteName (int note);

    /** Audio thread: the mono mix of one buffer's first `numSamples` samples goes into the ring. */
    void write (const float* left, const float* right, int numSamples) noexcept;

    /** Whether the tuner screen is open; any thread. */
    bool isOpen() const noexcept { return open.load (std::memory_order_relaxed); }
    void setOpen (bool shouldBeOpen) noexcept { open.store (shouldBeOpen, std::memory_order_relaxed); }
    /** Whether the output stays silent while the tuner screen is open; any thread. */
    bool mutesOutput() const noexcept { return mute.load (std::memory_order_relaxed); }
    void setMutesOutput (bool shouldMute) noexcept { mute.store (shouldMute, std::memory_order_relaxed); }
    /** A4 in Hz, as the player set it; message thread. */
    float reference() const noexcept { return referenceHz; }
    void setReference (float hz) noexcept { referenceHz = hz; }

private:
    // The ring is shared with the audio thread without a lock; relaxed atomics keep each sample whole and
    // cost a plain load or store.
    std::unique_ptr<std::atomic<float>[]> ring;
    std::atomic<int> writeIndex { 0 };
    std::atomic<double> sampleRate { 48000.0 };

    std::vector<float> frame;
    std::vector<float> decimated;
    std::vector<float> difference;
    std::vector<float> filtered;
    std::vector<double> window;
    std::vector<double> energy; // running sum of the decimated samples' squares
    float smoothedHz = 0.0f;
    float lastLevel = 0.0f;
    int holdOff = 0;
    std::array<float, historyLength> history {};
    int historyCount = 0;
    Reading lastReading;

    std::atomic<bool> open { false };
    std::atomic<bool> mute { true };
    float referenceHz = 440.0f;

    /** A local minimum of the normalised difference: its interpolated lag and depth. */
    struct Dip
    {
        bool found = false;
        double lag = 0.0, depth = 0.0;
    };

    void decimate (int factor);
    Dip dipAt (int lag) const;
    /** Where the newest note rises out of quiet, in decimated samples; 0 when it fills the frame. */
    int onsetOf (double decimatedRate);
    /** The period in decimated samples by the normalised difference from `onset` on, or 0 when no pitch
        stands out. */
    double coarsePeriod (int onset, double decimatedRate);
    /** The frequency from the full-rate search around the coarse period, or 0 when the note is too short
        yet or the period lies outside the search. */
    double refine (double coarseLag, int factor, double rate, int onset);
    /** Median of the history with `hz` appended, then smoothed against the last shown frequency. */
    float steady (float hz);
};
} // namespace rig
