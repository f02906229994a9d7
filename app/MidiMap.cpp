/*
 * Parses the stored JSON text once, then walks its top-level array and builds one binding per
 * element, in the array's order.
 */
#include "app/MidiMap.h"

namespace rig
{
std::vector<MidiBinding> MidiMap::parseBindings (const juce::String& storedJson)
{
    std::vector<MidiBinding> result;
    const auto parsed = juce::JSON::parse (storedJson);
    const auto* elements = parsed.getArray();
    if (elements == nullptr)
        return result;

    // An element that is no object gives a void value for every key, so [5] still yields one
    // binding, all zeros with latch false; a JSON null reads as missing too.
    const auto integer = [] (const juce::var& element, const char* key) {
        const auto& value = element[key];
        return value.isVoid() ? 0 : (int) value;
    };
    for (const auto& element : *elements)
    {
        MidiBinding binding;
        binding.action = integer (element, "action");
        binding.index = integer (element, "index");
        binding.kind = integer (element, "kind");
        binding.channel = integer (element, "channel");
        binding.number = integer (element, "number");
        binding.latch = element["latch"].isVoid() ? false : (bool) element["latch"];
        result.push_back (binding);
    }
    return result;
}
} // namespace rig
