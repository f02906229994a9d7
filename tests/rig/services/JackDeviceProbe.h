#pragma once

#include "rig/services/JackDevice.h"

namespace services
{
/** Reaches a JACK device's client, and the library thread whose end it waits for before it closes the client of
    a server that has gone: the tests stand in for a library that is still shutting that client down. */
struct JackDeviceProbe
{
    JackDevice& device;

    bool hasClient() const { return device.jack() != nullptr; }
    /** The kernel's id of the library thread that told of the server's shutdown; 0 before. */
    pid_t shutdownThread() const { return device.client->shutdownThread.load(); }
    /** As if the thread `thread` (a kernel id) had told of the shutdown and went on shutting the client down. */
    void setShutdownThread (pid_t thread) { device.client->shutdownThread.store (thread); }
};
} // namespace services
