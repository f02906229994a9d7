#pragma once

namespace platform
{
/** Whether jackd (jackd2's or jackd1's) answers on the request socket a client of jackd's JACK library opened now
    would reach (the server JACK_DEFAULT_SERVER names, else "default", in /dev/shm or XDG_RUNTIME_DIR): a connection is taken and let go at once, which costs the server
    nothing and the caller a few microseconds. Any thread. */
bool jackdAnswers();

/** Whether PipeWire answers on the socket its clients reach (PIPEWIRE_REMOTE in PIPEWIRE_RUNTIME_DIR, else
    XDG_RUNTIME_DIR), as for jackdAnswers. Any thread. */
bool pipeWireAnswers();
} // namespace platform
