/*
 * Looks the server name up in the environment on each call, taking an empty variable as unset.
 */
#include "platform/JackServerName.h"

#include <cstdlib>

namespace platform
{
std::string jackServerName()
{
    const char* named = std::getenv ("JACK_DEFAULT_SERVER");
    return named != nullptr && *named != '\0' ? named : "default";
}
} // namespace platform
