/*
 * Checks that an exception from loading a model can be turned into a kind of failure and the
 * subject it concerns. Each broken text is written to a temporary file and loaded through get_dsp,
 * and what that throws is handed to classify_load_failure. Two exceptions built by hand then cover
 * the kinds that the table leaves out.
 */
#include "NamTestSupport.h"

#include "nam/get_dsp.h"
#include "nam/load_failure.h"

#include <gtest/gtest.h>

namespace
{
using nam::LoadFailureKind;

// An array is valid JSON and still counts as notJson, since a model file must hold an object. A
// version that cannot be parsed and one that is too new share a kind and differ only in the
// subject.
TEST (LoadFailure, BrokenFilesAreToldByWhatIsWrongWithThem)
{
    nam_test::TempFolder folder;
    const struct
    {
        // The name also becomes the file name, so it must hold only characters a path accepts.
        const char* name;
        std::string content;
        LoadFailureKind kind;
        // The key, architecture or version at fault, or empty where the classifier has none to
        // give.
        const char* subject;
    } cases[] = {
        { "not json", "{\"version\": ", LoadFailureKind::notJson, "" },
        { "json array", "[1, 2]", LoadFailureKind::notJson, "" },
        { "no weights", R"({"version": "0.5.0", "architecture": "Linear", "config": {}})", LoadFailureKind::missingKey, "weights" },
        { "wavenet without layers", R"({"version": "0.5.0", "architecture": "WaveNet", "config": {}, "weights": []})",
          LoadFailureKind::missingKey, "layers" },
        { "unknown architecture", R"({"version": "0.5.0", "architecture": "Nonesuch", "config": {}, "weights": []})",
          LoadFailureKind::unknownArchitecture, "Nonesuch" },
        { "future version", R"({"version": "9.0.0", "architecture": "Linear", "config": {}, "weights": []})",
          LoadFailureKind::unsupportedVersion, "9.0.0" },
        { "malformed version", R"({"version": "zero", "architecture": "Linear", "config": {}, "weights": []})",
          LoadFailureKind::unsupportedVersion, "zero" },
        { "wrong type", R"({"version": "0.5.0", "architecture": "Linear", "config": {"receptive_field": 1, "bias": 3}, "weights": [1]})",
          LoadFailureKind::wrongType, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = folder.write (std::string (c.name) + ".nam", c.content);
        try
        {
            nam::get_dsp (path);
            // ADD_FAILURE records the failure without throwing, so a file that loads is reported
            // and the loop moves on to the next case.
            ADD_FAILURE() << "loaded";
        }
        catch (const std::exception& e)
        {
            const auto failure = nam::classify_load_failure (e);
            // The casts let a mismatch print as numbers, and the exception's text is added to show
            // what was classified.
            EXPECT_EQ ((int) failure.kind, (int) c.kind) << e.what();
            EXPECT_EQ (failure.subject, c.subject) << e.what();
        }
    }
    // Both of these are plain std::runtime_error, so only the message can tell them apart. A
    // change to the wording of the loader's messages can therefore change the kind; text that
    // matches nothing becomes other.
    EXPECT_EQ ((int) nam::classify_load_failure (std::runtime_error ("ConvNet: weight array too short")).kind,
               (int) LoadFailureKind::other);
    EXPECT_EQ ((int) nam::classify_load_failure (std::runtime_error ("Could not validate .nam file [x]: file does not exist.")).kind,
               (int) LoadFailureKind::unreadable);
}
} // namespace
