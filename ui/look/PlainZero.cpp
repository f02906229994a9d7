/*
 * Removes the dot from a zero by taking its outline apart and leaving out the sub-paths nested two
 * deep. The glyph is read from one face and the changed copy is stored in the other, together with
 * its original advance width.
 */
#include "ui/look/PlainZero.h"

#include <vector>

namespace ui
{
juce::Path withoutInnermost (const juce::Path& outline)
{
    std::vector<juce::Path> parts;
    for (juce::Path::Iterator it (outline); it.next();)
    {
        using Kind = juce::Path::Iterator::PathElementType;
        if (it.elementType == Kind::startNewSubPath || parts.empty())
            parts.emplace_back();
        auto& part = parts.back();
        switch (it.elementType)
        {
            case Kind::startNewSubPath: part.startNewSubPath (it.x1, it.y1); break;
            case Kind::lineTo: part.lineTo (it.x1, it.y1); break;
            case Kind::quadraticTo: part.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
            case Kind::cubicTo: part.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case Kind::closePath: part.closeSubPath(); break;
        }
    }

    juce::Path kept;
    for (const auto& part : parts)
    {
        const auto bounds = part.getBounds();
        // Nesting is judged by bounding boxes alone. In a dotted zero the outer edge has 0 parts
        // around it, the counter 1 and the dot 2, so just the dot goes. Parts with equal bounds do
        // not count as around each other.
        int around = 0;
        for (const auto& other : parts)
            around += &other != &part && other.getBounds().contains (bounds) && other.getBounds() != bounds ? 1 : 0;
        if (around < 2)
            kept.addPath (part);
    }
    kept.setUsingNonZeroWinding (outline.isUsingNonZeroWinding());
    return kept;
}

void givePlainZero (juce::Typeface& face, juce::Typeface& source)
{
    auto* custom = dynamic_cast<juce::CustomTypeface*> (&face);
    if (custom == nullptr)
        return;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    source.getGlyphPositions ("0", glyphs, offsets);
    if (glyphs.isEmpty() || offsets.size() < 2)
        return;
    juce::Path zero;
    source.getOutlineForGlyph (glyphs.getFirst(), zero);
    // offsets[1] is where a following glyph would start, so the new zero keeps its width.
    custom->addGlyph ('0', withoutInnermost (zero), offsets[1]);
}
} // namespace ui
