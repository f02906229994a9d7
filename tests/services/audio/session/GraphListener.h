#pragma once

#include "tests/support/PatientJackClient.h"

#include <jack/jack.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace testing_support
{
/**
    A client of the test's own in a PipeWire graph, reached through PipeWire's JACK library (the test runs under
    pw-jack), that hears what other nodes play as a patchbay would. Each port it listens to counts its holes: the
    runs of exact zeros from the first sound on, runs apart by less than two cycles of sound being one hole, as the
    player hears them. With a click port it also plays a single-sample click every half second into a port of the
    graph, and each port it listens to keeps the frame time at which it last heard one, so that the delay between
    two points of the graph can be read.
*/
class GraphListener
{
public:
    /** Listens to `sources` (port names); plays the clicks into `clickInto` when it is not empty. */
    explicit GraphListener (const juce::StringArray& sources, const juce::String& clickInto = {})
        : owned (testsupport::openJackClientPatiently ("tarvolen-graph-listener")), ears ((size_t) sources.size())
    {
        if (client == nullptr)
            return;
        for (size_t i = 0; i < ears.size(); ++i)
            ears[i].port = jack_port_register (client, ("in_" + juce::String ((int) i + 1)).toRawUTF8(),
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (clickInto.isNotEmpty())
            clickPort = jack_port_register (client, "click", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);
        if (jack_activate (client) != 0)
            return;
        // A new client's ports may not be connectable at once on PipeWire.
        const auto connect = [this] (const juce::String& from, const char* to) {
            for (int attempt = 0; attempt < 100; ++attempt, juce::Thread::sleep (50))
                if (jack_connect (client, from.toRawUTF8(), to) == 0)
                    return true;
            return false;
        };
        connected = true;
        for (size_t i = 0; i < ears.size(); ++i)
            connected = connect (sources[(int) i], jack_port_name (ears[i].port)) && connected;
        if (clickPort != nullptr)
            connected = connect (jack_port_name (clickPort), clickInto.toRawUTF8()) && connected;
    }

    /** The process callback reads the ears and the ports: it is stopped before they go (the members go before the
        client's close would stop it, and PipeWire's data thread ran it on freed ears meanwhile). */
    ~GraphListener()
    {
        if (client != nullptr)
            jack_deactivate (client);
    }
    GraphListener (const GraphListener&) = delete;
    GraphListener& operator= (const GraphListener&) = delete;

    /** The full name of the first port of the graph whose name matches `pattern` (a regular expression) and that
        plays out, or empty; looked for up to `timeoutMs`. */
    juce::String findOutputPort (const juce::String& pattern, int timeoutMs = 5000) const
    {
        for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; client != nullptr;)
        {
            if (const char** ports = jack_get_ports (client, pattern.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
            {
                const juce::String first (ports[0]);
                jack_free (ports);
                return first;
            }
            if (juce::Time::getMillisecondCounter() > end)
                break;
            juce::Thread::sleep (100);
        }
        return {};
    }

    bool isListening() const { return connected; }
    bool heard (size_t port) const { return ears[port].heard.load(); }
    int holes (size_t port) const { return ears[port].holes.load(); }
    /** The frames of exact zeros port `port` heard in all since its first sound. */
    std::int64_t zeroFrames (size_t port) const { return ears[port].zeroFrames.load(); }
    /** The frames of the run of exact zeros port `port` is hearing now, after a sound; 0 while it hears sound. A
        stream gone silent for good leaves no hole, which is counted as the sound comes back. */
    std::int64_t silentNow (size_t port) const { return ears[port].silentNow.load(); }
    /** Starts the holes of every port again from none, the next sound heard being the first. */
    void forgetHoles() { forget.store (true); }

    /** The delays, in frames, from each click port `from` heard to the same click at port `to`, for the clicks both
        heard since the clicks began: as many as were heard at both. */
    std::vector<std::int64_t> clickDelays (size_t from, size_t to) const
    {
        std::vector<std::int64_t> delays;
        const int heardBoth = std::min (ears[from].clicks.load(), ears[to].clicks.load());
        for (int k = std::max (heardBoth - clicksKept, 0); k < heardBoth; ++k)
        {
            // A click lost in a hole at one port would pair each later click with its neighbour's: the delays are
            // taken within one click's period, far longer than any route's latency.
            const auto delay = ears[to].clickAt[(size_t) (k % clicksKept)].load() - ears[from].clickAt[(size_t) (k % clicksKept)].load();
            delays.push_back (((delay % clickEvery) + clickEvery) % clickEvery);
        }
        return delays;
    }
    /** Starts the clicks again, the ports having heard none. */
    void restartClicks() { clicksRestart.store (true); }

private:
    static constexpr int clicksKept = 32;
    static constexpr jack_nframes_t clickEvery = 24000;

    struct Ear
    {
        jack_port_t* port = nullptr;
        std::atomic<bool> heard { false };
        std::atomic<int> holes { 0 };
        std::atomic<std::int64_t> zeroFrames { 0 }, silentNow { 0 };
        std::atomic<int> clicks { 0 };
        std::array<std::atomic<std::int64_t>, clicksKept> clickAt {};
        // The listener's thread only: the run of zeros going on, the sound since the last one, and before it.
        jack_nframes_t zeros = 0, sound = 0, soundBeforeZeros = 0;
        bool inClick = false;
    };

    static int process (jack_nframes_t frames, void* self)
    {
        static_cast<GraphListener*> (self)->cycle (frames);
        return 0;
    }

    void cycle (jack_nframes_t frames)
    {
        const std::int64_t start = jack_last_frame_time (client);
        if (forget.exchange (false))
            for (auto& ear : ears)
            {
                ear.heard.store (false);
                ear.holes.store (0);
                ear.zeroFrames.store (0);
                ear.silentNow.store (0);
                ear.zeros = ear.sound = ear.soundBeforeZeros = 0;
            }
        if (clicksRestart.exchange (false))
        {
            // A click already on its way is not heard as one of the new ones.
            nextClick = start + clickEvery;
            clicksFrom = start + clickEvery / 2;
            for (auto& ear : ears)
            {
                ear.clicks.store (0);
                ear.inClick = false;
            }
        }
        if (clickPort != nullptr)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (clickPort, frames));
            std::fill (out, out + frames, 0.0f);
            if (nextClick == 0)
                nextClick = start + clickEvery;
            if (nextClick < start + frames)
            {
                out[std::max<std::int64_t> (nextClick - start, 0)] = 0.5f;
                nextClick += clickEvery;
            }
        }
        for (auto& ear : ears)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (ear.port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
                hear (ear, in[i], start + i, frames);
        }
    }

    void hear (Ear& ear, float sample, std::int64_t at, jack_nframes_t frames)
    {
        if (clickPort != nullptr)
        {
            const bool loud = std::abs (sample) > 0.1f;
            if (loud && ! ear.inClick && at >= clicksFrom)
            {
                const int k = ear.clicks.load();
                ear.clickAt[(size_t) (k % clicksKept)].store (at);
                ear.clicks.store (k + 1);
            }
            ear.inClick = loud;
            return;
        }
        if (sample != 0.0f)
        {
            if (ear.zeros > 0 && ear.soundBeforeZeros >= 2 * frames)
                ear.holes.fetch_add (1);
            if (ear.zeros > 0)
                ear.sound = 0;
            ear.zeroFrames.fetch_add (ear.zeros);
            ear.zeros = 0;
            ear.silentNow.store (0);
            ++ear.sound;
            ear.heard.store (true);
        }
        else if (ear.heard.load())
        {
            if (ear.zeros++ == 0)
                ear.soundBeforeZeros = ear.sound;
            ear.silentNow.store (ear.zeros);
        }
    }

    const testsupport::ScopedJackClient owned;
    jack_client_t* const client = owned.get();
    std::vector<Ear> ears;
    jack_port_t* clickPort = nullptr;
    bool connected = false;
    std::atomic<bool> forget { false }, clicksRestart { false };
    std::int64_t nextClick = 0, clicksFrom = 0; // the listener's thread only
};
} // namespace testing_support
