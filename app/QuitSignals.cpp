#include "app/QuitSignals.h"

#include "platform/QuitRequest.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace tv
{
namespace
{
// SIGHUP too: a logout's session ends with SIGTERM and a hang-up on its heels, whose default would end the program
// before the quit the first asked for had saved anything.
constexpr int routedSignals[] = { SIGTERM, SIGINT, SIGHUP };
int pipeEnds[2] = { -1, -1 };
struct sigaction previous[std::size (routedSignals)];

// Only async-signal-safe work here: the request noted for the threads that stop at once, and one byte into the pipe,
// whose reader runs on the message thread.
extern "C" void onSignal (int signalNumber)
{
    platform::requestQuit();
    const auto saved = errno;
    const char byte = (char) signalNumber;
    [[maybe_unused]] const auto written = ::write (pipeEnds[1], &byte, 1);
    errno = saved;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback) : onQuitRequest (std::move (callback))
{
    jassert (pipeEnds[0] < 0);
    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int fd) {
        char bytes[16];
        while (::read (fd, bytes, sizeof (bytes)) > 0) {}
        if (onQuitRequest)
            onQuitRequest();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size (routedSignals); ++i)
        sigaction (routedSignals[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (pipeEnds[0] < 0)
        return;
    for (size_t i = 0; i < std::size (routedSignals); ++i)
        sigaction (routedSignals[i], &previous[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}
} // namespace tv
