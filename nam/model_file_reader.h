#pragma once

#include "nam/stop_question.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace nam
{
/** What the loader keeps of a model file. */
struct ModelFileContent
{
    /**
        The file's top-level value. Of a top-level object only the members a model is built from: "version",
        "architecture", "sample_rate", "config", "weights", and a "metadata" object cut down to the calibration
        numbers ("loudness", "input_level_dbu", "output_level_dbu"). Inside "config", every "metadata" is cut the
        same way and every "weights" array of numbers (a nested model's) is a binary value of the floats' bytes.
        A "weights" that is no array of numbers keeps a value of the same type, so that reading it fails as before.
    */
    nlohmann::json root;
    /** The top-level "weights" when they are an array of numbers; "weights" in `root` is then an empty binary value. */
    std::vector<float> weights;

    /** Whether `weights` holds the top-level "weights", as the binary value in their place in `root` says. */
    bool weights_read() const
    {
        const auto found = root.find ("weights");
        return found != root.end() && found->is_binary();
    }
};

/**
    Reads a model file's JSON from `stream` without building a document of all of it: a tree of JSON values costs
    many times the text it was read from, and a file may hold millions of values the engine never reads. So the
    weights go straight into floats, and what the engine does not read is checked as JSON and dropped.

    Asks `stop` every few thousand values and throws `LoadStopped` when it says so. Throws the library's
    parse_error for text that is not JSON, and NamFileValidationError naming `path` for nesting deeper than
    `limits::MAX_JSON_DEPTH` or settings of more than `limits::MAX_CONFIG_VALUES` values.
*/
ModelFileContent read_model_file (std::istream& stream, const StopQuestion& stop,
                                  const std::string& path);

/** The floats of a nested model's weights, as `read_model_file` stores them. */
std::vector<float> floats_of_binary (const nlohmann::json::binary_t& bytes);
} // namespace nam
