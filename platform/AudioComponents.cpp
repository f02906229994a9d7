/*
 * Answers every query with an empty list, whatever component type is asked for.
 */
#include "platform/AudioComponents.h"

namespace platform
{
std::vector<AudioComponentRecord> findAudioComponents (std::uint32_t)
{
    return {};
}
} // namespace platform
