#pragma once

#include <functional>

namespace tv
{
/**
    Routes the system's quit requests (SIGTERM, SIGINT, SIGHUP) to the message thread, where they take the same
    road as any other quit request: the state is saved and open dialogs are closed first. The handler only
    writes to a pipe; the message loop reads it and calls `onQuitRequest`. One instance at a time; the
    previous handlers come back when it goes. Message thread.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequest);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> onQuitRequest;
};
} // namespace tv
