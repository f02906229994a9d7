#include "nam/validation.h"

#include "nam/model_file_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace nam
{
const std::string LATEST_FULLY_SUPPORTED_NAM_FILE_VERSION = "0.7.0";
const std::string EARLIEST_SUPPORTED_NAM_FILE_VERSION = "0.5.0";

namespace
{
using json = nlohmann::json;

// Longer than any version a trainer writes by far; a file may hold a "version" of any length.
constexpr size_t maxVersionLength = 64;

/** Whether the text is exactly three dot-separated runs of decimal digits. A plain scan: a matcher that recurses
    per character runs off the end of the loading thread's stack on a version of tens of thousands of digits. */
bool hasVersionShape (const std::string& version)
{
    if (version.size() > maxVersionLength)
        return false;
    int dots = 0;
    bool digitsInRun = false;
    for (const char c : version)
    {
        if (c >= '0' && c <= '9')
            digitsInRun = true;
        else if (c == '.' && digitsInRun && dots < 2)
        {
            ++dots;
            digitsInRun = false;
        }
        else
            return false;
    }
    return dots == 2 && digitsInRun;
}

class CoreVersionSupportChecker : public IVersionSupportChecker
{
public:
    int support (const std::string& version) const override
    {
        if (! hasVersionShape (version))
            return VERSION_UNSUPPORTED;

        const auto v = ParseVersion (version);
        const auto latest = ParseVersion (LATEST_FULLY_SUPPORTED_NAM_FILE_VERSION);
        const auto earliest = ParseVersion (EARLIEST_SUPPORTED_NAM_FILE_VERSION);
        const auto key = [] (const ParsedVersion& p) { return std::tie (p.major, p.minor, p.patch); };

        if (key (v) < key (earliest))
            return VERSION_UNSUPPORTED;
        if (v.major > latest.major || v.minor > latest.minor)
            return VERSION_UNSUPPORTED;
        if (v.major == latest.major && v.minor == latest.minor && v.patch > latest.patch)
            return VERSION_PARTIALLY_SUPPORTED;
        return VERSION_FULLY_SUPPORTED;
    }
};

void require_key (const json& j, const char* key)
{
    if (! j.contains (key))
        throw std::runtime_error (std::string ("Model object is missing required key \"") + key + "\".");
}

/** A file's bytes from its open descriptor, read in pieces of 64 KB; closes the descriptor. */
class DescriptorBuffer final : public std::streambuf
{
public:
    explicit DescriptorBuffer (int openDescriptor) : descriptor (openDescriptor) {}
    ~DescriptorBuffer() override { ::close (descriptor); }
    DescriptorBuffer (const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator= (const DescriptorBuffer&) = delete;

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type (*gptr());
        ssize_t got = 0;
        do
            got = ::read (descriptor, piece.data(), piece.size());
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return traits_type::eof();
        setg (piece.data(), piece.data(), piece.data() + got);
        return traits_type::to_int_type (*gptr());
    }

private:
    int descriptor;
    std::array<char, 65536> piece {};
};

/** Checks that the file is one to read, reads it and checks its top level. */
ModelFileContent read_checked_file (const std::filesystem::path& path, const StopQuestion& stop)
{
    const std::string p = path.string();
    // Opened without waiting and checked on the descriptor: a FIFO or a device, named like a capture or swapped in
    // for one after any check by name, would hold the loading thread for ever.
    const int descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            throw NamFileValidationError ("Could not validate .nam file [" + p + "]: file does not exist.");
        throw NamFileValidationError ("Could not validate .nam file [" + p + "]: file could not be read.");
    }
    DescriptorBuffer buffer (descriptor);
    struct stat status {};
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
        throw NamFileValidationError ("Could not validate .nam file [" + p + "]: file could not be read.");
    const auto size = static_cast<std::uintmax_t> (status.st_size);
    if (size > static_cast<std::uintmax_t> (limits::MAX_MODEL_FILE_BYTES))
        throw NamFileValidationError ("Could not validate .nam file [" + p + "]: the file (" + std::to_string (size)
                                      + " bytes) is above the size limit of " + std::to_string (limits::MAX_MODEL_FILE_BYTES)
                                      + " bytes.");
    std::istream stream (&buffer);

    ModelFileContent content;
    try
    {
        content = read_model_file (stream, stop, p);
    }
    catch (const json::parse_error& e)
    {
        // The parser's own message quotes the bytes it stopped at: what they are is the file's business.
        throw NamFileValidationError ("Could not parse .nam file [" + p + "]: not JSON (stopped at byte "
                                      + std::to_string (e.byte) + ").");
    }
    catch (const std::ios_base::failure&)
    {
        throw NamFileValidationError ("Could not validate .nam file [" + p + "]: file could not be read.");
    }

    if (! content.root.is_object())
        throw NamFileValidationError ("Invalid .nam file [" + p + "]: root JSON value must be an object.");
    for (const char* key : { "version", "architecture", "config", "weights" })
        if (! content.root.contains (key))
            throw NamFileValidationError ("Invalid .nam file [" + p + "]: missing required key \"" + key + "\".");
    return content;
}

/** The checks of a model object's keys before anything is read from it; its version. */
std::string checked_version (const json& j)
{
    // Nested models skip the file checks, so the keys are checked here before they are read.
    if (! j.is_object())
        throw std::runtime_error ("Model JSON value must be an object.");
    require_key (j, "version");
    auto version = j.at ("version").get<std::string>();
    verify_config_version (version);
    require_key (j, "architecture");
    require_key (j, "config");
    return version;
}

std::vector<float> finite_weights (std::vector<float> weights)
{
    // A weight beyond float's range arrives as infinity, and one such weight makes every output sample
    // infinite or not a number.
    for (const float weight : weights)
        if (! std::isfinite (weight))
            throw std::runtime_error ("Model weights hold a value that is not a finite number.");
    return weights;
}

void fill_dsp_data (const json& j, std::string version, json config, std::vector<float> weights, dspData& data)
{
    data.version = std::move (version);
    data.architecture = j.at ("architecture").get<std::string>();
    data.config = std::move (config);
    data.metadata = j.contains ("metadata") ? j.at ("metadata") : json();
    data.weights = std::move (weights);
    data.expected_sample_rate = get_sample_rate_from_nam_file (j);
}
} // namespace

void read_nam_file (const std::filesystem::path& path, dspData& data, const StopQuestion& stop)
{
    auto content = read_checked_file (path, stop);
    auto& root = content.root;
    auto version = checked_version (root);
    auto config = std::move (root.at ("config"));
    auto weights = content.weights_read() ? finite_weights (std::move (content.weights)) : GetWeights (root);
    fill_dsp_data (root, std::move (version), std::move (config), std::move (weights), data);
}

void populate_dsp_data (const json& j, dspData& data)
{
    auto version = checked_version (j);
    auto config = j.at ("config");
    auto weights = GetWeights (j);
    fill_dsp_data (j, std::move (version), std::move (config), std::move (weights), data);
}

int json_to_int (const json& value, const std::string& what)
{
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();
    bool fits = true;
    if (value.is_number_unsigned())
        fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t> (highest);
    else if (value.is_number_integer())
        fits = value.get<std::int64_t>() >= lowest && value.get<std::int64_t>() <= highest;
    else if (value.is_number_float())
        fits = value.get<double>() > lowest - 1.0 && value.get<double>() < highest + 1.0;
    if (! fits)
        throw std::runtime_error (what + " is out of range: " + value.dump());
    return value.get<int>();
}

std::vector<float> GetWeights (const json& j)
{
    if (! j.is_object() || ! j.contains ("weights"))
        throw std::runtime_error ("Corrupted model file is missing weights.");
    const auto& weights = j.at ("weights");
    // A nested model read from a file holds its weights as the floats' bytes.
    if (weights.is_binary())
        return finite_weights (floats_of_binary (weights.get_binary()));
    return finite_weights (weights.get<std::vector<float>>());
}

double get_sample_rate_from_nam_file (const json& j)
{
    if (! j.is_object() || ! j.contains ("sample_rate"))
        return -1.0;
    const auto rate = j.at ("sample_rate").get<double>();
    // Trainers that did not record the rate write 0 or -1 (or a number JSON cannot hold); such a capture
    // plays at the host's rate.
    if (! std::isfinite (rate) || rate <= 0.0)
        return -1.0;
    // A rate that is given must be one audio can run at: resampling to the processing rate scales every
    // buffer by the ratio of the two.
    if (rate < limits::MIN_SAMPLE_RATE || rate > limits::MAX_SAMPLE_RATE)
    {
        std::ostringstream message;
        message << "Model sample rate " << rate << " Hz is outside the supported range ("
                << limits::MIN_SAMPLE_RATE << " to " << limits::MAX_SAMPLE_RATE << " Hz).";
        throw std::runtime_error (message.str());
    }
    return rate;
}

ParsedVersion ParseVersion (const std::string& version)
{
    std::istringstream stream (version);
    std::string majorText, minorText, patchText;
    std::getline (stream, majorText, '.');
    std::getline (stream, minorText, '.');
    std::getline (stream, patchText);

    ParsedVersion parsed;
    try
    {
        parsed.major = std::stoi (majorText, nullptr, 10);
        parsed.minor = std::stoi (minorText, nullptr, 10);
        parsed.patch = std::stoi (patchText, nullptr, 10);
    }
    catch (const std::invalid_argument&)
    {
        throw std::invalid_argument ("Invalid version string: " + version);
    }
    catch (const std::out_of_range&)
    {
        throw std::out_of_range ("Version string out of range: " + version);
    }
    if (parsed.major < 0 || parsed.minor < 0 || parsed.patch < 0)
        throw std::invalid_argument ("Negative version component: " + version);
    return parsed;
}

int is_version_supported (std::string version)
{
    static std::mutex registryMutex;
    const std::lock_guard<std::mutex> lock (registryMutex);
    static const std::vector<std::shared_ptr<const IVersionSupportChecker>> checkers {
        std::make_shared<const CoreVersionSupportChecker>()
    };
    int best = VERSION_UNSUPPORTED;
    for (const auto& checker : checkers)
        best = std::max (best, checker->support (version));
    return best;
}

void verify_config_version (std::string version)
{
    switch (is_version_supported (version))
    {
        case VERSION_PARTIALLY_SUPPORTED:
            std::cerr << "Model config is a partially-supported version " << version
                      << ". Continuing with partial support." << std::endl;
            return;
        case VERSION_UNSUPPORTED:
            throw std::runtime_error ("Model config is an unsupported version " + version + ".");
        default:
            return;
    }
}
} // namespace nam
