#pragma once

#include "tests/app/Pluck.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace testing_support
{
/** Whether scripts/test.sh started a JACK server for this run: then a missing server fails the JACK tests
    instead of skipping them. */
bool jackServerExpected();

/**
    Stands in for the guitar and the speakers: one JACK client plays a signal into another client's inputs
    and a second one records that client's outputs, sample-aligned with what is played. Two clients, so the
    graph has no loop: JACK runs them strictly before and after the client under test, in the same cycles.
    The player starts on its first cycle after being asked and the recorder on that same cycle; both then
    count the frames they are given, so a late cycle that skips time on the server's clock shifts nothing in
    the recording.
*/
class JackTestClient
{
public:
    /** Opens the two clients on the running server; null when there is none. */
    static std::unique_ptr<JackTestClient> open();
    ~JackTestClient();

    /** Connects to the first client whose name starts with `prefix`: our player to its "in_1"/"in_2", its
        "out_1"/"out_2" to our recorder. False when it has no such ports. */
    bool connectTo (const char* prefix);

    /** Plays `signal` on both channels while recording `seconds` of both, from the same frame on; returns
        once the recording is complete (empty after a timeout). The message loop runs meanwhile. */
    Render playAndRecord (const std::vector<float>& signal, double seconds);

    /** Runs the message loop while the server runs `seconds` of audio, however fast or slow that goes. */
    void waitAudio (double seconds);

private:
    JackTestClient() = default;
    static int play (jack_nframes_t frames, void* self);
    static int record (jack_nframes_t frames, void* self);

    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* outs[2] {};
    jack_port_t* ins[2] {};
    std::vector<float> playing;
    Render recording;
    std::atomic<bool> armed { false }, complete { false };
    std::atomic<bool> started { false };
    std::atomic<jack_nframes_t> firstCycle { 0 }; // the cycle the player started on; the recorder starts there too
    std::atomic<std::uint64_t> framesRun { 0 };   // every frame the server has run past the player
    size_t played = 0, recorded = 0;              // frames since the start, each owned by its client's thread
};
} // namespace testing_support
