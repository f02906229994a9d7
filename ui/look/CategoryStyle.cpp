/*
 * Turns a category number or a block into an accent colour and a glyph key by table lookup. Both
 * block functions first ask whether the type is a capture: if so, the clamped icon variant indexes
 * the two capture arrays, otherwise the type's category goes through the category table. The glyph
 * keys must match those in the glyph table, since a key missing there draws nothing.
 */
#include "ui/look/CategoryStyle.h"

#include "rig/model/Block.h"
#include "ui/look/Colours.h"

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

// The row's position is the category number, so reordering rows reassigns looks. The last row
// doubles as the fallback.
constexpr std::array<CategoryLook, 12> kCategories { {
    { colours::categoryArgb::amp, "amp" },         // amplifiers
    { colours::categoryArgb::amp, "cap_default" }, // NAM amplifiers
    { colours::categoryArgb::dynamics, "dyn" },         // compressor
    { colours::categoryArgb::delay, "delay" },       // delay
    { colours::categoryArgb::eq, "eq" },          // equalisation
    { colours::categoryArgb::cabinet, "cab" },         // cabinets
    { colours::categoryArgb::cabinet, "ir" },          // impulse response
    { colours::categoryArgb::modulation, "mod" },         // modulation
    { colours::categoryArgb::drive, "drive" },       // overdrive
    { colours::categoryArgb::pitch, "pitch" },       // pitch
    { colours::categoryArgb::reverb, "reverb" },      // reverb
    { colours::categoryArgb::utility, "util" },        // utilities
} };

// Read in step with kNamColours: variant 2 gives "cap_combo" in the cabinet colour.
constexpr std::array<const char*, 4> kNamGlyphs { "cap_default", "cap_amp", "cap_combo", "cap_pedal" };
constexpr std::array<juce::uint32, 4> kNamColours { colours::categoryArgb::plainCapture, colours::categoryArgb::amp,
                                                          colours::categoryArgb::cabinet, colours::categoryArgb::drive };

const CategoryLook& lookOf (int category)
{
    // Tested while still signed: -1 and 12 both end at row 11.
    const bool known = category >= 0 && category < (int) kCategories.size();
    return kCategories[known ? (size_t) category : kCategories.size() - 1];
}

// The upper limit 3 is the last index of both capture arrays.
size_t captureKind (const rig::Block& block) { return (size_t) juce::jlimit (0, 3, block.iconVariant()); }
} // namespace

juce::Colour categoryAccent (int category) { return juce::Colour (lookOf (category).accent); }

juce::String categoryGlyph (int category) { return lookOf (category).glyph; }

juce::Colour blockAccent (const rig::Block& block)
{
    if (block.type().isCapture())
        return juce::Colour (kNamColours[captureKind (block)]);
    return categoryAccent ((int) block.type().category);
}

juce::String blockGlyph (const rig::Block& block)
{
    if (block.type().isCapture())
        return kNamGlyphs[captureKind (block)];
    return categoryGlyph ((int) block.type().category);
}
} // namespace ui
