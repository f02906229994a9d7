#pragma once

#include <jack/jack.h>


namespace services
{
// Every call the program makes of a JACK library, as /usr/include/jack/*.h declare them.
#define TARVOLEN_JACK_CALLS(call)                                                                                      \
    call (jack_activate)                                                                                               \
    call (jack_client_close)                                                                                           \
    call (jack_client_open)                                                                                            \
    call (jack_client_thread_id)                                                                                       \
    call (jack_connect)                                                                                                \
    call (jack_disconnect)                                                                                             \
    call (jack_frame_time)                                                                                             \
    call (jack_free)                                                                                                   \
    call (jack_get_buffer_size)                                                                                        \
    call (jack_get_client_name)                                                                                        \
    call (jack_get_cycle_times)                                                                                        \
    call (jack_get_ports)                                                                                              \
    call (jack_get_sample_rate)                                                                                        \
    call (jack_get_version_string)                                                                                     \
    call (jack_last_frame_time)                                                                                        \
    call (jack_on_info_shutdown)                                                                                       \
    call (jack_on_shutdown)                                                                                            \
    call (jack_port_by_name)                                                                                           \
    call (jack_port_connected_to)                                                                                      \
    call (jack_port_flags)                                                                                             \
    call (jack_port_get_aliases)                                                                                       \
    call (jack_port_get_buffer)                                                                                        \
    call (jack_port_get_latency_range)                                                                                 \
    call (jack_port_name)                                                                                              \
    call (jack_port_name_size)                                                                                         \
    call (jack_port_register)                                                                                          \
    call (jack_set_buffer_size)                                                                                        \
    call (jack_set_buffer_size_callback)                                                                               \
    call (jack_set_error_function)                                                                                     \
    call (jack_set_info_function)                                                                                      \
    call (jack_set_port_registration_callback)                                                                         \
    call (jack_set_process_callback)                                                                                   \
    call (jack_set_sample_rate_callback)                                                                               \
    call (jack_set_xrun_callback)

/**
    A JACK library the program loaded itself, with the calls it makes of it. The program links none: which library
    reaches a server is known only once a server answers. jackd is reached through jackd's libjack (the system's
    libjack.so.0), PipeWire only through pipewire-jack's own, and a process that took one at its start could never
    reach the other server when that one came later (a login's autostart runs the program before the desktop starts
    PipeWire). So the library of the server that answers is loaded when a client is wanted (`ofAnsweringServer`),
    the other one as its server appears later, both loaded privately (neither one's own calls ever reach the other),
    and each stays loaded to the process's end: a client's threads may run in its library after the program has let
    the client go. Every call goes through the table of the library its client was opened with: a call can only
    reach a library that is loaded.
*/
class JackLibrary
{
public:
    /** The library of the server that answers on its socket now (platform/AudioServerSockets.h): jackd's when jackd
        answers, else PipeWire's when PipeWire does; nullptr while neither answers, or while the one that answers has
        no library installed (or the process was linked with the other one). Loaded on its first call with that server
        answering, and tried once only. Any thread. */
    static const JackLibrary* ofAnsweringServer();
    /** Whether this library's server answers on its socket now (platform/AudioServerSockets.h). Any thread but the
        audio one: a connection is taken and let go. */
    bool serverAnswers() const;
    /** PipeWire's library (pipewire-jack): it tells only an active client of its server's end, jackd's every client. */
    bool isPipeWires() const { return server == Server::pipeWire; }

#define TARVOLEN_JACK_CALL_POINTER(name) decltype (&::name) name = nullptr;
    TARVOLEN_JACK_CALLS (TARVOLEN_JACK_CALL_POINTER)
#undef TARVOLEN_JACK_CALL_POINTER

    JackLibrary (const JackLibrary&) = delete;
    JackLibrary& operator= (const JackLibrary&) = delete;

private:
    /** The servers a JACK client can reach, each through its own library. */
    enum class Server
    {
        jackd,
        pipeWire
    };

    explicit JackLibrary (Server reached) : server (reached) {}
    static const JackLibrary* loadedFor (Server server);
    static const JackLibrary* load (Server server, const char* path);

    const Server server;
};
} // namespace services
