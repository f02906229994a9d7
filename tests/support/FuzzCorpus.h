#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testing_support
{
/**
    Writes each seed (a file's bytes, in any container of bytes) into `folder` as "seed-<n>" when the folder exists
    and is empty, as a fuzzer's corpus is on its first run, so that a short run starts from well-formed files and
    reaches past their headers. A folder that holds anything is left as it is.
*/
template <typename Seeds>
void seedEmptyCorpus (const std::filesystem::path& folder, const Seeds& seeds)
{
    std::error_code error;
    if (! std::filesystem::is_directory (folder, error) || ! std::filesystem::is_empty (folder, error))
        return;
    int index = 0;
    for (const auto& seed : seeds)
    {
        const std::string bytes (seed.begin(), seed.end());
        std::ofstream file (folder / ("seed-" + std::to_string (index++)), std::ios::binary);
        file.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    }
}
} // namespace testing_support
