/*
 * Draws small icons from shapes given as fractions of a square, so that one set of numbers serves
 * any size. Most functions make a UnitSquare from the area, ask it for points or boxes in pixels,
 * and stroke or fill the result in the given colour. The window icon and the loading mark measure
 * from the area's smaller side directly. No state is kept between calls, but the graphics context
 * is left with the colour that was set last.
 */
#include "ui/look/Icons.h"

#include "ui/look/Skin.h"

namespace ui
{
namespace
{
/** The largest square centred in an area; points are given as fractions of its side. */
struct UnitSquare
{
    // An area of 40 by 24 at (0, 0) gives side 24 and origin (20 - 12, 12 - 12) = (8, 0), so the
    // spare width is split evenly between left and right.
    explicit UnitSquare (juce::Rectangle<float> area)
        : side (juce::jmin (area.getWidth(), area.getHeight())),
          origin (area.getCentreX() - side / 2.0f, area.getCentreY() - side / 2.0f)
    {
    }

    juce::Point<float> at (float u, float v) const { return origin + juce::Point<float> (u * side, v * side); }
    juce::Rectangle<float> box (float u0, float v0, float u1, float v1) const { return { at (u0, v0), at (u1, v1) }; }
    juce::Rectangle<float> centred (float u, float v, float width, float height) const
    {
        return juce::Rectangle<float> (width * side, height * side).withCentre (at (u, v));
    }

    // Keep side declared before origin: members are initialised in this order, and origin is
    // worked out from side.
    float side;
    juce::Point<float> origin;
};
} // namespace

void drawTunerIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness)
{
    const UnitSquare s (area);
    juce::Path fork;
    fork.startNewSubPath (s.at (0.36f, 0.08f));
    fork.lineTo (s.at (0.36f, 0.50f));
    fork.quadraticTo (s.at (0.36f, 0.64f), s.at (0.50f, 0.64f));
    fork.quadraticTo (s.at (0.64f, 0.64f), s.at (0.64f, 0.50f));
    fork.lineTo (s.at (0.64f, 0.08f));
    // The stem starts where the two curves of the U meet, so it joins the fork without a gap.
    fork.startNewSubPath (s.at (0.50f, 0.64f));
    fork.lineTo (s.at (0.50f, 0.92f));

    // The sound marks have a path of their own because they are stroked thinner than the fork, at
    // 0.8 of its thickness.
    juce::Path sound;
    sound.startNewSubPath (s.at (0.18f, 0.22f));
    sound.lineTo (s.at (0.24f, 0.30f));
    sound.startNewSubPath (s.at (0.82f, 0.22f));
    sound.lineTo (s.at (0.76f, 0.30f));

    g.setColour (colour);
    g.strokePath (fork, skin::roundStroke (thickness));
    g.strokePath (sound, skin::roundStroke (0.8f * thickness));
}

void drawPencilIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness)
{
    const UnitSquare s (area);
    juce::Path pencil;
    pencil.startNewSubPath (s.at (0.12f, 0.88f));
    pencil.lineTo (s.at (0.12f, 0.70f));
    pencil.lineTo (s.at (0.66f, 0.16f));
    pencil.lineTo (s.at (0.84f, 0.34f));
    pencil.lineTo (s.at (0.30f, 0.88f));
    pencil.closeSubPath();
    // This line crosses the shaft parallel to its upper end. Both its ends lie on the long edges,
    // where u + v is 0.82 on one side and 1.18 on the other; moving the shaft means moving these
    // points too.
    pencil.startNewSubPath (s.at (0.56f, 0.26f));
    pencil.lineTo (s.at (0.74f, 0.44f));

    g.setColour (colour);
    g.strokePath (pencil, skin::roundStroke (thickness));
}

void drawMidiIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness)
{
    const UnitSquare s (area);
    g.setColour (colour);
    juce::Path ring;
    ring.addEllipse (s.centred (0.5f, 0.5f, 0.84f, 0.84f));
    g.strokePath (ring, { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });

    // Five pins on an arc of radius 0.27 about (0.5, 0.56): left, upper left, top, upper right, right.
    const float pinAngles[] = { 180.0f, 135.0f, 90.0f, 45.0f, 0.0f };
    for (const float degrees : pinAngles)
    {
        const float a = juce::degreesToRadians (degrees);
        // The sine is subtracted because y grows downwards: 90 degrees gives (0.5, 0.29), the top
        // pin, and 0 degrees gives (0.77, 0.56), the right one.
        g.fillEllipse (s.centred (0.5f + 0.27f * std::cos (a), 0.56f - 0.27f * std::sin (a), 0.11f, 0.11f));
    }
    g.fillRect (s.centred (0.5f, 0.84f, 0.14f, 0.07f));
}

void drawFootswitchGridIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const UnitSquare s (area);
    // Each pad is 0.17 wide with gaps of 0.065, and 0.24 high with a gap of 0.08. The corner
    // radius and the dot scale with the side, while the outline stays 1.26 pixels wide.
    const std::pair<float, float> columns[] = { { 0.06f, 0.23f }, { 0.295f, 0.465f }, { 0.53f, 0.70f }, { 0.765f, 0.935f } };
    const std::pair<float, float> rows[] = { { 0.22f, 0.46f }, { 0.54f, 0.78f } };
    g.setColour (colour);
    for (const auto& [top, bottom] : rows)
        for (const auto& [left, right] : columns)
        {
            const auto pad = s.box (left, top, right, bottom);
            g.drawRoundedRectangle (pad, 0.04f * s.side, 1.26f);
            g.fillEllipse (juce::Rectangle<float> (0.07f * s.side, 0.07f * s.side).withCentre (pad.getCentre()));
        }
}

void drawGearIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const UnitSquare s (area);
    const auto centre = s.at (0.5f, 0.5f);
    // Thirty-two points, two on the rim and two at the root of each of the eight teeth.
    juce::Path outline;
    for (int i = 0; i < 32; ++i)
    {
        // Points are 11.25 degrees apart, and the first is half a step clockwise from straight up,
        // at -84.375 degrees.
        const float angle = -juce::MathConstants<float>::halfPi + juce::MathConstants<float>::pi / 32.0f
                          + (float) i * juce::MathConstants<float>::twoPi / 32.0f;
        // Bit 1 of i changes every two points: 0 and 1 lie on the rim at 0.47, 2 and 3 at the root
        // at 0.36, 4 and 5 on the rim again.
        const float radius = ((i & 2) == 0 ? 0.47f : 0.36f) * s.side;
        const juce::Point<float> p (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));
        if (i == 0)
            outline.startNewSubPath (p);
        else
            outline.lineTo (p);
    }
    // Joins the last root point to the first rim point; the corner rounding below then treats that
    // corner like the others.
    outline.closeSubPath();

    juce::Path hole;
    hole.addEllipse (juce::Rectangle<float> (0.28f * s.side, 0.28f * s.side).withCentre (centre));

    g.setColour (colour);
    g.strokePath (outline.createPathWithRoundedCorners (0.04f * s.side), skin::roundStroke (1.8f));
    g.strokePath (hole, skin::roundStroke (1.8f));
}

void drawWindowIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const float m = juce::jmin (area.getWidth(), area.getHeight());
    // An area of 40 by 24 gives a frame of 24 by 19.68. The corner radius and the strokes are in
    // pixels and do not scale with it.
    const auto frame = juce::Rectangle<float> (m, 0.82f * m).withCentre (area.getCentre());
    g.setColour (colour);
    g.drawRoundedRectangle (frame, 3.0f, 1.8f);
    const float y = frame.getY() + 0.32f * frame.getHeight();
    g.drawLine (frame.getX(), y, frame.getRight(), y, 1.8f);
}

void drawLoadingMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness)
{
    const float r = 0.5f * juce::jmin (area.getWidth(), area.getHeight());
    const auto c = area.getCentre();
    juce::Path ring;
    // Arc angles run clockwise from twelve o'clock, so the ring goes from the top by way of the
    // right and the bottom to the left, and the upper left quarter stays open.
    ring.addCentredArc (c.x, c.y, r, r, 0.0f, 0.0f, 1.5f * juce::MathConstants<float>::pi, true);
    g.setColour (colour);
    g.strokePath (ring, { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}
} // namespace ui
