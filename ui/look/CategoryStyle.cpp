#include "ui/look/CategoryStyle.h"

#include "rig/model/Block.h"

#include <array>

namespace ui
{
namespace
{
struct CategoryLook
{
    juce::uint32 accent;
    const char* glyph;
};

constexpr std::array<CategoryLook, 12> kCategories { {
    { 0xfff2483e, "amp" },         // amplifiers
    { 0xfff2483e, "cap_default" }, // NAM amplifiers
    { 0xff4cd964, "dyn" },         // compressor
    { 0xff36d9e0, "delay" },       // delay
    { 0xff2f6bff, "eq" },          // equalisation
    { 0xff6a5cff, "cab" },         // cabinets
    { 0xff6a5cff, "ir" },          // impulse response
    { 0xff9a86f0, "mod" },         // modulation
    { 0xffff8a1c, "drive" },       // overdrive
    { 0xfff5c400, "pitch" },       // pitch
    { 0xff5fe3b6, "reverb" },      // reverb
    { 0xff8e8e93, "util" },        // utilities
} };

constexpr std::array<const char*, 4> kNamGlyphs { "cap_default", "cap_amp", "cap_combo", "cap_pedal" };
constexpr std::array<juce::uint32, 4> kNamColours { 0xffe5e5ea, 0xfff2483e, 0xff6a5cff, 0xffff8a1c };

const CategoryLook& lookOf (int category)
{
    const bool known = category >= 0 && category < (int) kCategories.size();
    return kCategories[known ? (size_t) category : kCategories.size() - 1];
}

size_t captureKind (const rig::Block& block) { return (size_t) juce::jlimit (0, 3, block.iconVariant()); }
} // namespace

juce::Colour categoryAccent (int category) { return juce::Colour (lookOf (category).accent); }

juce::String categoryGlyph (int category) { return lookOf (category).glyph; }

juce::Colour blockAccent (const rig::Block& block)
{
    if (block.type->isCapture())
        return juce::Colour (kNamColours[captureKind (block)]);
    return categoryAccent ((int) block.type->category);
}

juce::String blockGlyph (const rig::Block& block)
{
    if (block.type->isCapture())
        return kNamGlyphs[captureKind (block)];
    return categoryGlyph ((int) block.type->category);
}
} // namespace ui
