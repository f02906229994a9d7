/*
 * Works out from plain numbers at what scale and where the main window is shown. windowFit runs a
 * whole fitting: it takes the scale from fittingScale, turns the saved place into physical pixels,
 * has placeWindow hold the framed window inside one display and converts the result to the
 * desktop's scaled pixels. The caller passes in the current scale and place each time, as nothing
 * is kept between calls.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

namespace tv
{
namespace
{
juce::int64 overlap (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const auto common = a.getIntersection (b);
    return (juce::int64) common.getWidth() * common.getHeight();
}

// A display that shares no pixel with the window is ranked by how far its centre is.
juce::Rectangle<int> displayFor (juce::Rectangle<int> window, const juce::Array<juce::Rectangle<int>>& userAreas)
{
    auto best = userAreas.getFirst();
    // Starting below 0 lets a display without overlap be compared too, and the strict comparison
    // leaves a tie with the earlier display, so the primary one wins it.
    juce::int64 bestOverlap = -1;
    for (const auto& area : userAreas)
        if (const auto o = overlap (window, area); o > bestOverlap)
            std::tie (best, bestOverlap) = std::tuple { area, o };
    if (bestOverlap > 0)
        return best;

    const auto centre = window.getCentre();
    for (const auto& area : userAreas)
        if (area.getCentre().getDistanceFrom (centre) < best.getCentre().getDistanceFrom (centre))
            best = area;
    return best;
}
} // namespace

juce::Rectangle<int> placeWindow (int width, int height, int savedX, int savedY,
                                  const juce::Array<juce::Rectangle<int>>& userAreas, juce::BorderSize<int> frame)
{
    if (userAreas.isEmpty())
        return { 0, 0, width, height };

    const juce::Rectangle<int> client (width, height);
    const auto outer = frame.addedTo (client);
    // The frame is centred, not the client area: under a 40 pixel title bar the client's centre
    // lies 20 pixels below the display's.
    if (savedX == unsavedWindowPosition || savedY == unsavedWindowPosition)
        return frame.subtractedFrom (outer.withCentre (userAreas.getFirst().getCentre()));

    const auto area = displayFor ({ savedX, savedY, width, height }, userAreas);
    // A window larger than its display keeps its top left corner on screen, where the title bar is.
    const auto x = savedX - frame.getLeft(), y = savedY - frame.getTop();
    // On a display spanning 0 to 1920 an outer width of 1000 holds x to 0..920, so 1500 becomes
    // 920. The inner max keeps the upper limit from falling below the lower one when the window is
    // wider than the display.
    const auto placed = outer.withPosition (juce::jlimit (area.getX(), std::max (area.getX(), area.getRight() - outer.getWidth()), x),
                                            juce::jlimit (area.getY(), std::max (area.getY(), area.getBottom() - outer.getHeight()), y));
    return frame.subtractedFrom (placed);
}

double keptScale (double savedScale)
{
    return savedScale > 0.0 && savedScale <= 1.0 ? savedScale : 1.0;
}

float fittingScale (int width, int height, int savedX, int savedY, double savedScale,
                    const juce::Array<juce::Rectangle<int>>& userAreas, juce::BorderSize<int> frame)
{
    if (width <= 0 || height <= 0 || userAreas.isEmpty())
        return 1.0f;
    const auto kept = keptScale (savedScale);
    const bool unsaved = savedX == unsavedWindowPosition || savedY == unsavedWindowPosition;
    // Place and size are both scaled: 1000, 500 saved at 0.5 is looked up at 500, 250.
    const auto savedPlace = juce::Rectangle<double> (savedX, savedY, width, height) * kept;
    const auto area = unsaved ? userAreas.getFirst() : displayFor (savedPlace.toNearestInt(), userAreas);
    if (area.isEmpty())
        return 1.0f;
    // A 1600 by 1000 editor in a 1280 by 1040 area under a 40 pixel title bar gives 0.8 across and
    // 1.0 down, so 0.8. The floor of 1 pixel keeps the scale above zero, as windowFit divides by
    // it.
    const double fits = std::min ({ 1.0, std::max (1, area.getWidth() - frame.getLeftAndRight()) / (double) width,
                                    std::max (1, area.getHeight() - frame.getTopAndBottom()) / (double) height });
    return (float) std::min (kept, fits);
}

WindowFit windowFit (const WindowRequest& request, float shownScale, bool first,
                     std::optional<juce::Rectangle<int>> shown, const juce::Array<juce::Rectangle<int>>& userAreas,
                     juce::BorderSize<int> frame)
{
    const int width = request.width, height = request.height;
    const auto fitted = fittingScale (width, height, request.x, request.y, request.scale, userAreas, frame);
    WindowFit fit;
    fit.scale = first ? fitted : std::min (shownScale, fitted);
    // Comparing floats exactly works here: unless the scale shrinks, std::min hands back
    // shownScale itself.
    fit.setScale = first || fit.scale != shownScale;

    // The window saved its place in the pixels of the scale it had.
    const auto physical = [kept = keptScale (request.scale)] (int saved) {
        // The unset mark must pass unscaled; at 0.5 it would become -50 and be taken for a real
        // coordinate.
        return saved == unsavedWindowPosition ? saved : juce::roundToInt (saved * kept);
    };
    const auto wanted = placeWindow (juce::roundToInt (width * fit.scale), juce::roundToInt (height * fit.scale),
                                     physical (request.x), physical (request.y), userAreas, frame);
    if (first || ! shown.has_value() || fit.scale != shownScale)
    {
        // Only the position is divided, 400 at 0.8 becoming 500; the size stays the editor's own
        // because the desktop scales it.
        const auto logical = (wanted.getPosition().toFloat() / fit.scale).roundToInt();
        fit.place = juce::Rectangle<int> { logical.x, logical.y, width, height };
        return fit;
    }
    // Window managers differ in where they put a window asked to stand somewhere: it is moved by what it missed.
    const auto missed = wanted.getPosition() - shown->getPosition();
    // Rounding through the scale can cost a pixel, which must not ask for another move at each
    // fitting.
    if (std::abs (missed.x) > 1 || std::abs (missed.y) > 1)
        fit.moveBy = (missed.toFloat() / fit.scale).roundToInt();
    return fit;
}
} // namespace tv
