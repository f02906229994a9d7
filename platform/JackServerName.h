#pragma once

#include <string>

namespace platform
{
/** The JACK server a client opened now would reach, as the JACK libraries choose it: JACK_DEFAULT_SERVER, else
    "default". Any thread. */
std::string jackServerName();
} // namespace platform
