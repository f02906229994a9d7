#pragma once

#include <functional>

namespace platform
{
/**
    Keeps a broken connection to the X server (the server stopped, the remote session dropped) from ending
    the process in the middle of whatever it was doing. Xlib's default is to exit on the spot, from inside
    the call that found the connection dead, while the audio runs and nothing is saved; here Xlib is told to
    return instead, its later calls on the dead connection return at once, and `onLost` runs once, later,
    on the message thread, where the program saves and quits as on any other quit request.
    Build it on the message thread once JUCE has opened its display; one at a time.
*/
class DisplayLoss
{
public:
    explicit DisplayLoss (std::function<void()> onLost);
    ~DisplayLoss();

    DisplayLoss (const DisplayLoss&) = delete;
    DisplayLoss& operator= (const DisplayLoss&) = delete;

private:
    bool watching = false; // JUCE's display was found and its handlers set
};
} // namespace platform
