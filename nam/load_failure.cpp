/*
 * Turns the exception of a failed model load into a kind and, where the text gives one, a subject.
 * The JSON library's exceptions are told apart by type before the loader's are matched by wording,
 * so the phrases searched for here must stay equal to the ones thrown. Text that matches nothing
 * leaves the kind at other.
 */
#include "nam/load_failure.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

namespace nam
{
namespace
{
/** The text after `marker` up to the first `end` after it; nothing when `marker` is absent. */
bool text_after (const std::string& message, const std::string& marker, char end, std::string& found)
{
    const auto at = message.find (marker);
    if (at == std::string::npos)
        return false;
    // When end does not occur, find gives npos and the count exceeds what is left, so substr takes
    // everything to the end of the message. Callers passing '\0' use this to get the whole rest.
    const auto begin = at + marker.size();
    found = message.substr (begin, message.find (end, begin) - begin);
    return true;
}

bool contains_any (const std::string& message, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (message.find (part) != std::string::npos)
            return true;
    return false;
}
} // namespace

LoadFailure classify_load_failure (const std::exception& error)
{
    using json = nlohmann::json;
    const std::string message = error.what();
    // The subject is written only by a text_after that succeeds, and its success also ends the
    // chain, so a failed attempt leaves nothing behind for a later branch.
    LoadFailure failure;

    // The JSON library's message reads "[json.exception.out_of_range.403] key 'layers' not found".
    if (const auto* outOfRange = dynamic_cast<const json::out_of_range*> (&error); outOfRange != nullptr && outOfRange->id == 403
        && text_after (message, "key '", '\'', failure.subject))
        failure.kind = LoadFailureKind::missingKey;
    else if (dynamic_cast<const json::type_error*> (&error) != nullptr)
        failure.kind = LoadFailureKind::wrongType;
    else if (dynamic_cast<const json::parse_error*> (&error) != nullptr)
        failure.kind = LoadFailureKind::notJson;
    else if (text_after (message, "missing required key \"", '"', failure.subject))
        failure.kind = LoadFailureKind::missingKey;
    else if (text_after (message, "No config parser registered for architecture: ", '\0', failure.subject))
        failure.kind = LoadFailureKind::unknownArchitecture;
    else if (text_after (message, "is an unsupported version ", ' ', failure.subject))
    {
        failure.kind = LoadFailureKind::unsupportedVersion;
        // A version that ends a sentence brings its full stop along: "version 0.9.1. Use" is cut
        // at the space to "0.9.1.", and this leaves "0.9.1".
        if (! failure.subject.empty() && failure.subject.back() == '.')
            failure.subject.pop_back();
    }
    else if (text_after (message, "Invalid version string: ", '\0', failure.subject)
             || text_after (message, "Version string out of range: ", '\0', failure.subject)
             || text_after (message, "Negative version component: ", '\0', failure.subject))
        failure.kind = LoadFailureKind::unsupportedVersion;
    else if (contains_any (message, { ": not JSON", "JSON nested deeper", "root JSON value must be an object" }))
        failure.kind = LoadFailureKind::notJson;
    else if (contains_any (message, { "is above the size limit of" }))
        failure.kind = LoadFailureKind::tooLarge;
    else if (contains_any (message, { "file could not be read", "file does not exist" }))
        failure.kind = LoadFailureKind::unreadable;
    return failure;
}
} // namespace nam
