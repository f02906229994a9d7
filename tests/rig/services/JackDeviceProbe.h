#pragma once

#include "rig/services/JackDevice.h"

#include <atomic>
#include <functional>

namespace services
{
/** Reaches a JACK device's client, the library thread whose end it waits for before it closes the client of a
    server that has gone, and the client's cycle: the tests stand in for a library that is still shutting that client
    down, and for a client's thread in the middle of a cycle. */
struct JackDeviceProbe
{
    JackDevice& device;

    bool hasClient() const { return device.jack() != nullptr; }
    /** The kernel's id of the library thread that told of the server's shutdown; 0 before. */
    pid_t shutdownThread() const { return device.client->shutdownThread.load(); }
    /** As if the thread `thread` (a kernel id) had told of the shutdown and went on shutting the client down. */
    void setShutdownThread (pid_t thread) { device.client->shutdownThread.store (thread); }

    /** Stands in for the client's thread in the middle of a cycle, on a thread of the test's own: holds the cycle
        the client calls its device in, as that thread does, sets `held`, and once `mayEnd` says so plays the rest
        of the cycle, `frames`, through the device the client calls then. */
    void holdACycle (std::atomic<bool>& held, const std::function<bool()>& mayEnd, jack_nframes_t frames)
    {
        auto& client = *device.client;
        const juce::SpinLock::ScopedLockType cycle (client.audioLock);
        held.store (true);
        while (! mayEnd())
            juce::Thread::sleep (1);
        if (client.audio != nullptr)
            client.audio->process (frames);
    }
};
} // namespace services
