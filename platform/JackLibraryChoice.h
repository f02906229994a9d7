#pragma once

namespace platform
{
/**
    A program started from a desktop's launcher loads jackd's JACK library, which reaches no server on a desktop
    where PipeWire runs and jackd does not; PipeWire's own JACK library (pipewire-jack, what `pw-jack` puts first on
    the library path) reaches that desktop's graph at its rate and quantum. Called first thing in main, before any
    thread or JACK client: when no jackd answers, a PipeWire server runs, PipeWire's library is installed and not
    already the one loaded, the program starts itself again (the same executable, arguments and environment) with
    that library's folder first on LD_LIBRARY_PATH, as `pw-jack` does, and this call does not return. A variable the
    restart carries keeps it from ever restarting twice. Returns when the program stays as it is.
*/
void reachRunningJack (char* argv[]);
} // namespace platform
