/*
 * Sorts a capture file into a kind of gear by finding one quoted key near its start and matching
 * the string after it against a short list of known values. A lookup compares the file's
 * modification time with the one stored beside the cached answer, and a match returns without
 * opening the file. Otherwise the head of the file is scanned as plain text, not parsed as JSON,
 * and the result is stored for the next call. The cache is shared by all callers under one mutex.
 */
#include "rig/blocks/capture/NamKind.h"

#include "rig/decoding/RegularFileStream.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace rig
{
namespace
{
constexpr std::size_t probeBytes = 32768;

// Gives 0 for an empty path or an unreadable time; the cache compares that 0 like any other stamp.
long long modificationMillis (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return 0;
    std::error_code error;
    const auto written = std::filesystem::last_write_time (std::filesystem::path (path.toStdString()), error);
    if (error)
        return 0;
    const auto sinceEpoch = std::chrono::file_clock::to_sys (written).time_since_epoch();
    return (long long) std::chrono::duration_cast<std::chrono::milliseconds> (sinceEpoch).count();
}

NamKind kindOfGearType (const std::string& value)
{
    if (value == "amp" || value == "preamp" || value == "pedal_amp")
        return NamKind::amp;
    if (value == "amp_cab" || value == "amp_pedal_cab")
        return NamKind::ampWithCab;
    if (value == "pedal")
        return NamKind::pedal;
    return NamKind::unclassified;
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

NamKind readKind (const juce::File& file)
{
    // The browser asks on the message thread: a FIFO named like a capture, or swapped in for one, must not hold it.
    decoding::RegularFileStream stream (file);
    if (stream.opened() != decoding::RegularFileStream::Opened::ok)
        return NamKind::unclassified;

    std::string head (probeBytes, '\0');
    head.resize ((std::size_t) stream.read (head.data(), (int) head.size()));
    // The text ends at the first zero byte, as a C string would.
    head.resize (std::min (head.size(), head.find ('\0')));

    static const std::string key = "\"gear_type\"";
    const auto keyAt = head.find (key);
    if (keyAt == std::string::npos)
        return NamKind::unclassified;

    // With "gear_type" : "Amp_Cab" the scan passes the blanks and the colon, stops at the opening
    // quote, and lowers Amp_Cab to amp_cab, which gives ampWithCab.
    auto at = keyAt + key.size();
    const auto skipSpaces = [&] {
        while (at < head.size() && isSpace (head[at]))
            ++at;
    };
    skipSpaces();
    while (at < head.size() && head[at] == ':')
        ++at;
    skipSpaces();

    // A null or a number has no opening quote, so it stays unclassified.
    if (at >= head.size() || head[at] != '"')
        return NamKind::unclassified;
    const auto valueStart = at + 1;
    const auto valueEnd = std::min (head.find ('"', valueStart), head.size());
    auto value = head.substr (valueStart, valueEnd - valueStart);
    for (auto& c : value)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return kindOfGearType (value);
}
} // namespace

NamKind namKindFromFile (const juce::File& file)
{
    static std::mutex cacheLock;
    static std::map<juce::String, std::pair<long long, NamKind>> cache;

    const auto path = file.getFullPathName();
    // Taken before the read: if the file changes afterwards, the answer is stored under the older
    // time and the next call reads again.
    const auto modified = modificationMillis (file);
    {
        const std::lock_guard<std::mutex> lock (cacheLock);
        const auto found = cache.find (path);
        if (found != cache.end() && found->second.first == modified)
            return found->second.second;
    }

    // The file is read outside the lock, so a slow disk never holds up another caller's lookup.
    const auto kind = readKind (file);

    // Two threads that both missed may each read the file; the later one overwrites the entry.
    const std::lock_guard<std::mutex> lock (cacheLock);
    cache[path] = { modified, kind };
    return kind;
}
} // namespace rig
