#pragma once

#include <atomic>
#include <vector>

namespace rig
{
/**
    The tuner's side of the audio road: the audio thread writes the mono input after the input gain into
    the ring; the pitch analysis on the message thread reads it. The open and mute flags take part in the
    processor's output mute.
*/
struct Tuner
{
    static constexpr int ringSize = 65536;

    Tuner() : ring ((size_t) ringSize, 0.0f) {}

    /** A new rate: the ring and its write position start over. Message thread, before audio runs. */
    void prepare (double sampleRate)
    {
        rate.store (sampleRate);
        std::fill (ring.begin(), ring.end(), 0.0f);
        writeIndex.store (0);
    }

    std::vector<float> ring;
    std::atomic<int> writeIndex { 0 };
    std::atomic<double> rate { 48000.0 };
    std::atomic<bool> open { false };
    std::atomic<bool> mute { true };
    float reference = 440.0f;
};
} // namespace rig
