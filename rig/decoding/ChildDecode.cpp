#include "rig/decoding/ChildDecode.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace rig::decoding::childDecode
{
namespace
{
constexpr int argumentCount = 7;

std::optional<juce::int64> number (const char* text)
{
    if (text == nullptr || *text == 0)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll (text, &end, 10);
    if (errno != 0 || *end != 0 || value < 0)
        return std::nullopt;
    return (juce::int64) value;
}
} // namespace

std::vector<std::string> Request::arguments() const
{
    return { flac ? "flac" : "ogg", std::to_string (streamStart), std::to_string (fileBytes), std::to_string (channels),
             std::to_string (sampleRate), std::to_string (frames), std::to_string (parent) };
}

std::optional<Request> Request::parse (int count, const char* const* arguments)
{
    if (count != argumentCount)
        return std::nullopt;
    const juce::String format (arguments[0]);
    std::array<juce::int64, argumentCount - 1> values {};
    for (int i = 1; i < argumentCount; ++i)
    {
        const auto value = number (arguments[i]);
        if (! value)
            return std::nullopt;
        values[(size_t) i - 1] = *value;
    }
    if ((format != "flac" && format != "ogg") || values[2] < 1 || values[2] > 2)
        return std::nullopt;
    Request request;
    request.flac = format == "flac";
    request.streamStart = values[0];
    request.fileBytes = values[1];
    request.channels = (int) values[2];
    request.sampleRate = values[3];
    request.frames = values[4];
    request.parent = values[5];
    return request;
}

bool limitThisProcess (juce::int64 parent)
{
    // Killed with the program, however it ends; a program gone before this line is seen by its parent's change.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if ((juce::int64) ::getppid() != parent)
        return false;
    const auto limit = [] (int resource, rlim_t soft, rlim_t hard) {
        const rlimit value { soft, hard };
        ::setrlimit (resource, &value);
    };
    limit (RLIMIT_CORE, 0, 0);
    // SIGXCPU at the soft limit ends the process; the hard one, a second later, kills it if that is caught.
    limit (RLIMIT_CPU, Limits::cpuSeconds, Limits::cpuSeconds + 1);
#if ! defined(TARVOLEN_ADDRESS_SANITIZER)
    // AddressSanitizer reserves terabytes of shadow: its own limit on resident memory stands in for this one.
    limit (RLIMIT_AS, (rlim_t) Limits::addressBytes, (rlim_t) Limits::addressBytes);
#endif
    return true;
}
} // namespace rig::decoding::childDecode
