#pragma once

#include <jack/jack.h>

#include <chrono>
#include <memory>
#include <thread>

namespace testsupport
{
/** Opens a JACK client on the running server. A server on a loaded machine can answer an opening with a
    communication error for a moment: that is tried again for up to 15 s. With no server at all the answer is
    nothing at once. */
inline jack_client_t* openJackClientPatiently (const char* name)
{
    for (int attempt = 0; attempt < 60; ++attempt)
    {
        jack_status_t status {};
        if (auto* client = jack_client_open (name, JackNoStartServer, &status))
            return client;
        if ((status & JackServerError) == 0)
            return nullptr;
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
    }
    return nullptr;
}

/** A test's own JACK client, closed as it goes. */
struct JackClientCloser
{
    void operator() (jack_client_t* client) const { jack_client_close (client); }
};
using ScopedJackClient = std::unique_ptr<jack_client_t, JackClientCloser>;
} // namespace testsupport
