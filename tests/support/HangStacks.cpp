/*
 * Starts a detached thread that sleeps, then runs gdb on its own process in a loop that ends only
 * with the process.
 */
#include "tests/support/HangStacks.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace testcat
{
void printStacksWhileRunning (std::chrono::seconds first, std::chrono::seconds every)
{
    // Where ptrace is limited to a process's ancestors, gdb, a child, is let in.
    ::prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread ([first, every] {
        // The order of the redirections matters: gdb's output goes to this process's stderr first,
        // and only then is gdb's own stderr dropped.
        const auto command = "gdb -batch -p " + std::to_string (::getpid())
                           + " -ex 'thread apply all bt' < /dev/null 1>&2 2> /dev/null";
        std::this_thread::sleep_for (first);
        for (;;)
        {
            std::cerr << "----- still running after " << first.count() << " s or more: the thread stacks" << std::endl;
            [[maybe_unused]] const int status = std::system (command.c_str());
            std::this_thread::sleep_for (every);
        }
    }).detach();
}
} // namespace testcat
