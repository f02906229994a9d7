/*
 * Answers lookups on catalogue entries: category titles, readable files and parameter positions.
 */
#include "rig/model/BlockType.h"

#include "rig/bounded/ResponseFile.h"

namespace rig
{
juce::String categoryName (Category category)
{
    // Indexed by the enum's value, so the order must match `Category`: 3 gives "Delay".
    static const char* const titles[] = { "Amplificadores", "Amplificadores NAM", "Compressor", "Delay",
                                          "Equalizacao",    "Gabinetes",          "Resposta ao impulso",
                                          "Modulacao",      "Overdrive",          "Pitch",
                                          "Reverb",         "Utilitarios" };
    const auto index = static_cast<int> (category);
    if (index < 0 || index >= (int) std::size (titles))
        return {};
    return titles[index];
}

bool BlockType::readsFile (const juce::File& file) const
{
    // An empty wildcard means the type reads no file, whatever its name.
    return fileWildcard.isNotEmpty() && bounded::namedAsOneOf (file, fileWildcard);
}

int BlockType::paramIndex (const juce::String& paramId) const
{
    // With duplicate ids the first one wins.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].id == paramId)
            return (int) i;
    return -1;
}
} // namespace rig
