#pragma once

#include "services/audio/jack/JackDevice.h"

#include <atomic>

namespace services
{
/** Reaches a JACK device's client, the library thread whose end it waits for before it closes the client of a
    server that has gone, and the client's cycle: the tests stand in for a library that is still shutting that client
    down, for a client's thread in the middle of a cycle, and for one that runs a cycle of a size nobody told of. */
struct JackDeviceProbe
{
    JackDevice& device;

    bool hasClient() const { return device.jack() != nullptr; }
    /** The client the device holds; only while it holds one. */
    const JackClient& client() const { return *device.client; }
    /** The kernel's id of the library thread that told of the server's shutdown; 0 before. */
    pid_t shutdownThread() const { return device.client->shutdownThread.load(); }
    /** As if the thread `thread` (a kernel id) had told of the shutdown and went on shutting the client down. */
    void setShutdownThread (pid_t thread) { device.client->shutdownThread.store (thread); }

    /** Stands in for the client's thread running a cycle of `frames`, on the caller's thread: only while the server
        is held, so that no cycle of the client's own runs meanwhile. */
    void runCycle (jack_nframes_t frames) { JackClient::processCallback (frames, device.client); }

    /** What a cycle held while its device was let go met at its end. */
    struct HeldCycle
    {
        bool deviceWaited = false;   // the device waited for the cycle to give its client back
        bool hadClient = false;      // the device still held its client as the cycle ended
        bool outputsSilenced = false; // the rest of the cycle played silence on every output of the client
    };

    /** Stands in for the client's thread in the middle of a cycle, on a thread of the test's own: holds the cycle
        the client calls its device in, as that thread does, sets `held`, and once the device waits to give the
        client back (for 10 s at most) plays the rest of the cycle, `frames`, through the device the client calls
        then, on outputs that held sound before. Nothing else may play the client's outputs meanwhile (its server
        holds its cycles). */
    HeldCycle holdACycleUntilLetGo (std::atomic<bool>& held, jack_nframes_t frames)
    {
        auto& client = *device.client;
        const juce::SpinLock::ScopedLockType cycle (client.audioLock);
        held.store (true);
        HeldCycle seen;
        for (int waited = 0; waited < 10000 && ! seen.deviceWaited; ++waited, juce::Thread::sleep (1))
            seen.deviceWaited = client.swapsWaiting.load() > 0;
        // The device cannot be gone before the cycle ends: the giving back waits for it.
        seen.hadClient = seen.deviceWaited && device.client != nullptr;
        if (! seen.hadClient || client.audio == nullptr)
            return seen;
        const auto output = [&] (int i) { return static_cast<float*> (client.library().jack_port_get_buffer (client.outputPort (i), frames)); };
        for (int i = 0; i < client.outputPortCount(); ++i)
            juce::FloatVectorOperations::fill (output (i), 0.5f, (int) frames);
        client.audio->process (frames);
        seen.outputsSilenced = client.outputPortCount() > 0;
        for (int i = 0; i < client.outputPortCount(); ++i)
            seen.outputsSilenced = seen.outputsSilenced && juce::FloatVectorOperations::findMaximum (output (i), (int) frames) == 0.0f
                                && juce::FloatVectorOperations::findMinimum (output (i), (int) frames) == 0.0f;
        return seen;
    }
};
} // namespace services
