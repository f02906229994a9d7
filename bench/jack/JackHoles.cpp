// The holes a JACK graph leaves in what its clients play, measured from outside the program. Two roles:
//   jack_holes tone NAME             a trivial client "NAME" whose port "out" plays a tone that never crosses zero,
//                                    the yardstick a program is held against under the same load
//   jack_holes record SECONDS PORT.. listens to each port for SECONDS and prints, per port, the runs of exact zeros
//                                    that follow the first sound (each a hole), their length in all, and the cycles
//                                    the recorder itself was left out of (its own holes, which hide what it missed)
// Each also prints the scheduling class and priority its process thread runs at. Runs until SIGTERM (tone) or for
// SECONDS (record). Plain libjack: run it under pw-jack to reach PipeWire's JACK.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::atomic<bool> stopping { false };

/** Prints the calling thread's scheduling class and priority once. */
void tellScheduling (const char* who, std::atomic<bool>& told)
{
    if (told.exchange (true))
        return;
    int policy = 0;
    sched_param param {};
    pthread_getschedparam (pthread_self(), &policy, &param);
    const char* name = policy == SCHED_FIFO ? "SCHED_FIFO" : policy == SCHED_RR ? "SCHED_RR" : "SCHED_OTHER";
    std::fprintf (stderr, "%s: process thread %s priority %d\n", who, name, param.sched_priority);
}

struct Tone
{
    jack_port_t* port = nullptr;
    float phase = 0.0f;
    std::atomic<bool> told { false };

    static int process (jack_nframes_t frames, void* self)
    {
        auto& tone = *static_cast<Tone*> (self);
        tellScheduling ("tone", tone.told);
        auto* out = static_cast<float*> (jack_port_get_buffer (tone.port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = 0.25f + 0.1f * std::sin (tone.phase);
            tone.phase = std::fmod (tone.phase + 0.0576f, 6.2831853f);
        }
        return 0;
    }
};

struct Listener
{
    jack_port_t* port = nullptr;
    bool heard = false;
    long zeros = 0;
    long holes = 0, holeFrames = 0, longest = 0;
};

struct Recorder
{
    jack_client_t* client = nullptr;
    std::vector<Listener> listeners;
    jack_nframes_t lastFrameTime = 0, lastFrames = 0;
    std::atomic<long> ownMissed { 0 };
    std::atomic<bool> told { false };

    static int process (jack_nframes_t frames, void* self)
    {
        auto& recorder = *static_cast<Recorder*> (self);
        tellScheduling ("recorder", recorder.told);
        const auto frameTime = jack_last_frame_time (recorder.client);
        if (recorder.lastFrames != 0 && frameTime - recorder.lastFrameTime >= 2 * recorder.lastFrames
            && (int) (frameTime - recorder.lastFrameTime) > 0)
            recorder.ownMissed += (frameTime - recorder.lastFrameTime) / recorder.lastFrames - 1;
        recorder.lastFrameTime = frameTime;
        recorder.lastFrames = frames;
        for (auto& listener : recorder.listeners)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (listener.port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                if (in[i] != 0.0f)
                {
                    if (listener.zeros > 0)
                    {
                        ++listener.holes;
                        listener.holeFrames += listener.zeros;
                        listener.longest = std::max (listener.longest, listener.zeros);
                    }
                    listener.zeros = 0;
                    listener.heard = true;
                }
                else if (listener.heard)
                {
                    ++listener.zeros;
                }
            }
        }
        return 0;
    }
};

jack_client_t* openClient (const char* name)
{
    auto* client = jack_client_open (name, JackNoStartServer, nullptr);
    if (client == nullptr)
        std::fprintf (stderr, "no JACK server\n");
    return client;
}
} // namespace

int main (int argc, char** argv)
{
    std::signal (SIGTERM, [] (int) { stopping.store (true); });
    std::signal (SIGINT, [] (int) { stopping.store (true); });
    if (argc == 3 && std::strcmp (argv[1], "tone") == 0)
    {
        auto* client = openClient (argv[2]);
        if (client == nullptr)
            return 1;
        Tone tone;
        tone.port = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, Tone::process, &tone);
        jack_activate (client);
        while (! stopping.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        jack_client_close (client);
        return 0;
    }
    if (argc >= 4 && std::strcmp (argv[1], "record") == 0)
    {
        auto* client = openClient ("tarvolen-hole-recorder");
        if (client == nullptr)
            return 1;
        Recorder recorder;
        recorder.client = client;
        recorder.listeners.resize ((size_t) argc - 3);
        for (int i = 3; i < argc; ++i)
            recorder.listeners[(size_t) i - 3].port = jack_port_register (client, ("in_" + std::to_string (i - 2)).c_str(),
                                                                         JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, Recorder::process, &recorder);
        jack_activate (client);
        for (int i = 3; i < argc; ++i)
            for (int attempt = 0; attempt < 100; ++attempt, std::this_thread::sleep_for (std::chrono::milliseconds (50)))
                if (jack_connect (client, argv[i], jack_port_name (recorder.listeners[(size_t) i - 3].port)) == 0)
                    break;
        const auto seconds = std::atof (argv[2]);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds ((long) (seconds * 1000));
        while (! stopping.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        jack_deactivate (client);
        const double rate = jack_get_sample_rate (client);
        for (int i = 3; i < argc; ++i)
        {
            const auto& listener = recorder.listeners[(size_t) i - 3];
            std::printf ("%s: %ld holes, %.0f ms of zeros, longest %.1f ms%s\n", argv[i], listener.holes,
                         1000.0 * listener.holeFrames / rate, 1000.0 * listener.longest / rate,
                         listener.heard ? "" : " (never heard)");
        }
        std::printf ("recorder left out of %ld cycles\n", recorder.ownMissed.load());
        jack_client_close (client);
        return 0;
    }
    std::fprintf (stderr, "usage: %s tone NAME | record SECONDS PORT...\n", argv[0]);
    return 2;
}
