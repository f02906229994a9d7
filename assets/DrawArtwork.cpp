// Paints the program's two pictures: the header logo (246 x 80, the wordmark beside a small pick) and the
// emblem of the audio setup screen (512 x 512). Usage: tarvolen_draw_artwork <output folder> <title face .ttf>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
const juce::Colour amberLight { 0xffffc46b };
const juce::Colour amber { 0xffff9f1f };
const juce::Colour amberDeep { 0xffff7a12 };
const juce::Colour ink { 0xff121317 };
const juce::Colour paper { 0xfff2f2f5 };

/** A plectrum filling `b`: a wide rounded top narrowing to a rounded point at the bottom. */
juce::Path pickShape (juce::Rectangle<float> b)
{
    // Maps proportions of `b` to points, so one outline serves both pictures: in the logo's box,
    // (0.5, 0) lands on (30, 12). The left side mirrors the right, 0.86 against 0.14 and 0.57
    // against 0.43; change them in pairs.
    const auto at = [b] (float u, float v) { return b.getRelativePoint (u, v); };
    juce::Path p;
    p.startNewSubPath (at (0.5f, 0.0f));
    p.cubicTo (at (0.86f, 0.0f), at (1.0f, 0.07f), at (1.0f, 0.26f));
    p.cubicTo (at (1.0f, 0.5f), at (0.7f, 0.84f), at (0.57f, 0.96f));
    // The control point lies below the box, but the curve only reaches 0.99 of the height, so the
    // tip stays inside.
    p.quadraticTo (at (0.5f, 1.02f), at (0.43f, 0.96f));
    p.cubicTo (at (0.3f, 0.84f), at (0.0f, 0.5f), at (0.0f, 0.26f));
    p.cubicTo (at (0.0f, 0.07f), at (0.14f, 0.0f), at (0.5f, 0.0f));
    p.closeSubPath();
    return p;
}

/** The text's outline, scaled to fit `area` and centred in it. */
juce::Path textOutline (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    // The fit keeps the proportions and decides the final size and place, so the font height
    // passed in does not set how large the text appears.
    path.applyTransform (path.getTransformToScaleToFit (area, true, juce::Justification::centred));
    return path;
}

void fillPick (juce::Graphics& g, const juce::Path& pick, float outline)
{
    // The gradient runs corner to corner of the pick's own bounds, so it shades alike at any size.
    // The stroke is centred on the edge, so half its width falls outside the fill.
    const auto b = pick.getBounds();
    g.setGradientFill ({ amberLight, b.getX(), b.getY(), amberDeep, b.getRight(), b.getBottom(), false });
    g.fillPath (pick);
    g.setColour (juce::Colours::white.withAlpha (0.28f));
    g.strokePath (pick, juce::PathStrokeType (outline));
}

juce::Image drawLogo (const juce::Typeface::Ptr& titleFace)
{
    juce::Image image (juce::Image::ARGB, 246, 80, true);
    juce::Graphics g (image);

    const auto pick = pickShape ({ 6.0f, 12.0f, 48.0f, 56.0f });
    fillPick (g, pick, 1.5f);
    // A string's sway cut into the pick.
    juce::Path wave;
    // Two mirrored halves meet at (30, 34). The control points on either side, (27, 22) and (33,
    // 46), lie on one line through it, so the wave passes without a kink.
    wave.startNewSubPath (15.0f, 34.0f);
    wave.cubicTo (21.0f, 22.0f, 27.0f, 22.0f, 30.0f, 34.0f);
    wave.cubicTo (33.0f, 46.0f, 39.0f, 46.0f, 45.0f, 34.0f);
    g.setColour (ink);
    g.strokePath (wave, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto word = textOutline ("TARVOLEN", juce::Font (titleFace).withHeight (40.0f).withExtraKerningFactor (0.06f),
                                   { 66.0f, 22.0f, 176.0f, 36.0f });
    // Taken from the fitted outline rather than its area, which the text may not fill in height,
    // so the full shading falls on the letters.
    const auto wb = word.getBounds();
    g.setGradientFill ({ paper, 0.0f, wb.getY(), juce::Colour (0xffc4c6cf), 0.0f, wb.getBottom(), false });
    g.fillPath (word);
    return image;
}

juce::Image drawEmblem (const juce::Typeface::Ptr& titleFace)
{
    juce::Image image (juce::Image::ARGB, 512, 512, true);
    juce::Graphics g (image);

    const juce::Rectangle<float> tile { 16.0f, 16.0f, 480.0f, 480.0f };
    // The shadow goes first, 6 pixels lower, so the tile covers all but its lower edge. It ends at
    // 502, inside the 512-pixel image.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (tile.translated (0.0f, 6.0f), 112.0f);
    g.setGradientFill ({ juce::Colour (0xff23242b), 0.0f, tile.getY(), juce::Colour (0xff0b0c0f), 0.0f, tile.getBottom(), false });
    g.fillRoundedRectangle (tile, 112.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    // Inset by 1 with a stroke of 2, the line covers just the tile's outermost 2 pixels; the
    // radius shrinks by 1 to keep the corners parallel.
    g.drawRoundedRectangle (tile.reduced (1.0f), 111.0f, 2.0f);

    const juce::Point<float> centre { 256.0f, 262.0f };
    // In a radial gradient the second point sets the radius, here 210. The ellipse below reaches
    // 220, so the glow has faded to nothing before its edge.
    juce::ColourGradient glow { amber.withAlpha (0.38f), centre, amber.withAlpha (0.0f), centre.translated (0.0f, 210.0f), true };
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (440.0f, 440.0f).withCentre (centre));

    const auto pick = pickShape (juce::Rectangle<float> (272.0f, 300.0f).withCentre (centre));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (pick, juce::AffineTransform::translation (0.0f, 8.0f));
    fillPick (g, pick, 3.0f);

    // Monogram, set a little above the pick's middle where the pick is widest.
    const auto letter = textOutline ("T", juce::Font (titleFace).withHeight (200.0f), { 176.0f, 150.0f, 160.0f, 170.0f });
    g.setColour (ink);
    g.fillPath (letter);

    // Two strings swaying out from under the pick.
    for (const float side : { -1.0f, 1.0f })
    {
        juce::Path arc;
        for (int i = 0; i < 2; ++i)
        {
            // Radii of 172 and 198 clear the pick, whose half width is 136. Angles are radians
            // clockwise from the top, so 1.15 to 1.95 spans about 66 to 112 degrees, around three
            // o'clock, and a `side` of -1 mirrors it to the left. The final `true` starts a new
            // sub-path, so no line joins the two arcs.
            const float r = 172.0f + 26.0f * (float) i;
            arc.addCentredArc (centre.x, centre.y, r, r, 0.0f, side * 1.15f, side * 1.95f, true);
        }
        g.setColour (amber.withAlpha (0.55f));
        g.strokePath (arc, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream opens an existing file at its end, so without the delete a second run would
    // append its picture to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

// Returns 2 for a wrong argument count, 1 when the font cannot be used or a picture cannot be
// written, and 0 once both are.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tarvolen_draw_artwork <output folder> <title face .ttf>\n";
        return 2;
    }
    // Must stay alive for the rest of main, since the typeface and drawing code below rely on JUCE
    // being initialised.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative path is taken from the working directory; an absolute one replaces it.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::MemoryBlock faceData;
    if (! juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])).loadFileAsData (faceData))
    {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 1;
    }
    const auto titleFace = juce::Typeface::createSystemTypefaceFor (faceData.getData(), faceData.getSize());
    if (titleFace == nullptr)
    {
        std::cerr << "not a font: " << argv[2] << "\n";
        return 1;
    }
    // The && stops at the first failure, so the emblem is not drawn when the logo could not be
    // written.
    const bool written = writePng (drawLogo (titleFace), folder.getChildFile ("header_logo@2x.png"))
                      && writePng (drawEmblem (titleFace), folder.getChildFile ("emblem.png"));
    if (! written)
        std::cerr << "cannot write the pictures into " << argv[1] << "\n";
    return written ? 0 : 1;
}
