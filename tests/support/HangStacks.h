#pragma once

#include <chrono>

namespace testcat
{
/** Prints every thread's stack of this process to its error output (through gdb) once it has run for `first`, and
    again each `every` after, while it runs: a test that hangs is otherwise ended at ctest's timeout without a word
    of where it was. It only prints; the test goes on. */
void printStacksWhileRunning (std::chrono::seconds first, std::chrono::seconds every);
} // namespace testcat
