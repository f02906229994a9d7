#pragma once

namespace services
{
/** What the setup screen tells the player of the session's last step, beside its verdicts. */
enum class SetupNotice
{
    none,
    bufferRefused,     // the server kept its buffer size when another was asked for
    inputNotOnInterface // the interface chosen has no input of the chosen one's name: its first is taken
};
} // namespace services
