#pragma once

#include <exception>
#include <string>

namespace nam
{
/** What is wrong with a model file, as far as the loader's failure tells. */
enum class LoadFailureKind
{
    unreadable,          ///< the file could not be read
    notJson,             ///< not JSON, nested too deep, or not a JSON object
    missingKey,          ///< a required key is absent; `subject` names it
    wrongType,           ///< a value has the wrong JSON type
    unknownArchitecture, ///< no parser for the architecture; `subject` names it
    unsupportedVersion,  ///< the format version is unknown or malformed; `subject` gives it
    tooLarge,            ///< the file is larger than any model file is read
    other                ///< anything else: bad shapes, sizes or weights
};

struct LoadFailure
{
    LoadFailureKind kind = LoadFailureKind::other;
    std::string subject;
};

/** Reads what an exception thrown by `get_dsp` says about the file: the JSON library's exceptions by their
    type and id, the loader's own by their message. The exception's text itself stays the detail to log. */
LoadFailure classify_load_failure (const std::exception& error);
} // namespace nam
