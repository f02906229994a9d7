#pragma once

#include "nam/limits.h"
#include "nam/stop_question.h"
#include "nam/validation_error.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nam
{
/** The newest format version read without reservation, and the oldest one read at all. */
extern const std::string LATEST_FULLY_SUPPORTED_NAM_FILE_VERSION;
extern const std::string EARLIEST_SUPPORTED_NAM_FILE_VERSION;

/** The content of one model file before it becomes a model. */
struct dspData
{
    std::string version;
    std::string architecture;
    nlohmann::json config;
    nlohmann::json metadata;
    std::vector<float> weights;
    double expected_sample_rate = -1.0;
};

struct ParsedVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

/** Support levels returned by the version checkers. */
enum VersionSupport : int
{
    VERSION_UNSUPPORTED = 0,
    VERSION_PARTIALLY_SUPPORTED = 1,
    VERSION_FULLY_SUPPORTED = 2
};

class IVersionSupportChecker
{
public:
    virtual ~IVersionSupportChecker() = default;
    virtual int support (const std::string& version) const = 0;
};

/** Checks that the file exists and is at most `limits::MAX_MODEL_FILE_BYTES`, parses it (`read_model_file`),
    checks its top level and reads it into `data` as `populate_dsp_data` does, the weights straight into floats.
    File faults throw NamFileValidationError. `stop` is asked every few thousand values of the file, and
    throws `LoadStopped` out of the parse when it says so. */
void read_nam_file (const std::filesystem::path& path, dspData& data, const StopQuestion& stop = StopQuestion::never());

/** Reads the top level of a model object (a file's root or a nested model) into `data`. */
void populate_dsp_data (const nlohmann::json& j, dspData& data);

/**
    Reads a JSON number as an int. Other types fail with the library's type error; a number that does not fit
    an int (which the library would convert with undefined behaviour) fails with a std::runtime_error naming `what`.
*/
int json_to_int (const nlohmann::json& value, const std::string& what);

/** The "weights" member as floats: an array of numbers, or the floats' bytes as a file's nested model holds them. */
std::vector<float> GetWeights (const nlohmann::json& j);

/** The "sample_rate" member; -1 when absent, or when it is 0, negative or not finite (a rate not given). */
double get_sample_rate_from_nam_file (const nlohmann::json& j);

ParsedVersion ParseVersion (const std::string& version);

/** The best support level any registered checker gives the version. */
int is_version_supported (std::string version);

/** Throws for an unsupported version, warns on standard error for a partially supported one. */
void verify_config_version (std::string version);
} // namespace nam
