#pragma once

#include <cstdint>

namespace services
{
/**
    The countdown a rate or buffer change runs under: the output stays muted from the player's request until it
    ends, however soon the device is back, so that what the rig plays while it settles at the new figures never
    reaches the speakers. It holds the figures asked for and the deadline; the session starts it, mutes and reopens,
    and ends it at its tick. Message thread.
*/
class RateBufferCountdown
{
public:
    /** How long a rate or buffer change mutes the output before the sound may come back. */
    static constexpr std::uint32_t lengthMs = 10000;

    /** Starts it at `at` (the millisecond counter) for a reopening at `rate` and `bufferSize`. */
    void start (double rate, int bufferSize, std::uint32_t at);
    /** Ends it when it is due at `at`; true when it ended now. */
    bool endIfDue (std::uint32_t at);

    /** A rate or buffer change is in its countdown. */
    bool isActive() const { return active; }
    /** Milliseconds until it ends, from the millisecond counter now: at most `lengthMs`, 0 or less once it is due
        (it ends at the session's next tick). */
    std::int32_t remainingMs() const;
    /** The rate and buffer size the last countdown reopens the device with. */
    double pendingRate() const { return rate; }
    int pendingBufferSize() const { return buffer; }

private:
    friend struct AudioSessionProbe; // the tests move the deadline, which they cannot wait for in real time

    double rate = 0.0;
    int buffer = 0;
    std::uint32_t deadline = 0; // millisecond counter at which it ends
    bool active = false;
};
} // namespace services
