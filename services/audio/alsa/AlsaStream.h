#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace services
{
/**
    An ALSA capture and playback (either may be absent) run as one duplex device by a thread of the stream's own.

    Its PCMs are non-blocking and its thread waits only in poll(), on the PCMs' descriptors and on a wake-up of the
    stream's, and never longer than half a second at a time: a stop is heard at once, even while the sound server
    behind a plug-in's PCM is gone or restarting. (A blocking read or write can wait on a server that went away
    for longer than any stop is worth waiting: JUCE's ALSA thread, stuck there, is killed by force as it closes,
    which can take the process down.) A PCM that keeps failing ends the thread, and the stream reads as failed.
    The PCMs are used by one thread at a time and closed by whoever lets them go last: the stream once its thread
    has ended, or, should a plug-in's call hold the thread past the stop's bound, the thread itself as it ends,
    left to finish rather than killed; either way nothing is called back once the stream is gone.

    Message thread, except where a member says otherwise.
*/
class AlsaStream
{
public:
    struct Setup
    {
        juce::String inputId, outputId;     // ALSA PCM names; an empty one leaves that side out
        int inputChannels = 0;              // the capture's channels (at least the PCM's least), 0 for none
        juce::BigInteger outputs;           // the playback channels handed to the callback; the rest play silence
        double sampleRate = 48000.0;
        int bufferSize = 512;               // frames a cycle
        juce::AudioIODeviceCallback* callback = nullptr; // called on the stream's thread with every capture channel
    };

    /** Opens both PCMs, starts the thread and waits for its first cycle; nullptr with `error` said when it did
        not start. */
    static std::unique_ptr<AlsaStream> open (const Setup& setup, juce::String& error);
    /** Stops the thread within a bound, never by force; the callback is not called once this returns. */
    ~AlsaStream();

    /** The thread ended on a PCM that kept failing; `failure` says why. Any thread. */
    bool hasFailed() const;
    juce::String failure() const;

    int inputChannels() const;
    juce::BigInteger activeOutputs() const;
    double sampleRate() const;
    int bitDepth() const;
    /** Frames from the interface's input to the callback, and from the callback to the interface's output: on a
        sound server's route what the PCMs' delays were at the end of the last cycle that kept time (the graph's
        own and what the stream holds queued), on a card its periods. Any thread. */
    int inputLatency() const;
    int outputLatency() const;
    /** The holes the stream left: the underruns it recovered from (or overruns, with no playback). Any thread. */
    int xruns() const;
    /** On a sound server's route, the graph's cycle in frames once the capture has shown it; 0 until then, on a
        card or without a capture. Any thread. */
    int graphCycle() const;
    /** On a sound server's route whose server converts the stream's rate, the graph's rate once the capture has
        shown it; 0 otherwise. Any thread. */
    double graphRate() const;
    /** The frames of each of the stream's cycles, as opened. */
    int cycleFrames() const;

    /** How long a stop waits for the thread before leaving it to end by itself. */
    static constexpr int stopBoundMs = 2000;

    struct State;

private:
    explicit AlsaStream (std::shared_ptr<State>);
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (AlsaStream)
};
} // namespace services
