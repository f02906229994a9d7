#include "services/files/FolderCopy.h"

#include <filesystem>
#include <vector>

namespace services
{
namespace
{
namespace fs = std::filesystem;

fs::path pathOf (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

/** Whether the target lacks the entry, or holds a file the source has changed since it was copied. */
bool needsCopy (const fs::directory_entry& from, fs::file_type type, const fs::path& to)
{
    std::error_code error;
    const auto existing = fs::symlink_status (to, error);
    if (error || ! fs::exists (existing))
        return true;
    if (type != fs::file_type::regular)
        return false;
    const auto sourceSize = from.file_size (error);
    if (error || fs::file_size (to, error) != sourceSize || error)
        return true;
    const auto sourceTime = from.last_write_time (error);
    return error || fs::last_write_time (to, error) < sourceTime || error;
}
} // namespace

FolderCopy::FolderCopy (juce::File from, juce::File to) : source (std::move (from)), target (std::move (to))
{
}

double FolderCopy::progress() const
{
    const auto total = bytesToCopy.load();
    if (total < 0)
        return 0.0;
    return total == 0 ? 1.0 : juce::jlimit (0.0, 1.0, (double) bytesCopied.load() / (double) total);
}

bool FolderCopy::run()
{
    struct Entry
    {
        fs::path relative;
        fs::file_type type;
        std::uintmax_t size;
    };

    const auto from = pathOf (source), to = pathOf (target);
    std::error_code error;
    fs::create_directories (to, error);
    if (error)
    {
        failure = rig::Report::of ("Nao foi possivel criar", target.getFullPathName());
        return false;
    }

    // Measured first, so the progress counts bytes: one capture library is a few large files, another thousands
    // of small responses. Links to folders are not entered: what they lead to belongs to somewhere else.
    std::vector<Entry> entries;
    std::int64_t total = 0;
    for (fs::recursive_directory_iterator it (from, error), end; ! error && it != end; it.increment (error))
    {
        if (stopRequested.load())
            return false;
        const auto type = it->symlink_status (error).type();
        if (error || (type != fs::file_type::regular && type != fs::file_type::directory && type != fs::file_type::symlink))
            continue;
        // Lexically: resolving the path would follow a link to wherever it points.
        const auto relative = it->path().lexically_relative (from);
        if (! needsCopy (*it, type, to / relative))
            continue;
        const auto size = type == fs::file_type::regular ? it->file_size (error) : 0;
        entries.push_back ({ relative, type, error ? 0 : size });
        total += (std::int64_t) entries.back().size;
    }
    if (error)
    {
        failure = rig::Report::of ("Nao foi possivel ler", source.getFullPathName());
        return false;
    }
    bytesToCopy.store (total);

    for (const auto& entry : entries)
    {
        if (stopRequested.load())
            return false;
        const auto into = to / entry.relative;
        if (entry.type == fs::file_type::directory)
            fs::create_directories (into, error);
        else if (entry.type == fs::file_type::symlink)
            fs::copy_symlink (from / entry.relative, into, error);
        else
            fs::copy_file (from / entry.relative, into, fs::copy_options::overwrite_existing, error);
        if (error)
        {
            failure = rig::Report::of ("Nao foi possivel copiar", juce::String (fs::path (from / entry.relative).string()));
            return false;
        }
        bytesCopied.fetch_add ((std::int64_t) entry.size);
    }
    return true;
}
} // namespace services
