#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Points HOME and the XDG folders at a fresh folder before main() runs, so nothing a test does (and no
// process-wide settings file built on first use) can reach the user's own settings or music folder.
struct TemporaryHome
{
    TemporaryHome()
    {
        std::string pattern = "/tmp/tarvolen-app-tests-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        setenv ("HOME", folder.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
        setenv ("XDG_MUSIC_DIR", (folder + "/Music").c_str(), 1);
        setenv ("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (folder + "/.cache").c_str(), 1);
    }

    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    std::string folder;
};

const TemporaryHome temporaryHome;
} // namespace
